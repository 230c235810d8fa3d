// Zastępczy libcurl programów fuzzingu: te same funkcje, których używa koperta zapytania, bez sieci.
// Przesył oddaje następną stronę z kolejki funkcji zapisu programu i zapamiętuje, co program ustawił.
#include <curl/curl.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "zastepstwa.h"

// Ostatni nazwany parametr curl_easy_setopt i curl_easy_getinfo to wyliczenie (tak je deklaruje curl.h);
// jego typ bazowy to int, więc va_start działa poprawnie.
#pragma clang diagnostic ignored "-Wvarargs"

namespace {

struct Uchwyt {
    std::string adres;
    // `pola` is not owned: the caller's buffer is read only at `curl_easy_perform`. `kopia_pol`
    // holds the owned copy made by `CURLOPT_COPYPOSTFIELDS`.
    const char* pola = nullptr;
    std::string kopia_pol;
    bool kopia = false;
    curl_off_t dlugosc_pol = -1;
    bool post = false;
    const curl_slist* naglowki = nullptr;
    long limit_ms = 0;
    long weryfikacja_peer = 1;
    long weryfikacja_host = 2;
    curl_write_callback zapis = nullptr;
    void* dane_zapisu = nullptr;
    curl_off_t dlugosc_tresci = -1;
};

// Shared by every handle. Each perform takes one page from the front of `kolejka`. `uchwytow`
// counts live handles between inputs.
std::deque<zastepstwa::Strona> kolejka;
std::size_t kawalek_zapisu = 0;
bool dlugosc_znana = false;
std::vector<zastepstwa::Zapytanie> zapisane;
int uchwytow = 0;

}  // namespace

namespace zastepstwa {

// Called before each input. It replaces the queue and clears recorded requests, but leaves the
// handle count alone, because a kept handle outlives the input.
void ustaw_strony(std::vector<Strona> strony, std::size_t kawalek, bool znana) {
    kolejka.assign(strony.begin(), strony.end());
    kawalek_zapisu = kawalek;
    dlugosc_znana = znana;
    zapisane.clear();
}

std::vector<Zapytanie> zapytania() {
    return zapisane;
}

int otwarte_uchwyty() {
    return uchwytow;
}

}  // namespace zastepstwa

