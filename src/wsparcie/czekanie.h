#pragma once
// Czas wątku: uśpienie (pętla odświeżania, odczekanie po błędzie połączenia, mrugnięcie belki, czekanie
// na miejsce w limicie zapytań) i zegar monotoniczny, którym limit zapytań mierzy swoją minutę.
#include <chrono>
#include <functional>

namespace czekanie {

using Zegar = std::chrono::steady_clock;

// Usypia wątek wołający na podany czas (zero i czas ujemny: wraca od razu). Nie pisze nic do dziennika.
void spij(std::chrono::milliseconds czas);

// Obecna chwila zegara monotonicznego. Między wywołaniami nigdy się nie cofa.
Zegar::time_point teraz();

// Dla testów: zastępuje uśpienie (np. zapisem żądanych czasów). Pusta funkcja przywraca prawdziwe.
using Usypiacz = std::function<void(std::chrono::milliseconds)>;
void ustaw_usypiacz(Usypiacz usypiacz);

// Dla testów i benchmarku: zastępuje zegar (np. czasem, który przesuwa zastępczy usypiacz).
// Pusta funkcja przywraca prawdziwy.
using Zrodlo_czasu = std::function<Zegar::time_point()>;
void ustaw_zegar(Zrodlo_czasu zegar);

}  // namespace czekanie
