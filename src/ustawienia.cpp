#include "ustawienia.h"

namespace ustawienia {

QWidget* okno_ustawienia = nullptr;

void ustawienia_proces() {}
void zapis_token_on_press(QKeyEvent*) {}
void zapis_do_bazy(const std::optional<std::string>&) {}

}  // namespace ustawienia
