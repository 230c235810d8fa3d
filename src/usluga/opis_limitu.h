#pragma once
// Linia pod limitem zapytań w oknie ustawień: co wybrany czas i limit znaczą dla tego konta, po polsku,
// z liczbą mnogą. Same teksty z liczb, bez widżetów i bez stanu, więc linia znaczy to samo, skąd by jej
// liczby nie przyszły.
#include <optional>
#include <string>

#include "liczenie_dziennika.h"
#include "limit_zapytan.h"

namespace opis_limitu {

// Liczba zapytań z polską liczbą mnogą: "1 zapytanie"; "2 zapytania" dla liczb kończących się na 2, 3
// albo 4, oprócz kończących się na 12, 13, 14 ("22 zapytania", "112 zapytań"); reszta "zapytań"
// ("0 zapytań", "5 zapytań", "21 zapytań"). Warunek: ile >= 0.
std::string zapytan(int ile);

// Tekst linii. Z blad_uslugi (komunikat usługi z odpowiedzi "ERROR" na pobranie listy statusów) sam ten
// komunikat po "BaseLinker: ", bez względu na resztę. Inaczej bez cyklu (przed pierwszym cyklem pętli)
// pusty tekst, a z cyklem ile zapytań potrzebował i co ile sekund kafelki naprawdę się odświeżą
// (limit_zapytan::odswiezanie_co z odczekanie_s i limit): "Ostatni cykl: 12 zapytań. Przy limicie 60 na
// minutę kafelki odświeżą się co około 13 s"; gdy ten rytm wyznacza sam limit (bez czasu pracy cyklu)
// i jest dłuższy niż odczekanie_s, na końcu ", nie co 5 s". Bierze odczekanie_s i limit już odczytane
// z ustawień (liczby::sekundy_odczekania, limit_zapytan::limit_z_ustawienia). Bez dziennika.
//
// Sposób liczenia ostatniego cyklu (liczenie_dziennika::tryb) zmienia początek linii: z dziennika
// "Dziennik zdarzeń konta: 1 zapytanie na cykl. Przy limicie ..." (liczba zapytań ostatniego cyklu), a gdy
// dziennik odpowiedział pusto i cykl kosztował więcej niż 1 zapytanie, na końcu "." i w drugim wierszu
// "Po włączeniu dziennika zdarzeń na koncie (pomoc BaseLinkera) wystarczy 1 zapytanie na cykl". Przed pierwszym pytaniem dziennika
// (stronicowanie) linia jak wyżej.
std::string tekst(const std::optional<std::string>& blad_uslugi, const std::optional<limit_zapytan::Cykl>& cykl,
                  long long odczekanie_s, int limit,
                  liczenie_dziennika::Tryb tryb = liczenie_dziennika::Tryb::stronicowanie);

}  // namespace opis_limitu
