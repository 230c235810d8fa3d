#include "falszywy_baselinker.h"

#include <brotli/encode.h>
#include <httplib.h>

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "czekanie.h"
#include "formularz.h"
#include "gniazda.h"
#include "pomoce.h"
#include "zapytanie_api.h"

namespace falszywy_baselinker {
namespace {

// ASCII case-insensitive comparison, used for header names and coding tokens. The cast to unsigned
// char keeps std::tolower defined for bytes above 0x7F.
bool rowne_bez_wielkosci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Kolejne kawałki treści do spakowania; pusty kawałek kończy treść.
using Kawalki = std::function<std::string_view()>;

// Pakuje kawałki jednym strumieniem. Dla bomb (same spacje) szybkie ustawienia, dla zwykłych treści
// zwykłe poziomy kodowań.
std::string pakuj(Kompresja kompresja, const Kawalki& kawalki, bool bomba) {
    std::string wynik;
    // One 64 KiB output buffer is reused by every encoder call; after each call, the bytes it
    // received are appended to wynik.
    char bufor[1 << 16];
    if (kompresja == Kompresja::gzip || kompresja == Kompresja::deflate) {
        // Zero-initialising leaves zalloc, zfree and opaque null, which makes zlib use its default
        // allocator.
        z_stream z{};
        // 15 + 16: gzip; 15: deflate w opakowaniu zlib.
        deflateInit2(&z, bomba ? 9 : Z_DEFAULT_COMPRESSION, Z_DEFLATED, kompresja == Kompresja::gzip ? 31 : 15, 8,
                     bomba ? Z_RLE : Z_DEFAULT_STRATEGY);
        // Each pass takes one chunk; the first empty chunk switches the encoder to finishing and
        // ends the outer loop after that pass.
        for (;;) {
            std::string_view kawalek = kawalki();
            const int tryb = kawalek.empty() ? Z_FINISH : Z_NO_FLUSH;
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(kawalek.data()));
            z.avail_in = static_cast<uInt>(kawalek.size());
            int stan;
            do {
                z.next_out = reinterpret_cast<Bytef*>(bufor);
                z.avail_out = sizeof bufor;
                stan = deflate(&z, tryb);
                wynik.append(bufor, sizeof bufor - z.avail_out);
            } while (z.avail_out == 0 || (tryb == Z_FINISH && stan != Z_STREAM_END));
            if (tryb == Z_FINISH) {
                break;
            }
        }
        deflateEnd(&z);
    } else if (kompresja == Kompresja::br) {
        // The encoder uses default allocators; quality 1 keeps bombs of many megabytes quick to
        // build, while quality 5 is used for ordinary bodies.
        BrotliEncoderState* stan = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
        BrotliEncoderSetParameter(stan, BROTLI_PARAM_QUALITY, bomba ? 1 : 5);
        for (;;) {
            std::string_view kawalek = kawalki();
            const auto tryb = kawalek.empty() ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS;
            std::size_t dostepne_we = kawalek.size();
            const auto* we = reinterpret_cast<const std::uint8_t*>(kawalek.data());
            do {
                std::size_t dostepne_wy = sizeof bufor;
                auto* wy = reinterpret_cast<std::uint8_t*>(bufor);
                BrotliEncoderCompressStream(stan, tryb, &dostepne_we, &we, &dostepne_wy, &wy, nullptr);
                wynik.append(bufor, sizeof bufor - dostepne_wy);
            } while (dostepne_we > 0 || BrotliEncoderHasMoreOutput(stan) ||
                     (tryb == BROTLI_OPERATION_FINISH && !BrotliEncoderIsFinished(stan)));
            if (tryb == BROTLI_OPERATION_FINISH) {
                break;
            }
        }
        BrotliEncoderDestroyInstance(stan);
    } else if (kompresja == Kompresja::zstd) {
        // zstd context at its default level. The same context goes through the whole body, so all
        // chunks form one frame.
        ZSTD_CCtx* stan = ZSTD_createCCtx();
        for (;;) {
            std::string_view kawalek = kawalki();
            const auto tryb = kawalek.empty() ? ZSTD_e_end : ZSTD_e_continue;
            ZSTD_inBuffer we{kawalek.data(), kawalek.size(), 0};
            std::size_t zostalo;
            do {
                ZSTD_outBuffer wy{bufor, sizeof bufor, 0};
                zostalo = ZSTD_compressStream2(stan, &wy, &we, tryb);
                wynik.append(bufor, wy.pos);
            } while (we.pos < we.size || (tryb == ZSTD_e_end && zostalo != 0));
            if (tryb == ZSTD_e_end) {
                break;
            }
        }
        ZSTD_freeCCtx(stan);
    }
    return wynik;
}

// Czy klient wymienia kodowanie w Accept-Encoding (bez ";q=0").
bool przyjmuje(const std::optional<std::string>& accept_encoding, std::string_view kodowanie) {
    // Without the header, no coding counts as accepted.
    if (!accept_encoding) {
        return false;
    }
    std::string_view reszta = *accept_encoding;
    // The list is split on commas, and each entry is trimmed of spaces before its token is
    // compared; parameters follow the first semicolon. A "*" entry is compared literally, so it
    // never matches a named coding.
    while (!reszta.empty()) {
        std::size_t przecinek = reszta.find(',');
        std::string_view pozycja = reszta.substr(0, przecinek);
        reszta = przecinek == std::string_view::npos ? std::string_view() : reszta.substr(przecinek + 1);
        std::size_t srednik = pozycja.find(';');
        std::string_view token = pozycja.substr(0, srednik);
        while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
        while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
        if (!rowne_bez_wielkosci(token, kodowanie)) {
            continue;
        }
        const std::string_view parametr = srednik == std::string_view::npos ? "" : pozycja.substr(srednik + 1);
        const std::size_t q = parametr.find("q=");
        // The first entry that matches decides. Without "q=" the coding is accepted; otherwise the
        // rest is parsed as a number, e.g. "gzip;q=0" gives 0 and is refused, "br; q=0.5" gives
        // 0.5 and is accepted.
        return q == std::string_view::npos || std::strtod(std::string(parametr.substr(q + 2)).c_str(), nullptr) > 0;
    }
    return false;
}

}  // namespace

