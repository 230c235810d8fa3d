// Start po zalogowaniu całego programu tak, jak go używa sprzedawca: uruchamiacz i program w udawanej
// instalacji, pusty katalog domowy, Xvfb z openboxem. W oknie ustawień "Uruchamiaj po zalogowaniu"
// i "Pełny ekran po zalogowaniu" na TAK; zapis zostawia poprawny wpis autostartu w ~/.config/autostart;
// polecenie z tego wpisu (jak uruchamia je sesja) otwiera pulpit na pełnym ekranie, a "Wł/Wył pełen
// ekran" z menu go zdejmuje, bo pulpit widzi stan nadany oknu przez menedżera okien.
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "falszywy_baselinker.h"
#include "okno.h"
#include "pomoce.h"
#include "program_e2e.h"
#include "uruchamiacz.h"

namespace {

namespace fs = std::filesystem;
namespace fb = falszywy_baselinker;
using namespace program_e2e;

using pomoce::zawartosc;

// Wartość klucza wpisu (pierwsza linia "klucz=...").
std::string klucz_wpisu(const std::string& wpis, const std::string& klucz) {
    std::istringstream linie(wpis);
    for (std::string linia; std::getline(linie, linia);) {
        if (linia.rfind(klucz + "=", 0) == 0) {
            return linia.substr(klucz.size() + 1);
        }
    }
    return {};
}

std::vector<std::string> slowa(const std::string& tekst) {
    std::istringstream s(tekst);
    std::vector<std::string> wynik;
    for (std::string slowo; s >> slowo;) {
        wynik.push_back(slowo);
    }
    return wynik;
}

class Logowanie : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
        // Instalacja jak z pakietu: <prefiks>/bin/zelvano (uruchamiacz szuka reszty względem siebie),
        // program i dane obok.
        fs::create_directories(bin);
        fs::copy_file(ZELVANO_URUCHAMIACZ, bin / "zelvano");
        fs::create_directories(prefiks / "lib" / "zelvano");
        fs::create_symlink(ZELVANO_PROGRAM_E2E, prefiks / "lib" / "zelvano" / "zelvano");
        fs::create_directories(prefiks / "share");
        fs::copy(pomoce::katalog_zrodel() / "data", prefiks / "share" / "zelvano", fs::copy_options::recursive);
        // Katalog użytkownika z adresem podróbki, który czyta wersja programu do testów.
        fs::create_directories(katalog);
        std::ofstream(katalog / "adres_uslugi") << serwer.adres() << '\n';
        serwer.ustaw_obsluge([](const fb::Zapytanie& z) {
            if (z.metoda == "getOrderStatusList") {
                return fb::lista_statusow({{fb::liczba(101), fb::napis("Nowe")}});
            }
            return fb::strona_zamowien({});
        });
        // Sesja: pusty dom, bez zmiennych XDG katalogów, instalacja na początku PATH.
        for (const auto& zmienna : ekran.srodowisko()) {
            bool pomin = false;
            for (const char* p : {"HOME=", "PATH=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME="}) {
                pomin = pomin || zmienna.rfind(p, 0) == 0;
            }
            if (!pomin) {
                srodowisko.push_back(zmienna);
            }
        }
        srodowisko.push_back("HOME=" + dom.string());
        srodowisko.push_back("PATH=" + bin.string() + ":/usr/bin:/bin");
    }

    // Pid pulpitu z pliku blokady katalogu użytkownika, inny niż poprzedni; 0 po upływie limitu.
    pid_t czekaj_na_pulpit(pid_t poprzedni) {
        pid_t pid = 0;
        pomoce::czekaj_z_petla_qt(
            [&] {
                pid = static_cast<pid_t>(std::atoi(zawartosc(katalog / uruchamiacz::nazwa_blokady).c_str()));
                return pid > 0 && pid != poprzedni;
            },
            15s, 50ms);
        return pid != poprzedni ? pid : 0;
    }

    bool na_pelnym_ekranie(const std::string& okno) const {
        return ekran.polecenie({"xprop", "-id", okno, "_NET_WM_STATE"}).wyjscie.find("_NET_WM_STATE_FULLSCREEN") !=
               std::string::npos;
    }

    // "Opcje" kliknięciem w napis na pasku menu okna, potem pozycja o numerze ktora (od 1) klawiszami:
    // rozwinięte myszą menu nie ma jeszcze wybranej pozycji, pierwsze "Down" wybiera pierwszą.
    bool wybierz_z_menu(pid_t pid, const std::string& okno, int ktora) {
        const auto przed = ekran.okna_procesu(pid);
        const auto g = ekran.geometria(okno);
        if (!g || !ekran.klik(g->x + 22, g->y + 10) || !ekran.czekaj_na_nowe_okno(pid, przed, 5s)) {
            return false;
        }
        std::string klawisze;
        for (int i = 0; i < ktora; ++i) {
            klawisze += "Down ";
        }
        return ekran.klawisz(klawisze + "Return");
    }

    Ekran ekran;
    fb::Serwer serwer;
    pomoce::Katalog_roboczy tmp;
    const fs::path prefiks = tmp.sciezka / "usr";
    const fs::path bin = prefiks / "bin";
    const fs::path dom = tmp.sciezka / "dom";
    const fs::path katalog = dom / ".local" / "share" / "zelvano";
    const fs::path wpis = dom / ".config" / "autostart" / "zelvano.desktop";
    std::vector<std::string> srodowisko;
};

