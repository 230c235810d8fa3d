// Zastępczy odczyt ustawień programów fuzzingu: token z wejścia zamiast pliku, bez SQLite.
// Tu też drobne pomoce wspólne obu programów.
#include "config.h"
#include "zastepstwa.h"

namespace {

std::optional<std::string> token_ustawien;

int szesnastkowa(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string odkoduj(const std::string& tekst) {
    std::string wynik;
    for (std::size_t i = 0; i < tekst.size(); ++i) {
        if (tekst[i] == '+') {
            wynik.push_back(' ');
        } else if (tekst[i] == '%' && i + 2 < tekst.size() &&
                   szesnastkowa(tekst[i + 1]) >= 0 && szesnastkowa(tekst[i + 2]) >= 0) {
            wynik.push_back(static_cast<char>(szesnastkowa(tekst[i + 1]) * 16 + szesnastkowa(tekst[i + 2])));
            i += 2;
        } else {
            wynik.push_back(tekst[i]);
        }
    }
    return wynik;
}

}  // namespace

namespace config {

std::optional<std::string> odczyt_bazy(Klucz kolumna) {
    if (kolumna == Klucz::token) {
        return token_ustawien;
    }
    return std::nullopt;
}

}  // namespace config

namespace zastepstwa {

void ustaw_token(std::optional<std::string> token) {
    token_ustawien = std::move(token);
}

std::vector<std::string> czesci(const unsigned char* dane, std::size_t rozmiar) {
    std::vector<std::string> wynik(1);
    for (std::size_t i = 0; i < rozmiar; ++i) {
        if (static_cast<char>(dane[i]) == rozdzielacz) {
            wynik.emplace_back();
        } else {
            wynik.back().push_back(static_cast<char>(dane[i]));
        }
    }
    return wynik;
}

std::optional<std::string> pole_formularza(const std::string& tresc, const std::string& nazwa) {
    std::size_t poczatek = 0;
    while (poczatek <= tresc.size()) {
        std::size_t koniec = tresc.find('&', poczatek);
        if (koniec == std::string::npos) {
            koniec = tresc.size();
        }
        const std::string para = tresc.substr(poczatek, koniec - poczatek);
        const std::size_t rownosc = para.find('=');
        if (odkoduj(para.substr(0, rownosc)) == nazwa) {
            return rownosc == std::string::npos ? std::string() : odkoduj(para.substr(rownosc + 1));
        }
        poczatek = koniec + 1;
    }
    return std::nullopt;
}

}  // namespace zastepstwa