// Returns the value of the first header whose name matches case-insensitively; later duplicates
// are ignored.
std::optional<std::string> Zapytanie::naglowek(std::string_view nazwa) const {
    for (const auto& [klucz, wartosc] : naglowki) {
        if (rowne_bez_wielkosci(klucz, nazwa)) {
            return wartosc;
        }
    }
    return std::nullopt;
}

// Counts every header with this name, so tests can see repeated headers that naghlowek alone would
// hide.
std::size_t Zapytanie::ile_naglowkow(std::string_view nazwa) const {
    std::size_t ile = 0;
    for (const auto& para : naglowki) {
        if (rowne_bez_wielkosci(para.first, nazwa)) {
            ++ile;
        }
    }
    return ile;
}

Serwer::Serwer(Certyfikat certyfikat, int port) {
    auto katalog = pomoce::katalog_certyfikatow();
    // wlasciwy selects the server certificate pair; any other value loads the other pair, so tests
    // can serve a certificate the client should refuse. A pair that fails to load aborts the
    // process.
    std::string cert = (katalog / (certyfikat == Certyfikat::wlasciwy ? "serwer.pem" : "obcy.pem")).string();
    std::string klucz = (katalog / (certyfikat == Certyfikat::wlasciwy ? "serwer.key" : "obcy.key")).string();
    serwer_ = std::make_unique<httplib::SSLServer>(cert.c_str(), klucz.c_str());
    if (!serwer_->is_valid()) {
        std::fprintf(stderr, "podróbka BaseLinkera: nie można wczytać %s\n", cert.c_str());
        std::abort();
    }
    // Until ustaw_domyslna is called, a request with no queued response and no handler gets an
    // empty order page.
    domyslna_ = strona_zamowien({});
    serwer_->set_socket_options(
        [](socket_t gniazdo) { gniazda::ustaw_opcje(static_cast<gniazda::Gniazdo>(gniazdo)); });
    // One connection may carry up to 1000 requests and may stay idle for 30 s, so tests can check
    // connection reuse through porty_klientow.
    serwer_->set_keep_alive_max_count(1000);
    serwer_->set_keep_alive_timeout(30);
    auto obsluga = [this](const httplib::Request& req, httplib::Response& res) {
        Zapytanie z;
        z.metoda_http = req.method;
        z.sciezka = req.path;
        for (const auto& [klucz, wartosc] : req.headers) {
            z.naglowki.emplace_back(klucz, wartosc);
        }
        z.tresc = req.body;
        // Form fields are parsed from the body; only the first "method" and the first "parameters"
        // field are kept.
        z.pola = formularz::pola(req.body);
        for (const auto& [nazwa, wartosc] : z.pola) {
            if (nazwa == "method" && !z.metoda) {
                z.metoda = wartosc;
            } else if (nazwa == "parameters" && !z.parametry) {
                z.parametry = wartosc;
            }
        }
        z.port_klienta = req.remote_port;
        if (req.ssl) {
            std::lock_guard<std::mutex> lock(blokada_);
            // The socket descriptor is stored together with the remote port, so rozlacz_klientow
            // can later check that the descriptor still belongs to the same connection.
            gniazda_klientow_.insert({SSL_get_fd(req.ssl), req.remote_port});
        }
        Odpowiedz odpowiedz;
        // obsluz records the request and returns its index in zapisane_, which is used below to
        // attach the chosen encoding to that record.
        const std::size_t numer = obsluz(z, odpowiedz);
        // The connection is cut right after the request has been read, so the client sees a
        // dropped connection instead of any status.
        if (odpowiedz.zamknij_po_odczycie && req.ssl) {
            gniazda::zerwij(SSL_get_fd(req.ssl));
            res.status = 503;  // nie dojdzie: połączenia już nie ma
            return;
        }
        // czekaj returns false when the server is being destroyed, so a delayed answer ends with
        // 503 instead of sleeping out its delay.
        if (!czekaj(odpowiedz.opoznienie)) {
            res.status = 503;
            return;
        }
        res.status = odpowiedz.status_http;
        Kompresja kodowanie = Kompresja::brak;
        // The body sits behind a shared_ptr because the content-provider lambdas copy it and run
        // after this handler returns.
        auto tresc = std::make_shared<std::string>(std::move(odpowiedz.tresc));
        // Bodies that arrive already compressed, such as bombs, are sent as they are under their
        // own encoding, whatever Accept-Encoding says.
        if (odpowiedz.spakowana) {
            kodowanie = *odpowiedz.spakowana;
        } else {
            Kompresja kompresja;
            {
                std::lock_guard<std::mutex> lock(blokada_);
                kompresja = kompresja_;
            }
            // Otherwise the body is compressed only when a coding is configured and the client's
            // Accept-Encoding accepts it.
            if (kompresja != Kompresja::brak && przyjmuje(z.naglowek("Accept-Encoding"), nazwa(kompresja))) {
                kodowanie = kompresja;
                *tresc = spakuj(kompresja, *tresc);
            }
        }
        if (kodowanie != Kompresja::brak) {
            res.set_header("Content-Encoding", nazwa(kodowanie));
        }
        {
            std::lock_guard<std::mutex> lock(blokada_);
            // The recorded request gets the coding name, or "" when the body went out
            // uncompressed.
            zapisane_[numer].kodowanie_odpowiedzi = nazwa(kodowanie);
        }
        // Treść z dostawcy o znanej długości: cpp-httplib sam takiej nie pakuje (sam pakowałby odpowiedzi
        // JSON najwolniejszym poziomem brotli, gdy klient przyjmuje br).
        if (tresc->empty()) {
            res.set_content("", odpowiedz.typ);
        } else if (odpowiedz.zerwij) {
            // The declared length is the full body, but the provider writes only its first half
            // and returns false, which aborts the transfer; e.g. a 1000-byte body stops after 500
            // bytes.
            res.set_content_provider(tresc->size(), odpowiedz.typ,
                                     [tresc](std::size_t, std::size_t, httplib::DataSink& ujscie) {
                                         ujscie.write(tresc->data(), tresc->size() / 2);
                                         return false;
                                     });
        } else {
            // cpp-httplib asks for ranges [od, od + ile) of the declared length, and the provider
            // copies each range from the shared body.
            res.set_content_provider(tresc->size(), odpowiedz.typ,
                                     [tresc](std::size_t od, std::size_t ile, httplib::DataSink& ujscie) {
                                         return ujscie.write(tresc->data() + od, ile);
                                     });
        }
    };
    // The ".*" pattern sends any path to the same handler for all four methods.
    serwer_->Post(".*", obsluga);
    serwer_->Get(".*", obsluga);
    serwer_->Put(".*", obsluga);
    serwer_->Delete(".*", obsluga);

    port_ = port == 0 ? serwer_->bind_to_any_port("127.0.0.1") : (serwer_->bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ <= 0) {
        std::fprintf(stderr, "podróbka BaseLinkera: nie można otworzyć portu\n");
        std::abort();
    }
    watek_ = std::thread([this] { serwer_->listen_after_bind(); });
    // stop() działa dopiero na działającym serwerze.
    const auto granica = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every millisecond and aborts after 10 s.
    while (!serwer_->is_running()) {
        if (std::chrono::steady_clock::now() > granica) {
            std::fprintf(stderr, "podróbka BaseLinkera: serwer nie ruszył w 10 s\n");
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Serwer::~Serwer() {
    {
        std::lock_guard<std::mutex> lock(blokada_);
        // Setting the flag and notifying before stop() wakes every handler waiting in czekaj, so
        // each returns 503 at once instead of finishing its delay.
        zatrzymany_ = true;
    }
    zatrzymanie_.notify_all();
    serwer_->stop();
    // Otwarte połączenia klientów czekałyby na koniec czasu keep-alive: zamyka je od razu.
    rozlacz_klientow();
    if (watek_.joinable()) {
        watek_.join();
    }
    // Only a server that wskaz pointed the API client at puts the client's default endpoint back.
    if (wskazany_) {
        zapytanie_api::ustaw_punkt_koncowy(zapytanie_api::domyslny_punkt_koncowy());
    }
}

void Serwer::rozlacz_klientow() {
    // Gniazdo sprawdzane po obu końcach, bo numer mógł już przejść na inne połączenie. Rozłączane bez
    // blokady: rozlacz czeka na wątek połączenia.
    std::set<std::pair<std::intptr_t, int>> kopia;
    {
        std::lock_guard<std::mutex> lock(blokada_);
        kopia = gniazda_klientow_;
    }
    for (const auto& [gniazdo, port_klienta] : kopia) {
        int lokalny = 0;
        int zdalny = 0;
        // The descriptor is closed only if its remote port matches the recorded one and its local
        // port is this server's port.
        if (gniazda::porty_polaczenia(gniazdo, lokalny, zdalny) && zdalny == port_klienta && lokalny == port_) {
            gniazda::rozlacz(gniazdo);
        }
    }
}

std::string Serwer::adres() const {
    // The URL uses gniazda::nazwa_hosta rather than the bind address, together with the bound port
    // and the fixed "/connector.php" path.
    return "https://" + gniazda::nazwa_hosta() + ":" + std::to_string(port_) + "/connector.php";
}

Bez_uslugi::Bez_uslugi() {
    // Holds a port through gniazda::zajmij_port for the object's lifetime, and adres points at it;
    // failing to get one aborts, and the destructor releases it.
    gniazdo_ = gniazda::zajmij_port(port_);
    if (gniazdo_ == -1) {
        std::fprintf(stderr, "podróbka BaseLinkera: nie można zająć portu bez usługi\n");
        std::abort();
    }
}

Bez_uslugi::~Bez_uslugi() {
    gniazda::zwolnij(gniazdo_);
}

std::string Bez_uslugi::adres() const {
    // Same URL shape as Serwer::adres, built on the held port.
    return "https://" + gniazda::nazwa_hosta() + ":" + std::to_string(port_) + "/connector.php";
}

std::string Serwer::plik_ca() {
    return (pomoce::katalog_certyfikatow() / "ca.pem").string();
}

void Serwer::wskaz() {
    // Points the process-wide API client at this server with the test CA file; wskazany_ makes the
    // destructor restore the default endpoint.
    zapytanie_api::ustaw_punkt_koncowy({adres(), plik_ca()});
    wskazany_ = true;
}

void Serwer::dodaj(Odpowiedz odpowiedz) {
    std::lock_guard<std::mutex> lock(blokada_);
    // Queued responses are served first in, first out, and take priority over the handler and the
    // default.
    kolejka_.push_back(std::move(odpowiedz));
}

void Serwer::dodaj(const std::vector<Odpowiedz>& odpowiedzi) {
    std::lock_guard<std::mutex> lock(blokada_);
    kolejka_.insert(kolejka_.end(), odpowiedzi.begin(), odpowiedzi.end());
}

void Serwer::ustaw_obsluge(Obsluga obsluga) {
    std::lock_guard<std::mutex> lock(blokada_);
    // Replaces any earlier handler; it is copied out under the lock for each request.
    obsluga_ = std::move(obsluga);
}

void Serwer::ustaw_domyslna(Odpowiedz odpowiedz) {
    std::lock_guard<std::mutex> lock(blokada_);
    domyslna_ = std::move(odpowiedz);
}

void Serwer::ustaw_kompresje(Kompresja kompresja) {
    std::lock_guard<std::mutex> lock(blokada_);
    // Read under the lock for every request, so a change applies to the next request without
    // restarting the server.
    kompresja_ = kompresja;
}

std::size_t Serwer::obsluz(const Zapytanie& przyjete, Odpowiedz& odpowiedz) {
    Obsluga obsluga;
    std::size_t numer;
    Zapytanie zapytanie = przyjete;
    // The request is timestamped and recorded before any decision, so refused requests also count
    // in zapisane_ and in najwiecej_w_minucie.
    zapytanie.kiedy = czekanie::teraz();
    {
        std::lock_guard<std::mutex> lock(blokada_);
        numer = zapisane_.size();
        zapisane_.push_back(zapytanie);
        if (limit_) {
            // Limits are tracked per X-BLToken value; requests without the header all share the ""
            // token.
            const std::string token = zapytanie.naglowek("X-BLToken").value_or("");
            const auto teraz = zapytanie.kiedy;
            auto blokada = zablokowane_.find(token);
            // Koniec blokady na zegarze ściennym, jak go podaje usługa; zegar programu może być przesuwany.
            const auto na_scianie = [teraz](std::chrono::steady_clock::time_point koniec) {
                return std::chrono::system_clock::now() +
                       std::chrono::duration_cast<std::chrono::system_clock::duration>(koniec - teraz);
            };
            // A blocked token is refused until its block ends, and refused requests are not added
            // to the window.
            if (blokada != zablokowane_.end() && teraz < blokada->second) {
                ++odmowy_;
                odpowiedz = odmowa_limitu(na_scianie(blokada->second));
                return numer;
            }
            auto& chwile = przyjete_[token];
            // Sliding 60 s window: stamps 60 s old or older are dropped. With na_minute 3,
            // requests at 0, 10 and 20 s pass; one at 30 s finds 3 in the window, so the token is
            // blocked for limit_->blokada and refused.
            while (!chwile.empty() && chwile.front() + std::chrono::seconds(60) <= teraz) {
                chwile.pop_front();
            }
            if (static_cast<int>(chwile.size()) >= limit_->na_minute) {
                zablokowane_[token] = teraz + limit_->blokada;
                ++odmowy_;
                odpowiedz = odmowa_limitu(na_scianie(zablokowane_[token]));
                return numer;
            }
            chwile.push_back(teraz);
        }
        // Order of answers: the queue first, then the default when no handler is set; otherwise
        // the handler is copied so it can run after the lock is released.
        if (!kolejka_.empty()) {
            odpowiedz = std::move(kolejka_.front());
            kolejka_.pop_front();
            return numer;
        }
        if (!obsluga_) {
            odpowiedz = domyslna_;
            return numer;
        }
        obsluga = obsluga_;
    }
    // Obsługa działa bez blokady: może np. zapisywać ustawienia albo pytać o zapis.
    odpowiedz = obsluga(zapytanie);
    return numer;
}

void Serwer::ustaw_limit(Limit limit) {
    std::lock_guard<std::mutex> lock(blokada_);
    limit_ = limit;
}

void Serwer::zablokuj_token(const std::string& token, std::chrono::milliseconds na_ile) {
    std::lock_guard<std::mutex> lock(blokada_);
    // Blocking a token switches limiting on with a default Limit if none was set, because blocks
    // are only checked while limit_ is set.
    if (!limit_) {
        limit_ = Limit{};
    }
    zablokowane_[token] = czekanie::teraz() + na_ile;
}

std::size_t Serwer::ile_odmow() const {
    std::lock_guard<std::mutex> lock(blokada_);
    return odmowy_;
}

// Largest number of recorded requests inside any half-open 60 s window, found with two indices
// over the sorted stamps. Stamps at 0, 30, 59 and 60 s give 3, because the request at 0 s drops
// out when the one at 60 s arrives. No requests give 0.
std::size_t Serwer::najwiecej_w_minucie() const {
    std::vector<std::chrono::steady_clock::time_point> chwile;
    {
        std::lock_guard<std::mutex> lock(blokada_);
        for (const Zapytanie& z : zapisane_) {
            chwile.push_back(z.kiedy);
        }
    }
    std::sort(chwile.begin(), chwile.end());
    std::size_t najwiecej = 0;
    std::size_t poczatek = 0;
    for (std::size_t i = 0; i < chwile.size(); ++i) {
        while (chwile[poczatek] + std::chrono::seconds(60) <= chwile[i]) {
            ++poczatek;
        }
        najwiecej = std::max(najwiecej, i - poczatek + 1);
    }
    return najwiecej;
}

// Waits up to czas, waking early on shutdown, and returns whether the server is still running; a
// zero or negative delay only checks the flag.
bool Serwer::czekaj(std::chrono::milliseconds czas) {
    std::unique_lock<std::mutex> lock(blokada_);
    if (czas.count() > 0) {
        zatrzymanie_.wait_for(lock, czas, [this] { return zatrzymany_; });
    }
    return !zatrzymany_;
}

std::vector<Zapytanie> Serwer::zapytania() const {
    std::lock_guard<std::mutex> lock(blokada_);
    return zapisane_;
}

std::size_t Serwer::ile_zapytan() const {
    std::lock_guard<std::mutex> lock(blokada_);
    return zapisane_.size();
}

// Distinct client ports over all recorded requests; ile_polaczen counts connections as the number
// of these ports.
std::set<int> Serwer::porty_klientow() const {
    std::lock_guard<std::mutex> lock(blokada_);
    std::set<int> porty;
    for (const auto& z : zapisane_) {
        porty.insert(z.port_klienta);
    }
    return porty;
}

std::size_t Serwer::ile_polaczen() const {
    return porty_klientow().size();
}

// Clears only the request record; queued responses, the handler and the rate-limit state stay as
// they are.
void Serwer::wyczysc_zapis() {
    std::lock_guard<std::mutex> lock(blokada_);
    zapisane_.clear();
}

std::string liczba(long long wartosc) {
    return std::to_string(wartosc);
}

std::string napis(std::string_view tekst) {
    std::string wynik = "\"";
    for (unsigned char c : tekst) {
        switch (c) {
            case '"': wynik += "\\\""; break;
            case '\\': wynik += "\\\\"; break;
            case '\n': wynik += "\\n"; break;
            case '\r': wynik += "\\r"; break;
            case '\t': wynik += "\\t"; break;
            default:
                if (c < 0x20) {
                    char bufor[8];
                    std::snprintf(bufor, sizeof bufor, "\\u%04x", c);
                    wynik += bufor;
                } else {
                    wynik.push_back(static_cast<char>(c));
                }
        }
    }
    wynik.push_back('"');
    return wynik;
}

// Each order's reszta is raw JSON members inserted before the two date fields, e.g. reszta
// "\"order_id\":5" gives {"order_id":5,"date_in_status":...,"date_confirmed":...}. The dates are
// also inserted raw, and the pierwsze flag puts a comma before every order but the first.
std::string tresc_strony_zamowien(const std::vector<Zamowienie>& zamowienia) {
    std::string tresc = R"({"status":"SUCCESS","orders":[)";
    bool pierwsze = true;
    for (const auto& z : zamowienia) {
        if (!pierwsze) {
            tresc.push_back(',');
        }
        pierwsze = false;
        tresc += "{";
        if (!z.reszta.empty()) {
            tresc += z.reszta + ",";
        }
        tresc += "\"date_in_status\":" + z.date_in_status + ",\"date_confirmed\":" + z.date_confirmed + "}";
    }
    tresc += "]}";
    return tresc;
}

Odpowiedz strona_zamowien(const std::vector<Zamowienie>& zamowienia) {
    return surowa(tresc_strony_zamowien(zamowienia));
}

Odpowiedz blad(std::string_view komunikat) {
    // Error body with code ERROR_TEST and the message escaped by napis.
    return surowa(R"({"status":"ERROR","error_code":"ERROR_TEST","error_message":)" + napis(komunikat) + "}");
}

Odpowiedz odmowa_limitu() {
    return surowa(R"({"status":"ERROR","error_code":"ERROR_BLOCKED_TOKEN","error_message":)" + napis(tekst_odmowy) + "}");
}

Odpowiedz odmowa_limitu(std::chrono::system_clock::time_point koniec) {
    // Limit refusal whose message carries the block's end time.
    return surowa(R"({"status":"ERROR","error_code":"ERROR_BLOCKED_TOKEN","error_message":)" +
                  napis(komunikat_blokady(koniec)) + "}");
}

Odpowiedz odmowa_limitu_bez_komunikatu() {
    return surowa(R"({"status":"ERROR","error_code":"ERROR_BLOCKED_TOKEN"})");
}

std::string komunikat_blokady(std::chrono::system_clock::time_point koniec) {
    // The end is rounded up to a whole second, so the message never shows a time before the block
    // really ends.
    return "Query limit exceeded, token blocked until " +
           czas_polski(std::chrono::ceil<std::chrono::seconds>(koniec));
}

// Formats a UTC instant as Polish local time, "YYYY-MM-DD HH:MM:SS". Summer time, UTC+2, runs from
// 01:00 UTC on the last Sunday of March to 01:00 UTC on the last Sunday of October; UTC+1 applies
// otherwise. So 12:00:00 UTC on a July day prints as 14:00:00, and on a January day as 13:00:00.
std::string czas_polski(std::chrono::sys_seconds chwila) {
    using namespace std::chrono;
    // The year comes from the UTC day. Near New Year it may differ from the local year, but both
    // sides fall in winter time, so the offset is the same.
    const year rok = year_month_day(floor<days>(chwila)).year();
    const sys_seconds lato_od = sys_days(rok / March / Sunday[last]) + 1h;
    const sys_seconds lato_do = sys_days(rok / October / Sunday[last]) + 1h;
    const sys_seconds polski = chwila + (chwila >= lato_od && chwila < lato_do ? 2h : 1h);
    const sys_days dzien = floor<days>(polski);
    const year_month_day data(dzien);
    const hh_mm_ss<seconds> godzina(polski - dzien);
    // The formatted text is 19 characters, so 32 bytes leave room.
    char tekst[32];
    std::snprintf(tekst, sizeof tekst, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(data.year()),
                  static_cast<unsigned>(data.month()), static_cast<unsigned>(data.day()),
                  static_cast<int>(godzina.hours().count()), static_cast<int>(godzina.minutes().count()),
                  static_cast<int>(godzina.seconds().count()));
    return tekst;
}

namespace {

// Wartość napisu JSON "nazwa":"..." z pola parameters (bez ucieczek: testowe id są proste).
std::string z_parametrow(const std::string& parametry, const std::string& nazwa) {
    // Because the key includes the opening quote, "status_id" does not match inside
    // "order_status_id". A missing key gives "", and a missing closing quote returns the rest of
    // the text.
    const std::string klucz = "\"" + nazwa + "\":\"";
    const auto k = parametry.find(klucz);
    if (k == std::string::npos) {
        return "";
    }
    const auto koniec = parametry.find('"', k + klucz.size());
    return parametry.substr(k + klucz.size(), koniec - k - klucz.size());
}

}  // namespace

Obsluga konto(Zamowienia_konta zamowienia, std::vector<Status> statusy) {
    for (auto& [id, lista] : zamowienia) {
        // Each status's orders are sorted by date_confirmed; the stable sort keeps orders with
        // equal times in their given order.
        std::stable_sort(lista.begin(), lista.end(), [](const Zamowienie_konta& a, const Zamowienie_konta& b) {
            return a.date_confirmed < b.date_confirmed;
        });
    }
    // The data is shared, immutable, by every copy of the returned handler.
    auto dane = std::make_shared<const Zamowienia_konta>(std::move(zamowienia));
    return [dane, statusy = std::move(statusy)](const Zapytanie& z) {
        if (z.metoda == "getOrderStatusList") {
            return lista_statusow(statusy);
        }
        // Any method other than getOrderStatusList is answered as an order query. A missing
        // date_confirmed_from parses to 0, so every order of the status matches; at most 100 are
        // returned, in date order.
        const std::string parametry = z.parametry.value_or("");
        const auto it = dane->find(z_parametrow(parametry, "status_id"));
        const long long od = std::atoll(z_parametrow(parametry, "date_confirmed_from").c_str());
        std::vector<Zamowienie> strona;
        if (it != dane->end()) {
            for (const Zamowienie_konta& zam : it->second) {
                if (zam.date_confirmed >= od && strona.size() < 100) {
                    // date_in_status is made up from the id: order 12345 gets 1700000345.
                    strona.push_back({liczba(1700000000 + zam.order_id % 1000), liczba(zam.date_confirmed),
                                      "\"order_id\":" + liczba(zam.order_id)});
                }
            }
        }
        return strona_zamowien(strona);
    };
}

namespace {

// Liczba całkowita z parametrów JSON: "nazwa":123 albo "nazwa":"123"; nic, gdy jej nie ma.
std::optional<long long> liczba_z_parametrow(const std::string& parametry, const std::string& nazwa) {
    // Accepts a bare or quoted number, but the first character must be a digit, so a missing,
    // negative or empty value gives nothing. atoll stops at the closing quote, e.g.
    // "last_log_id":"42" gives 42.
    const std::string klucz = "\"" + nazwa + "\":";
    auto k = parametry.find(klucz);
    if (k == std::string::npos) {
        return std::nullopt;
    }
    k += klucz.size();
    if (k < parametry.size() && parametry[k] == '"') {
        ++k;
    }
    if (k >= parametry.size() || parametry[k] < '0' || parametry[k] > '9') {
        return std::nullopt;
    }
    return std::atoll(parametry.c_str() + k);
}

// Id z samych cyfr jako liczba JSON (jak usługa), inne jako napis.
std::string id_json(const std::string& id) {
    // An empty id is not all digits, so it comes out as "".
    const bool cyfry = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
    return cyfry ? id : napis(id);
}

}  // namespace

Konto_z_dziennikiem::Konto_z_dziennikiem(bool dziennik_wlaczony, std::vector<Status> statusy)
    : wlaczony_(dziennik_wlaczony), statusy_(std::move(statusy)) {}

// Adds n orders with consecutive ids without writing journal events, and returns the first id.
// With poczatek 1000, order i gets the two timestamps 1000 + 60i and 1030 + 60i.
long long Konto_z_dziennikiem::dodaj_istniejace(const std::string& status, int n, long long poczatek) {
    std::lock_guard<std::mutex> lock(blokada_);
    const long long pierwszy = nastepne_zamowienie_;
    for (int i = 0; i < n; ++i) {
        zamowienia_[nastepne_zamowienie_++] = Zam{status, poczatek + 60LL * i, poczatek + 60LL * i + 30};
    }
    return pierwszy;
}

void Konto_z_dziennikiem::zapisz(int typ, long long order_id, std::string object_id) {
    // Called with blokada_ held. The clock advances even for a skipped event, which leaves a gap
    // in time but none in the event ids.
    ++zegar_;
    if (pomin_) {
        pomin_ = false;
        return;
    }
    dziennik_.push_back(Zdarzenie{nastepny_id_++, typ, order_id, std::move(object_id), zegar_});
}

long long Konto_z_dziennikiem::nowe(const std::string& status) {
    std::lock_guard<std::mutex> lock(blokada_);
    const long long id = nastepne_zamowienie_++;
    // Both timestamps are zegar_ + 1, the time zapisz is about to give the creation event (type
    // 1).
    zamowienia_[id] = Zam{status, zegar_ + 1, zegar_ + 1};
    zapisz(1, id, "0");
    return id;
}

void Konto_z_dziennikiem::zmien_status(long long order_id, const std::string& status) {
    std::lock_guard<std::mutex> lock(blokada_);
    // at() throws std::out_of_range for an unknown order.
    Zam& z = zamowienia_.at(order_id);
    z.status = status;
    zapisz(18, order_id, status);
    // Set after zapisz, so the order's date_in_status equals the time of its type 18 event.
    z.date_in_status = zegar_;
}

void Konto_z_dziennikiem::usun(long long order_id) {
    std::lock_guard<std::mutex> lock(blokada_);
    zamowienia_.erase(order_id);
    // Erasing an unknown id changes nothing, but the type 4 event is still written.
    zapisz(4, order_id, "0");
}

void Konto_z_dziennikiem::zdarzenie(int typ, long long order_id, long long object_id) {
    std::lock_guard<std::mutex> lock(blokada_);
    zapisz(typ, order_id, std::to_string(object_id));
}

void Konto_z_dziennikiem::pomin_nastepne() {
    std::lock_guard<std::mutex> lock(blokada_);
    // Only the next zapisz call is dropped; the flag then resets.
    pomin_ = true;
}

void Konto_z_dziennikiem::wlacz_dziennik(bool wlaczony) {
    std::lock_guard<std::mutex> lock(blokada_);
    // While switched off, getJournalList returns an empty list, but events are still recorded and
    // show up once it is switched back on.
    wlaczony_ = wlaczony;
}

long long Konto_z_dziennikiem::ile(const std::string& status) const {
    std::lock_guard<std::mutex> lock(blokada_);
    return std::count_if(zamowienia_.begin(), zamowienia_.end(),
                         [&](const auto& para) { return para.second.status == status; });
}

Obsluga Konto_z_dziennikiem::obsluga() {
    // The handler captures this, so the account must outlive the server that uses the handler.
    return [this](const Zapytanie& z) { return odpowiedz(z); };
}

Odpowiedz Konto_z_dziennikiem::odpowiedz(const Zapytanie& z) {
    // The whole answer is built under the account's lock, so events and orders added from the test
    // thread cannot interleave with it.
    std::lock_guard<std::mutex> lock(blokada_);
    const std::string parametry = z.parametry.value_or("");
    if (z.metoda == "getOrderStatusList") {
        return lista_statusow(statusy_);
    }
    if (z.metoda == "getJournalList") {
        const std::optional<long long> od = liczba_z_parametrow(parametry, "last_log_id");
        // A last_log_id that is missing, zero or not a digit gets the parameter error.
        if (!od || *od <= 0) {
            return surowa(R"({"status":"ERROR","error_code":"ERROR_BAD_PARAMETERS","error_message":"last_log_id should be greater than zero"})");
        }
        std::string tresc = R"({"status":"SUCCESS","logs":[)";
        std::size_t ile = 0;
        if (wlaczony_) {
            for (const Zdarzenie& e : dziennik_) {
                // Events from last_log_id upward, that id included, are listed, skipping those
                // more than 3 days (3 * 86400) behind the clock; at most zdarzen_na_odpowiedz go
                // into one answer.
                if (e.id < *od || e.data < zegar_ - 3 * 86400) {
                    continue;
                }
                if (ile == zdarzen_na_odpowiedz) {
                    break;
                }
                // The counter puts a comma before every item but the first.
                tresc += (ile++ ? "," : "");
                // Jak w opisie usługi: id pod log_id, a co drugie pod id (opis podaje obie nazwy).
                tresc += "{\"" + std::string(e.id % 2 ? "id" : "log_id") + "\":" + liczba(e.id) +
                         ",\"log_type\":" + liczba(e.typ) + ",\"order_id\":" + liczba(e.order_id) +
                         ",\"object_id\":" + (e.object_id.empty() ? "0" : id_json(e.object_id)) +
                         ",\"date\":" + liczba(e.data) + "}";
            }
        }
        return surowa(tresc + "]}");
    }
    if (z.metoda == "getOrders") {
        std::vector<std::pair<long long, long long>> wybrane;  // (date_confirmed, order_id)
        // An order_id asks for that order alone; an unknown id gives an empty page.
        if (const std::optional<long long> order_id = liczba_z_parametrow(parametry, "order_id")) {
            if (zamowienia_.count(*order_id)) {
                wybrane.push_back({zamowienia_.at(*order_id).date_confirmed, *order_id});
            }
        } else {
            const std::string status = z_parametrow(parametry, "status_id");
            const long long od = std::atoll(z_parametrow(parametry, "date_confirmed_from").c_str());
            for (const auto& [id, zam] : zamowienia_) {
                if (zam.status == status && zam.date_confirmed >= od) {
                    wybrane.push_back({zam.date_confirmed, id});
                }
            }
            // Matches sort by (date_confirmed, order_id), and only the first 100 are kept.
            std::sort(wybrane.begin(), wybrane.end());
            if (wybrane.size() > 100) {
                wybrane.resize(100);
            }
        }
        std::vector<Zamowienie> strona;
        for (const auto& [potwierdzone, id] : wybrane) {
            const Zam& zam = zamowienia_.at(id);
            strona.push_back({liczba(zam.date_in_status), liczba(potwierdzone),
                              "\"order_id\":" + liczba(id) + ",\"order_status_id\":" + id_json(zam.status)});
        }
        return strona_zamowien(strona);
    }
    // Unknown methods, or a missing one, get an ERROR_TEST body naming it.
    return blad("nieznana metoda " + z.metoda.value_or(""));
}

std::vector<Zamowienie_konta> zamowienia_co_minute(int n, long long poczatek, long long pierwszy_id) {
    std::vector<Zamowienie_konta> wynik;
    for (int i = 0; i < n; ++i) {
        // Ids count up from pierwszy_id, and the times are 60 s apart starting at poczatek.
        wynik.push_back({pierwszy_id + i, poczatek + 60LL * i});
    }
    return wynik;
}

Odpowiedz lista_statusow(const std::vector<Status>& statusy) {
    std::string tresc = R"({"status":"SUCCESS","statuses":[)";
    bool pierwszy = true;
    for (const auto& s : statusy) {
        if (!pierwszy) {
            tresc.push_back(',');
        }
        pierwszy = false;
        // id and name are inserted raw, so each must already be valid JSON, e.g. a quoted name;
        // the name is repeated as name_for_customer, and the colour is fixed.
        tresc += "{\"id\":" + s.id + ",\"name\":" + s.name + ",\"name_for_customer\":" + s.name +
                 ",\"color\":\"#5cb85c\"}";
    }
    tresc += "]}";
    return surowa(std::move(tresc));
}

std::string nazwa(Kompresja kompresja) {
    switch (kompresja) {
        case Kompresja::gzip: return "gzip";
        case Kompresja::deflate: return "deflate";
        case Kompresja::br: return "br";
        case Kompresja::zstd: return "zstd";
        case Kompresja::brak: break;
    }
    // brak gives "", the value recorded for uncompressed answers.
    return "";
}

std::ostream& operator<<(std::ostream& strumien, Kompresja kompresja) {
    return strumien << (kompresja == Kompresja::brak ? std::string("brak") : nazwa(kompresja));
}

std::string spakuj(Kompresja kompresja, std::string_view tresc) {
    if (kompresja == Kompresja::brak) {
        return std::string(tresc);
    }
    bool podana = false;
    // Feeds the whole body as a single chunk, then an empty one to finish, using the normal
    // quality settings.
    return pakuj(
        kompresja,
        [&]() -> std::string_view {
            if (podana) {
                return {};
            }
            podana = true;
            return tresc;
        },
        false);
}

Odpowiedz bomba(Kompresja kompresja, std::string_view czlon, std::size_t rozmiar) {
    // The uncompressed body is exactly rozmiar bytes of valid JSON: the opening part with an empty
    // array, spaces, then the closing brace. rozmiar must be at least the length of both parts, or
    // the size_t subtraction wraps.
    const std::string poczatek = R"({"status":"SUCCESS",")" + std::string(czlon) + "\":[]";
    const std::string koniec = "}";
    const std::string spacje(1 << 20, ' ');
    std::size_t zostalo_spacji = rozmiar - poczatek.size() - koniec.size();
    int krok = 0;
    Odpowiedz o = surowa(pakuj(
        kompresja,
        [&]() -> std::string_view {
            if (krok == 0) {
                ++krok;
                return poczatek;
            }
            if (zostalo_spacji > 0) {
                // Spaces are fed in slices of up to 1 MiB from one string, so a bomb of any size
                // needs only 1 MiB of input memory.
                std::size_t ile = std::min(zostalo_spacji, spacje.size());
                zostalo_spacji -= ile;
                return std::string_view(spacje).substr(0, ile);
            }
            // After the spaces run out, the closing brace is fed once, and the next call returns
            // the empty chunk that finishes the stream.
            if (krok == 1) {
                ++krok;
                return koniec;
            }
            return {};
        },
        true));
    // Marking the body as already compressed makes the server send it as it is under this
    // encoding.
    o.spakowana = kompresja;
    return o;
}

// A response with only the status and the body set; every other field keeps its default.
Odpowiedz surowa(std::string tresc, int status_http) {
    Odpowiedz o;
    o.status_http = status_http;
    o.tresc = std::move(tresc);
    return o;
}

}  // namespace falszywy_baselinker
