// Pulpit i jego menu pod prawdziwym menedżerem okien: czytelny napis "Opcje" na pasku menu,
// pełny ekran włączany i wyłączany z menu, okno o autorze zamykane klawiszem.
#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <filesystem>
#include <map>

#include "config.h"
#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "program_e2e.h"

namespace {

using namespace program_e2e;

int jasnosc(QRgb p) {
    return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
}

class Pulpit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
        katalog.skopiuj_dane();
        program.emplace(ekran, katalog.sciezka);
        okno = program->czekaj_na_okno_glowne(15s);
        ASSERT_TRUE(okno) << program->bledy();
        const auto g = ekran.geometria(*okno);
        ASSERT_TRUE(g);
        geometria = *g;
    }

    void TearDown() override {
        if (program && okno && program->zyje()) {
            ekran.zamknij_przez_menedzera(*okno);
            EXPECT_EQ(program->czekaj_na_koniec(5s), 0);
        }
    }

    // Rozwija "Opcje" kliknięciem w napis na pasku menu i wybiera pozycję klawiszami (Down... Return).
    bool wybierz_z_menu(int ktora_pozycja) {
        const auto przed = ekran.okna_procesu(program->pid);
        const auto g = ekran.geometria(*okno);
        if (!g || !ekran.klik(g->x + 22, g->y + 10)) {
            return false;
        }
        if (!ekran.czekaj_na_nowe_okno(program->pid, przed, 5s)) {
            return false;
        }
        std::string klawisze;
        for (int i = 0; i < ktora_pozycja; ++i) {
            klawisze += "Down ";
        }
        return ekran.klawisz(klawisze + "Return");
    }

    Ekran ekran;
    pomoce::Katalog_roboczy katalog;
    std::optional<Program> program;
    std::optional<std::string> okno;
    Geometria geometria;
};

// Napis "Opcje" musi odcinać się od tła paska menu: to jedyna droga do ustawień.
TEST_F(Pulpit, NapisOpcjeCzytelnyNaPaskuMenu) {
    // Pasek menu to wiersze wnętrza okna nad 600 pikselami pulpitu.
    const int wysokosc_paska = geometria.wysokosc - 600;
    ASSERT_GT(wysokosc_paska, 10);
    QRgb tlo = 0;
    int kontrastowych = 0;
    int najwieksza_roznica = 0;
    // Kolejne zrzuty, aż napis będzie narysowany (najwyżej 5 s); sprawdzany jest ostatni.
    pomoce::czekaj_z_petla_qt(
        [&] {
            const QImage zrzut = ekran.zrzut();
            if (zrzut.isNull()) {
                return false;
            }
            std::map<QRgb, int> kolory;
            for (int y = geometria.y; y < geometria.y + wysokosc_paska; ++y) {
                for (int x = geometria.x; x < geometria.x + 80; ++x) {
                    ++kolory[zrzut.pixel(x, y)];
                }
            }
            tlo = std::max_element(kolory.begin(), kolory.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first;
            kontrastowych = 0;
            najwieksza_roznica = 0;
            for (const auto& [kolor_piksela, ile_pikseli] : kolory) {
                const int roznica = std::abs(jasnosc(kolor_piksela) - jasnosc(tlo));
                najwieksza_roznica = std::max(najwieksza_roznica, roznica);
                if (roznica >= 100) {
                    kontrastowych += ile_pikseli;
                }
            }
            return kontrastowych >= 20;
        },
        5s, 100ms);
    EXPECT_GE(kontrastowych, 20) << "tło paska " << QColor(tlo).name().toStdString()
                                 << ", największa różnica jasności napisu: " << najwieksza_roznica;
}

TEST_F(Pulpit, PelenEkranZMenuWlaczaIWylacza) {
    ASSERT_TRUE(wybierz_z_menu(2));
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] {
            const auto g = ekran.geometria(*okno);
            return g && g->x == 0 && g->y == 0 && g->szerokosc == 1280 && g->wysokosc == 1024;
        },
        5s))
        << "okno nie zajęło całego ekranu";

    ASSERT_TRUE(wybierz_z_menu(2));
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] {
            const auto g = ekran.geometria(*okno);
            return g && g->szerokosc == geometria.szerokosc && g->wysokosc == geometria.wysokosc;
        },
        5s))
        << "okno nie wróciło do zwykłego rozmiaru";
}

TEST_F(Pulpit, OknoOAutorzeZamykaKlawiszIProcesTrwa) {
    ASSERT_TRUE(wybierz_z_menu(3));
    const std::optional<std::string> autor = ekran.czekaj_na_okno(program->pid, "Coś mądrego o autorze", 5s);
    ASSERT_TRUE(autor) << "nie ma okna o autorze";
    ASSERT_TRUE(ekran.klawisz("Return", *autor));
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] {
            const auto o = ekran.okna_procesu(program->pid);
            return std::find(o.begin(), o.end(), *autor) == o.end();
        },
        3s));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(program->zyje()) << "proces skończył się razem z oknem o autorze";
}

