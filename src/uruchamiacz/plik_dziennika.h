#pragma once
// Pliki dziennika_plikowego i jego wejście, na poziomie systemu: plik do dopisywania tworzony tylko dla
// właściciela, zmiana nazwy na miejsce istniejącego pliku, czytanie z rury programu. Jedna umowa dla
// każdego systemu; część systemowa w plik_dziennika_linux.cpp (open z prawami 0600) i
// plik_dziennika_windows.cpp (CreateFileW; folder użytkownika już chroni pliki przed innymi).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "uruchamiacz_systemu.h"

namespace plik_dziennika {

// Otwarty plik; uchwyt -1, gdy nie dało się go otworzyć.
struct Plik {
    std::intptr_t uchwyt = -1;
    std::uintmax_t rozmiar = 0;  // rozmiar przy otwarciu
};

// Otwiera plik do dopisywania na końcu (tworzy go, gdy go nie ma; od_nowa: obcina istniejący).
Plik otworz(const std::filesystem::path& sciezka, bool od_nowa);

// Dopisuje całość; false, gdy zapis się nie udał (część mogła trafić do pliku). Na niezamkniętym pliku.
bool zapisz(const Plik& plik, std::string_view dane);

// Zamyka plik (także nieotwarty: nic).
void zamknij(Plik& plik);

// Ostatni bajt pliku; '\n', gdy plik jest pusty albo nie da się go przeczytać.
char ostatni_bajt(const std::filesystem::path& sciezka);

// Zmienia nazwę pliku z na na, zastępując istniejący plik na; false, gdy się nie udało (z zostaje, jak był).
bool przenies(const std::filesystem::path& z, const std::filesystem::path& na);

// Czyta do bufora to, co jest w rurze (czeka, gdy nic nie ma): liczba bajtów, 0 na końcu rury albo po błędzie.
std::size_t czytaj(uruchamiacz::Wejscie wejscie, char* bufor, std::size_t rozmiar);

}  // namespace plik_dziennika
