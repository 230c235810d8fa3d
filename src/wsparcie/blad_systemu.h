#pragma once
// Tekst błędu wywołania systemu z numerem errno: jeden kształt dla wszystkich komunikatów programu
// i uruchamiacza.
#include <string>

namespace blad_systemu {

// "co: opis" z opisem numeru errno według biblioteki C (strerror), np. "Nie można utworzyć rury: Too many
// open files". Bez dziennika.
std::string opis(const std::string& co, int numer);

}  // namespace blad_systemu