// Pulpit na systemie z samymi czcionkami z zależności pakietu i z polskimi ustawieniami regionalnymi: okno
// ustawień z menu, prawy przycisk na polu tokena otwiera menu podręczne (po polsku, czcionką bezszeryfową;
// obie rzeczy sprawdzają testy jednostek języka i czcionek). Zrzut: ZELVANO_ZRZUTY=1 zapisuje go w docs/.
TEST(Pulpit_czcionki_pakietu, MenuPodreczneTokenaWOknieUstawien) {
    ::setenv("FONTCONFIG_FILE", ZELVANO_FONTCONFIG_PAKIETU, 1);
    ::setenv("LANG", "pl_PL.UTF-8", 1);
    Ekran ekran;
    ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    ASSERT_TRUE(pomoce::zapisz_ustawienia({{config::Klucz::token, "tajny-token"}}));
    falszywy_baselinker::Serwer serwer;
    serwer.ustaw_obsluge([](const falszywy_baselinker::Zapytanie&) {
        return falszywy_baselinker::lista_statusow({{falszywy_baselinker::liczba(101), falszywy_baselinker::napis("Nowe")},
                                                    {falszywy_baselinker::liczba(102), falszywy_baselinker::napis("Do wysłania")}});
    });
    Program program(ekran, katalog.sciezka, serwer.adres());
    ::unsetenv("FONTCONFIG_FILE");
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(15s);
    ASSERT_TRUE(okno) << program.bledy();
    const auto g = ekran.geometria(*okno);
    ASSERT_TRUE(g);

    // "Opcje" -> "Ustawienia". Listę statusów pobiera też próba połączenia na starcie: liczą się linie od teraz.
    ASSERT_TRUE(program.czekaj_na_linie("Do wysłania 102", 10s)) << wypisz(program.teksty());
    const size_t linii_przed = program.linie().size();
    const auto przed_menu = ekran.okna_procesu(program.pid);
    ASSERT_TRUE(ekran.klik(g->x + 22, g->y + 10));
    ASSERT_TRUE(ekran.czekaj_na_nowe_okno(program.pid, przed_menu, 5s)) << "menu Opcje się nie rozwinęło";
    ASSERT_TRUE(ekran.klawisz("Down Return"));
    const std::optional<std::string> dialog = ekran.czekaj_na_okno(program.pid, "Ustawienia", 10s);
    ASSERT_TRUE(dialog) << "okno Ustawienia się nie otworzyło\n" << wypisz(program.teksty());
    // Lista statusów pobrana przy otwarciu: ostatnia linia otwarcia.
    ASSERT_TRUE(program.czekaj_na_linie("Do wysłania 102", 10s, linii_przed)) << wypisz(program.teksty());
    std::this_thread::sleep_for(500ms);

    // Pole tokena: pierwsze białe pole od góry na pionowej linii w 3/5 szerokości okna.
    const auto gd = ekran.geometria(*dialog);
    ASSERT_TRUE(gd);
    const QImage obraz = ekran.obraz(*gd);
    ASSERT_FALSE(obraz.isNull());
    const int x_pola = gd->szerokosc * 3 / 5;
    int y_tokena = -1;
    for (int y = 0; y < obraz.height() && y_tokena < 0; ++y) {
        if (obraz.pixel(x_pola, y) == qRgb(255, 255, 255)) {
            y_tokena = y + 6;
        }
    }
    ASSERT_GE(y_tokena, 0) << "nie widać pola tokena";
    const auto przed_podrecznym = ekran.okna_procesu(program.pid);
    ASSERT_EQ(ekran.polecenie({"xdotool", "mousemove", std::to_string(gd->x + x_pola), std::to_string(gd->y + y_tokena),
                               "sleep", "0.15", "click", "3"})
                  .kod,
              0);
    const std::optional<std::string> podreczne = ekran.czekaj_na_nowe_okno(program.pid, przed_podrecznym, 5s);
    ASSERT_TRUE(podreczne) << "menu podręczne pola tokena się nie otworzyło";
    // Menu podręczne nie ma tytułu: X widzi nazwę programu, a nie tytuł okna ani powiadomienia.
    EXPECT_EQ(ekran.nazwa_okna(*podreczne), std::filesystem::path(ZELVANO_PROGRAM_E2E).filename().string())
        << "nowe okno to nie menu podręczne";
    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(ekran.zrzut(plik_zrzutu("menu_podreczne.png")).isNull());
    ASSERT_TRUE(ekran.klawisz("Escape"));
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*dialog));
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    EXPECT_EQ(program.czekaj_na_koniec(5s), 0);
}

}  // namespace
