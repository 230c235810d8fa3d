// Koniec pulpitu od sesji przez prawdziwy uruchamiacz pod Xvfb: SIGTERM, SIGHUP i SIGINT dla pulpitu albo
// dla uruchamiacza kończą pulpit bez powiadomienia "Błąd", a dziennik ma jedną linię, że skończyła go sesja;
// inny sygnał (SIGSEGV) nadal daje powiadomienie i linię z opisem sygnału. Tak samo wylogowanie przez
// menedżera sesji X11 (XSMP).
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "program_e2e.h"
#include "uruchamiacz.h"

namespace {

namespace fs = std::filesystem;
using namespace program_e2e;

struct Sygnal_konca {
    const char* nazwa;
    int sygnal;
    bool do_uruchamiacza;      // inaczej do samego pulpitu
    bool powiadomienie;        // "Błąd" od uruchamiacza
    std::string linia;         // jedyna linia o końcu w dzienniku
};

void PrintTo(const Sygnal_konca& s, std::ostream* o) {
    *o << s.nazwa;
}

std::vector<std::string> linie_pliku(const fs::path& plik) {
    std::ifstream wejscie(plik);
    std::vector<std::string> wynik;
    for (std::string linia; std::getline(wejscie, linia);) {
        wynik.push_back(linia);
    }
    return wynik;
}

long long ile_zaczyna(const std::vector<std::string>& linie, const std::string& poczatek) {
    return std::count_if(linie.begin(), linie.end(), [&](const std::string& l) { return l.rfind(poczatek, 0) == 0; });
}

// Pulpit zbudowany z sanitizerem sam łapie SIGSEGV, wypisuje raport i kończy się kodem 1, więc uruchamiacz
// nie zobaczyłby sygnału: handle_segv=0 dopisane do opcji sanitizerów z otoczenia (bez sanitizera bez
// znaczenia) zostawia sygnał jądru, jak w zwykłym programie.
void bez_obslugi_segv(std::vector<std::string>& srodowisko) {
    for (const std::string zmienna : {"ASAN_OPTIONS", "TSAN_OPTIONS"}) {
        const std::string poczatek = zmienna + "=";
        auto it = std::find_if(srodowisko.begin(), srodowisko.end(),
                               [&](const std::string& z) { return z.rfind(poczatek, 0) == 0; });
        if (it == srodowisko.end()) {
            srodowisko.push_back(poczatek + "handle_segv=0");
        } else {
            *it += ":handle_segv=0";
        }
    }
}

class Koniec_sesji : public ::testing::TestWithParam<Sygnal_konca> {
protected:
    // Instalacja jak z pakietu: uruchamiacz w usr/bin, pulpit testów (zelvano_e2e) w usr/lib/zelvano, dane
    // z repozytorium; katalog użytkownika z adresem, pod którym nikt nie słucha.
    void SetUp() override {
        ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
        fs::create_directories(uruchamiacz.parent_path());
        fs::copy_file(ZELVANO_URUCHAMIACZ, uruchamiacz);
        fs::create_directories(korzen / "usr" / "lib" / "zelvano");
        fs::create_symlink(ZELVANO_PROGRAM_E2E, korzen / "usr" / "lib" / "zelvano" / "zelvano");
        fs::create_directories(korzen / "usr" / "share");
        fs::create_directory_symlink(pomoce::katalog_zrodel() / "data", korzen / "usr" / "share" / "zelvano");
        fs::create_directories(katalog_uzytkownika);
        std::ofstream(katalog_uzytkownika / "adres_uslugi") << bez_uslugi.adres() << '\n';
    }

    // Środowisko uruchamiacza: ekran testu, dom i katalog danych w katalogu roboczym.
    std::vector<std::string> srodowisko_uruchamiacza() const {
        std::vector<std::string> srodowisko = ekran.srodowisko();
        srodowisko.push_back("HOME=" + tmp.sciezka.string());
        srodowisko.push_back("XDG_DATA_HOME=" + (tmp.sciezka / "xdg").string());
        return srodowisko;
    }

