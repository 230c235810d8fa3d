#pragma once
// Dziennik w pliku dla programu uruchomionego z menu: wszystko, co przychodzi z rury, trafia do pliku
// zelvano.log; gdy plik doszedłby do limitu, staje się zelvano.log.1 (poprzedni .1 znika), a zapis idzie
// do nowego pliku. Na dysku są więc najwyżej dwa pliki po limit bajtów. Linie nie są dzielone między
// pliki; dłuższa od limitu linia jest cięta na kawałki po limit bajtów.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "uruchamiacz_systemu.h"

namespace dziennik_plikowy {

inline constexpr std::uintmax_t limit_pliku = 5 * 1024 * 1024;

// Plik starszej części dziennika: ta sama nazwa z ".1".
std::filesystem::path plik_starszy(const std::filesystem::path& plik);

// Czyta wejście (rurę programu) do końca i dopisuje do pliku (tworzonego tylko dla właściciela, zob.
// plik_dziennika).
// Gdy pliku nie da się otworzyć albo zapisać, dalej opróżnia wejście, żeby piszący nigdy nie czekał.
void przepisuj(uruchamiacz::Wejscie wejscie, const std::filesystem::path& plik, std::uintmax_t limit = limit_pliku);

// Dopisuje jedną linię (bez końca linii; dodaje go sam, a przed nią koniec niedokończonej ostatniej linii
// pliku) z tą samą zmianą plików przy limicie.
// Gdy pliku nie da się otworzyć albo zapisać, linia przepada bez błędu.
void dopisz(const std::filesystem::path& plik, std::string_view linia, std::uintmax_t limit = limit_pliku);

}  // namespace dziennik_plikowy
