// Okno główne na platformie offscreen: stan początkowy, reguła skalowania i układ kafelków.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include "config.h"
#include "motyw.h"
#include "pomoce.h"
#include "zelvano.h"

namespace {

// Every test gets a fresh pomoce::Katalog_roboczy and a log capture, and TearDown deletes the
// global window and nulls the pointer, so no test inherits a window or log lines from the previous
// one.
class Okno : public ::testing::Test {
protected:
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;

    // The test for a missing icon passes false, which skips skopiuj_dane, while the settings file
    // is still created and given odczekanie "5" before the window is built.
    void zbuduj(bool z_danymi = true) {
        if (z_danymi) {
            katalog.skopiuj_dane();
        }
        config::tworzenie_bazy();
        config::dodanie_kolejnych(config::Klucz::odczekanie, "5");
        // The log is cleared after the settings setup, so tests that inspect it see only the lines
        // logged while the window is built.
        dziennik.wyczysc();
        zelvano::zbuduj_okno();
        // ASSERT inside a void helper only leaves zbuduj; the calling test keeps running even if
        // the window never became visible.
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return zelvano::okno_root->isVisible(); }));
    }

    void TearDown() override {
        delete zelvano::okno_root;
        zelvano::okno_root = nullptr;
    }

    static QWidget* wnetrze() { return zelvano::okno_root->centralWidget(); }
    static QFrame* ramka(int n) {
        return zelvano::okno_root->findChild<QFrame*>(QString("ramka_status_%1").arg(n));
    }

    // Zmienia wnętrze okna (pod paskiem menu) na w x h.
    static bool zmien_wnetrze(int w, int h) {
        // The menu height is the whole window's height minus the central widget's height. If the
        // window is 630 high around a 600 interior, menu is 30, so asking for 499x40 resizes the
        // window to 499x70.
        const int menu = zelvano::okno_root->height() - wnetrze()->height();
        zelvano::okno_root->resize(w, h + menu);
        // The resize lands through the Qt event loop, so the helper polls. It returns false if the
        // size never matches, and callers ASSERT on that.
        return pomoce::czekaj_z_petla_qt([&] { return wnetrze()->size() == QSize(w, h); });
    }
};

// On a fresh settings file the four name reads return the NIEAKTYWNE default without logging
// anything.
TEST_F(Okno, StanPoczatkowyNaSwiezymPliku) {
    zbuduj();

    EXPECT_EQ(zelvano::okno_root->windowTitle(), "Zelvano");
    EXPECT_EQ(wnetrze()->size(), QSize(800, 600));
    EXPECT_EQ(motyw::tlo(wnetrze()), QColor("#2d2d2d"));
    EXPECT_FALSE(zelvano::okno_root->windowIcon().isNull());
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        QLabel* belka = zelvano::status_label(n);
        QLabel* liczba = zelvano::status_label_ilosc(n);
        EXPECT_EQ(belka->objectName(), QString("status_label_%1").arg(n));
        EXPECT_EQ(belka->text(), "NIEAKTYWNE");
        EXPECT_EQ(motyw::tlo(belka), QColor("#ffdb4f"));
        EXPECT_EQ(belka->palette().color(QPalette::WindowText), motyw::kolor(motyw::Rola::tekst));
        EXPECT_EQ(liczba->text(), "..");
        EXPECT_EQ(liczba->palette().color(QPalette::WindowText), motyw::kolor(motyw::Rola::niebezpieczny));
        EXPECT_EQ(motyw::tlo(ramka(n)), QColor("black"));
        EXPECT_EQ(belka->parentWidget(), ramka(n));
        // Liczba tuż pod belką, obie przy lewej krawędzi kafelka.
        EXPECT_EQ(belka->pos(), QPoint(0, 0));
        EXPECT_EQ(liczba->pos(), QPoint(0, belka->height()));
    }
    auto* podpis = zelvano::okno_root->findChild<QLabel*>("status_label_5");
    ASSERT_NE(podpis, nullptr);
    EXPECT_EQ(podpis->text(), "Status:");
    EXPECT_EQ(podpis->palette().color(QPalette::WindowText), motyw::kolor(motyw::Rola::jasny));
    EXPECT_EQ(zelvano::status_label_ilosc_5->text(), "Sprawdzam połączenie...");
    EXPECT_EQ(zelvano::status_label_ilosc_5->parentWidget(), ramka(5));
    // Cztery odczyty nazw, po kolei, bez błędów.
    EXPECT_THAT(dziennik.linie(), ::testing::IsEmpty());
}

