#pragma once
// Start po zalogowaniu: pulpit uruchamiany sam, gdy użytkownik zaloguje się do swojej sesji, w oknie albo
// od razu na pełnym ekranie (pulpit na ścianie wraca sam po zaniku prądu albo restarcie). Jedna umowa dla
// każdego systemu; wpis uruchamia polecenie zelvano (uruchamiacz), a pełny ekran włącza uruchamiacz,
// bo pulpit nie ma wiersza poleceń.
#include <string>
#include <variant>

namespace start_po_zalogowaniu {

struct Ustawienie {
    bool wlaczony = false;
    bool pelny_ekran = false;  // liczy się tylko, gdy wlaczony
};

// Wynik: linia dziennika o tym, co zrobiono, albo o tym, czego nie dało się zrobić i dlaczego (ta idzie
// też do powiadomienia). Obie po polsku, z miejscem wpisu.
struct Zrobione {
    std::string opis;
};
struct Blad {
    std::string opis;
};

// Ustawia start po zalogowaniu bieżącego użytkownika w jego własnym katalogu. Włączony: zapisuje wpis od
// nowa (także na miejscu istniejącego), z pełnym ekranem albo bez; wpis pojawia się w całości albo wcale.
// Wyłączony: usuwa wpis, który zapisał program; cudzego wpisu o tej samej nazwie (np. skopiowanego ręcznie
// z menu) nie rusza, a brak wpisu to też Zrobione. Powtórzenie tego samego ustawienia niczego nie psuje.
// Nie rzuca i sam nie pisze dziennika; na wątku wywołującym (dysk, bez sieci).
std::variant<Zrobione, Blad> ustaw(const Ustawienie& ustawienie);

}  // namespace start_po_zalogowaniu
