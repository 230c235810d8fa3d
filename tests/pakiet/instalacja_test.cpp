// Zainstalowany pakiet tak, jak go używa sprzedawca: pliki pakietu rozpakowane do osobnego korzenia,
// polecenie z wpisu menu uruchomione z pustym katalogiem domowym pod Xvfb. Program z pakietu łączy się
// z prawdziwym adresem usługi, więc test działa we własnej przestrzeni nazw sieci i montowań
// (unshare -mn, z CTest): /etc/hosts kieruje api.baselinker.com na 127.0.0.1, magazyn certyfikatów
// zna tylko testowe CA, a podróbka usługi słucha na porcie 443 z certyfikatem dla api.baselinker.com.
#include <dirent.h>
#include <net/if.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include "config.h"
#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "program_e2e.h"
#include "przestrzen_sieci.h"
#include "uruchamiacz.h"

namespace {

namespace fs = std::filesystem;
namespace fb = falszywy_baselinker;
using namespace program_e2e;

using pomoce::zawartosc;

unsigned prawa(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Inna przestrzeń nazw sieci niż procesu, który uruchomił test (CTest; unshare wykonuje test na swoim miejscu).
bool wlasna_przestrzen_sieci() {
    struct stat moja {}, rodzica {};
    const std::string u_rodzica = "/proc/" + std::to_string(::getppid()) + "/ns/net";
    return ::stat("/proc/self/ns/net", &moja) == 0 && ::stat(u_rodzica.c_str(), &rodzica) == 0 &&
           moja.st_ino != rodzica.st_ino;
}

using przestrzen_sieci::usluga_pod_adresem_prawdziwej;
using przestrzen_sieci::wlacz_petle_zwrotna;

// Procesy, których plik wykonywalny to dany program.
std::vector<pid_t> procesy(const fs::path& program) {
    std::vector<pid_t> wynik;
    std::error_code e;
    const fs::path szukany = fs::canonical(program, e);
    for (const auto& wpis : fs::directory_iterator("/proc", e)) {
        const std::string nazwa = wpis.path().filename();
        if (nazwa.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code e2;
        if (fs::read_symlink(wpis.path() / "exe", e2) == szukany) {
            wynik.push_back(std::stoi(nazwa));
        }
    }
    return wynik;
}

// Wartość klucza z wpisu menu.
std::string klucz_wpisu(const std::string& wpis, const std::string& klucz) {
    std::smatch m;
    const std::regex wzor("(^|\n)" + klucz + "=([^\n]*)");
    return std::regex_search(wpis, m, wzor) ? m[2].str() : std::string();
}

// Usługa: lista statusów i tyle zamówień (date_confirmed 1..ile), ile każe test, w każdym statusie.
struct Usluga {
    std::atomic<int> ile{2};
    std::atomic<int> liczen{0};

    fb::Odpowiedz odpowiedz(const fb::Zapytanie& z) {
        if (z.metoda == "getOrderStatusList") {
            return fb::lista_statusow({{fb::liczba(101), fb::napis("Nowe")}});
        }
        std::smatch m;
        const std::string parametry = z.parametry.value_or("");
        if (z.metoda != "getOrders" || !std::regex_search(parametry, m, std::regex(R"re("date_confirmed_from":"(\d+)")re"))) {
            return fb::blad("Nieznana metoda");
        }
        ++liczen;
        std::vector<fb::Zamowienie> strona;
        for (int i = std::stoi(m[1]); i <= ile; ++i) {
            strona.push_back({fb::liczba(500 + i), fb::liczba(i), ""});
        }
        return fb::strona_zamowien(strona);
    }
};

class Instalacja : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(wlasna_przestrzen_sieci()) << "test uruchamia CTest przez unshare -mn";
        ASSERT_TRUE(wlacz_petle_zwrotna());
        // Montowania widzi tylko ten proces i jego dzieci (unshare -m: przestrzeń prywatna).
        ASSERT_EQ(usluga_pod_adresem_prawdziwej(tmp.sciezka, pomoce::katalog_certyfikatow() / "ca.pem"), "");
        POMIN_Z_POWODEM(ekran.powod_pominiecia);
        ASSERT_TRUE(ekran.gotowy()) << ekran.blad;

        ASSERT_EQ(ekran.polecenie({"dpkg-deb", "-x", ZELVANO_PAKIET, korzen.string()}, 60s).kod, 0);
        fs::create_directory(dom);
        serwer = std::make_unique<fb::Serwer>(fb::Certyfikat::wlasciwy, 443);
        serwer->ustaw_obsluge([this](const fb::Zapytanie& z) { return usluga.odpowiedz(z); });

        // Środowisko sesji: pusty dom, bez zmiennych XDG użytkownika, /usr/bin z pakietu na początku PATH.
        for (const auto& zmienna : ekran.srodowisko()) {
            bool pomin = false;
            for (const char* p : {"HOME=", "PATH=", "XDG_DATA_HOME=", "XDG_STATE_HOME=", "XDG_CONFIG_HOME="}) {
                pomin = pomin || zmienna.rfind(p, 0) == 0;
            }
            if (!pomin) {
                srodowisko.push_back(zmienna);
            }
        }
        srodowisko.push_back("HOME=" + dom.string());
        srodowisko.push_back("PATH=" + (korzen / "usr" / "bin").string() + ":/usr/bin:/bin");
    }

    // Montowania zostają w przestrzeni procesu na następny test, a plik hosts ginie z katalogiem tego testu:
    // następny nie mógłby podmontować własnego na miejsce usuniętego.
    void TearDown() override {
        ::umount2("/etc/ssl/certs/ca-certificates.crt", MNT_DETACH);
        ::umount2("/etc/hosts", MNT_DETACH);
    }

    // Polecenie z wpisu menu (Exec=), znalezione w PATH sesji.
    std::vector<std::string> polecenie_menu() {
        const std::string exec = klucz_wpisu(zawartosc(korzen / "usr/share/applications/zelvano.desktop"), "Exec");
        EXPECT_EQ(exec, "zelvano");
        return {(korzen / "usr" / "bin" / exec).string()};
    }

    pomoce::Katalog_roboczy tmp;
    const fs::path korzen = tmp.sciezka / "korzen";
    const fs::path dom = tmp.sciezka / "dom";
    const fs::path katalog = dom / ".local" / "share" / "zelvano";
    const fs::path program = korzen / "usr" / "lib" / "zelvano" / "zelvano";
    Ekran ekran{true};
    Usluga usluga;
    std::unique_ptr<fb::Serwer> serwer;
    std::vector<std::string> srodowisko;
};

TEST_F(Instalacja, ZMenuZPustymDomemJedenPulpitDzwiekZDanychInstalacjiIDziennik) {
    const auto menu = polecenie_menu();
    Proces_w_tle pierwszy(menu, srodowisko, tmp.sciezka / "pierwszy.log");
    ASSERT_GT(pierwszy.pid, 0);

    // Pulpit: jeden proces programu z pakietu i jego główne okno.
    std::vector<pid_t> pulpity;
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return (pulpity = procesy(program)).size() == 1; }, 10s))
        << "procesów programu: " << pulpity.size() << "\n" << zawartosc(tmp.sciezka / "pierwszy.log");
    const pid_t pulpit = pulpity.front();
    const std::optional<std::string> okno_pulpitu = ekran.czekaj_na_okno(pulpit, "Zelvano", 15s);
    ASSERT_TRUE(okno_pulpitu) << "nie ma okna pulpitu\n" << zawartosc(katalog / "zelvano.log");
    const std::string okno = *okno_pulpitu;
    // Klasa okna taka, jak StartupWMClass we wpisie menu: pulpit przypisuje okno do wpisu.
    const std::string klasa =
        klucz_wpisu(zawartosc(korzen / "usr/share/applications/zelvano.desktop"), "StartupWMClass");
    EXPECT_EQ(ekran.polecenie({"xprop", "-id", okno, "WM_CLASS"}).wyjscie,
              "WM_CLASS(STRING) = \"zelvano\", \"" + klasa + "\"\n");

    // Katalog użytkownika: 0700, data/ na pliki instalacji, plik ustawień 0600, blokada z pid pulpitu.
    EXPECT_EQ(prawa(katalog), 0700u);
    EXPECT_EQ(prawa(dom / ".local"), 0700u);
    EXPECT_TRUE(fs::is_symlink(katalog / "data"));
    EXPECT_EQ(fs::canonical(katalog / "data"), fs::canonical(korzen / "usr" / "share" / "zelvano"));
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return fs::exists(katalog / "zelvano.db"); }, 5s));
    EXPECT_EQ(prawa(katalog / "zelvano.db"), 0600u);
    EXPECT_EQ(zawartosc(katalog / uruchamiacz::nazwa_blokady), std::to_string(pulpit) + "\n");

    // Dziennik w pliku: linie programu, prawa 0600, rośnie z każdym cyklem.
    const fs::path dziennik = katalog / uruchamiacz::nazwa_dziennika;
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return zawartosc(dziennik).find("Utworzono kolumne odczekanie\n") !=
                                       std::string::npos; }, 15s))
        << zawartosc(dziennik);
    EXPECT_NE(zawartosc(dziennik).find("Utworzono baze konfiguracji prawidłowo\n"), std::string::npos);
    EXPECT_EQ(prawa(dziennik), 0600u);
    // Nowy plik nie ma tokena ani statusów, więc nic się nie liczy; token i status kafelka 1 jak wpisane
    // w oknie ustawień.
    EXPECT_EQ(usluga.liczen, 0);
    {
        const fs::path roboczy = fs::current_path();
        fs::current_path(katalog);
        pomoce::Zapis_dziennika cisza;
        EXPECT_TRUE(config::dodanie_pozycji(config::Klucz::token, "token-instalacji"));
        EXPECT_TRUE(config::dodanie_pozycji(config::Klucz::status_1_id, "101"));
        fs::current_path(roboczy);
    }
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return usluga.liczen >= 2; }, 15s)) << zawartosc(dziennik);

    // Wzrost liczby: dzwonek z data/ w katalogu użytkownika, czyli z pliku instalacji (otwarcie pliku
    // widać przez inotify), i strumień na serwerze dźwięku.
    const int powiadomienia = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(powiadomienia, 0);
    ASSERT_GE(::inotify_add_watch(powiadomienia, (korzen / "usr/share/zelvano/noty.wav").c_str(), IN_OPEN), 0);
    const auto rozmiar_przed = fs::file_size(dziennik);
    usluga.ile = 3;
    const std::string gniazdo = ekran.serwer_dzwieku->adres();
    bool otwarty = false;
    bool strumien = false;
    pomoce::czekaj_z_petla_qt(
        [&] {
            char bufor[4096];
            otwarty = otwarty || ::read(powiadomienia, bufor, sizeof bufor) > 0;
            strumien = strumien ||
                       !ekran.polecenie({"pactl", "-s", gniazdo, "list", "short", "sink-inputs"}, 2s).wyjscie.empty();
            return otwarty && strumien;
        },
        15s, 30ms);
    ::close(powiadomienia);
    EXPECT_TRUE(otwarty) << "noty.wav z instalacji nie został otwarty\n" << zawartosc(dziennik);
    EXPECT_TRUE(strumien) << "dźwięk nie zagrał\n" << zawartosc(dziennik);
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return fs::file_size(dziennik) > rozmiar_przed; }, 10s)) << "dziennik nie rośnie";

    // Drugie uruchomienie z menu przy zminimalizowanym pulpicie: okno wraca na wierzch, użytkownik dostaje
    // powiadomienie, a programu nie przybywa.
    ASSERT_EQ(ekran.polecenie({"xdotool", "windowminimize", "--sync", okno}, 5s).kod, 0);
    const std::string dziennik_przed = zawartosc(dziennik);
    Proces_w_tle drugi(menu, srodowisko, tmp.sciezka / "drugi.log");
    ASSERT_GT(drugi.pid, 0);
    EXPECT_TRUE(ekran.czekaj_na_okno(drugi.pid, "Informacja", 5s))
        << "brak powiadomienia, że program już działa\n" << zawartosc(tmp.sciezka / "drugi.log");
    std::string aktywne;
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] {
            aktywne = ekran.polecenie({"xdotool", "getactivewindow"}).wyjscie;
            return aktywne == okno + "\n";
        },
        5s))
        << "okno pulpitu nie wróciło na wierzch: aktywne " << aktywne << "stan okna pulpitu "
        << ekran.polecenie({"xprop", "-id", okno, "WM_STATE", "_NET_WM_STATE"}).wyjscie;
    EXPECT_EQ(procesy(program), std::vector<pid_t>{pulpit});
    const std::optional<int> kod_drugiego = drugi.czekaj_na_koniec(10s);
    ASSERT_TRUE(kod_drugiego);
    EXPECT_EQ(*kod_drugiego, 0);
    EXPECT_NE(zawartosc(tmp.sciezka / "drugi.log").find("Zelvano już działa"), std::string::npos);
    EXPECT_EQ(procesy(program), std::vector<pid_t>{pulpit});
    EXPECT_EQ(zawartosc(dziennik).rfind(dziennik_przed, 0), 0u) << "drugie uruchomienie zmieniło dziennik";

    // Zamknięcie okna kończy program i uruchamiacz z kodem 0; blokada jest wolna.
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(okno));
    const std::optional<int> kod = pierwszy.czekaj_na_koniec(10s);
    ASSERT_TRUE(kod);
    EXPECT_EQ(*kod, 0) << zawartosc(dziennik);
    EXPECT_TRUE(procesy(program).empty());
    auto blokada = uruchamiacz::zajmij(katalog);
    ASSERT_TRUE(std::holds_alternative<uruchamiacz::Blokada>(blokada));
    ::close(std::get<uruchamiacz::Blokada>(blokada).fd);
}

