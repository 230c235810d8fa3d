#pragma once
// Uśpienie wątku: pętla odświeżania, odczekanie po błędzie połączenia, mrugnięcie belki.
#include <chrono>
#include <functional>

namespace czekanie {

void spij(std::chrono::milliseconds czas);

// Dla testów: zastępuje uśpienie (np. zapisem żądanych czasów). Pusta funkcja przywraca prawdziwe.
using Usypiacz = std::function<void(std::chrono::milliseconds)>;
void ustaw_usypiacz(Usypiacz usypiacz);

}  // namespace czekanie
