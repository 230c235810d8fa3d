#pragma once
// Dziennik: jedna zwykła linia na wywołanie, na standardowe wyjście, od razu opróżniana.
#include <functional>
#include <string_view>

namespace dziennik {

// Znak nowej linii i powrotu karetki w tekście wychodzi jako widoczne \n i \r, więc linia się nie łamie;
// ujście (także zastępcze) dostaje linię już w tej postaci.
void wypisz(std::string_view linia);

// Dla testów: zastępuje ujście linii (standardowe wyjście). Pusta funkcja przywraca prawdziwe.
using Ujscie = std::function<void(std::string_view)>;
void ustaw_ujscie(Ujscie ujscie);

}  // namespace dziennik
