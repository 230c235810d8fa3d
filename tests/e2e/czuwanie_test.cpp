// Czuwanie w pełnym ekranie na prywatnej szynie sesji z zastępcami usług (python3-dbusmock), które zachowują się
// jak GNOME 43 w Debianie 12: pełny ekran prosi pierwszą usługę, która jest (menedżer sesji GNOME, potem portal,
// potem wygaszacz), i menedżer sesji trzyma prośbę, póki trwa pełny ekran; wyjście z niego i zamknięcie okna
// prośbę zwalniają, w oknie nie ma żadnej prośby. Prośba przyjęta, ale nietrzymana przez sesję (portal GNOME),
// bez usługi i bez szyny: pulpit działa dalej, a dziennik mówi raz, że ekran może się wygasić.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "pomoce.h"
#include "program_e2e.h"

namespace {

using namespace program_e2e;
using Usluga = Szyna_sesji::Usluga;

constexpr const char* linia_bez_czuwania =
    "Sesja nie przyjęła prośby o czuwanie: w pełnym ekranie ekran może się wygasić";
// Prośba pulpitu, tak jak ją trzyma menedżer sesji GNOME: nazwa programu, powód, flagi (bezczynność, uśpienie).
constexpr const char* trzymana_prosba = "zelvano|Pulpit Zelvano w pełnym ekranie|12";

// Same prośby i zwolnienia z wywołań zastępców, bez pytań o stan (GetInhibitors, GetReason...) i bez
// zapisanych błędów usług.
std::vector<std::string> prosby(const std::vector<std::string>& wywolania) {
    std::vector<std::string> wynik;
    for (const std::string& w : wywolania) {
        const bool prosba = w.rfind("Inhibit ", 0) == 0 || w.rfind("Uninhibit", 0) == 0 ||
                            w.rfind("UnInhibit", 0) == 0 || w == "Close";
        if (prosba && w.find(" raised: ") == std::string::npos) {
            wynik.push_back(w);
        }
    }
    return wynik;
}

class Czuwanie : public ::testing::Test {
protected:
    void SetUp() override {
        POMIN_Z_POWODEM(szyna.powod_pominiecia);
        ASSERT_TRUE(szyna.gotowa()) << szyna.blad;
        ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
    }

    // "Wł/Wył pełen ekran" z menu "Opcje": klik w "Opcje", potem druga pozycja klawiaturą.
    void przelacz_z_menu(const Program& program, const std::string& okno) {
        const std::optional<Geometria> g = ekran.geometria(okno);
        ASSERT_TRUE(g);
        const auto okna_przed = ekran.okna_procesu(program.pid);
        ASSERT_TRUE(ekran.klik(g->x + 22, g->y + 10));
        ASSERT_TRUE(ekran.czekaj_na_nowe_okno(program.pid, okna_przed, 5s)) << "menu Opcje się nie rozwinęło";
        ASSERT_TRUE(ekran.klawisz("Down Down Return"));
    }

    bool pelny_ekran(const std::string& okno) {
        return pomoce::czekaj_z_petla_qt(
            [&] {
                const auto g = ekran.geometria(okno);
                return g && g->szerokosc == 1280 && g->wysokosc == 1024;
            },
            5s, 50ms);
    }

    bool w_oknie(const std::string& okno) {
        return pomoce::czekaj_z_petla_qt(
            [&] {
                const auto g = ekran.geometria(okno);
                return g && g->wysokosc < 1024;
            },
            5s, 50ms);
    }

    bool czekaj_na_wywolania(size_t ile) {
        return pomoce::czekaj_z_petla_qt([&] { return prosby(szyna.wywolania()).size() >= ile; }, 10s, 50ms);
    }

