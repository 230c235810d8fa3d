#pragma once
// Koniec programu na prośbę sesji (wylogowanie, zamknięcie systemu, zamknięty terminal, uruchamiacz, który
// sam się kończy). Jedna umowa dla każdego systemu; część systemowa w osobnym pliku (koniec_sesji_linux.cpp:
// SIGTERM, SIGHUP, SIGINT i polecenie Die menedżera sesji X11 (XSMP); koniec_sesji_windows.cpp: WM_ENDSESSION
// i zdarzenia sterujące konsoli).
#include <functional>
#include <string>

namespace koniec_sesji {

// Od tej chwili prośba sesji o koniec nie zabija procesu, tylko woła koniec na wątku GUI z nazwą prośby
// ("SIGTERM", "SIGHUP", "SIGINT", "XSMP"; w Windows "WM_ENDSESSION", "CTRL_C_EVENT", "CTRL_CLOSE_EVENT"...);
// koniec sam kończy proces. Menedżer sesji X11 dostaje od programu prośbę, by go nie wznawiał
// (RestartNever), i polecenie "zelvano" bez opcji. Wywoływana raz, na wątku GUI, po powstaniu
// QApplication; kolejne prośby, zanim koniec skończy proces, idą do tej samej funkcji. Prośba sprzed
// wywołania kończy proces jak dotąd. Gdy obsługi nie da się założyć, zostaje dotychczasowa (bez dziennika).
void przy_koncu(std::function<void(const std::string& prosba)> koniec);

}  // namespace koniec_sesji
