// Punkt wejścia uruchamiacza (/usr/bin/zelvano, polecenie z menu pulpitu; w Windows zelvano.exe z menu Start
// i folderu Autostart). Z wiersza poleceń --help i --version: odpowiedź i koniec, bez startu pulpitu;
// --pelny-ekran: start z oknem na pełnym ekranie. Z otoczenia bierze tylko katalog użytkownika i ekran
// (Linux: $XDG_DATA_HOME, $HOME, DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM), na którym pokazuje komunikat
// i uruchamia pulpit. To, co zależy od systemu, jest w jednostkach uruchamiacza (otoczenie, katalog, przegląd,
// blokada, proces, okno).
#include <QApplication>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dziennik_plikowy.h"
#include "jezyk.h"
#include "motyw.h"
#include "okno.h"
#include "powiadomienie.h"
#include "przeglad.h"
#include "uruchamiacz.h"

namespace {

// Komunikat w powiadomieniu; uruchamiacz kończy się, gdy ono zniknie. Bez ekranu tylko na wyjście błędów.
// pid_pulpitu > 0: powiadomienie na monitorze z oknem działającego pulpitu.
int pokaz_i_zakoncz(const char* nazwa_programu, const QString& tytul, const QString& tresc, int kod,
                    qint64 pid_pulpitu = 0) {
    // UTF-8 jak dziennik, także w Windows (strona kodowa systemu nie ma wszystkich polskich znaków).
    std::fprintf(stderr, "%s\n", tresc.toUtf8().constData());
    if (!uruchamiacz::jest_ekran()) {
        return kod;
    }
    int argc = 1;
    char* argv[] = {const_cast<char*>(nazwa_programu), nullptr};
    QApplication aplikacja(argc, argv);
    motyw::zastosuj(aplikacja);
    jezyk::zastosuj(aplikacja);
    powiadomienie::pokaz(tytul, tresc, pid_pulpitu);
    QTimer::singleShot(powiadomienie::czas_ms + 300, &aplikacja, &QCoreApplication::quit);
    QApplication::exec();
    return kod;
}

QString tekst(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QString tekst(const std::filesystem::path& sciezka) {
    const std::u8string utf8 = sciezka.u8string();
    return QString::fromUtf8(reinterpret_cast<const char*>(utf8.data()), static_cast<qsizetype>(utf8.size()));
}

// Ile uruchamiacz czeka na pierwsze okno pulpitu, by włączyć mu pełny ekran: start po zalogowaniu idzie
// razem z całą sesją, a pulpit pokazuje okno dopiero po próbie połączenia z usługą.
constexpr std::chrono::seconds czekanie_na_okno{60};

// Ile po włączeniu pełnego ekranu uruchamiacz patrzy, czy GNOME otworzył przegląd okien (robi to na koniec
// animacji startu sesji), żeby go zamknąć.
constexpr std::chrono::seconds czekanie_na_przeglad{10};

// Pełny ekran okna pulpitu pid na osobnym wątku, w czasie gdy uruchamiacz przepisuje jego dziennik; potem
// zamknięcie przeglądu okien, który po zalogowaniu zasłaniałby pulpit.
struct Pelny_ekran {
    explicit Pelny_ekran(pid_t pid)
        : watek([this, pid] {
              udany = okno::pelny_ekran(pid, czekanie_na_okno, przerwij);
              if (udany) {
                  przeglad::zamknij_po_starcie(czekanie_na_przeglad, przerwij);
              }
          }) {}
    // Kończy czekanie (program się skończył) i oddaje, czy okno było na pełnym ekranie.
    bool zakoncz() {
        przerwij = true;
        watek.join();
        return udany;
    }

    std::atomic<bool> przerwij{false};
    bool udany = false;
    std::thread watek;
};

}  // namespace

int main(int argc, char** argv) {
    uruchamiacz::przygotuj_proces();
    const std::vector<std::string> argumenty(argv + (argc > 0 ? 1 : 0), argv + argc);
    const auto wiersz = uruchamiacz::wiersz_polecen(argumenty, ZELVANO_WERSJA);
    if (const auto* odpowiedz = std::get_if<uruchamiacz::Odpowiedz>(&wiersz)) {
        std::fputs(odpowiedz->wyjscie.c_str(), stdout);
        // Nieudany zapis odpowiedzi (np. pełny dysk) to błąd, jak w poleceniach Debiana.
        if (std::fflush(stdout) != 0) {
            std::fprintf(stderr, "zelvano: błąd zapisu: %s\n", std::strerror(errno));
            return 1;
        }
        std::fputs(odpowiedz->bledy.c_str(), stderr);
        return odpowiedz->kod;
    }
    const bool pelny_ekran = std::get<uruchamiacz::Start>(wiersz).pelny_ekran;
    // Przed pierwszym QApplication: platformę dziedziczą też okna samego uruchamiacza i program.
    uruchamiacz::przygotuj_ekran();
    const uruchamiacz::Instalacja instalacja = uruchamiacz::instalacja_obok(uruchamiacz::ten_program());

    if (!uruchamiacz::jest_program(instalacja.program)) {
        return pokaz_i_zakoncz(argv[0], "Błąd", "Brak programu " + tekst(instalacja.program), 1);
    }
    const auto katalog = uruchamiacz::katalog_uzytkownika();
    if (!katalog) {
        return pokaz_i_zakoncz(argv[0], "Błąd", "Nie można ustalić katalogu domowego", 1);
    }
    // Bez ekranu pulpit nie otworzy okna: jedna linia na wyjście błędów i w dzienniku, pulpit nie startuje.
    if (!uruchamiacz::jest_ekran()) {
        if (const auto blad = uruchamiacz::przygotuj_katalog(*katalog, instalacja.dane)) {
            return pokaz_i_zakoncz(argv[0], "Błąd", tekst(*blad), 1);
        }
        return pokaz_i_zakoncz(argv[0], "Błąd", tekst(uruchamiacz::brak_ekranu(*katalog / uruchamiacz::nazwa_dziennika)), 1);
    }
    auto zajecie = uruchamiacz::zajmij_katalog(*katalog, instalacja.dane);
    if (const auto* dziala = std::get_if<uruchamiacz::Juz_dziala>(&zajecie)) {
        okno::podnies(dziala->pid);
        if (pelny_ekran) {
            const std::atomic<bool> bez_przerwy{false};
            okno::pelny_ekran(dziala->pid, std::chrono::seconds(2), bez_przerwy);
        }
        return pokaz_i_zakoncz(argv[0], "Informacja", "Zelvano już działa", 0, dziala->pid);
    }
    if (const auto* blad = std::get_if<std::string>(&zajecie)) {
        return pokaz_i_zakoncz(argv[0], "Błąd", tekst(*blad), 1);
    }
    auto uruchomienie =
        uruchamiacz::uruchom_program(instalacja, *katalog, std::get<uruchamiacz::Blokada>(zajecie));
    const std::filesystem::path dziennik = *katalog / uruchamiacz::nazwa_dziennika;
    if (const auto* blad = std::get_if<std::string>(&uruchomienie)) {
        return pokaz_i_zakoncz(argv[0], "Błąd",
                               tekst(uruchamiacz::blad_uruchomienia(*blad, dziennik)), 1);
    }
    const uruchamiacz::Uruchomiony& program = std::get<uruchamiacz::Uruchomiony>(uruchomienie);
    std::optional<Pelny_ekran> na_pelnym;
    if (pelny_ekran) {
        na_pelnym.emplace(program.pid);
    }
    // Wylogowanie albo zamknięcie systemu kończy pulpit przez uruchamiacz bez powiadomienia o błędzie.
    uruchamiacz::obsluguj_koniec_sesji(program);
    const uruchamiacz::Koniec koniec = uruchamiacz::doczekaj(program, dziennik);
    // Linia po końcu przepisywania: dziennik pisze wtedy tylko ten wątek.
    if (na_pelnym && !na_pelnym->zakoncz()) {
        dziennik_plikowy::dopisz(dziennik, "Nie udało się włączyć pełnego ekranu okna pulpitu (--pelny-ekran)");
    }
    if (koniec.blad) {
        return pokaz_i_zakoncz(argv[0], "Błąd", tekst(*koniec.blad), koniec.kod);
    }
    return koniec.kod;
}
