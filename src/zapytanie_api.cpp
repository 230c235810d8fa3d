/*
 * Gives each connection its own heap-allocated Sesja, freed by Zwalniacz_sesji; wyslij here
 * returns no response and tresc_formularza an empty body.
 */
#include "zapytanie_api.h"

namespace zapytanie_api {

struct Sesja {};

// Sesja is a complete type at this point, so the deleter can destroy it here.
void Zwalniacz_sesji::operator()(Sesja* sesja) const { delete sesja; }

Punkt_koncowy punkt_koncowy() { return domyslny_punkt_koncowy(); }
void ustaw_punkt_koncowy(Punkt_koncowy) {}
Polaczenie nowe_polaczenie() { return Polaczenie(new Sesja); }

std::optional<std::string> wyslij(Polaczenie&, const std::optional<std::string>&, std::string_view,
                                  std::optional<std::string_view>, std::chrono::milliseconds) {
    return std::nullopt;
}

std::string tresc_formularza(std::string_view, std::optional<std::string_view>) { return {}; }

}  // namespace zapytanie_api
