#pragma once
// Przebieg zapisu okna ustawień do pliku, wszystkie wartości w jednej transakcji: klucz, którego nie
// odczytano przy otwarciu okna, a widżet wciąż pokazuje jego zastępstwo, nie jest zapisywany (zniszczyłby
// wartość w pliku, której nikt nie widział); reszta trafia do pliku cała albo wcale.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config.h"

namespace zapis_ustawien {

// Klucze, których nie dało się odczytać przy otwarciu okna, z zastępstwem, które pokazuje ich widżet.
// Okno usuwa klucz, gdy użytkownik sam zmieni widżet: od tej chwili to jego wartość.
using Nieodczytane = std::map<config::Klucz, std::string>;

// Wartość klucza z pliku (config::odczyt_bazy, z jego liniami dziennika). Gdy odczyt zawiedzie, oddaje
// zastepczy, a klucz z tym zastępstwem trafia do nieodczytane (nadpisując wcześniejszy wpis). Warunek:
// zastepczy nie jest nullptr.
std::string odczytaj(Nieodczytane& nieodczytane, config::Klucz klucz, const char* zastepczy);

// Jeden przebieg zapisu okna: wartości zbierane po kolei i zapisywane razem, w jednej transakcji (nazwa
// statusu nigdy nie trafia do pliku bez swojego id). wszystko: żadnego klucza nie pominięto jako
// nieodczytanego. problem: dlaczego zapis_razem nie zapisał niczego. Nowy przebieg zaczyna od wartości
// domyślnych.
struct Zapisy {
    bool wszystko = true;
    std::vector<config::Wartosc> wartosci;
    std::optional<config::Problem> problem;
};

// Dokłada tresc klucza do przebiegu (pliku jeszcze nie dotyka).
void dodaj(Zapisy& zapisy, config::Klucz klucz, std::string_view tresc);

// Zapisuje wszystkie dodane wartości w jednej transakcji (config::zapis_razem, z jego liniami dziennika)
// i oddaje true, gdy trafiły do pliku (pusty przebieg też). Gdy nie: nic z przebiegu nie trafiło, problem
// mówi dlaczego, a każdy klucz, którego zapisu nawet nie próbowano, ma linię "Pominięto zapis kolumny
// <klucz>". Dodane wartości zostają w przebiegu.
bool zapisz_razem(Zapisy& zapisy);

// true, gdy klucz jest w nieodczytane, a biezacy (tekst widżetu) to wciąż jego zastępstwo: wtedy klucza
// nie trzeba i nie wolno zapisywać; funkcja pisze linię "Nie zapisano kolumny <klucz>: jej wartości nie
// odczytano przy otwarciu okna" (także w zajętym przebiegu) i ustawia wszystko na false. Inaczej false
// i niczego nie zmienia: klucz odczytany przy otwarciu zapisuje się zawsze, nawet gdy jego wartość brzmi
// jak zastępstwo.
bool pomija_zastepstwo(Zapisy& zapisy, const Nieodczytane& nieodczytane, config::Klucz klucz,
                       std::string_view biezacy);

}  // namespace zapis_ustawien
