#pragma once
// Położenie okna na ekranie według samego serwera okien, nie według Qt: menedżer okien, który przestawia
// okno bez powiadomienia o nowym miejscu (weston pod XWayland), zostawia Qt stare położenie. Jedna umowa dla
// każdego systemu; część systemowa w osobnym pliku (polozenie_okna_xcb.cpp: X11, także XWayland;
// polozenie_okna_windows.cpp: według Qt, bo tam menedżerem okien jest system, który zgłasza każdy ruch).
#include <QPoint>
#include <optional>

class QWidget;

namespace polozenie_okna {

// Środek wnętrza okna najwyższego poziomu we współrzędnych pulpitu (tych samych co QScreen::geometry),
// zapytany u serwera okien. Nic, gdy okno nie ma jeszcze okna natywnego albo platforma tego nie podaje
// (Wayland, offscreen). Tylko na wątku GUI; czeka na odpowiedź serwera.
std::optional<QPoint> srodek(const QWidget* okno);

}  // namespace polozenie_okna
