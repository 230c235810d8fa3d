#pragma once
// Okno ustawień: token, czas odświeżania, status i dźwięk każdego kafelka.
#include <optional>
#include <string>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QWidget;

namespace ustawienia {

// Widżety otwartego okna ustawień; po zniknięciu okna wszystkie są puste (nullptr).
extern QWidget* okno_ustawienia;
extern QLineEdit* token_label_entry;
extern QComboBox* odczekanie_label_1_combo;
extern QComboBox* label_1_combo;
extern QComboBox* label_2_combo;
extern QComboBox* label_3_combo;
extern QComboBox* label_4_combo;
extern QComboBox* label_1_combo_notyfikacja;
extern QComboBox* label_2_combo_notyfikacja;
extern QComboBox* label_3_combo_notyfikacja;
extern QComboBox* label_4_combo_notyfikacja;

// Co pokazuje widżet, gdy jego ustawienia nie da się odczytać. Zastępcza nazwa statusu nie jest
// "NIEAKTYWNE" i nie ma w niej "id>": zapis bez wyboru statusu zostawia wtedy id kafelka bez zmian,
// zamiast wyłączać kafelek. Stałe teksty: bajt w bajt (README: Stałe teksty).
inline constexpr const char* zastepczy_token = "";
inline constexpr const char* zastepcze_odczekanie = "5";
inline constexpr const char* zastepczy_status = "Nie odczytano statusu";
inline constexpr const char* zastepczy_dzwiek = "TAK";

// Powiadomienie, gdy choć jeden zapis ustawień się nie udał (okno zostaje wtedy otwarte).
inline constexpr const char* tytul_bledu_zapisu = "Błąd zapisu";
inline constexpr const char* tresc_bledu_zapisu =
    "Nie udało się zapisać ustawień. Sprawdź, czy plik zelvano.db nie jest tylko do odczytu lub zajęty przez "
    "inny program i czy na dysku jest miejsce";

// Szerokości w znakach (średnia szerokość znaku czcionki widżetu).
inline constexpr int szerokosc_tokena = 95;
inline constexpr int szerokosc_odczekania = 93;
inline constexpr int szerokosc_listy = 100;
inline constexpr int szerokosc_przycisku = 20;

// Otwiera okno ustawień; gdy jedno jest już otwarte, wysuwa je na wierzch zamiast budować drugie.
void ustawienia_proces();
void zapis_token_on_press(QKeyEvent* zdarzenie);
// "zamknij" zamyka okno po zapisie, o ile wszystkie zapisy się udały.
void zapis_do_bazy(const std::optional<std::string>& zamknij = std::nullopt);

}  // namespace ustawienia
