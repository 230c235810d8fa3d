#pragma once
// Start po zalogowaniu: pulpit uruchamiany sam, gdy użytkownik zaloguje się do swojej sesji, w oknie albo
// od razu na pełnym ekranie (pulpit na ścianie wraca sam po zaniku prądu albo restarcie). Jedna umowa dla
// każdego systemu; wpis uruchamia polecenie zelvano (uruchamiacz), a pełny ekran włącza uruchamiacz,
// bo pulpit nie ma wiersza poleceń.
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace start_po_zalogowaniu {

struct Ustawienie {
    bool wlaczony = false;
    bool pelny_ekran = false;  // liczy się tylko, gdy wlaczony
    // Liczy się tylko, gdy wlaczony: TAK wybrane przez użytkownika zdejmuje też wyłączenie wpisu przez
    // system (zob. wylaczony_w_systemie); bez tego wyłączenie zostaje, a wpis zapisuje się jak zwykle.
    bool wbrew_wylaczeniu = true;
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

// Gdy system sam wyłączył start po zalogowaniu programu poza nim (Windows: przełącznik w „Aplikacjach
// autostartu” Menedżera zadań albo w Ustawieniach, zapisany w rejestrze przy nazwie skrótu), to, gdzie to
// zrobiono, do pokazania w nawiasie przy „NIE” ("wyłączone w Menedżerze zadań"); inaczej nic (XDG: zawsze
// nic). Nie rzuca; na wątku wywołującym.
std::optional<std::string> wylaczony_w_systemie();

// Przy starcie pulpitu: gdy wpisu nie ma, choć ustawienie (z odczytu ustawienie(); nic: nie odczytano) go
// chce, a system go nie wyłączył (Windows: deinstalator usuwa skrót, ustawienia zostają, więc po ponownej
// instalacji nic by się nie uruchamiało), zapisuje go od nowa jak ustaw. Nic, gdy nie było nic do zrobienia
// (ustawienie wyłączone albo nieodczytane, wpis jest, system go wyłączył; XDG: zawsze, bez odczytu
// ustawienia, bo wpis w katalogu domowym przeżywa odinstalowanie pakietu, a jego brak to wybór
// użytkownika). Nie rzuca i sam nie pisze dziennika.
std::optional<std::variant<Zrobione, Blad>> przywroc(const std::function<std::optional<Ustawienie>()>& ustawienie);

}  // namespace start_po_zalogowaniu
