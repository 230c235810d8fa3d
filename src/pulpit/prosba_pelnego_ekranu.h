#pragma once
// Prośba spoza pulpitu o pełny ekran jego okna (uruchamiacz z opcją --pelny-ekran, np. start po
// zalogowaniu). W X11 taką prośbę (_NET_WM_STATE) spełnia menedżer okien, a pulpit tylko odczytuje stan
// okna; w Windows pełny ekran robi Qt w samym pulpicie, więc uruchamiacz wysyła oknu zarejestrowaną
// wiadomość protokol::wiadomosc_pelnego_ekranu (RegisterWindowMessageW), a pulpit ją spełnia tą samą drogą
// co polecenie z menu. Jedna umowa dla każdego systemu; część systemowa w prosba_pelnego_ekranu_windows.cpp
// i prosba_pelnego_ekranu_linux.cpp (nic do zrobienia).
class QCoreApplication;

namespace prosba_pelnego_ekranu {

// Od tej chwili prośba o pełny ekran dla okna najwyższego poziomu programu włącza mu pełny ekran (pozostałe
// bity stanu okna zostają); okno już na pełnym ekranie zostaje na nim. Raz, na wątku GUI, po powstaniu
// aplikacji.
void przyjmuj(QCoreApplication& aplikacja);

}  // namespace prosba_pelnego_ekranu
