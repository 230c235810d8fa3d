#pragma once
// Magazyn ustawień: jeden plik SQLite zelvano.db w katalogu roboczym, tabela ustawienia z jednym wierszem.
// Każda operacja otwiera własne połączenie, zatwierdza i zamyka; żadna nie zgłasza błędu na zewnątrz.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Dlaczego pliku ustawień nie dało się odczytać albo zapisać (kod błędu SQLite albo odmowa zapisu tokenu).
enum class Problem {
    zajety,            // inne połączenie trzyma blokadę pliku dłużej niż czekanie na nią (5 s)
    nieczytelny,       // pliku nie da się otworzyć (brak praw, brak pliku za dowiązaniem)
    uszkodzony,        // to nie jest baza SQLite albo jest uszkodzona
    tylko_do_odczytu,  // plik albo system plików tylko do odczytu
    brak_miejsca,      // dysk pełny
    bez_ustawien,      // brak tabeli, kolumny albo wiersza
    nie_zwykly_plik,   // token: dowiązanie do pliku dostępnego innym, urządzenie albo inny nie zwykły plik
    cudzy_plik,        // token: plik innego użytkownika
    inny,              // inny błąd wejścia-wyjścia
};

// Stałe teksty: co zawiodło, z nazwą pliku zelvano.db, dla paska stanu pulpitu, powiadomienia okna ustawień
// i dziennika; bajt w bajt, bo sprawdza je tabela stałych tekstów.
std::string_view tekst_problemu(Problem problem);

// Wynik zapisu jednej wartości: prawda, gdy trafiła do pliku. plik_zajety: nie trafiła, bo inne połączenie
// trzymało blokadę pliku dłużej niż czekanie na nią (5 s); kolejne zapisy czekałyby tak samo.
// brak_wiersza: nie trafiła, bo tabela nie ma wiersza; kolejne zapisy trafiłyby tak samo donikąd.
// problem: dlaczego nie trafiła. wykonane (zapis_razem): ilu pierwszych wartości zapis próbował (z tą, na
// której stanął); reszty nie próbowano.
struct Zapis {
    bool zapisany = false;
    bool plik_zajety = false;
    bool brak_wiersza = false;
    std::optional<Problem> problem;
    std::size_t wykonane = 0;
    explicit operator bool() const { return zapisany; }
};

// Stałe teksty: linia startu, gdy zelvano.db jest dowiązaniem do pliku, którego nie ma; bajt w bajt, bo
// sprawdza ją tabela stałych tekstów.
inline constexpr const char* dowiazanie_bez_celu_tekst =
    "Plik ustawień zelvano.db jest dowiązaniem do pliku, którego nie ma: ustawień nie da się odczytać ani zapisać";

// Stałe teksty: linia startu, gdy zelvano.db to urządzenie, katalog albo inny nie zwykły plik (także za
// dowiązaniem); bajt w bajt, bo sprawdza ją tabela stałych tekstów.
inline constexpr const char* nie_zwykly_plik_tekst =
    "Plik ustawień zelvano.db nie jest zwykłym plikiem (urządzenie, katalog albo potok): ustawień nie da się "
    "w nim zapisać";

// Zakłada tabelę ustawienia z 13 kolumnami (bez odczekanie) i wierszem domyślnym ('' i NIEAKTYWNE, '',
// TAK dla każdego kafelka) w jednej transakcji. Wypisuje "Utworzono baze konfiguracji prawidłowo" albo,
// gdy cokolwiek zawiodło (tabela już jest, plik zajęty, brak miejsca), "Baza już istnieje"; pliku nie rusza.
// Gdy zelvano.db jest dowiązaniem bez celu, zamiast "Baza już istnieje" wypisuje dowiazanie_bez_celu_tekst,
// a gdy nie jest zwykłym plikiem (np. dowiązaniem do urządzenia), nie_zwykly_plik_tekst (start woła to raz,
// więc to jedna linia na start).
void tworzenie_bazy();

// Zapisuje tresc w kolumnie klucza, najpierw dokłada kolumnę, jeśli jej brak. Wypisuje "Utworzono kolumne X"
// albo "Kolumna X istnieje", potem "Zapisano tresc <tresc>" (dla tokena bez wartości: "Zapisano tresc")
// albo "Problem z zapisaniem treści kolumny"; pliku nie da się otworzyć albo zamknąć: "Tabela X istnieje".
// Tabela bez wiersza: "Problem z zapisaniem treści kolumny" i brak_wiersza. Przed zapisem tokenu plik,
// który mogą czytać grupa albo inni, traci ich prawa (prawa właściciela zostają; nowy_plik::tylko_dla_
// wlasciciela); gdy się nie da albo plik nie jest zwykłym plikiem wołającego, token nie jest zapisywany:
// linia z tekstem problemu, potem "Problem z zapisaniem treści kolumny".
// Oddaje zapisany tylko, gdy wartość trafiła do wiersza, a plik_zajety, gdy zapis zawiódł na blokadzie
// innego połączenia. Nie rzuca.
Zapis dodanie_pozycji(Klucz nazwa_kolumna, std::string_view tresc);

// Wartość do zapisu razem z innymi.
struct Wartosc {
    Klucz klucz;
    std::string tresc;
};

// Zapisuje wartości w jednej transakcji: trafiają do pliku wszystkie albo żadna, więc nikt (pętla
// odświeżania, inny program) nie zobaczy w pliku np. nowej nazwy statusu ze starym id. Przed transakcją
// zawęża prawa pliku, gdy wśród wartości jest token (nowy_plik::tylko_dla_wlasciciela); odmowa zatrzymuje
// cały zapis. Transakcja zaczyna się od razu blokadą zapisu (czekanie na blokadę innego połączenia do 5 s),
// potem dla każdej wartości po kolei linie jak dodanie_pozycji ("Utworzono kolumne X" albo "Kolumna X
// istnieje", potem "Zapisano tresc <tresc>", dla tokena bez wartości, albo "Problem z zapisaniem treści
// kolumny"); pierwszy nieudany krok (także tabela bez wiersza) wycofuje wszystko. Gdy cokolwiek zawiodło,
// ostatnia linia to "Nie zapisano ustawień: " z tekstem problemu. Oddaje zapisany, gdy wszystkie trafiły
// (pusta lista też), inaczej problem i wykonane. Nie rzuca.
Zapis zapis_razem(const std::vector<Wartosc>& wartosci);

// Wynik odczytu: wartość jak odczyt_bazy, a gdy odczyt zawiódł, także problem (dlaczego).
struct Odczyt {
    std::optional<std::string> wartosc;
    std::optional<Problem> problem;
};

// odczyt_bazy z powodem porażki (te same linie dziennika).
Odczyt odczyt(Klucz kolumna);

// Wartość kolumny klucza z jedynego wiersza: tekst (NULL jako pusty tekst). Nic, gdy odczyt zawiódł (brak
// pliku, tabeli, kolumny albo wiersza, blokada innego procesu dłuższa niż 5 s), z linią
// "Nie mogę ofczytać kolumny X". Udany odczyt bez dziennika.
std::optional<std::string> odczyt_bazy(Klucz kolumna);

// Dokłada kolumnę klucza z wartością tresc w jednej transakcji (start programu: odczekanie "5"). Wypisuje
// "Utworzono kolumne X" po zatwierdzeniu, "Kolumna X istnieje", gdy kolumna już jest (wartość zostaje),
// albo "Błąd połączenia z bazą", gdy pliku nie da się otworzyć lub zatwierdzić. Niczego nie oddaje.
void dodanie_kolejnych(Klucz nazwa_kolumna, std::string_view tresc);

}  // namespace config