// zbuduj calls tworzenie_bazy again, and the expectations show that the two status names added
// just before survive that call.
TEST_F(Okno, NazwyZUstawienAGdyNieDaSieIchOdczytacPustaBelka) {
    config::tworzenie_bazy();
    config::dodanie_pozycji(config::Klucz::status_2, "Nowe zamówienia ");
    config::dodanie_pozycji(config::Klucz::status_3, "Wysłane 'ekspres' ");
    zbuduj();
    EXPECT_EQ(zelvano::status_label(1)->text(), "NIEAKTYWNE");
    EXPECT_EQ(zelvano::status_label(2)->text(), "Nowe zamówienia ");
    EXPECT_EQ(zelvano::status_label(3)->text(), "Wysłane 'ekspres' ");
    // The window is deleted by hand so that a second one can be built in the same test on a
    // settings path that is a directory. The later status_label calls rely on zbuduj_okno
    // replacing okno_root.
    delete zelvano::okno_root;

    // Plik, który nie jest bazą: każdy odczyt zawodzi, okno i tak powstaje.
    std::filesystem::remove("zelvano.db");
    std::filesystem::create_directory("zelvano.db");
    dziennik.wyczysc();
    zelvano::zbuduj_okno();
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(zelvano::status_label(n)->text(), "");
    }
    EXPECT_THAT(dziennik.linie(), ::testing::ElementsAre("Nie mogę ofczytać kolumny status_1",
                                                         "Nie mogę ofczytać kolumny status_2",
                                                         "Nie mogę ofczytać kolumny status_3",
                                                         "Nie mogę ofczytać kolumny status_4"));
}

TEST_F(Okno, BezPlikuIkonyOknoNieMaIkony) {
    zbuduj(false);
    EXPECT_TRUE(zelvano::okno_root->windowIcon().isNull());
}

// Each row gives the expected values for an interior of w x h. The status bar width is given in
// average character widths, not pixels.
struct Rozmiar {
    int w, h;
    int punkty_belki;  // 0 pokazujemy jako 1 punkt
    int znaki_belki;
    int punkty_liczby;
};

// The rows fit these rules, using integer division. Bar points are h/40 + w/500: 1920x1080 gives
// 27 + 3 = 30. Characters are w/2: 499 gives 249. Count points are w/9: 980 gives 108, and 8 gives
// 0, which is shown as 1.
TEST_F(Okno, RegulaSkalowania) {
    zbuduj();
    const Rozmiar rozmiary[] = {
        {800, 600, 16, 400, 88},     // 15 + 1
        {980, 620, 16, 490, 108},    // 15 + 1: ilorazy obcinane osobno
        {1920, 1080, 30, 960, 213},  // 27 + 3
        {499, 600, 15, 249, 55},     // 499 szerokości nic nie dodaje
        {500, 600, 16, 250, 55},     // 500 dodaje 1
        {800, 1000, 26, 400, 88},    // wyższe, ale nie szersze: liczby i szerokość belek bez zmian
        {499, 40, 1, 249, 55},       // 40 wysokości daje 1
        {499, 39, 1, 249, 55},       // 0 punktów: najmniejsza czcionka
        {8, 39, 1, 4, 1},            // liczby też 0 punktów
    };
    for (const auto& r : rozmiary) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
        ASSERT_TRUE(zmien_wnetrze(r.w, r.h));
        for (int n = 1; n <= 4; ++n) {
            QLabel* belka = zelvano::status_label(n);
            EXPECT_EQ(belka->font().family(), "Arial");
            EXPECT_EQ(belka->font().pointSize(), r.punkty_belki);
            // Measuring with the label's own font makes the expected width follow the chosen point
            // size.
            EXPECT_EQ(belka->width(), QFontMetrics(belka->font()).averageCharWidth() * r.znaki_belki);
            EXPECT_EQ(zelvano::status_label_ilosc(n)->font().family(), "Arial");
            EXPECT_EQ(zelvano::status_label_ilosc(n)->font().pointSize(), r.punkty_liczby);
        }
    }
}

