#pragma once
// Główna jednostka: start programu, pętla odświeżania, okno z kafelkami, odświeżanie kafelków i menu.
#include <QString>
#include <functional>
#include <future>
#include <optional>
#include <string>

class QLabel;
class QMainWindow;

namespace zelvano {

// Uchwyty okna głównego, ustawiane przez start (zbuduj_okno).
extern QMainWindow* okno_root;
extern QLabel* status_label_1;
extern QLabel* status_label_2;
extern QLabel* status_label_3;
extern QLabel* status_label_4;
extern QLabel* status_label_ilosc_1;
extern QLabel* status_label_ilosc_2;
extern QLabel* status_label_ilosc_3;
extern QLabel* status_label_ilosc_4;
extern QLabel* status_label_ilosc_5;

// Belka z nazwą i etykieta z liczbą kafelka n (1..4); status_label_ilosc(5) to wartość paska stanu.
// Oddają uchwyt z okna zbudowanego przez zbuduj_okno (nullptr przed nim); n spoza zakresu to błąd
// programisty (dostęp poza tablicą). Tylko na wątku GUI; bez dziennika.
QLabel* status_label(int n);
QLabel* status_label_ilosc(int n);

// Wpisuje tekst do etykiety liczby kafelka n (1..4) i daje mu czcionkę: liczba całkowita (same cyfry),
// ".." i pusty tekst mają rozmiar reguły skalowania (szerokość wnętrza okna / 9 punktów) i się nie łamią;
// każdy inny tekst (tekst błędu kafelka) łamie się między słowami i ma największy rozmiar, nie większy niż
// liczby, przy którym cały mieści się w kafelku pod belką (1 punkt, gdy żaden). Reguła skalowania dobiera
// czcionkę tak samo przy każdej zmianie rozmiaru. Wymaga zbuduj_okno; tylko na wątku GUI; bez dziennika.
void ustaw_liczbe(int n, const QString& tekst);

inline constexpr const char* kolor_belki = "#ffdb4f";
inline constexpr const char* kolor_mrugniecia = "#00d10a";

// --- okno (zelvano_okno.cpp) ---
// Buduje i pokazuje okno główne "Zelvano": cztery kafelki (belka z nazwą statusu z ustawień, liczba ".."),
// pasek stanu "Status:" / "Sprawdzam połączenie..." i menu; ustawia uchwyty wyżej. Nazwy statusów czyta
// z pliku ustawień (nieudany odczyt: linia "Nie mogę ofczytać kolumny X" i pusta belka). Zamknięcie okna
// kończy pętlę zdarzeń kodem 0. Na wątku GUI, po QApplication; nie zawodzi inaczej.
void zbuduj_okno();
// zbuduj_okno, potem po_zbudowaniu (gdy podane; np. znak dla wątku pętli, że kafelki już są), potem pętla
// zdarzeń Qt aż do zamknięcia okna głównego.
void start(const std::function<void()>& po_zbudowaniu = {});

// --- odświeżanie kafelków (zelvano_odswiezanie.cpp) ---
// Jeden cykl odświeżania, na wątku pętli (zmiany okna przekazuje do wątku GUI i czeka na nie). Liczy cztery
// kafelki (odczyt_ilosci z id statusu z ustawień), zanim cokolwiek zmieni. Kafelek bez statusu (zapisane
// id "0" albo pusty tekst) nie kosztuje zapytania: ma liczbę 0 i pustą listę dat. Gdy id albo tokenu nie da
// się odczytać z pliku ustawień (zajęty, nieczytelny, uszkodzony), ten kafelek i dalsze dostają bez zapytań
// i bez dalszych odczytów tekst problemu z nazwą zelvano.db (config::tekst_problemu), a belki zostają, jakie
// były; pasek stanu mówi wtedy o pliku, nie o połączeniu. O cyklu rozstrzyga kafelek
// wiodący: pierwszy ze statusem (zwykle kafelek 1). Bez tokenu (pusty po zdjęciu odstępów z końców) albo
// z tokenem ze znakiem sterującym w środku kafelki ze statusem nie pytają usługi, tylko dostają tekst, co
// zrobić. Lista dat "[a, b, c]" w dzienniku jest zawsze kafelka 1, gdy ten się policzył. Gdy kafelek wiodący
// się policzył: liczby (albo tekst błędu kafelka) i "OK" na pasku stanu, a każdy kafelek, którego liczba
// wzrosła względem poprzedniej liczby na ekranie, mruga belką i, przy fladze dźwięku dokładnie "TAK", gra
// data/noty.wav w tle. Gdy nie: liczby puste, na pasku stanu tekst błędu kafelka wiodącego (po odmowie za
// limit z godziną następnej próby), bez mrugnięć i dźwięków. Bez kafelka ze statusem: zera i na pasku stanu
// podpowiedź z "Opcje → Ustawienia" (najpierw o tokenie, potem o statusach). Na koniec belki dostają nazwy
// statusów odczytane od nowa (nieczytelna zostawia dotychczasową). Nie rzuca; wątek mrugnięcia, którego nie
// da się uruchomić, pomija.
void update_dane();
// Mruga belką: 4 razy kolor_mrugniecia i z powrotem kolor_belki, po 200 ms (przez czekanie::spij), na
// wątku wywołującym; zmiany koloru robi wątek GUI. Kończy się wcześniej i cicho, gdy belki już nie ma
// albo aplikacja się kończy. Bez dziennika.
void mrugnanie_belka(QLabel* label);

// --- menu (zelvano_menu.cpp) ---
// Treść okna o autorze: powitanie i dwa akapity.
extern const QString tresc_autor;
// Pasek menu okna głównego: "Opcje" z pozycjami "Ustawienia", "Wł/Wył pełen ekran", separator, "Autor";
// bez skrótów klawiszowych. Wymaga okno_root; na wątku GUI.
void zbuduj_menu();
// Przełącza pełny ekran okna głównego według jego obecnego stanu; inne bity stanu zostają.
void pelen_ekran();
// Modalne okno "Coś mądrego o autorze" z tresc_autor i jednym przyciskiem OK, bez ikony, nad oknem
// głównym; wraca po jego zamknięciu (pętla odświeżania działa w tym czasie dalej).
void autor();

// --- start i pętla (zelvano.cpp) ---
// Bez końca: praca_cyklu (otoczona początkiem i końcem cyklu limitu zapytań, który liczy jego zapytania),
// odczyt limitu zapytań (wczytaj_limit_zapytan), potem czekanie (czekanie::spij) tyle sekund, ile daje
// odczekanie odczytane z pliku za każdym razem od nowa (liczby::sekundy_odczekania; zmiana działa od
// najbliższego czekania), a gdy zapytania cyklu zbierają się w limicie dłużej, tyle, żeby cykle szły równo
// (rytm_petli::sen_po_cyklu), potem linia "Pętla". Na wątku pętli.
[[noreturn]] void petla_odswiezania(const std::function<void()>& praca_cyklu);
// Koniec startu na wątku startowym: czas osiadania (2 s przez czekanie::spij), potem czekanie, aż wątek GUI
// zbuduje okno z kafelkami (okno_zbudowane spełnione; bez limitu, bo wcześniej cykl nie ma czego zmieniać),
// potem petla_odswiezania z praca_cyklu. Pierwszy cykl nigdy nie idzie przed oknem, choćby próba połączenia
// i jej powiadomienie trwały dowolnie długo. Na wątku pętli; nie wraca.
[[noreturn]] void petla_po_zbudowaniu_okna(const std::shared_future<void>& okno_zbudowane,
                                           const std::function<void()>& praca_cyklu);
// Ustawia limit zapytań procesu z ustawienia limit_zapytan (nieczytelne albo spoza 1..100: 60); nieudany
// odczyt pisze linię magazynu "Nie mogę ofczytać kolumny limit_zapytan". Start po dodaniu kolumny
// i pętla po każdym cyklu. Odczyt, w którego trakcie okno ustawień zapisało limit, przepada
// (limit_zapytan::wczytaj_limit).
void wczytaj_limit_zapytan();
// Linia dziennika o końcu na prośbę sesji, z nazwą prośby: "Program zakończony przez sesję (SIGTERM)".
std::string linia_konca_sesji(const std::string& prosba);
// Wejście procesu: QApplication z motywem i językiem; pulpit, który nie może działać (droga_startu: nie
// uruchomił go uruchamiacz), pokazuje powiadomienie odmowy i wraca z kodem 1, nic nie tworząc. Dalej prośba
// sesji o koniec (SIGTERM, SIGHUP, SIGINT; w Windows WM_ENDSESSION i zdarzenia konsoli, zob. koniec_sesji)
// jako zwyczajny koniec kodem 0 z linią linia_konca_sesji i zwolnionym czuwaniem, na osobnym wątku próba
// połączenia (lista statusów, przy błędzie powiadomienie),
// tworzenie_bazy, brakujące kolumny z wartościami domyślnymi (odczekanie "5", limit_zapytan "60",
// uruchamiaj_po_zalogowaniu i pelny_ekran_po_zalogowaniu "NIE"; istniejących wartości nie rusza), brakujący
// wpis startu po zalogowaniu przy ustawieniu TAK (start_po_zalogowaniu::przywroc; poza tym wpis zmienia
// tylko zapis okna ustawień), wczytanie limitu zapytań (wczytaj_limit_zapytan), potem okno główne, po 2 s
// i nie przed zbudowaniem okna pętla odświeżania z update_dane (petla_po_zbudowaniu_okna). Kończy proces
// kodem 0 (std::_Exit) po zamknięciu okna głównego.
int uruchom(const char* nazwa_programu);

}  // namespace zelvano
