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
};

std::string_view nazwa(Klucz klucz);

// Klucze kafelka n (1..4).
Klucz klucz_status(int n);
Klucz klucz_status_id(int n);
Klucz klucz_status_sound(int n);

void tworzenie_bazy();
// true, gdy wartość została zapisana; o niepowodzeniu mówią też własne linie dziennika.
bool dodanie_pozycji(Klucz nazwa_kolumna, std::string_view tresc);
std::optional<std::string> odczyt_bazy(Klucz kolumna);
void dodanie_kolejnych(Klucz nazwa_kolumna, std::string_view tresc);

}  // namespace config
