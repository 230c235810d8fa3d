// Prośba o pełny ekran w X11 i Waylandzie: spełnia ją menedżer okien (uruchamiacz wysyła _NET_WM_STATE),
// a pulpit bierze stan z okna, więc tu nie ma nic do zrobienia.
#include "prosba_pelnego_ekranu.h"

namespace prosba_pelnego_ekranu {

void przyjmuj(QCoreApplication&) {}

}  // namespace prosba_pelnego_ekranu
