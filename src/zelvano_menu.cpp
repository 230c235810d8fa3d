// Menu okna głównego: ustawienia, pełny ekran i okno o autorze.
#include <QMainWindow>
#include <QMenuBar>

#include "zelvano.h"

namespace zelvano {

const QString tresc_autor;

void zbuduj_menu() {
    okno_root->menuBar()->addMenu("Opcje");
}

void pelen_ekran() {}
void autor() {}

}  // namespace zelvano
