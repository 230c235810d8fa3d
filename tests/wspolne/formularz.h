#pragma once
// Treść formularza (application/x-www-form-urlencoded), tak jak program wysyła zapytania: pary nazwa=wartość
// rozdzielone '&', '+' to spacja, %XY to bajt. Jedno odkodowanie dla podróbki usługi, benchmarku i fuzzingu;
// tylko nagłówek, bo programy fuzzingu (clang) nie linkują pozostałych pomocy testów.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace formularz {

inline int cyfra_szesnastkowa(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XY jako bajt i '+' jako spacja; niepełne albo złe %XY zostaje, jak jest.
inline std::string odkoduj(std::string_view tekst) {
    std::string wynik;
    for (std::size_t i = 0; i < tekst.size(); ++i) {
        const char c = tekst[i];
        if (c == '+') {
            wynik.push_back(' ');
        } else if (c == '%' && i + 2 < tekst.size() && cyfra_szesnastkowa(tekst[i + 1]) >= 0 &&
                   cyfra_szesnastkowa(tekst[i + 2]) >= 0) {
            wynik.push_back(static_cast<char>(cyfra_szesnastkowa(tekst[i + 1]) * 16 + cyfra_szesnastkowa(tekst[i + 2])));
            i += 2;
        } else {
            wynik.push_back(c);
        }
    }
    return wynik;
}

// Wszystkie pola po kolei, odkodowane; para bez '=' to pole z pustą wartością. Pusta treść: żadnych pól.
inline std::vector<std::pair<std::string, std::string>> pola(std::string_view tresc) {
    std::vector<std::pair<std::string, std::string>> wynik;
    std::size_t poczatek = 0;
    while (!tresc.empty() && poczatek <= tresc.size()) {
        std::size_t koniec = tresc.find('&', poczatek);
        if (koniec == std::string_view::npos) {
            koniec = tresc.size();
        }
        const std::string_view para = tresc.substr(poczatek, koniec - poczatek);
        const std::size_t rownosc = para.find('=');
        if (rownosc == std::string_view::npos) {
            wynik.emplace_back(odkoduj(para), "");
        } else {
            wynik.emplace_back(odkoduj(para.substr(0, rownosc)), odkoduj(para.substr(rownosc + 1)));
        }
        poczatek = koniec + 1;
    }
    return wynik;
}

// Wartość pierwszego pola o tej nazwie; nic, gdy takiego pola nie ma.
inline std::optional<std::string> pole(std::string_view tresc, std::string_view nazwa) {
    for (auto& [n, wartosc] : pola(tresc)) {
        if (n == nazwa) {
            return std::move(wartosc);
        }
    }
    return std::nullopt;
}

}  // namespace formularz