// Program z pakietu, który nie rusza albo ginie od sygnału (w miejscu programu udawany skrypt): uruchamiacz
// pokazuje powiadomienie "Błąd" z nazwą dziennika, a śmierć od sygnału ma swoją linię w dzienniku.
TEST_F(Instalacja, ProgramKtoryNieRuszaAlboGinieOdSygnaluDajeBladZNazwaDziennika) {
    struct Przypadek {
        const char* nazwa;
        const char* skrypt;
        int kod;
        std::string powiadomienie;
        std::string dziennik;
    };
    const fs::path dziennik = katalog / uruchamiacz::nazwa_dziennika;
    const Przypadek przypadki[] = {
        {"kod 127", "echo 'zelvano: error while loading shared libraries: libQt6Widgets.so.6' >&2\nexit 127\n", 127,
         "Program nie uruchomił się (kod wyjścia 127). Szczegóły w pliku " + dziennik.string(),
         "zelvano: error while loading shared libraries: libQt6Widgets.so.6\n"},
        {"SIGSEGV", "echo start\nkill -SEGV $$\n", 1,
         "Program zakończony sygnałem SIGSEGV (naruszenie ochrony pamięci). Szczegóły w pliku " + dziennik.string(),
         "start\nProgram zakończony sygnałem SIGSEGV (naruszenie ochrony pamięci)\n"},
    };
    const auto menu = polecenie_menu();
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        fs::remove(dziennik);
        fs::remove(program);
        std::ofstream(program) << "#!/bin/sh\n" << p.skrypt;
        fs::permissions(program, fs::perms(0755));
        const fs::path wyjscie = tmp.sciezka / (std::string(p.nazwa) + ".log");
        Proces_w_tle uruchomienie(menu, srodowisko, wyjscie);
        ASSERT_GT(uruchomienie.pid, 0);
        EXPECT_TRUE(ekran.czekaj_na_okno(uruchomienie.pid, "Błąd", 10s))
            << "brak powiadomienia o błędzie\n" << zawartosc(wyjscie);
        const std::optional<int> kod = uruchomienie.czekaj_na_koniec(10s);
        ASSERT_TRUE(kod);
        EXPECT_EQ(*kod, p.kod);
        EXPECT_NE(zawartosc(wyjscie).find(p.powiadomienie + "\n"), std::string::npos) << zawartosc(wyjscie);
        EXPECT_EQ(zawartosc(dziennik), p.dziennik);
    }
}

}  // namespace
