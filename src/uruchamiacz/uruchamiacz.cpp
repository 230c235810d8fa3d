/*
 * Holds the launcher logic shared by all systems. wiersz_polecen turns the arguments into either
 * an answer to print or a Start. zajmij_katalog prepares the user directory and sets up data/ only
 * while holding its lock. After the program runs, doczekaj copies its output into the log and
 * hands its Zakonczenie to ocen_koniec. ocen_koniec picks the launcher's exit code and an optional
 * "Błąd" notification text, and appends a log line where needed. blad_uruchomienia does the same
 * job for a failed start.
 */
#include "uruchamiacz.h"

#include "dziennik_plikowy.h"

#include <chrono>
#include <string>
#include <vector>

namespace uruchamiacz {
namespace {

namespace fs = std::filesystem;

// Ścieżka w tekście powiadomienia i dziennika: UTF-8 na każdym systemie (w Windows string() dałby stronę
// kodową systemu albo wyjątek dla znaków spoza niej).
std::string utf8(const fs::path& sciezka) {
    // u8string holds char8_t, so its bytes are copied one by one into a plain std::string without
    // any conversion.
    const std::u8string tekst = sciezka.u8string();
    return std::string(tekst.begin(), tekst.end());
}

// Appended after the main message, so every error notification ends with the path of the log file.
std::string dopisek_dziennika(const fs::path& dziennik) {
    return ". Szczegóły w pliku " + utf8(dziennik);
}

// Teksty wiersza poleceń: użycie (--help) i odesłanie do niego po błędzie. Zdania pomocy zależne od systemu
// (katalog użytkownika, odesłanie do podręcznika) daje otoczenie.
constexpr const char* poczatek_uzycia =
    "Użycie: zelvano [OPCJA]\n"
    "Pulpit liczb zamówień BaseLinkera w czterech wybranych statusach.\n"
    "\n";
// wiersz_polecen inserts the system-dependent help sentences between poczatek_uzycia and this
// text.
constexpr const char* koniec_uzycia =
    "\n"
    "      --pelny-ekran  okno pulpitu od razu na pełnym ekranie (tak uruchamia\n"
    "                     go start po zalogowaniu z pełnym ekranem w ustawieniach);\n"
    "                     gdy pulpit już działa, wyciąga jego okno na wierzch\n"
    "                     i włącza pełny ekran\n"
    "  -h, --help         pokazuje tę pomoc i kończy\n"
    "      --version      pokazuje wersję i kończy\n";

// Exit code 2 with empty stdout; the message goes to stderr only.
Odpowiedz blad_wiersza(const std::string& tresc) {
    return {2, "", "zelvano: " + tresc + "\nWięcej informacji: zelvano --help\n"};
}

}  // namespace

std::variant<Odpowiedz, Start> wiersz_polecen(const std::vector<std::string>& argumenty, const std::string& wersja) {
    const Odpowiedz pomoc{0, poczatek_uzycia + opis_katalogu_w_pomocy() + koniec_uzycia + wiecej_w_pomocy(), ""};
    const Odpowiedz wersja_programu{0, "zelvano " + wersja + "\n", ""};
    Start start;
    // Once "--" is seen, every later argument falls through to the "zbędny argument" error.
    bool opcje = true;
    for (const std::string& argument : argumenty) {
        if (opcje && argument == "--") {
            opcje = false;
        } else if (opcje && argument.rfind("--", 0) == 0) {
            // With no '=', find returns npos and substr takes the rest of the string; "--vers=1"
            // gives "vers".
            const std::string nazwa = argument.substr(2, argument.find('=') - 2);
            // Skrót długiej opcji: niepusty początek jej nazwy (wszystkie zaczynają się inną literą).
            const auto pasuje = [&](const std::string& pelna) {
                // An empty name, as in "--=x", matches nothing and is reported as an unknown
                // option.
                return !nazwa.empty() && pelna.rfind(nazwa, 0) == 0;
            };
            const char* pelna = pasuje("help")          ? "help"
                                : pasuje("version")     ? "version"
                                : pasuje("pelny-ekran") ? "pelny-ekran"
                                                        : nullptr;
            if (!pelna) {
                return blad_wiersza("nieznana opcja „" + argument + "”");
            }
            // This check runs after the name lookup, so "--xyz=1" is reported as unknown rather
            // than as taking an argument.
            if (argument.find('=') != std::string::npos) {
                return blad_wiersza(std::string("opcja „--") + pelna + "” nie przyjmuje argumentu");
            }
            // Repeating --pelny-ekran only sets the flag again, and parsing continues.
            if (pelna == std::string("pelny-ekran")) {
                start.pelny_ekran = true;
                continue;
            }
            return pelna == std::string("help") ? pomoc : wersja_programu;
        } else if (opcje && argument.size() > 1 && argument[0] == '-') {
            // Krótkie opcje razem: pierwsza decyduje, tak jak w getopt.
            if (argument[1] == 'h') {
                return pomoc;
            }
            // Only the first letter of a cluster is named: "-xh" is reported as "-x".
            return blad_wiersza("nieznana opcja „-" + argument.substr(1, 1) + "”");
        } else {
            // A lone "-" (size 1) also ends up here.
            return blad_wiersza("zbędny argument „" + argument + "”");
        }
    }
    // With no arguments, the default Start has pelny_ekran false.
    return start;
}

std::optional<std::string> przygotuj_katalog(const fs::path& katalog, const fs::path& dane) {
    if (auto blad = utworz_katalog(katalog)) {
        return blad;
    }
    return przygotuj_dane(katalog, dane);
}

std::variant<Blokada, Juz_dziala, std::string> zajmij_katalog(const fs::path& katalog, const fs::path& dane) {
    if (auto blad = utworz_katalog(katalog)) {
        return *blad;
    }
    // Juz_dziala or an error is returned as is, and data/ is not touched.
    auto zajecie = zajmij(katalog);
    if (const auto* blokada = std::get_if<Blokada>(&zajecie)) {
        if (auto blad_danych = przygotuj_dane(katalog, dane)) {
            // The lock is released before returning the data/ error, so the caller gets no Blokada
            // to hold.
            zwolnij(*blokada);
            return *blad_danych;
        }
    }
    return zajecie;
}

Koniec ocen_koniec(const Zakonczenie& zakonczenie, bool w_oknie, const fs::path& dziennik) {
    switch (zakonczenie.rodzaj) {
    case Zakonczenie::Rodzaj::sesja:
        // Stałe teksty: linia o końcu od sesji; bajt w bajt jak linia samego programu (src/pulpit/zelvano.cpp).
        dziennik_plikowy::dopisz(dziennik, "Program zakończony przez sesję (" + zakonczenie.opis + ")");
        // An end caused by the session exits with 0 and shows no notification, whatever the
        // program's own code.
        return {0, std::nullopt};
    case Zakonczenie::Rodzaj::awaria: {
        const std::string linia = "Program zakończony " + zakonczenie.opis;
        dziennik_plikowy::dopisz(dziennik, linia);
        // A crash always gives exit code 1 and puts the same line in both the log and the
        // notification.
        return {1, linia + dopisek_dziennika(dziennik)};
    }
    case Zakonczenie::Rodzaj::wyjscie:
        break;
    }
    const int kod = zakonczenie.kod;
    // A clean exit, or any exit marked as coming after the session ended, keeps the program's code
    // and stays silent.
    if (kod == 0 || zakonczenie.po_koncu_sesji) {
        return {kod, std::nullopt};
    }
    // A nonzero exit inside the start window means the program never came up; the notification
    // adds no log line of its own.
    if (w_oknie) {
        return {kod, "Program nie uruchomił się (kod wyjścia " + std::to_string(kod) + ")" +
                         dopisek_dziennika(dziennik)};
    }
    // After the start window, a nonzero code is logged and notified only when
    // kod_po_starcie_to_awaria is set; otherwise it is returned silently.
    if (kod_po_starcie_to_awaria) {
        const std::string linia = "Program zakończony z kodem wyjścia " + std::to_string(kod);
        dziennik_plikowy::dopisz(dziennik, linia);
        return {kod, linia + dopisek_dziennika(dziennik)};
    }
    return {kod, std::nullopt};
}

Koniec doczekaj(const Uruchomiony& program, const fs::path& dziennik, std::chrono::milliseconds okno) {
    const auto poczatek = std::chrono::steady_clock::now();
    // Blocks while reading the pipe until it ends; the read end is closed before waiting on the
    // process.
    dziennik_plikowy::przepisuj(program.wyjscie, dziennik);
    zamknij_wyjscie(program);
    const Zakonczenie zakonczenie = czekaj_na_koniec(program);
    // The window runs from entry to after the process has ended: exiting with code 1 after 3 s
    // counts as w_oknie with the default 10 s.
    return ocen_koniec(zakonczenie, std::chrono::steady_clock::now() - poczatek < okno, dziennik);
}

std::string blad_uruchomienia(const std::string& blad, const fs::path& dziennik) {
    dziennik_plikowy::dopisz(dziennik, blad);
    return blad + dopisek_dziennika(dziennik);
}

}  // namespace uruchamiacz
