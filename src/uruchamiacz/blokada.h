#pragma once
// Jeden pulpit naraz: blokada zajmowana przez uruchamiacz i oddawana uruchomionemu pulpitowi, który trzyma
// ją do końca. Drugi start widzi, że pulpit już działa, i nie uruchamia drugiej pętli odświeżania (dwie
// podwoiłyby zużycie limitu zapytań). Jedna umowa dla każdego systemu; część systemowa w blokada_linux.cpp
// (flock na pliku zelvano.pid katalogu użytkownika) i blokada_windows.cpp (nazwany muteks sesji, osobny na
// użytkownika i katalog).
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <variant>

#include "uruchamiacz_systemu.h"

namespace uruchamiacz {

// Plik w katalogu użytkownika z pid działającego pulpitu (w Linuksie też sam plik blokady).
inline constexpr const char* nazwa_blokady = "zelvano.pid";

struct Juz_dziala {
    pid_t pid = 0;  // 0, gdy uruchamiacz jeszcze nie zapisał pid pulpitu
};

// Zajmuje blokadę katalogu albo mówi, że pulpit już działa (zajęta przez inny proces albo wcześniejsze
// wywołanie); tekst, gdy blokady nie da się zająć z innego powodu. Zajęcie czyści pid poprzedniego pulpitu
// z pliku nazwa_blokady, więc do startu nowego pulpitu drugi start widzi Juz_dziala z pid 0.
std::variant<Blokada, Juz_dziala, std::string> zajmij(const std::filesystem::path& katalog);

// Zwalnia blokadę, której nie dostał pulpit (np. nie dało się go uruchomić).
void zwolnij(Blokada blokada);

}  // namespace uruchamiacz
