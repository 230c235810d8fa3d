// Pulpit i jego menu pod prawdziwym menedżerem okien: czytelny napis "Opcje" na pasku menu,
// pełny ekran włączany i wyłączany z menu, okno o autorze zamykane klawiszem.
#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <map>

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

}  // namespace
