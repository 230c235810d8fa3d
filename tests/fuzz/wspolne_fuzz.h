#pragma once
// Wspólne programów fuzzingu: zapis wyjść programu przez jego szwy (uśpienie, dziennik, powiadomienie),
// odczyt flag wejścia i zgłoszenie złamanego niezmiennika.
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "czekanie.h"
#include "dziennik.h"
#include "limit_zapytan.h"
#include "powiadomienie.h"
#include "token_api.h"
#include "zastepstwa.h"

namespace wspolne_fuzz {

struct Wyjscia {
    std::vector<std::chrono::milliseconds> uspienia;
    std::vector<std::string> linie;
    std::vector<std::pair<std::string, std::string>> powiadomienia;
};

inline Wyjscia wyjscia;

// Szwy programu (uśpienie, dziennik, powiadomienie) podłącza do wyjść wspolne_fuzz.cpp, raz, przed pierwszym
// wejściem (LLVMFuzzerInitialize).

// Pierwszy bajt wejścia: bit 0 – nieudany odczyt id statusu, bit 1 – nieudany odczyt tokena,
// bit 2 – przesył podaje długość treści, bity 3–5 – kawałek funkcji zapisu (0: całość, k: 2^(k-1) bajtów).
struct Flagi {
    bool brak_id = false;
    bool brak_tokenu = false;
    bool dlugosc_znana = false;
    std::size_t kawalek = 0;
};

inline Flagi flagi(const std::string& czesc) {
    const unsigned char b = czesc.empty() ? 0 : static_cast<unsigned char>(czesc[0]);
    Flagi f;
    f.brak_id = b & 1;
    f.brak_tokenu = b & 2;
    f.dlugosc_znana = b & 4;
    const unsigned k = (b >> 3) & 7;
    f.kawalek = k == 0 ? 0 : (std::size_t{1} << (k - 1));
    return f;
}

inline std::vector<zastepstwa::Strona> strony(const std::vector<std::string>& czesci, std::size_t od) {
    std::vector<zastepstwa::Strona> wynik;
    for (std::size_t i = od; i < czesci.size(); ++i) {
        zastepstwa::Strona s;
        s.zerwana = !czesci[i].empty() && czesci[i][0] == zastepstwa::znak_zerwania;
        s.tresc = s.zerwana ? czesci[i].substr(1) : czesci[i];
        wynik.push_back(std::move(s));
    }
    return wynik;
}

// Pierwsza część wejścia bez bajtu flag.
inline std::string po_flagach(const std::string& czesc) {
    return czesc.empty() ? std::string() : czesc.substr(1);
}

// Przed każdym wejściem: czyste wyjścia.
// Każde wejście od pustego limitu zapytań bez przerwy po odmowie (zegar programów fuzzingu i tak
// przeskakuje o minutę przy każdym odczycie, więc limit nigdy nie każe czekać).
inline void wyczysc() {
    wyjscia = Wyjscia{};
    limit_zapytan::wyczysc();
}

[[noreturn]] inline void zlamany(const char* niezmiennik, const std::string& szczegoly = {}) {
    std::fprintf(stderr, "ZŁAMANY NIEZMIENNIK: %s\n%s\n", niezmiennik, szczegoly.c_str());
    std::abort();
}

inline void wymagaj(bool warunek, const char* niezmiennik, const std::string& szczegoly = {}) {
    if (!warunek) {
        zlamany(niezmiennik, szczegoly);
    }
}

// Nagłówek tokena tak, jak musi wyjść: pusty w postaci "X-BLToken;".
inline std::string naglowek_tokenu(const std::string& token) {
    return token.empty() ? std::string("X-BLToken;") : "X-BLToken: " + token;
}

// Token tak, jak ma wyjść: oczyszczony z odstępów, znaków formatujących i sterujących Unicode na końcach
// jedynym czyszczeniem programu (jego tabela przypadków jest w testach token_api); tu liczy się, że to on
// idzie w nagłówku i że nic ze znakiem sterującym nie wychodzi.
inline std::string wysylany_token(const std::string& token) {
    return std::string(token_api::oczyszczony(token));
}

// Token z bajtem sterującym ASCII (0x00-0x1F, 0x7F) po obcięciu odstępów nie wychodzi wcale: CR albo LF
// dopisałby nagłówki, NUL uciąłby token, a każdy inny i tak dałby token, którego usługa nie zna.
inline bool bezpieczny_naglowek(const std::string& token) {
    for (const unsigned char znak : wysylany_token(token)) {
        if (znak < 0x20 || znak == 0x7f) {
            return false;
        }
    }
    return true;
}

inline void sprawdz_naglowki(const zastepstwa::Zapytanie& z, const std::string& token) {
    int tokenow = 0;
    for (const auto& n : z.naglowki) {
        if (n.rfind("X-BLToken", 0) == 0) {
            ++tokenow;
            wymagaj(n == naglowek_tokenu(wysylany_token(token)), "nagłówek X-BLToken niesie token bez odstępów na końcach", n);
        }
    }
    wymagaj(tokenow == 1, "dokładnie jeden nagłówek X-BLToken");
}

inline void sprawdz_dziennik() {
    for (const auto& l : wyjscia.linie) {
        wymagaj(l.find('\n') == std::string::npos, "linia dziennika bez znaku nowej linii", l);
    }
}

}  // namespace wspolne_fuzz
