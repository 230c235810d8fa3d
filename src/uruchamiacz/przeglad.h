#pragma once
// Przegląd okien powłoki pulpitu, który GNOME otwiera po zalogowaniu i który zasłania okno pulpitu na pełnym
// ekranie, póki ktoś nie naciśnie Esc. Tylko dla startu po zalogowaniu na pełnym ekranie (--pelny-ekran).
// Jedna umowa dla każdego systemu; część systemowa w przeglad_linux.cpp (org.gnome.Shell na szynie sesji
// D-Bus, własność OverviewActive) i przeglad_windows.cpp (Windows nie ma takiego przeglądu).
#include <atomic>
#include <chrono>

namespace przeglad {

// Patrzy przez czekanie (co 250 ms), czy powłoka mówi, że przegląd jest otwarty, a gdy tak, zamyka go raz
// i kończy. Tak długo, bo GNOME otwiera przegląd dopiero na koniec animacji startu sesji, także po tym, jak
// okno pulpitu jest już na pełnym ekranie. przerwij: ustawione z innego wątku kończy patrzenie. true, gdy
// przegląd był otwarty i powłoka mówi potem, że jest zamknięty; false, gdy nie ma szyny albo powłoki,
// przegląd się nie otworzył, patrzenie przerwano albo zamknięcie się nie udało. Blokuje wątek, na którym
// jest wołana (nie wątek Qt: działa bez QCoreApplication).
bool zamknij_po_starcie(std::chrono::milliseconds czekanie, const std::atomic<bool>& przerwij);

}  // namespace przeglad
