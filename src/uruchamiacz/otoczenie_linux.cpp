// Otoczenie uruchamiacza w systemach POSIX: deskryptory 0-2, ekran X11 albo Wayland ze zmiennych
// otoczenia, XWayland dla pulpitu i powiadomień.
#include "otoczenie.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "uruchamiacz.h"

namespace uruchamiacz {

// Each open takes the lowest free descriptor, so the loop keeps what it gets while that is 0, 1 or
// 2 and stops at the first one above 2, which it closes. For example, with only 0 closed, the
// first open gets 0 and keeps it, and the second gets 3 and closes it. If open fails, the loop
// ends and nothing is closed.
void przygotuj_proces() {
    int fd = -1;
    while ((fd = ::open("/dev/null", O_RDWR)) >= 0 && fd <= STDERR_FILENO) {
    }
    if (fd > STDERR_FILENO) {
        ::close(fd);
    }
}

// A variable set to an empty string counts the same as an unset one.
bool jest_ekran(const char* display, const char* wayland_display) {
    return (display && *display) || (wayland_display && *wayland_display);
}

// True only when both X and Wayland are available and no Qt platform was chosen. A non-empty
// QT_QPA_PLATFORM is never overridden.
bool przez_xwayland(const char* display, const char* wayland_display, const char* qt_qpa_platform) {
    const auto niepusta = [](const char* z) { return z && *z; };
    return niepusta(display) && niepusta(wayland_display) && !niepusta(qt_qpa_platform);
}

void przygotuj_ekran() {
    // Set in the launcher's own environment, so Qt here and the desktop started later with this
    // environment both get xcb.
    if (przez_xwayland(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"))) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
}

bool jest_ekran() {
    return jest_ekran(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
}

std::string brak_ekranu(const std::filesystem::path& dziennik) {
    return blad_uruchomienia("Brak ekranu (puste DISPLAY i WAYLAND_DISPLAY): Zelvano działa tylko w sesji graficznej",
                             dziennik);
}

std::string opis_katalogu_w_pomocy() {
    return "Bez opcji uruchamia pulpit w katalogu użytkownika $XDG_DATA_HOME/zelvano\n"
           "(zwykle ~/.local/share/zelvano), a gdy pulpit już działa, wyciąga jego okno\n"
           "na wierzch. Wyjście pulpitu trafia tylko do dziennika zelvano.log w tym\n"
           "katalogu, także przy starcie z terminala. Bez ekranu (puste DISPLAY\n"
           "i WAYLAND_DISPLAY) polecenie mówi o tym w jednej linii i kończy się kodem 1.\n";
}

std::string wiecej_w_pomocy() {
    return "\nWięcej: man zelvano\n";
}

}  // namespace uruchamiacz
