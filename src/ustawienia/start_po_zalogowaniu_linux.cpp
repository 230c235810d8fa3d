// Start po zalogowaniu w sesjach według XDG (GNOME, KDE, Xfce, LXQt...): wpis zelvano.desktop w katalogu
// autostartu użytkownika, $XDG_CONFIG_HOME/autostart, a bez tej zmiennej (albo z względną ścieżką, którą
// XDG każe pominąć) ~/.config/autostart.
#include "start_po_zalogowaniu.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "blad_systemu.h"
#include "katalogi_linux.h"

namespace start_po_zalogowaniu {
namespace {

namespace fs = std::filesystem;

constexpr const char* nazwa_wpisu = "zelvano.desktop";
// Po tej linii program poznaje własny wpis: tylko taki usuwa.
constexpr const char* znacznik = "X-Zelvano-Autostart=true";

// Stałe teksty wpisu i linii dziennika startu po zalogowaniu, bajt w bajt: wpis czyta sesja użytkownika
// (i desktop-file-validate), a linie czytelnicy dziennika.
//
// Polecenie jak we wpisie menu pakietu: nazwa z PATH, nie ścieżka, bo instalację można przenieść,
// a aktualizacja pakietu nie zmienia nazwy. TryExec: po odinstalowaniu pakietu (wpis w katalogu
// domowym zostaje) sesja pomija wpis po cichu zamiast zgłaszać błąd.
std::string tresc_wpisu(bool pelny_ekran) {
    return std::string("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.0\n"
                       "Name=Zelvano\n"
                       "Comment=Liczby zamówień BaseLinkera w czterech wybranych statusach\n"
                       "TryExec=zelvano\n"
                       "Exec=zelvano") +
           (pelny_ekran ? " --pelny-ekran" : "") +
           "\n"
           "Icon=zelvano\n"
           "Terminal=false\n" +
           znacznik + "\n";
}

const char* katalog_domowy() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    const passwd* konto = ::getpwuid(::getuid());
    return konto ? konto->pw_dir : nullptr;
}

std::optional<fs::path> katalog_autostartu() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / "autostart";
    }
    if (const char* home = katalog_domowy(); home && fs::path(home).is_absolute()) {
        return fs::path(home) / ".config" / "autostart";
    }
    return std::nullopt;
}

// Cały wpis do pliku obok, na dysk, potem jedną zmianą nazwy na miejsce: sesja (i zanik prądu) widzi
// stary wpis albo nowy, nigdy urwany. Nazwa obok jest ukryta i bez .desktop, więc sesja jej nie czyta.
std::optional<std::string> zapisz_caly(const fs::path& plik, const std::string& tresc) {
    static std::atomic<unsigned> licznik{0};
    const fs::path obok = plik.parent_path() / ("." + plik.filename().string() + "." + std::to_string(::getpid()) +
                                                "." + std::to_string(licznik.fetch_add(1)));
    const int fd = ::open(obok.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return blad_systemu::opis("nie można utworzyć pliku " + obok.string(), errno);
    }
    std::string_view reszta = tresc;
    while (!reszta.empty()) {
        const ssize_t n = ::write(fd, reszta.data(), reszta.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int numer = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(obok.c_str());
            return blad_systemu::opis("nie można zapisać pliku " + obok.string(), numer);
        }
        reszta.remove_prefix(static_cast<size_t>(n));
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int numer = errno;
        ::unlink(obok.c_str());
        return blad_systemu::opis("nie można zapisać pliku " + obok.string(), numer);
    }
    if (::rename(obok.c_str(), plik.c_str()) != 0) {
        const int numer = errno;
        ::unlink(obok.c_str());
        return blad_systemu::opis("nie można zapisać pliku " + plik.string(), numer);
    }
    return std::nullopt;
}

bool wlasny_wpis(const fs::path& plik) {
    std::ifstream wejscie(plik);
    for (std::string linia; std::getline(wejscie, linia);) {
        if (linia == znacznik) {
            return true;
        }
    }
    return false;
}

std::variant<Zrobione, Blad> wlacz(const fs::path& katalog, bool pelny_ekran) {
    const fs::path plik = katalog / nazwa_wpisu;
    const std::optional<std::string> blad = katalogi::utworz_0700(katalog, "nie można utworzyć katalogu");
    const std::optional<std::string> blad_zapisu = blad ? blad : zapisz_caly(plik, tresc_wpisu(pelny_ekran));
    if (blad_zapisu) {
        return Blad{"Nie udało się włączyć startu po zalogowaniu: " + *blad_zapisu};
    }
    return Zrobione{std::string(pelny_ekran ? "Start po zalogowaniu włączony, na pełnym ekranie: "
                                            : "Start po zalogowaniu włączony: ") +
                    plik.string()};
}

std::variant<Zrobione, Blad> wylacz(const fs::path& katalog) {
    const fs::path plik = katalog / nazwa_wpisu;
    struct stat st {};
    if (::lstat(plik.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return Zrobione{"Start po zalogowaniu wyłączony, bez wpisu: " + plik.string()};
        }
        return Blad{"Nie udało się wyłączyć startu po zalogowaniu: " +
                    blad_systemu::opis("nie można odczytać " + plik.string(), errno)};
    }
    if (!wlasny_wpis(plik)) {
        return Zrobione{"Start po zalogowaniu: wpis " + plik.string() + " nie pochodzi z Zelvano, zostaje bez zmian"};
    }
    if (::unlink(plik.c_str()) != 0 && errno != ENOENT) {
        return Blad{"Nie udało się wyłączyć startu po zalogowaniu: " +
                    blad_systemu::opis("nie można usunąć " + plik.string(), errno)};
    }
    return Zrobione{"Start po zalogowaniu wyłączony, usunięto wpis: " + plik.string()};
}

}  // namespace

std::variant<Zrobione, Blad> ustaw(const Ustawienie& ustawienie) {
    const std::optional<fs::path> katalog = katalog_autostartu();
    if (!katalog) {
        return Blad{"Nie udało się ustawić startu po zalogowaniu: nie można ustalić katalogu domowego"};
    }
    return ustawienie.wlaczony ? wlacz(*katalog, ustawienie.pelny_ekran) : wylacz(*katalog);
}

// Sesje XDG nie mają przełącznika zapisanego poza wpisem: wyłączony wpis to brak wpisu.
std::optional<std::string> wylaczony_w_systemie() {
    return std::nullopt;
}

// Wpis w katalogu domowym przeżywa odinstalowanie pakietu, a usuwają go narzędzia sesji (np. „Aplikacje
// startowe”), gdy użytkownik wyłączy w nich start: brak wpisu to jego wybór.
std::optional<std::variant<Zrobione, Blad>> przywroc(const std::function<std::optional<Ustawienie>()>&) {
    return std::nullopt;
}

}  // namespace start_po_zalogowaniu
