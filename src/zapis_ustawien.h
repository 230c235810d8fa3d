#pragma once
// Przebieg zapisu okna ustawień do pliku, klucz po kluczu: klucz, którego nie odczytano przy otwarciu okna,
// a widżet wciąż pokazuje jego zastępstwo, nie jest zapisywany (zniszczyłby wartość w pliku, której nikt
// nie widział), a po pierwszym zapisie, który trafił na zajęty plik albo tabelę bez wiersza, dalszych się
// nie próbuje (każdy czekałby na blokadę tyle samo albo trafił tak samo donikąd).
#include <map>
#include <string>
#include <string_view>

#include "config.h"

namespace zapis_ustawien {

// Klucze, których nie dało się odczytać przy otwarciu okna, z zastępstwem, które pokazuje ich widżet.
// Okno usuwa klucz, gdy użytkownik sam zmieni widżet: od tej chwili to jego wartość.
using Nieodczytane = std::map<config::Klucz, std::string>;

// Wartość klucza z pliku (config::odczyt_bazy, z jego liniami dziennika). Gdy odczyt zawiedzie, oddaje
// zastepczy, a klucz z tym zastępstwem trafia do nieodczytane (nadpisując wcześniejszy wpis). Warunek:
// zastepczy nie jest nullptr.
std::string odczytaj(Nieodczytane& nieodczytane, config::Klucz klucz, const char* zastepczy);

// Jeden przebieg zapisu okna. wszystko: każda wartość, która miała trafić do pliku, trafiła (false także
// po kluczu pominiętym albo nieodczytanym). zajety: zapis trafił na zajęty plik albo tabelę bez wiersza,
// więc dalsze zapisy przebiegu są tylko pomijane. Nowy przebieg zaczyna od wartości domyślnych.
struct Zapisy {
    bool wszystko = true;
    bool zajety = false;
};

// Zapisuje tresc w kolumnie klucza (config::dodanie_pozycji, z jego liniami dziennika) i oddaje true, gdy
// trafiła do pliku. Gdy przebieg jest już zajety, pliku nie dotyka: pisze linię "Pominięto zapis kolumny
// <klucz>", ustawia wszystko na false i oddaje false. Zapis, który zawiódł na zajętym pliku albo tabeli
// bez wiersza, ustawia zajety; inny nieudany zapis (np. plik tylko do odczytu) nie zatrzymuje dalszych.
bool zapisz(Zapisy& zapisy, config::Klucz klucz, std::string_view tresc);

// true, gdy klucz jest w nieodczytane, a biezacy (tekst widżetu) to wciąż jego zastępstwo: wtedy klucza
// nie trzeba i nie wolno zapisywać; funkcja pisze linię "Nie zapisano kolumny <klucz>: jej wartości nie
// odczytano przy otwarciu okna" (także w zajętym przebiegu) i ustawia wszystko na false. Inaczej false
// i niczego nie zmienia: klucz odczytany przy otwarciu zapisuje się zawsze, nawet gdy jego wartość brzmi
// jak zastępstwo.
bool pomija_zastepstwo(Zapisy& zapisy, const Nieodczytane& nieodczytane, config::Klucz klucz,
                       std::string_view biezacy);

}  // namespace zapis_ustawien