extern "C" {

CURLcode curl_global_init(long) {
    return CURLE_OK;
}

void curl_global_cleanup(void) {}

CURL* curl_easy_init(void) {
    ++uchwytow;
    return new Uchwyt;
}

// A null handle changes neither the count nor memory.
void curl_easy_cleanup(CURL* curl) {
    if (curl) {
        --uchwytow;
        delete static_cast<Uchwyt*>(curl);
    }
}

// Restores every option to its default without touching the handle count.
void curl_easy_reset(CURL* curl) {
    *static_cast<Uchwyt*>(curl) = Uchwyt{};
}

const char* curl_easy_strerror(CURLcode) {
    return "zastępczy curl";
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption opcja, ...) {
    auto* u = static_cast<Uchwyt*>(curl);
    va_list argumenty;
    va_start(argumenty, opcja);
    const int numer = static_cast<int>(opcja);
    long liczba = 0;
    void* wskaznik = nullptr;
    curl_off_t przesuniecie = 0;
    // The vararg type follows the option's number range: long, then object pointer, then
    // `curl_off_t`, then blob pointer. Reading it as the wrong type would misread the argument.
    if (numer < CURLOPTTYPE_OBJECTPOINT) {
        liczba = va_arg(argumenty, long);
    } else if (numer < CURLOPTTYPE_OFF_T) {
        wskaznik = va_arg(argumenty, void*);
    } else if (numer < CURLOPTTYPE_BLOB) {
        przesuniecie = va_arg(argumenty, curl_off_t);
    } else {
        wskaznik = va_arg(argumenty, void*);
    }
    va_end(argumenty);
    switch (opcja) {
        case CURLOPT_URL: u->adres = wskaznik ? static_cast<const char*>(wskaznik) : ""; break;
        case CURLOPT_POST: u->post = liczba != 0; break;
        case CURLOPT_POSTFIELDS:
            u->pola = static_cast<const char*>(wskaznik);
            u->kopia = false;
            // Setting POSTFIELDS alone is enough to mark the request as POST.
            u->post = u->post || wskaznik;
            break;
        case CURLOPT_COPYPOSTFIELDS: {
            const char* pola = static_cast<const char*>(wskaznik);
            // The length counts only if `CURLOPT_POSTFIELDSIZE` was set first. With length 3 and
            // "abcdef", only "abc" is copied.
            const std::size_t n = u->dlugosc_pol >= 0 ? static_cast<std::size_t>(u->dlugosc_pol)
                                                      : (pola ? std::strlen(pola) : 0);
            u->kopia_pol.assign(pola ? pola : "", pola ? n : 0);
            u->kopia = true;
            u->post = true;
            break;
        }
        case CURLOPT_POSTFIELDSIZE: u->dlugosc_pol = liczba; break;
        case CURLOPT_POSTFIELDSIZE_LARGE: u->dlugosc_pol = przesuniecie; break;
        case CURLOPT_HTTPHEADER: u->naglowki = static_cast<const curl_slist*>(wskaznik); break;
        case CURLOPT_TIMEOUT_MS: u->limit_ms = liczba; break;
        case CURLOPT_TIMEOUT: u->limit_ms = liczba * 1000; break;
        case CURLOPT_SSL_VERIFYPEER: u->weryfikacja_peer = liczba; break;
        case CURLOPT_SSL_VERIFYHOST: u->weryfikacja_host = liczba; break;
        case CURLOPT_WRITEFUNCTION: u->zapis = reinterpret_cast<curl_write_callback>(wskaznik); break;
        case CURLOPT_WRITEDATA: u->dane_zapisu = wskaznik; break;
        default: break;  // pozostałe opcje nie zmieniają tego, co widzi program
    }
    return CURLE_OK;
}

CURLcode curl_easy_perform(CURL* curl) {
    auto* u = static_cast<Uchwyt*>(curl);
    // The request is recorded before the queue is checked, so a request that hits an empty queue
    // is still counted.
    zastepstwa::Zapytanie z;
    z.adres = u->adres;
    z.post = u->post;
    if (u->kopia) {
        z.tresc = u->kopia_pol;
    } else if (u->pola) {
        z.tresc.assign(u->pola, u->dlugosc_pol >= 0 ? static_cast<std::size_t>(u->dlugosc_pol) : std::strlen(u->pola));
    }
    for (const curl_slist* n = u->naglowki; n; n = n->next) {
        z.naglowki.emplace_back(n->data);
    }
    z.limit_ms = u->limit_ms;
    // Verification counts only when both checks stay at their defaults, peer 1 and host 2.
    z.weryfikacja = u->weryfikacja_peer == 1 && u->weryfikacja_host == 2;
    zapisane.push_back(z);

    if (kolejka.empty()) {
        // Once the queue is empty, every further transfer fails to connect.
        return CURLE_COULDNT_CONNECT;
    }
    const zastepstwa::Strona strona = kolejka.front();
    kolejka.pop_front();
    u->dlugosc_tresci = dlugosc_znana ? static_cast<curl_off_t>(strona.tresc.size()) : -1;
    // A torn page delivers half its bytes, rounded down. For 7 bytes, 3 are sent and then
    // `CURLE_PARTIAL_FILE` is returned.
    const std::size_t do_oddania = strona.zerwana ? strona.tresc.size() / 2 : strona.tresc.size();
    if (!u->zapis) {
        // The page is already consumed at this point, so a missing write function loses it.
        return CURLE_WRITE_ERROR;
    }
    std::string bufor;  // własna kopia kawałka, żeby ASan widział wyjście poza kawałek
    for (std::size_t poz = 0; poz < do_oddania;) {
        // Chunk size 0 sends the rest in one call. With size 4, a 10-byte page arrives as 4, 4 and
        // 2 bytes.
        const std::size_t n = kawalek_zapisu == 0 ? do_oddania - poz : std::min(kawalek_zapisu, do_oddania - poz);
        bufor.assign(strona.tresc, poz, n);
        // Any return other than `n` aborts the transfer, as libcurl does.
        if (u->zapis(bufor.data(), 1, n, u->dane_zapisu) != n) {
            return CURLE_WRITE_ERROR;
        }
        poz += n;
    }
    return strona.zerwana ? CURLE_PARTIAL_FILE : CURLE_OK;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    auto* u = static_cast<Uchwyt*>(curl);
    va_list argumenty;
    va_start(argumenty, info);
    CURLcode wynik = CURLE_OK;
    switch (info) {
        case CURLINFO_CONTENT_LENGTH_DOWNLOAD_T: *va_arg(argumenty, curl_off_t*) = u->dlugosc_tresci; break;
        // The HTTP code is always 200, so failures show up only through the page content or the
        // transfer result.
        case CURLINFO_RESPONSE_CODE: *va_arg(argumenty, long*) = 200; break;
        default: wynik = CURLE_UNKNOWN_OPTION; break;
    }
    va_end(argumenty);
    return wynik;
}

curl_slist* curl_slist_append(curl_slist* lista, const char* tekst) {
    // Nodes and strings come from `malloc` and `strdup`, which is why `curl_slist_free_all`
    // releases them with `free`.
    auto* nowy = static_cast<curl_slist*>(std::malloc(sizeof(curl_slist)));
    if (!nowy) {
        return nullptr;
    }
    nowy->data = strdup(tekst);
    nowy->next = nullptr;
    if (!lista) {
        return nowy;
    }
    curl_slist* ostatni = lista;
    // Each new node goes at the tail, keeping headers in the order they were added.
    while (ostatni->next) {
        ostatni = ostatni->next;
    }
    ostatni->next = nowy;
    return lista;
}

void curl_slist_free_all(curl_slist* lista) {
    while (lista) {
        curl_slist* nastepny = lista->next;
        std::free(lista->data);
        std::free(lista);
        lista = nastepny;
    }
}

}  // extern "C"