TEST_F(Logowanie, WpisZOknaUstawienUruchamiaPulpitNaPelnymEkranie) {
    // Zwykły start z menu: okno bez pełnego ekranu.
    Proces_w_tle z_menu({(bin / "zelvano").string()}, srodowisko, tmp.sciezka / "z_menu.log");
    const pid_t pulpit = czekaj_na_pulpit(0);
    ASSERT_GT(pulpit, 0) << zawartosc(tmp.sciezka / "z_menu.log");
    const std::optional<std::string> okno = ekran.czekaj_na_okno(pulpit, "Zelvano", 15s);
    ASSERT_TRUE(okno) << zawartosc(katalog / uruchamiacz::nazwa_dziennika);
    EXPECT_FALSE(na_pelnym_ekranie(*okno));

    // "Opcje" > "Ustawienia"; od pola tokena tabulatorem do obu list startu, "Up" wybiera TAK, dalej
    // tabulatorem przez kafelki do "Zapisz i zamknij" i spacja.
    ASSERT_TRUE(wybierz_z_menu(pulpit, *okno, 1));
    const std::optional<std::string> dialog = ekran.czekaj_na_okno(pulpit, "Ustawienia", 10s);
    ASSERT_TRUE(dialog) << "okno Ustawienia się nie otworzyło\n" << zawartosc(katalog / uruchamiacz::nazwa_dziennika);
    ASSERT_TRUE(ekran.aktywuj(*dialog));
    ASSERT_TRUE(ekran.klawisz("Tab Tab Tab Up Tab Up Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space"));
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return fs::exists(wpis); }, 5s))
        << "brak wpisu autostartu\n" << zawartosc(katalog / uruchamiacz::nazwa_dziennika);
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] {
            const auto o = ekran.okna_procesu(pulpit);
            return std::find(o.begin(), o.end(), *dialog) == o.end();
        },
        3s))
        << "okno ustawień nie zamknęło się";
    const std::string tresc = zawartosc(wpis);
    std::printf("Wpis %s:\n%s", wpis.c_str(), tresc.c_str());
    EXPECT_EQ(pomoce::uwagi_do_wpisu(wpis), "");
    EXPECT_EQ(klucz_wpisu(tresc, "Exec"), "zelvano --pelny-ekran");
    EXPECT_EQ(klucz_wpisu(tresc, "TryExec"), "zelvano");
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    EXPECT_EQ(z_menu.czekaj_na_koniec(10s), 0);

    // Logowanie: sesja uruchamia polecenie z Exec= (bez kodów pól) przez PATH sesji.
    std::vector<std::string> polecenie = slowa(klucz_wpisu(tresc, "Exec"));
    ASSERT_FALSE(polecenie.empty());
    ASSERT_TRUE(fs::exists(bin / polecenie[0]));
    polecenie[0] = (bin / polecenie[0]).string();
    Proces_w_tle po_zalogowaniu(polecenie, srodowisko, tmp.sciezka / "po_zalogowaniu.log");
    const pid_t drugi = czekaj_na_pulpit(pulpit);
    ASSERT_GT(drugi, 0) << zawartosc(tmp.sciezka / "po_zalogowaniu.log");
    const std::optional<std::string> okno_po = ekran.czekaj_na_okno(drugi, "Zelvano", 15s);
    ASSERT_TRUE(okno_po) << zawartosc(katalog / uruchamiacz::nazwa_dziennika);
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] {
            const auto g = ekran.geometria(*okno_po);
            return na_pelnym_ekranie(*okno_po) && g && g->x == 0 && g->y == 0 && g->szerokosc == 1280 &&
                   g->wysokosc == 1024;
        },
        10s))
        << "pulpit po zalogowaniu nie jest na pełnym ekranie: "
        << ekran.polecenie({"xprop", "-id", *okno_po, "_NET_WM_STATE"}).wyjscie;

    // Przełącznik z menu zdejmuje pełny ekran: pulpit wie, że okno na nim jest, choć sam go nie włączał.
    ASSERT_TRUE(wybierz_z_menu(drugi, *okno_po, 2));
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] {
            const auto g = ekran.geometria(*okno_po);
            return !na_pelnym_ekranie(*okno_po) && g && g->szerokosc < 1280 && g->wysokosc < 1024;
        },
        5s))
        << "pełny ekran został po \"Wł/Wył pełen ekran\"";

    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno_po));
    EXPECT_EQ(po_zalogowaniu.czekaj_na_koniec(10s), 0);
    EXPECT_EQ(zawartosc(katalog / uruchamiacz::nazwa_dziennika).find("Nie udało się włączyć pełnego ekranu"),
              std::string::npos);
}