    Szyna_sesji szyna;
    Ekran ekran;
    pomoce::Katalog_roboczy katalog;
};

struct Zestaw_uslug {
    const char* nazwa;
    std::vector<Usluga> uslugi;
    std::string prosba;       // początek wywołania, którym pulpit prosi o czuwanie
    std::string zwolnienie;   // wywołanie, którym zwalnia
    bool gnome_trzyma;        // menedżer sesji GNOME trzyma prośbę w pełnym ekranie (i tylko wtedy)
};

void PrintTo(const Zestaw_uslug& z, std::ostream* o) {
    *o << z.nazwa;
}

class Czuwanie_z_uslugami : public Czuwanie, public ::testing::WithParamInterface<Zestaw_uslug> {};

TEST_P(Czuwanie_z_uslugami, PelnyEkranProsiAWyjscieIZamkniecieZwalniaja) {
    const Zestaw_uslug& zestaw = GetParam();
    for (const Usluga u : zestaw.uslugi) {
        ASSERT_TRUE(szyna.dodaj(u)) << szyna.blad;
    }
    Program program(ekran, katalog.sciezka, std::nullopt, {"DBUS_SESSION_BUS_ADDRESS=" + szyna.adres});
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(15s);
    ASSERT_TRUE(okno) << program.bledy();

    // W oknie żadnej prośby: pulpit w oknie zasypia tak, jak chce sesja.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(prosby(szyna.wywolania()), std::vector<std::string>{});
    const auto trzymane = [&] { return szyna.trzymane_przez_gnome().value_or(std::vector<std::string>{"brak odpowiedzi"}); };
    const std::vector<std::string> nic;

    przelacz_z_menu(program, *okno);
    ASSERT_TRUE(pelny_ekran(*okno));
    ASSERT_TRUE(czekaj_na_wywolania(1)) << "brak prośby o czuwanie\n" << wypisz(program.teksty());
    std::this_thread::sleep_for(300ms);
    {
        const auto w = prosby(szyna.wywolania());
        ASSERT_EQ(w.size(), 1u) << wypisz(w);
        EXPECT_EQ(w[0].rfind(zestaw.prosba, 0), 0u) << w[0];
    }
    if (zestaw.gnome_trzyma) {
        EXPECT_EQ(trzymane(), std::vector<std::string>{trzymana_prosba});
    }

    przelacz_z_menu(program, *okno);
    ASSERT_TRUE(w_oknie(*okno));
    ASSERT_TRUE(czekaj_na_wywolania(2));
    EXPECT_EQ(prosby(szyna.wywolania())[1], zestaw.zwolnienie);
    if (zestaw.gnome_trzyma) {
        EXPECT_EQ(trzymane(), nic);
    }

    // Pełny ekran włączony przez menedżera okien liczy się tak samo; zamknięcie okna w pełnym ekranie zwalnia.
    ASSERT_EQ(ekran.polecenie({"wmctrl", "-i", "-r", *okno, "-b", "add,fullscreen"}).kod, 0);
    ASSERT_TRUE(pelny_ekran(*okno));
    ASSERT_TRUE(czekaj_na_wywolania(3)) << wypisz(szyna.wywolania());
    if (zestaw.gnome_trzyma) {
        EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return trzymane() == std::vector<std::string>{trzymana_prosba}; }, 5s))
            << wypisz(trzymane());
    }
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    EXPECT_EQ(program.czekaj_na_koniec(10s), 0);
    if (zestaw.gnome_trzyma) {
        EXPECT_EQ(trzymane(), nic);
    }

    const auto w = prosby(szyna.wywolania());
    std::cout << "Wywołania na szynie (" << zestaw.nazwa << "):\n" << wypisz(w);
    ASSERT_EQ(w.size(), 4u) << wypisz(w);
    EXPECT_EQ(w[2].rfind(zestaw.prosba, 0), 0u) << w[2];
    EXPECT_EQ(w[3], zestaw.zwolnienie);
    EXPECT_EQ(ile(program.teksty(), linia_bez_czuwania), 0) << wypisz(program.teksty());
}

INSTANTIATE_TEST_SUITE_P(
    Uslugi, Czuwanie_z_uslugami,
    ::testing::Values(
        // GNOME 43: pulpit prosi menedżera sesji wprost, a portal (który by niczego nie trzymał) nie dostaje nic.
        Zestaw_uslug{"GNOME 43 z portalem", {Usluga::portal, Usluga::gnome}, "Inhibit \"zelvano\" ", "Uninhibit 7",
                     true},
        Zestaw_uslug{"sam menedżer sesji GNOME", {Usluga::gnome}, "Inhibit \"zelvano\" ", "Uninhibit 7", true},
        // Bez menedżera sesji GNOME (inne pulpity) nikt nie powie, co trzyma: prośba przyjęta to prośba trzymana.
        Zestaw_uslug{"sam portal", {Usluga::portal}, "Inhibit \"x11:", "Close", false},
        Zestaw_uslug{"sam wygaszacz freedesktop", {Usluga::wygaszacz},
                     "Inhibit \"zelvano\" \"Pulpit Zelvano w pełnym ekranie\"", "UnInhibit 9", false}),
    pomoce::Nazwa_przypadku());

