#include "zapytanie_api.h"

#include <curl/curl.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "token_api.h"
#include "zastepstwo.h"

namespace zapytanie_api {

// Uchwyt curl trzyma otwarte połączenie i sesję TLS między zapytaniami: kolejne zapytania idą tym
// samym połączeniem. Punkt końcowy jest ustalany przy tworzeniu połączenia.
struct Sesja {
    CURL* uchwyt = nullptr;
    Punkt_koncowy punkt;
};

namespace {

std::once_flag inicjalizacja_curl;

zastepstwo::Miejsce<Punkt_koncowy> punkt_testow;

struct Odbior {
    CURL* uchwyt = nullptr;
    std::string tresc;
    bool za_duza = false;
};

// Zapas za treścią, dzięki któremu czytnik JSON nie musi jej kopiować.
constexpr std::size_t zapas_czytnika = 64;

// Miejsce na treść, która potrzebuje co najmniej tylu bajtów: do połowy limitu tyle, ponad połowę
// od razu cały limit, więc miejsce rośnie najwyżej raz ponad połowę limitu. Przy przenoszeniu stara
// i nowa treść istnieją naraz: stara ma wtedy najwyżej pół limitu i zapas, nowa limit i zapas
// (reserve w libstdc++ bierze co najmniej dwa razy stare miejsce, czyli najwyżej limit i dwa zapasy).
// Razem to najwyżej półtora limitu i kilkaset bajtów (48 MiB przy limicie 32 MiB). Zapisane, a więc
// zajmujące pamięć, są przy tym tylko stara treść i jej kopia: razem najwyżej limit i kilkaset bajtów.
std::size_t pojemnosc_na(std::size_t potrzeba) {
    return (potrzeba > limit_tresci / 2 ? limit_tresci : potrzeba) + zapas_czytnika;
}

// Dostaje treść już rozpakowaną (curl rozpakowuje po drodze), więc limit liczy rozpakowane bajty.
std::size_t zapisz_odbior(char* dane, std::size_t rozmiar, std::size_t ile, void* cel) {
    auto* odbior = static_cast<Odbior*>(cel);
    std::size_t n = rozmiar * ile;
    std::string& tresc = odbior->tresc;
    if (n > limit_tresci - tresc.size()) {
        odbior->za_duza = true;
        return 0;  // curl przerywa przesył: brak odpowiedzi
    }
    if (tresc.empty()) {
        // Znana długość niespakowanej treści: jedno miejsce na całą treść z zapasem dla czytnika JSON.
        // Długość spakowanej treści jest tylko początkiem, dalej miejsce rośnie.
        curl_off_t dlugosc = -1;
        if (curl_easy_getinfo(odbior->uchwyt, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &dlugosc) == CURLE_OK &&
            dlugosc > 0 && static_cast<std::size_t>(dlugosc) <= limit_tresci) {
            tresc.reserve(pojemnosc_na(std::max(static_cast<std::size_t>(dlugosc), n)));
        }
    }
    if (tresc.size() + n + zapas_czytnika > tresc.capacity()) {
        tresc.reserve(pojemnosc_na(std::max(tresc.capacity() * 2, tresc.size() + n)));
    }
    tresc.append(dane, n);
    return n;
}

// Kodowanie procentowe pola formularza: litery, cyfry i - . _ ~ bez zmian, spacja jako '+',
// każdy inny bajt (także bajty UTF-8 spoza ASCII) jako %XX wielkimi literami.
void dopisz_zakodowane(std::string& cel, std::string_view tekst) {
    static constexpr char cyfry[] = "0123456789ABCDEF";
    for (unsigned char c : tekst) {
        bool zwykly = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~';
        if (zwykly) {
            cel.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            cel.push_back('+');
        } else {
            cel.push_back('%');
            cel.push_back(cyfry[c >> 4]);
            cel.push_back(cyfry[c & 0x0F]);
        }
    }
}

// Wysłania jednego zapytania na łącze: curl woła przed każdym (także przed swoim ponowieniem nowym
// połączeniem), gdy połączenie jest już gotowe, a nic z zapytania jeszcze nie poszło.
struct Wysylki {
    int ile = 0;
    const Ponowienie* ponowienie = nullptr;
};

int przed_wyslaniem(void* dane, char*, char*, int, int) {
    auto* wysylki = static_cast<Wysylki*>(dane);
    if (wysylki->ile++ == 0) {
        return CURL_PREREQFUNC_OK;  // pierwsze: miejsce w limicie zajął wołający
    }
    const Ponowienie& ponowienie = *wysylki->ponowienie;
    return ponowienie && ponowienie() ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

}  // namespace

void Zwalniacz_sesji::operator()(Sesja* sesja) const {
    if (sesja->uchwyt) {
        curl_easy_cleanup(sesja->uchwyt);
    }
    delete sesja;
}

Punkt_koncowy punkt_koncowy() {
    const auto zmieniony = zastepstwo::obecny(punkt_testow);
    return zmieniony ? *zmieniony : domyslny_punkt_koncowy();
}

void ustaw_punkt_koncowy(Punkt_koncowy punkt) {
    zastepstwo::ustaw(punkt_testow, std::make_shared<const Punkt_koncowy>(std::move(punkt)));
}

Polaczenie nowe_polaczenie() {
    std::call_once(inicjalizacja_curl, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Polaczenie polaczenie(new Sesja);
    polaczenie->punkt = punkt_koncowy();
    CURL* uchwyt = curl_easy_init();
    polaczenie->uchwyt = uchwyt;
    if (!uchwyt) {
        return polaczenie;
    }
    // Ustawienia wspólne dla wszystkich zapytań połączenia.
    const Punkt_koncowy& punkt = polaczenie->punkt;
    curl_easy_setopt(uchwyt, CURLOPT_URL, punkt.adres.c_str());
    curl_easy_setopt(uchwyt, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(uchwyt, CURLOPT_POST, 1L);
    curl_easy_setopt(uchwyt, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(uchwyt, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!punkt.plik_ca.empty()) {
        curl_easy_setopt(uchwyt, CURLOPT_CAINFO, punkt.plik_ca.c_str());
        curl_easy_setopt(uchwyt, CURLOPT_CAPATH, nullptr);
    }
    // Pusty napis: wszystkie kodowania, które ten curl rozpakowuje (gzip, deflate, br, zstd).
    curl_easy_setopt(uchwyt, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(uchwyt, CURLOPT_WRITEFUNCTION, zapisz_odbior);
    return polaczenie;
}

namespace {

// Połączenia wątków według identyfikatora wątku. Nie thread_local Polaczenie: w mingw-w64 (emutls) pamięć
// zmiennej thread_local wątku bywa zwolniona, zanim przy końcu wątku zadziała jej destruktor, który
// wtedy czyta zwolnioną pamięć. Element mapy nie zmienia adresu, gdy inne wątki dodają albo usuwają
// swoje; używa go tylko jego wątek. Mapa nigdy nie jest niszczona: wątek, który jeszcze działa przy
// końcu programu, nie zostaje bez połączenia w trakcie zapytania.
struct Polaczenia_watkow {
    std::mutex blokada;
    std::map<std::thread::id, Polaczenie> polaczenia;
};

Polaczenia_watkow& polaczenia_watkow() {
    static Polaczenia_watkow* const wszystkie = new Polaczenia_watkow;
    return *wszystkie;
}

// Usuwa połączenie wątku przy jego końcu. Bez pól: destruktor nie czyta pamięci obiektu.
struct Koniec_watku {
    ~Koniec_watku() {
        Polaczenie koniec;
        {
            Polaczenia_watkow& wszystkie = polaczenia_watkow();
            std::lock_guard<std::mutex> lock(wszystkie.blokada);
            auto it = wszystkie.polaczenia.find(std::this_thread::get_id());
            if (it != wszystkie.polaczenia.end()) {
                koniec = std::move(it->second);
                wszystkie.polaczenia.erase(it);
            }
        }
    }
    void pilnuj() const {}
};

}  // namespace

Polaczenie& polaczenie_watku() {
    thread_local const Koniec_watku koniec_watku;
    koniec_watku.pilnuj();
    Polaczenie* wlasne;
    {
        Polaczenia_watkow& wszystkie = polaczenia_watkow();
        std::lock_guard<std::mutex> lock(wszystkie.blokada);
        wlasne = &wszystkie.polaczenia[std::this_thread::get_id()];
    }
    Polaczenie& polaczenie = *wlasne;
    if (!polaczenie || !polaczenie->uchwyt || !(polaczenie->punkt == punkt_koncowy())) {
        polaczenie = nowe_polaczenie();
    }
    return polaczenie;
}

std::string tresc_formularza(std::string_view metoda, std::optional<std::string_view> parametry) {
    std::string tresc = "method=";
    dopisz_zakodowane(tresc, metoda);
    if (parametry) {
        tresc += "&parameters=";
        dopisz_zakodowane(tresc, *parametry);
    }
    return tresc;
}

std::optional<std::string> wyslij(Polaczenie& polaczenie, const std::optional<std::string>& token,
                                  std::string_view metoda, std::optional<std::string_view> parametry,
                                  std::chrono::milliseconds limit_czasu, const Ponowienie& ponowienie) {
    if (!polaczenie || !polaczenie->uchwyt) {
        return std::nullopt;
    }
    // Znak końca linii w tokenie dopisałby do zapytania własne nagłówki, zero ucięłoby go po cichu, a każdy
    // inny znak sterujący i tak dałby token, którego usługa nie zna.
    const token_api::Do_wyslania do_wyslania = token_api::do_wyslania(token.value_or(""));
    if (do_wyslania.stan == token_api::Stan::ze_znakiem_sterujacym) {
        return std::nullopt;
    }
    const std::string& wartosc_tokenu = do_wyslania.wartosc;
    // Pusty nagłówek curl wysyła tylko w postaci "Nazwa;".
    const std::string naglowek_tokenu =
        wartosc_tokenu.empty() ? std::string("X-BLToken;") : "X-BLToken: " + wartosc_tokenu;
    const std::string tresc = tresc_formularza(metoda, parametry);

    curl_slist* naglowki = curl_slist_append(nullptr, naglowek_tokenu.c_str());
    if (!naglowki) {
        return std::nullopt;
    }
    // Bez "Expect: 100-continue": formularz idzie od razu.
    curl_slist* z_expect = curl_slist_append(naglowki, "Expect:");
    if (!z_expect) {
        curl_slist_free_all(naglowki);
        return std::nullopt;
    }

    CURL* uchwyt = polaczenie->uchwyt;
    Odbior odbior;
    odbior.uchwyt = uchwyt;
    curl_easy_setopt(uchwyt, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(tresc.size()));
    curl_easy_setopt(uchwyt, CURLOPT_POSTFIELDS, tresc.c_str());
    curl_easy_setopt(uchwyt, CURLOPT_HTTPHEADER, naglowki);
    curl_easy_setopt(uchwyt, CURLOPT_TIMEOUT_MS, static_cast<long>(limit_czasu.count()));
    curl_easy_setopt(uchwyt, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limit_czasu.count()));
    curl_easy_setopt(uchwyt, CURLOPT_WRITEDATA, &odbior);
    Wysylki wysylki;
    wysylki.ponowienie = &ponowienie;
    curl_easy_setopt(uchwyt, CURLOPT_PREREQDATA, &wysylki);
    // curl bez tej opcji (starszy niż 7.80) ponawiałby bez pytania; ponawia tylko na utrzymywanym
    // połączeniu, więc wtedy każde zapytanie idzie nowym.
    if (curl_easy_setopt(uchwyt, CURLOPT_PREREQFUNCTION, przed_wyslaniem) != CURLE_OK) {
        curl_easy_setopt(uchwyt, CURLOPT_FRESH_CONNECT, 1L);
    }

    CURLcode wynik = curl_easy_perform(uchwyt);

    // Uchwyt zostaje na następne zapytania: nie może wskazywać na zwolnione dane tego zapytania.
    curl_easy_setopt(uchwyt, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(uchwyt, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(uchwyt, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(uchwyt, CURLOPT_PREREQFUNCTION, nullptr);
    curl_easy_setopt(uchwyt, CURLOPT_PREREQDATA, nullptr);
    curl_slist_free_all(naglowki);

    if (wynik != CURLE_OK || odbior.za_duza) {
        return std::nullopt;
    }
    return std::move(odbior.tresc);
}

void dopisz_napis_json(std::string& cel, std::string_view tekst) {
    static constexpr char cyfry[] = "0123456789abcdef";
    cel.push_back('"');
    for (unsigned char c : tekst) {
        switch (c) {
            case '"': cel += "\\\""; break;
            case '\\': cel += "\\\\"; break;
            case '\b': cel += "\\b"; break;
            case '\f': cel += "\\f"; break;
            case '\n': cel += "\\n"; break;
            case '\r': cel += "\\r"; break;
            case '\t': cel += "\\t"; break;
            default:
                if (c < 0x20) {
                    cel += "\\u00";
                    cel.push_back(cyfry[c >> 4]);
                    cel.push_back(cyfry[c & 0x0F]);
                } else {
                    cel.push_back(static_cast<char>(c));
                }
        }
    }
    cel.push_back('"');
}

}  // namespace zapytanie_api