    // Pid pulpitu z blokady katalogu użytkownika (obsługa sygnałów jest wtedy już założona); 0, gdy nie pojawił
    // się w 15 s.
    pid_t pid_pulpitu() const {
        pid_t pulpit = 0;
        pomoce::czekaj_z_petla_qt(
            [&] {
                std::ifstream blokada(katalog_uzytkownika / uruchamiacz::nazwa_blokady);
                return (blokada >> pulpit) && pulpit > 0;
            },
            15s, 50ms);
        return pulpit;
    }

    pomoce::Katalog_roboczy tmp;
    const fs::path korzen = tmp.sciezka / "korzen";
    const fs::path uruchamiacz = korzen / "usr" / "bin" / "zelvano";
    const fs::path katalog_uzytkownika = tmp.sciezka / "xdg" / "zelvano";
    falszywy_baselinker::Bez_uslugi bez_uslugi;
    Ekran ekran;
};

TEST_P(Koniec_sesji, PowiadomienieTylkoPoSygnaleSpozaSesji) {
    const Sygnal_konca& s = GetParam();
    std::vector<std::string> srodowisko = srodowisko_uruchamiacza();
    if (s.sygnal == SIGSEGV) {
        bez_obslugi_segv(srodowisko);
    }
    Proces_w_tle menu({uruchamiacz.string()}, srodowisko, tmp.sciezka / "uruchamiacz.log");
    ASSERT_GT(menu.pid, 0);

    // Pid pulpitu z blokady katalogu, potem jego okno główne.
    const pid_t pulpit = pid_pulpitu();
    ASSERT_GT(pulpit, 0);
    ASSERT_TRUE(ekran.czekaj_na_okno(pulpit, "Zelvano", 15s))
        << wypisz(linie_pliku(katalog_uzytkownika / uruchamiacz::nazwa_dziennika));

    ASSERT_EQ(::kill(s.do_uruchamiacza ? menu.pid : pulpit, s.sygnal), 0);

    const bool bylo_powiadomienie = ekran.czekaj_na_okno(menu.pid, "Błąd", s.powiadomienie ? 10s : 4s).has_value();
    const std::optional<int> kod = menu.czekaj_na_koniec(15s);
    ASSERT_TRUE(kod) << "uruchamiacz się nie skończył";
    EXPECT_EQ(::kill(pulpit, 0), -1) << "pulpit nadal działa";
    EXPECT_EQ(bylo_powiadomienie, s.powiadomienie);
    EXPECT_EQ(*kod, s.powiadomienie ? 1 : 0);

    const auto dziennik = linie_pliku(katalog_uzytkownika / uruchamiacz::nazwa_dziennika);
    EXPECT_EQ(ile(dziennik, s.linia), 1) << wypisz(dziennik);
    EXPECT_EQ(ile_zaczyna(dziennik, "Program zakończony"), 1) << wypisz(dziennik);
}

// Wylogowanie, w którym menedżer sesji X11 kończy pulpit przez XSMP (SaveYourself, potem Die), jak
// gnome-session: bez powiadomienia, z kodem 0, z linią o końcu od sesji w dzienniku; sesja dostaje prośbę,
// by pulpitu nie wznawiać, i polecenie, które uruchamiacz przyjmuje.
TEST_F(Koniec_sesji, WylogowanieMenedzeremSesjiX11) {
    Proces_w_tle menedzer({ZELVANO_MENEDZER_SESJI}, ekran.srodowisko(), tmp.sciezka / "menedzer.log");
    ASSERT_GT(menedzer.pid, 0);
    std::string adres;
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] {
            for (const std::string& l : linie_pliku(tmp.sciezka / "menedzer.log")) {
                if (l.rfind("SESSION_MANAGER=", 0) == 0) {
                    adres = l;
                }
            }
            return !adres.empty();
        },
        10s, 50ms))
        << wypisz(linie_pliku(tmp.sciezka / "menedzer.log"));
    std::vector<std::string> srodowisko = srodowisko_uruchamiacza();
    srodowisko.push_back(adres);
    Proces_w_tle menu({uruchamiacz.string()}, srodowisko, tmp.sciezka / "uruchamiacz.log");
    ASSERT_GT(menu.pid, 0);
    const pid_t pulpit = pid_pulpitu();
    ASSERT_GT(pulpit, 0);
    ASSERT_TRUE(ekran.czekaj_na_okno(pulpit, "Zelvano", 15s))
        << wypisz(linie_pliku(katalog_uzytkownika / uruchamiacz::nazwa_dziennika))
        << wypisz(linie_pliku(tmp.sciezka / "uruchamiacz.log")) << wypisz(linie_pliku(tmp.sciezka / "menedzer.log"));
    const auto dziennik_menedzera = [&] { return linie_pliku(tmp.sciezka / "menedzer.log"); };
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return ile(dziennik_menedzera(), "zarejestrowany") == 1; }, 10s))
        << wypisz(dziennik_menedzera());

    ASSERT_EQ(::kill(menedzer.pid, SIGUSR1), 0);
    const bool bylo_powiadomienie = ekran.czekaj_na_okno(menu.pid, "Błąd", 4s).has_value();
    const std::optional<int> kod = menu.czekaj_na_koniec(15s);
    ASSERT_TRUE(kod) << "uruchamiacz się nie skończył\n" << wypisz(dziennik_menedzera());
    EXPECT_EQ(*kod, 0);
    EXPECT_FALSE(bylo_powiadomienie);
    const auto dziennik = linie_pliku(katalog_uzytkownika / uruchamiacz::nazwa_dziennika);
    std::cout << "Dziennik po wylogowaniu:\n" << wypisz(dziennik) << "Menedżer sesji:\n" << wypisz(dziennik_menedzera());
    EXPECT_EQ(ile(dziennik, "Program zakończony przez sesję (XSMP)"), 1) << wypisz(dziennik);
    EXPECT_EQ(ile_zaczyna(dziennik, "Program zakończony"), 1) << wypisz(dziennik);

    // Ostatnie własności, które pulpit podał sesji przy zapisie: nie wznawiać (RestartNever, 3), a polecenie
    // wznowienia to wiersz poleceń, który uruchamiacz przyjmuje jako zwykły start.
    const auto m = dziennik_menedzera();
    EXPECT_EQ(ile(m, "zapisane"), 1) << wypisz(m);
    std::string polecenie, wskazowka;
    for (const std::string& l : m) {
        if (l.rfind("RestartCommand", 0) == 0) {
            polecenie = l;
        }
        if (l.rfind("RestartStyleHint", 0) == 0) {
            wskazowka = l;
        }
    }
    EXPECT_EQ(wskazowka, "RestartStyleHint 3") << wypisz(m);
    std::istringstream slowa(polecenie);
    std::vector<std::string> argumenty;
    for (std::string s; slowa >> s;) {
        argumenty.push_back(s);
    }
    ASSERT_GE(argumenty.size(), 2u) << polecenie;
    EXPECT_EQ(fs::path(argumenty[1]).filename(), "zelvano") << polecenie;
    const auto wiersz = uruchamiacz::wiersz_polecen({argumenty.begin() + 2, argumenty.end()}, "1.0");
    EXPECT_TRUE(std::holds_alternative<uruchamiacz::Start>(wiersz)) << polecenie;
}

INSTANTIATE_TEST_SUITE_P(
    Sygnaly, Koniec_sesji,
    ::testing::Values(
        Sygnal_konca{"SIGTERM dla pulpitu", SIGTERM, false, false, "Program zakończony przez sesję (SIGTERM)"},
        Sygnal_konca{"SIGHUP dla pulpitu", SIGHUP, false, false, "Program zakończony przez sesję (SIGHUP)"},
        Sygnal_konca{"SIGTERM dla uruchamiacza", SIGTERM, true, false, "Program zakończony przez sesję (SIGTERM)"},
        Sygnal_konca{"SIGINT dla uruchamiacza", SIGINT, true, false, "Program zakończony przez sesję (SIGINT)"},
        Sygnal_konca{"SIGSEGV dla pulpitu", SIGSEGV, false, true,
                     "Program zakończony sygnałem SIGSEGV (naruszenie ochrony pamięci)"}),
    pomoce::Nazwa_przypadku());

}  // namespace
