// Odświeżanie kafelków w każdym cyklu pętli i powiadomienia o wzroście.
#include "zelvano.h"

namespace zelvano {

void update_dane() {}
void mrugnanie_belka(QLabel*) {}

}  // namespace zelvano
