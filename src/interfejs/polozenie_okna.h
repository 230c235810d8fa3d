#pragma once
// Położenie okna na ekranie według samego serwera okien, nie według Qt: menedżer okien, który przestawia
// okno bez powiadomienia o nowym miejscu (weston pod XWayland), zostawia Qt stare położenie. Jedna umowa dla
// każdego systemu; część systemowa w osobnym pliku (polozenie_okna_linux.cpp: X11, także XWayland;
// polozenie_okna_windows.cpp: według Qt, bo tam menedżerem okien jest system, który zgłasza każdy ruch).
#include <QPoint>
#include <QRect>
#include <optional>

class QWidget;

namespace polozenie_okna {

// Środek wnętrza okna najwyższego poziomu we współrzędnych pulpitu (tych samych co QScreen::geometry),
// zapytany u serwera okien. Nic, gdy okno nie ma jeszcze okna natywnego albo platforma tego nie podaje
// (Wayland, offscreen). Tylko na wątku GUI; czeka na odpowiedź serwera.
std::optional<QPoint> srodek(const QWidget* okno);

// Środek okna głównego (tytuł "Zelvano") innego procesu pid, np. działającego pulpitu widzianego
// z uruchamiacza, we współrzędnych pulpitu, zapytany u serwera okien (lista okien menedżera, _NET_WM_PID).
// Nic, gdy proces nie ma takiego okna albo platforma tego nie podaje (Wayland, offscreen, Windows).
std::optional<QPoint> srodek_okna_procesu(qint64 pid);

// Obszar roboczy monitora o geometrii monitor (współrzędne pulpitu) według menedżera okien: bez górnej
// belki i paneli, każdy monitor osobno (X11: _GTK_WORKAREAS_D<pulpit>, które podaje mutter; Qt przy kilku
// monitorach bierze całe monitory, bo _NET_WORKAREA to jeden prostokąt dla wszystkich). Nic, gdy menedżer
// okien go nie podaje albo na platformie, gdzie obszar z Qt jest właściwy (Windows).
std::optional<QRect> obszar_roboczy(const QRect& monitor);

}  // namespace polozenie_okna
