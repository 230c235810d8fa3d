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
    uruchamiaj_po_zalogowaniu, pelny_ekran_po_zalogowaniu,
};

// Nazwa kolumny klucza w pliku ("token", "status_1_id", ..., "odczekanie"). Bez dziennika, nie zawodzi.
std::string_view nazwa(Klucz klucz);

// Klucze kafelka n: nazwa statusu, id statusu i flaga dźwięku. Bierze n z 1..4 (inne n dają klucz spoza
// zbioru, nazwa() rzuca wtedy std::out_of_range). Bez dziennika.
Klucz klucz_status(int n);
Klucz klucz_status_id(int n);
Klucz klucz_status_sound(int n);

// Wynik zapisu jednej wartości: prawda, gdy trafiła do pliku. plik_zajety: nie trafiła, bo inne połączenie
// trzymało blokadę pliku dłużej niż czekanie na nią (5 s); kolejne zapisy czekałyby tak samo.
// brak_wiersza: nie trafiła, bo tabela nie ma wiersza; kolejne zapisy trafiłyby tak samo donikąd.
struct Zapis {
    bool zapisany = false;
    bool plik_zajety = false;
    bool brak_wiersza = false;
    explicit operator bool() const { return zapisany; }
};

// Stałe teksty: linia startu, gdy zelvano.db jest dowiązaniem do pliku, którego nie ma; bajt w bajt, bo
// sprawdza ją tabela stałych tekstów.
inline constexpr const char* dowiazanie_bez_celu_tekst =
    "Plik ustawień zelvano.db jest dowiązaniem do pliku, którego nie ma: ustawień nie da się odczytać ani zapisać";

// Zakłada tabelę ustawienia z 13 kolumnami (bez odczekanie) i wierszem domyślnym ('' i NIEAKTYWNE, '',
// TAK dla każdego kafelka) w jednej transakcji. Wypisuje "Utworzono baze konfiguracji prawidłowo" albo,
// gdy cokolwiek zawiodło (tabela już jest, plik zajęty, brak miejsca), "Baza już istnieje"; pliku nie rusza.
// Gdy zelvano.db jest dowiązaniem bez celu, zamiast "Baza już istnieje" wypisuje dowiazanie_bez_celu_tekst
// (start woła to raz, więc to jedna linia na start).
void tworzenie_bazy();

// Zapisuje tresc w kolumnie klucza, najpierw dokłada kolumnę, jeśli jej brak. Wypisuje "Utworzono kolumne X"
// albo "Kolumna X istnieje", potem "Zapisano tresc <tresc>" (dla tokena bez wartości: "Zapisano tresc")
// albo "Problem z zapisaniem treści kolumny"; pliku nie da się otworzyć albo zamknąć: "Tabela X istnieje".
// Tabela bez wiersza: "Problem z zapisaniem treści kolumny" i brak_wiersza. Przed zapisem tokenu plik,
// który mogą czytać grupa albo inni, traci ich prawa (prawa właściciela zostają); gdy się nie da, token
// nie jest zapisywany ("Problem z zapisaniem treści kolumny").
// Oddaje zapisany tylko, gdy wartość trafiła do wiersza, a plik_zajety, gdy zapis zawiódł na blokadzie
// innego połączenia. Nie rzuca.
Zapis dodanie_pozycji(Klucz nazwa_kolumna, std::string_view tresc);

// Wartość kolumny klucza z jedynego wiersza: tekst (NULL jako pusty tekst). Nic, gdy odczyt zawiódł (brak
// pliku, tabeli, kolumny albo wiersza, blokada innego procesu dłuższa niż 5 s), z linią
// "Nie mogę ofczytać kolumny X". Udany odczyt bez dziennika.
std::optional<std::string> odczyt_bazy(Klucz kolumna);

// Dokłada kolumnę klucza z wartością tresc w jednej transakcji (start programu: odczekanie "5"). Wypisuje
// "Utworzono kolumne X" po zatwierdzeniu, "Kolumna X istnieje", gdy kolumna już jest (wartość zostaje),
// albo "Błąd połączenia z bazą", gdy pliku nie da się otworzyć lub zatwierdzić. Niczego nie oddaje.
void dodanie_kolejnych(Klucz nazwa_kolumna, std::string_view tresc);

}  // namespace config
