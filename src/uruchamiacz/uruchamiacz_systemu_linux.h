#pragma once
// Uruchamiacz w systemach POSIX: uchwyty, na których stoją wspólne umowy (blokada.h, proces.h,
// dziennik_plikowy.h), i to, co jest tylko tu: ekran X11 albo Wayland ze zmiennych otoczenia, katalogi
// XDG, sygnały. Wspólne nagłówki dołączają go jako
// uruchamiacz_systemu.h (wybór systemu w CMakeLists.txt tego katalogu).
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace uruchamiacz {

// Czytany koniec rury ze standardowym wyjściem i wyjściem błędów programu.
using Wejscie = int;

// Zajęta blokada katalogu: otwarty plik blokady z flock.
struct Blokada {
    int fd = -1;
};

struct Uruchomiony {
    pid_t pid = -1;
    Wejscie wyjscie = -1;
};

// Czy kod wyjścia inny niż 0 po oknie startu to koniec spoza programu (zob. ocen_koniec). Nie: proces
// zabity z zewnątrz kończy się sygnałem, który doczekaj rozpoznaje osobno, a kod 1 po oknie startu daje
// też Qt, gdy serwer X zniknie razem z sesją.
inline constexpr bool kod_po_starcie_to_awaria = false;

// Czy jest ekran, na którym pulpit może otworzyć okno: niepuste DISPLAY albo WAYLAND_DISPLAY (wartości
// zmiennych, nullptr dla nieustawionej).
bool jest_ekran(const char* display, const char* wayland_display);

// Czy pulpit i powiadomienia uruchamiacza mają iść przez XWayland (Qt z platformą xcb) zamiast wprost na
// Wayland: sesja Wayland z XWayland (niepuste WAYLAND_DISPLAY i DISPLAY), a platformy Qt nie wybrał sam
// użytkownik (QT_QPA_PLATFORM nieustawione albo puste). Tylko przez X11 program stawia powiadomienie
// w wybranym miejscu ekranu, a uruchamiacz znajduje okno pulpitu i wyciąga je na wierzch. Wartości
// zmiennych, nullptr dla nieustawionej.
bool przez_xwayland(const char* display, const char* wayland_display, const char* qt_qpa_platform);

// $XDG_DATA_HOME/zelvano; gdy zmienna jest pusta albo nie jest ścieżką bezwzględną, $HOME/.local/share/zelvano.
// Nic, gdy nie ma też katalogu domowego.
std::optional<std::filesystem::path> katalog_uzytkownika(const char* xdg_data_home, const char* home);

// Polski opis sygnału do dziennika i powiadomienia: "SIGSEGV (naruszenie ochrony pamięci)", dla sygnału
// bez opisu sama nazwa ("SIGUSR1"), dla nieznanego "numer N".
std::string opis_sygnalu(int sygnal);

// Sygnały, którymi sesja kończy programy (wylogowanie, zamknięcie systemu, zamknięty terminal, Ctrl+C):
// SIGTERM, SIGHUP, SIGINT.
bool sygnal_sesji(int sygnal);

// Od tej chwili sygnał sesji dla uruchamiacza nie kończy go, tylko idzie dalej do programu pid, a uruchamiacz
// czeka w doczekaj na jego koniec; ten koniec jest cichy. Sygnał ignorowany przez uruchamiacz (np. SIGHUP pod
// nohup) zostaje ignorowany. Raz na proces, po uruchom_program; w obsłudze sygnału tylko kill.
void przekazuj_sygnaly_sesji(pid_t pid);

}  // namespace uruchamiacz