TEST_F(Okno, KafelkiRowneAEtykietyNiePowiekszajaOkna) {
    zbuduj();
    const QSize kafelek = ramka(1)->size();
    for (int n = 2; n <= 4; ++n) {
        EXPECT_EQ(ramka(n)->size(), kafelek) << n;
    }
    // Marginesy: 20 z boków i u góry, 40 między kafelkami.
    EXPECT_EQ(ramka(1)->geometry().topLeft(), QPoint(20, 20));
    // QRect::right() is the last pixel column, so the gap is the next tile's x minus right minus
    // one.
    EXPECT_EQ(ramka(2)->x() - ramka(1)->geometry().right() - 1, 40);
    EXPECT_EQ(ramka(3)->y() - ramka(1)->geometry().bottom() - 1, 40);
    EXPECT_EQ(ramka(5)->y() - ramka(3)->geometry().bottom() - 1, 25);
    EXPECT_EQ(wnetrze()->height() - ramka(5)->geometry().bottom() - 1, 5);
    EXPECT_EQ(kafelek.width(), 360);
    // Belka prosi o 400 znaków, a kafelek ją obcina; okno zostaje 800x600.
    EXPECT_GT(zelvano::status_label(1)->width(), kafelek.width() * 5);
    EXPECT_EQ(wnetrze()->size(), QSize(800, 600));

    // Dłuższa liczba nie zmienia czcionek ani szerokości.
    const QFont czcionka_belki = zelvano::status_label(1)->font();
    const int szerokosc_belki = zelvano::status_label(1)->width();
    const QFont czcionka_liczby = zelvano::status_label_ilosc(2)->font();
    // Long texts go into tile 1's count and the status bar. Waiting until that count label is 360
    // wide shows it stretches to the tile width but no further.
    zelvano::status_label_ilosc(1)->setText("1234567890123");
    zelvano::status_label_ilosc_5->setText(QString(300, 'x'));
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return zelvano::status_label_ilosc(1)->width() == 360; }));
    EXPECT_EQ(zelvano::status_label_ilosc(1)->x(), 0);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(zelvano::status_label(n)->font(), czcionka_belki);
        EXPECT_EQ(zelvano::status_label(n)->width(), szerokosc_belki);
        EXPECT_EQ(zelvano::status_label_ilosc(n)->font(), czcionka_liczby);
        EXPECT_EQ(ramka(n)->size(), kafelek);
    }
    EXPECT_EQ(wnetrze()->size(), QSize(800, 600));
}

// Raising the interior from 600 to 800 adds 200 pixels. They are shared by the two tile rows, 100
// each, while the status strip keeps its height and font.
TEST_F(Okno, WyzszeOknoDajeMiejsceKafelkomAPasekStanuZostaje) {
    zbuduj();
    const int pasek = ramka(5)->height();
    const QFont czcionka_paska = zelvano::status_label_ilosc_5->font();
    const int kafelek = ramka(1)->height();
    ASSERT_TRUE(zmien_wnetrze(800, 800));
    EXPECT_EQ(ramka(5)->height(), pasek);
    EXPECT_EQ(zelvano::status_label_ilosc_5->font(), czcionka_paska);
    EXPECT_EQ(ramka(1)->height(), kafelek + 100);
    EXPECT_EQ(ramka(3)->height(), kafelek + 100);
}

}  // namespace