// GNOME otwiera po zalogowaniu przegląd okien, który zasłania pulpit na pełnym ekranie: start po zalogowaniu na
// pełnym ekranie (--pelny-ekran) go zamyka, gdy okno jest już na pełnym ekranie, a zwykły start z menu nie
// rusza przeglądu, który ktoś otworzył.
TEST_F(Logowanie, PrzegladOkienGnomeZamknietyTylkoPoStarcieNaPelnymEkranie) {
    Szyna_sesji szyna;
    POMIN_Z_POWODEM(szyna.powod_pominiecia);
    ASSERT_TRUE(szyna.gotowa()) << szyna.blad;
    ASSERT_TRUE(szyna.dodaj(Szyna_sesji::Usluga::powloka)) << szyna.blad;
    ASSERT_EQ(szyna.wlasnosc(Szyna_sesji::Usluga::powloka, "OverviewActive"), "true");
    // Szyna z powłoką zamiast szyny ekranu, pod którą nikt nie słucha.
    std::erase_if(srodowisko, [](const std::string& z) { return z.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0; });
    srodowisko.push_back("DBUS_SESSION_BUS_ADDRESS=" + szyna.adres);

    pid_t z_menu_pid = 0;
    {
        Proces_w_tle z_menu({(bin / "zelvano").string()}, srodowisko, tmp.sciezka / "z_menu.log");
        const pid_t pulpit = z_menu_pid = czekaj_na_pulpit(0);
        ASSERT_GT(pulpit, 0) << zawartosc(tmp.sciezka / "z_menu.log");
        const std::optional<std::string> okno = ekran.czekaj_na_okno(pulpit, "Zelvano", 15s);
        ASSERT_TRUE(okno) << zawartosc(katalog / uruchamiacz::nazwa_dziennika);
        std::this_thread::sleep_for(3s);
        EXPECT_EQ(szyna.wlasnosc(Szyna_sesji::Usluga::powloka, "OverviewActive"), "true");
        ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
        EXPECT_EQ(z_menu.czekaj_na_koniec(10s), 0);
    }

    Proces_w_tle po_zalogowaniu({(bin / "zelvano").string(), "--pelny-ekran"}, srodowisko,
                                tmp.sciezka / "po_zalogowaniu.log");
    const pid_t pulpit = czekaj_na_pulpit(z_menu_pid);
    ASSERT_GT(pulpit, 0) << zawartosc(tmp.sciezka / "po_zalogowaniu.log");
    const std::optional<std::string> okno = ekran.czekaj_na_okno(pulpit, "Zelvano", 15s);
    ASSERT_TRUE(okno) << zawartosc(katalog / uruchamiacz::nazwa_dziennika);
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return na_pelnym_ekranie(*okno); }, 10s));
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] { return szyna.wlasnosc(Szyna_sesji::Usluga::powloka, "OverviewActive") == "false"; }, 10s))
        << "przegląd okien został otwarty\n" << zawartosc(tmp.sciezka / "po_zalogowaniu.log");
    const auto wywolania = szyna.wywolania();
    std::cout << "Wywołania powłoki:\n" << wypisz(wywolania);
    EXPECT_EQ(std::count_if(wywolania.begin(), wywolania.end(),
                            [](const std::string& w) { return w.rfind("Set /org/gnome/Shell", 0) == 0; }),
              1)
        << wypisz(wywolania);
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    EXPECT_EQ(po_zalogowaniu.czekaj_na_koniec(10s), 0);
}

