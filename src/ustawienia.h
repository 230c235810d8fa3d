#pragma once
// Okno ustawień: token, czas odświeżania, status i dźwięk każdego kafelka.
#include <optional>
#include <string>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QWidget;

namespace ustawienia {

// Widżety ostatnio otwartego okna ustawień.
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

void ustawienia_proces();
void zapis_token_on_press(QKeyEvent* zdarzenie);
// "zamknij" zamyka okno po zapisie.
void zapis_do_bazy(const std::optional<std::string>& zamknij = std::nullopt);

}  // namespace ustawienia
