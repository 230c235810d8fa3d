#pragma once
// Magazyn ustawień: jeden plik SQLite zelvano.db w katalogu roboczym, tabela ustawienia z jednym wierszem.
// Każda operacja otwiera własne połączenie, zatwierdza i zamyka; żadna nie zgłasza błędu na zewnątrz.
#include <optional>
#include <string>
#include <string_view>

namespace config {

// Zamknięty zbiór kluczy: klucz jest nazwą kolumny, więc do SQL trafia tylko stąd.
enum class Klucz {
    token,
    status_1, status_1_id, status_sound_1,
    status_2, status_2_id, status_sound_2,
    status_3, status_3_id, status_sound_3,
    status_4, status_4_id, status_sound_4,
    odczekanie,
    limit_zapytan,
};

std::string_view nazwa(Klucz klucz);

// Klucze kafelka n (1..4).
Klucz klucz_status(int n);
Klucz klucz_status_id(int n);
Klucz klucz_status_sound(int n);

// Wynik zapisu jednej wartości: prawda, gdy trafiła do pliku. plik_zajety: nie trafiła, bo inne połączenie
// trzymało blokadę pliku dłużej niż czekanie na nią (5 s); kolejne zapisy czekałyby tak samo.
struct Zapis {
    bool zapisany = false;
    bool plik_zajety = false;
    explicit operator bool() const { return zapisany; }
};

void tworzenie_bazy();
// Zapisuje wartość; o niepowodzeniu mówią też własne linie dziennika.
Zapis dodanie_pozycji(Klucz nazwa_kolumna, std::string_view tresc);
std::optional<std::string> odczyt_bazy(Klucz kolumna);
void dodanie_kolejnych(Klucz nazwa_kolumna, std::string_view tresc);

}  // namespace config
