// Punkt wejścia uruchamiacza (/usr/bin/zelvano, polecenie z menu pulpitu). Z wiersza poleceń tylko --help
// i --version: odpowiedź i koniec, bez startu pulpitu. Z otoczenia bierze tylko katalogi użytkownika
// ($XDG_DATA_HOME, $HOME) i ekran (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM), na którym pokazuje komunikat
// i uruchamia pulpit.
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "jezyk.h"
#include "motyw.h"
#include "powiadomienie.h"
#include "uruchamiacz.h"

namespace {

// Komunikat w powiadomieniu; uruchamiacz kończy się, gdy ono zniknie. Bez ekranu tylko na wyjście błędów.
int pokaz_i_zakoncz(const char* nazwa_programu, const QString& tytul, const QString& tresc, int kod) {
    std::fprintf(stderr, "%s\n", tresc.toLocal8Bit().constData());
    if (!uruchamiacz::jest_ekran(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
        return kod;
    }
    int argc = 1;
    char* argv[] = {const_cast<char*>(nazwa_programu), nullptr};
    QApplication aplikacja(argc, argv);
    motyw::zastosuj(aplikacja);
    jezyk::zastosuj(aplikacja);
    powiadomienie::pokaz(tytul, tresc);
    QTimer::singleShot(powiadomienie::czas_ms + 300, &aplikacja, &QCoreApplication::quit);
    QApplication::exec();
    return kod;
}

const char* katalog_domowy() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    const passwd* konto = ::getpwuid(::getuid());
    return konto ? konto->pw_dir : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Deskryptory 0-2 zawsze zajęte, żeby blokada ani rura dziennika nie dostały ich numerów.
    int fd = -1;
    while ((fd = ::open("/dev/null", O_RDWR)) >= 0 && fd <= STDERR_FILENO) {
    }
    if (fd > STDERR_FILENO) {
        ::close(fd);
    }
    const std::vector<std::string> argumenty(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto odpowiedz = uruchamiacz::wiersz_polecen(argumenty, ZELVANO_WERSJA)) {
        std::fputs(odpowiedz->wyjscie.c_str(), stdout);
        // Nieudany zapis odpowiedzi (np. pełny dysk) to błąd, jak w poleceniach Debiana.
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "zelvano: błąd zapisu: %s\n", std::strerror(errno));
            return 1;
        }
        std::fputs(odpowiedz->bledy.c_str(), stderr);
        return odpowiedz->kod;
    }
    // Przed pierwszym QApplication: platformę dziedziczą też okna samego uruchamiacza i program.
    if (uruchamiacz::przez_xwayland(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"))) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    std::error_code e;
    const std::filesystem::path siebie = std::filesystem::read_symlink("/proc/self/exe", e);
    const uruchamiacz::Instalacja instalacja = uruchamiacz::instalacja_obok(siebie);

    if (::access(instalacja.program.c_str(), X_OK) != 0) {
        return pokaz_i_zakoncz(argv[0], "Błąd", QString::fromStdString("Brak programu " + instalacja.program.string()), 1);
    }
    const auto katalog = uruchamiacz::katalog_uzytkownika(std::getenv("XDG_DATA_HOME"), katalog_domowy());
    if (!katalog) {
        return pokaz_i_zakoncz(argv[0], "Błąd", "Nie można ustalić katalogu domowego", 1);
    }
    // Bez ekranu pulpit nie otworzy okna: jedna linia na wyjście błędów i w dzienniku, pulpit nie startuje.
    if (!uruchamiacz::jest_ekran(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
        if (const auto blad = uruchamiacz::przygotuj_katalog(*katalog, instalacja.dane)) {
            return pokaz_i_zakoncz(argv[0], "Błąd", QString::fromStdString(*blad), 1);
        }
        return pokaz_i_zakoncz(argv[0], "Błąd",
                               QString::fromStdString(uruchamiacz::brak_ekranu(*katalog / uruchamiacz::nazwa_dziennika)), 1);
    }
    auto zajecie = uruchamiacz::zajmij_katalog(*katalog, instalacja.dane);
    if (const auto* dziala = std::get_if<uruchamiacz::Juz_dziala>(&zajecie)) {
        uruchamiacz::podnies_okno(dziala->pid);
        return pokaz_i_zakoncz(argv[0], "Informacja", "Zelvano już działa", 0);
    }
    if (const auto* blad = std::get_if<std::string>(&zajecie)) {
        return pokaz_i_zakoncz(argv[0], "Błąd", QString::fromStdString(*blad), 1);
    }
    auto uruchomienie =
        uruchamiacz::uruchom_program(instalacja, *katalog, std::get<uruchamiacz::Blokada>(zajecie));
    const std::filesystem::path dziennik = *katalog / uruchamiacz::nazwa_dziennika;
    if (const auto* blad = std::get_if<std::string>(&uruchomienie)) {
        return pokaz_i_zakoncz(argv[0], "Błąd",
                               QString::fromStdString(uruchamiacz::blad_uruchomienia(*blad, dziennik)), 1);
    }
    // Wylogowanie albo zamknięcie systemu kończy pulpit przez uruchamiacz bez powiadomienia o błędzie.
    uruchamiacz::przekazuj_sygnaly_sesji(std::get<uruchamiacz::Uruchomiony>(uruchomienie).pid);
    const uruchamiacz::Koniec koniec = uruchamiacz::doczekaj(std::get<uruchamiacz::Uruchomiony>(uruchomienie), dziennik);
    if (koniec.blad) {
        return pokaz_i_zakoncz(argv[0], "Błąd", QString::fromStdString(*koniec.blad), koniec.kod);
    }
    return koniec.kod;
}
