// Zastępczy odczyt ustawień programów fuzzingu: token z wejścia zamiast pliku, bez SQLite.
// Tu też drobne pomoce wspólne obu programów.
#include "config.h"
#include "zastepstwa.h"

namespace {

std::optional<std::string> token_ustawien;

}  // namespace

namespace config {

std::optional<std::string> odczyt_bazy(Klucz kolumna) {
    if (kolumna == Klucz::token) {
        return token_ustawien;
    }
    return std::nullopt;
}

// Odczyt z pliku tu nie zawodzi: tylko wartość, bez powodu porażki.
Odczyt odczyt(Klucz kolumna) {
    return Odczyt{odczyt_bazy(kolumna), std::nullopt};
}

std::string_view tekst_problemu(Problem) {
    return "Problem z plikiem ustawień zelvano.db";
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

}  // namespace zastepstwa