// Okno najwyższego poziomu procesu testu na ekranie, z tytułem i _NET_WM_PID jak okno Qt, zarządzane przez
// menedżera okien tego ekranu.
struct Okno_x {
    Okno_x(const std::string& display, const std::string& tytul) : c(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(c)) {
            return;
        }
        const xcb_screen_t* ekran = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        id = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id, ekran->root, 0, 0, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          ekran->root_visual, 0, nullptr);
        const auto atom = [this](const char* nazwa) {
            xcb_intern_atom_reply_t* r =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(nazwa)), nazwa), nullptr);
            const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
            std::free(r);
            return a;
        };
        const uint32_t pid = static_cast<uint32_t>(::getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                            static_cast<uint32_t>(tytul.size()), tytul.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<uint32_t>(tytul.size()), tytul.data());
        pokaz();
    }
    // Prośba o pokazanie (do menedżera okien). Ponawiana, dopóki okna nie ma na liście menedżera: openbox,
    // który jeszcze kończy start, gubi prośby, które przyszły w tym czasie.
    void pokaz() const {
        xcb_map_window(c, id);
        xcb_flush(c);
    }
    ~Okno_x() { xcb_disconnect(c); }
    Okno_x(const Okno_x&) = delete;
    Okno_x& operator=(const Okno_x&) = delete;

    std::string nazwa() const { return std::to_string(id); }

    xcb_connection_t* c;
    xcb_window_t id = XCB_WINDOW_NONE;
};

// Pełny ekran po zalogowaniu idzie do okna głównego ("Zelvano"), nie do okna procesu, które pojawia się przed
// nim: po zalogowaniu, zanim jest sieć, próba połączenia pokazuje powiadomienie, zanim powstanie okno główne.
TEST(Logowanie_okno, PelnyEkranDlaOknaGlownegoNieDlaWczesniejszegoPowiadomienia) {
    Ekran ekran;
    ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
    const Okno_x powiadomienie(ekran.display, "Błąd połączenia");
    ASSERT_NE(powiadomienie.id, XCB_WINDOW_NONE);
    // Powiadomienie jest już na liście okien menedżera, zanim powstanie okno główne.
    const auto zarzadzane = [&](const Okno_x& o) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", o.id);
        return ekran.polecenie({"xprop", "-root", "_NET_CLIENT_LIST"}).wyjscie.find(hex) != std::string::npos;
    };
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] {
            powiadomienie.pokaz();
            return zarzadzane(powiadomienie);
        },
        15s, 200ms))
        << ekran.polecenie({"xprop", "-root", "_NET_CLIENT_LIST"}).wyjscie
        << ekran.polecenie({"xwininfo", "-id", powiadomienie.nazwa()}).wyjscie
        << ekran.polecenie({"wmctrl", "-m"}).wyjscie;
    std::unique_ptr<Okno_x> glowne;
    std::thread pozniej([&] {
        std::this_thread::sleep_for(700ms);
        glowne = std::make_unique<Okno_x>(ekran.display, "Zelvano");
    });
    // Uruchamiacz szuka okien na ekranie z DISPLAY.
    const char* byl = std::getenv("DISPLAY");
    const std::string poprzedni = byl ? byl : "";
    ::setenv("DISPLAY", ekran.display.c_str(), 1);
    const std::atomic<bool> bez_przerwy{false};
    const bool wlaczony = okno::pelny_ekran(::getpid(), 10s, bez_przerwy);
    byl ? ::setenv("DISPLAY", poprzedni.c_str(), 1) : ::unsetenv("DISPLAY");
    pozniej.join();
    ASSERT_TRUE(glowne && glowne->id != XCB_WINDOW_NONE);
    EXPECT_TRUE(wlaczony);
    const auto stan = [&](const Okno_x& o) {
        return ekran.polecenie({"xprop", "-id", o.nazwa(), "_NET_WM_STATE"}).wyjscie;
    };
    EXPECT_NE(stan(*glowne).find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << stan(*glowne);
    EXPECT_EQ(stan(powiadomienie).find("_NET_WM_STATE_FULLSCREEN"), std::string::npos) << stan(powiadomienie);
}

}  // namespace