// Flagi prośby (bezczynność i uśpienie) i okno, w którego imieniu pulpit prosi.
TEST_F(Czuwanie, ProsbaOBezczynnoscIUspienieWImieniuOkna) {
    ASSERT_TRUE(szyna.dodaj(Usluga::portal)) << szyna.blad;
    Program program(ekran, katalog.sciezka, std::nullopt, {"DBUS_SESSION_BUS_ADDRESS=" + szyna.adres});
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(15s);
    ASSERT_TRUE(okno) << program.bledy();
    ASSERT_EQ(ekran.polecenie({"wmctrl", "-i", "-r", *okno, "-b", "add,fullscreen"}).kod, 0);
    ASSERT_TRUE(czekaj_na_wywolania(1));
    // xdotool podaje numer okna dziesiętnie, portal dostaje go szesnastkowo.
    char szesnastkowo[32];
    std::snprintf(szesnastkowo, sizeof szesnastkowo, "%lx", std::stoul(*okno));
    EXPECT_EQ(prosby(szyna.wywolania())[0],
              std::string("Inhibit \"x11:") + szesnastkowo + "\" 12 {\"reason\": \"Pulpit Zelvano w pełnym ekranie\"}");
}

// Menedżer sesji GNOME odmawia, portal i wygaszacz odpowiadają sukcesem, ale menedżer sesji żadnej z tych próśb
// nie ma: każda jest zwalniana, zanim pulpit spróbuje następnej usługi, a dziennik mówi raz, że ekran może się
// wygasić.
TEST_F(Czuwanie, PrzyjetaAleNietrzymanaIdzieDalejIDoDziennika) {
    ASSERT_TRUE(szyna.dodaj(Usluga::portal)) << szyna.blad;
    ASSERT_TRUE(szyna.dodaj(Usluga::gnome_odmawia)) << szyna.blad;
    ASSERT_TRUE(szyna.dodaj(Usluga::wygaszacz)) << szyna.blad;
    Program program(ekran, katalog.sciezka, std::nullopt, {"DBUS_SESSION_BUS_ADDRESS=" + szyna.adres});
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(15s);
    ASSERT_TRUE(okno) << program.bledy();
    ASSERT_EQ(ekran.polecenie({"wmctrl", "-i", "-r", *okno, "-b", "add,fullscreen"}).kod, 0);
    ASSERT_TRUE(pelny_ekran(*okno));
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return ile(program.teksty(), linia_bez_czuwania) == 1; }, 10s))
        << wypisz(program.teksty()) << wypisz(szyna.wywolania());
    std::this_thread::sleep_for(500ms);
    const auto w = prosby(szyna.wywolania());
    std::cout << "Wywołania na szynie:\n" << wypisz(w);
    ASSERT_EQ(w.size(), 5u) << wypisz(w);
    EXPECT_EQ(w[0].rfind("Inhibit \"zelvano\" ", 0), 0u) << w[0];
    EXPECT_EQ(w[1].rfind("Inhibit \"x11:", 0), 0u) << w[1];
    EXPECT_EQ(w[2], "Close");
    EXPECT_EQ(w[3], "Inhibit \"zelvano\" \"Pulpit Zelvano w pełnym ekranie\"");
    EXPECT_EQ(w[4], "UnInhibit 9");
    EXPECT_EQ(ile(program.teksty(), linia_bez_czuwania), 1) << wypisz(program.teksty());
    EXPECT_TRUE(program.zyje());
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    EXPECT_EQ(program.czekaj_na_koniec(10s), 0);
}

struct Bez_czuwania {
    const char* nazwa;
    bool szyna;  // szyna jest, ale bez żadnej usługi; inaczej adres szyny, pod którym nikt nie słucha
};

void PrintTo(const Bez_czuwania& b, std::ostream* o) {
    *o << b.nazwa;
}

class Czuwanie_bez_uslugi : public Czuwanie, public ::testing::WithParamInterface<Bez_czuwania> {};

TEST_P(Czuwanie_bez_uslugi, PelnyEkranDzialaADziennikMowiRaz) {
    const std::string adres = GetParam().szyna ? szyna.adres : "unix:path=" + (katalog.sciezka / "brak-szyny").string();
    Program program(ekran, katalog.sciezka, std::nullopt, {"DBUS_SESSION_BUS_ADDRESS=" + adres});
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(15s);
    ASSERT_TRUE(okno) << program.bledy();
    for (int i = 0; i < 2; ++i) {
        przelacz_z_menu(program, *okno);
        ASSERT_TRUE(pelny_ekran(*okno));
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return ile(program.teksty(), linia_bez_czuwania) >= 1; }, 10s))
            << wypisz(program.teksty());
        przelacz_z_menu(program, *okno);
        ASSERT_TRUE(w_oknie(*okno));
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(program.zyje());
    EXPECT_EQ(ile(program.teksty(), linia_bez_czuwania), 1) << wypisz(program.teksty());
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    EXPECT_EQ(program.czekaj_na_koniec(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Brak, Czuwanie_bez_uslugi,
                         ::testing::Values(Bez_czuwania{"szyna bez usług", true}, Bez_czuwania{"bez szyny", false}),
                         pomoce::Nazwa_przypadku());

}  // namespace
