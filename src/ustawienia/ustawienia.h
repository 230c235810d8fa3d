#pragma once
// Okno ustawień: token, czas odświeżania, limit zapytań, start po zalogowaniu, status i dźwięk każdego
// kafelka.
#include <optional>
#include <string>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;

namespace ustawienia {

// Widżety otwartego okna ustawień; po zniknięciu okna wszystkie są puste (nullptr).
extern QWidget* okno_ustawienia;
extern QLineEdit* token_label_entry;
extern QComboBox* odczekanie_label_1_combo;
extern QComboBox* limit_zapytan_label_1_combo;
extern QLabel* limit_zapytan_opis;
extern QComboBox* uruchamiaj_po_zalogowaniu_combo;
extern QComboBox* pelny_ekran_po_zalogowaniu_combo;
extern QComboBox* label_1_combo;
extern QComboBox* label_2_combo;
extern QComboBox* label_3_combo;
extern QComboBox* label_4_combo;
extern QComboBox* label_1_combo_notyfikacja;
extern QComboBox* label_2_combo_notyfikacja;
extern QComboBox* label_3_combo_notyfikacja;
extern QComboBox* label_4_combo_notyfikacja;

// Co pokazuje widżet, gdy jego ustawienia nie da się odczytać. Zapis nie zapisuje takiego klucza, dopóki
// widżet pokazuje zastępstwo (token nigdy), tylko mówi o tym powiadomieniem o nieudanym zapisie.
// Zastępcza nazwa statusu nie jest "NIEAKTYWNE" i nie ma w niej "id>". Stałe teksty bajt w bajt:
// sprawdzają je testy i czytelnicy zrzutów.
inline constexpr const char* zastepczy_token = "";
inline constexpr const char* zastepcze_odczekanie = "5";
inline constexpr const char* zastepczy_limit = "60";
inline constexpr const char* zastepczy_status = "Nie odczytano statusu";
inline constexpr const char* zastepczy_dzwiek = "TAK";
inline constexpr const char* zastepczy_start = "NIE";

// Powiadomienie, gdy zapis ustawień się nie udał (okno zostaje otwarte): po tym tekście co zawiodło
// w pliku (config::tekst_problemu), a gdy plik przyjął zapis, ale któregoś klucza nie zapisano, bo nie
// dało się go odczytać przy otwarciu okna, tresc_pominietych.
inline constexpr const char* tytul_bledu_zapisu = "Błąd zapisu";
inline constexpr const char* poczatek_bledu_zapisu = "Nie udało się zapisać ustawień. ";
inline constexpr const char* tresc_pominietych =
    "Nie zapisano ustawień, których nie udało się odczytać przy otwarciu okna. Zamknij okno i otwórz je ponownie";

// Powiadomienie, gdy pobranie listy statusów nie poszło, bo nie pozwolił limit zapytań.
inline constexpr const char* tytul_limitu = "Limit zapytań";
inline constexpr const char* tresc_pelnego_limitu =
    "Nie pobrano statusów: limit zapytań do BaseLinkera na tę minutę jest wyczerpany. Spróbuj ponownie za chwilę";
// Po tym tekście godzina następnej próby, np. "14:05:30".
inline constexpr const char* tresc_przerwy =
    "Nie pobrano statusów: BaseLinker czasowo zablokował token za zbyt wiele zapytań. Ponowna próba o ";

// Powiadomienie, gdy pole tokena nie przyjęło wklejenia (albo klawisza), bo tekst byłby dłuższy niż
// token_api::najdluzszy_token znaków: pole zostaje bez zmian.
inline constexpr const char* tytul_dlugiego_tokena = "Za długi token";
inline constexpr const char* tresc_dlugiego_tokena =
    "Wklejony tekst ma ponad 32767 znaków i nie trafił do pola tokena. Skopiuj sam token z panelu BaseLinker, "
    "Moje konto>>API";

// Szerokości w znakach (średnia szerokość znaku czcionki widżetu).
inline constexpr int szerokosc_tokena = 95;
inline constexpr int szerokosc_odczekania = 93;
inline constexpr int szerokosc_listy = 100;
inline constexpr int szerokosc_przycisku = 20;

// Pobranie listy statusów po ostatnim puszczeniu klawisza w polu tokena: po takiej przerwie w pisaniu.
inline constexpr int przerwa_w_pisaniu_ms = 700;

// Otwiera okno ustawień na wątku GUI; gdy jedno jest już otwarte, wysuwa je na wierzch zamiast budować
// drugie. Czyta ustawienia po jednym kluczu w kolejności token, odczekanie, limit_zapytan,
// uruchamiaj_po_zalogowaniu, pelny_ekran_po_zalogowaniu, status_1, status_sound_1, … status_4,
// status_sound_4 i raz pobiera listę statusów (gdy pozwala limit zapytań;
// inaczej powiadomienie "Limit zapytań" i listy bez wyborów). Z pustym tokenem (także po zapisie z pola,
// które użytkownik opróżnił) żadne pobranie nie idzie: listy jak po pobraniu bez wyniku, a linia
// limit_zapytan_opis bez komunikatu usługi. Pisze jedną linię "Pobrane statusy: …".
// Klucz, którego nie dało się odczytać, pokazuje zastępstwo i jest zapamiętany jako nieodczytany.
// Gdy pobranie listy (przy otwarciu albo po pisaniu tokena) dostanie od usługi "ERROR", linia
// limit_zapytan_opis pokazuje "BaseLinker: " i komunikat usługi (bez powiadomienia) aż do następnego
// udanego pobrania; inaczej wyliczenie odświeżania.
// Przez całe otwarcie kursor oczekiwania nad oknami programu. Nie zwraca błędów.
void ustawienia_proces();

// Puszczenie klawisza w polu tokena (zdarzenie nieużywane): zapisuje token oczyszczony z odstępów, znaków
// formatujących i sterujących na końcach (token_api::oczyszczony; linia "token zapisany poprawnie", a gdy
// plik nie przyjął zapisu, "Błąd zapisu tokena"; nie zapisuje, gdy tokenu nie odczytano, a pole pokazuje
// zastępstwo) i odlicza od nowa przerwę w pisaniu; po niej jedno pobranie listy statusów z całym tokenem
// wymienia wybory czterech list statusów. Pobranie (także przy otwarciu), któremu
// nie pozwolił limit zapytań, zostawia wybory bez zmian i idzie samo jeszcze raz, bez powiadomienia, gdy
// w limicie znów jest miejsce (po końcu przerwy po odmowie), dopóki okno jest otwarte.
void zapis_token_on_press(QKeyEvent* zdarzenie);

// Zapis: token, nazwa i id każdego kafelka, cztery flagi dźwięku, odczekanie, limit_zapytan,
// uruchamiaj_po_zalogowaniu, pelny_ekran_po_zalogowaniu, po kolei w jednej transakcji
// (zapis_ustawien::zapisz_razem): do pliku trafia wszystko albo nic. Po zapisie linie "token zapisany
// poprawnie" i "status N zapisany poprawnie" tylko, gdy się udał (inaczej "Błąd zapisu tokena" i linie błędu
// kafelków); gdy wszystko trafiło do pliku, na koniec start po zalogowaniu według obu list
// (start_po_zalogowaniu::ustaw, jego linia w dzienniku; gdy zawiedzie, powiadomienie "Błąd zapisu" z tą
// linią, a okno zostaje otwarte).
// Wybrany status dzieli się przy ostatnim " id>" (odczyt_statusow::status_z_wyboru); nazwa z pliku
// pokazywana od otwarcia zapisuje się z powrotem cała, z id jedynego wyboru listy o tej nazwie, a bez takiego
// wyboru id zostaje.
// Klucz nieodczytany przy otwarciu, którego widżet wciąż pokazuje zastępstwo, nie jest zapisywany.
// Po udanym zapisie powiadomienie "Ustawienia zostały zapisane" i, gdy zamknij to "zamknij", zamknięcie
// okna; gdy plik nie przyjął zapisu, powiadomienie "Błąd zapisu" z powodem (poczatek_bledu_zapisu i tekst
// problemu), a gdy pominięto klucz nieodczytany, z tresc_pominietych; okno zostaje wtedy otwarte. Zapisany
// limit_zapytan działa od razu (limit_zapytan::ustaw_limit), od następnego zapytania pętli i okna. Przez
// cały zapis kursor oczekiwania.
void zapis_do_bazy(const std::optional<std::string>& zamknij = std::nullopt);

}  // namespace ustawienia
