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

class Okno : public ::testing::Test {
protected:
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;

    void zbuduj(bool z_danymi = true) {
        if (z_danymi) {
            katalog.skopiuj_dane();
        }
        config::tworzenie_bazy();
        config::dodanie_kolejnych(config::Klucz::odczekanie, "5");
        dziennik.wyczysc();
        zelvano::zbuduj_okno();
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
        const int menu = zelvano::okno_root->height() - wnetrze()->height();
        zelvano::okno_root->resize(w, h + menu);
        return pomoce::czekaj_z_petla_qt([&] { return wnetrze()->size() == QSize(w, h); });
    }
};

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

TEST_F(Okno, NazwyZUstawienAGdyNieDaSieIchOdczytacPustaBelka) {
    config::tworzenie_bazy();
    config::dodanie_pozycji(config::Klucz::status_2, "Nowe zamówienia ");
    config::dodanie_pozycji(config::Klucz::status_3, "Wysłane 'ekspres' ");
    zbuduj();
    EXPECT_EQ(zelvano::status_label(1)->text(), "NIEAKTYWNE");
    EXPECT_EQ(zelvano::status_label(2)->text(), "Nowe zamówienia ");
    EXPECT_EQ(zelvano::status_label(3)->text(), "Wysłane 'ekspres' ");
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

struct Rozmiar {
    int w, h;
    int punkty_belki;  // 0 pokazujemy jako 1 punkt
    int znaki_belki;
    int punkty_liczby;
};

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

// Wolne miejsce kafelka n pod belką, jak je widać: od dołu belki do dołu ramki.
QRect pod_belka(int n) {
    QWidget* ramka = zelvano::status_label_ilosc(n)->parentWidget();
    const int gora = zelvano::status_label(n)->geometry().bottom() + 1;
    return QRect(0, gora, ramka->width(), std::max(ramka->height() - gora, 0));
}

// Wysokość, jakiej etykieta łamiąca wiersze potrzebuje na cały tekst przy tej szerokości i czcionce, i czy
// żadne słowo nie wystaje poza szerokość; mierzona samą etykietą Qt, nie rachunkiem okna.
struct Potrzeba {
    int wysokosc;
    bool slowa_mieszcza_sie;
};
Potrzeba potrzeba(const QString& tekst, const QFont& czcionka, int szerokosc) {
    QLabel wzor(tekst);
    wzor.setTextFormat(Qt::PlainText);
    wzor.setWordWrap(true);
    wzor.setFont(czcionka);
    const QRect zajete =
        QFontMetrics(czcionka).boundingRect(QRect(0, 0, szerokosc, 100000), Qt::AlignLeft | Qt::TextWordWrap, tekst);
    return {wzor.heightForWidth(szerokosc), zajete.width() <= szerokosc};
}

// Tekst błędu kafelka w całości w kafelku, tak duży, jak się da (ale nie większy niż liczby), złamany
// między słowami; liczba dalej ma rozmiar reguły skalowania. Kafelek 2 dostaje tekst przed zmianą
// rozmiaru (dopasowuje go reguła skalowania), kafelek 3 po niej (dopasowuje go wpisanie tekstu).
TEST_F(Okno, TekstBleduCalyWKafelkuALiczbaWRozmiarzeReguly) {
    zbuduj();
    const QString teksty[] = {
        "Błąd połączenia",
        "Invalid user token",
        "Token zablokowany: przekroczono limit zapytań na minutę",
        "Nieprawidłowy_identyfikator_statusu_zamówienia",  // jedno długie słowo: mieści się tylko mniejsze
        "x",
    };
    const QSize rozmiary[] = {{800, 600}, {1920, 1080}, {500, 400}, {1200, 300}, {320, 900}, {980, 620}};
    for (const QString& tekst : teksty) {
        for (const QSize rozmiar : rozmiary) {
            SCOPED_TRACE(testing::Message() << tekst.toStdString() << " " << rozmiar.width() << "x"
                                            << rozmiar.height());
            zelvano::ustaw_liczbe(2, tekst);
            ASSERT_TRUE(zmien_wnetrze(rozmiar.width(), rozmiar.height()));
            zelvano::ustaw_liczbe(3, tekst);
            zelvano::ustaw_liczbe(1, "1234567890123");
            zelvano::ustaw_liczbe(4, "..");
            QApplication::processEvents();
            const int punkty_liczb = rozmiar.width() / 9;
            for (int n : {2, 3}) {
                SCOPED_TRACE(n);
                QLabel* liczba = zelvano::status_label_ilosc(n);
                EXPECT_EQ(liczba->text(), tekst);
                const QRect miejsce = pod_belka(n);
                // Etykieta w całości w wolnym miejscu kafelka, a w niej cały tekst.
                EXPECT_TRUE(miejsce.contains(liczba->geometry()))
                    << "etykieta " << liczba->geometry().x() << "," << liczba->geometry().y() << " "
                    << liczba->width() << "x" << liczba->height() << ", miejsce " << miejsce.width() << "x"
                    << miejsce.height() << " od " << miejsce.y();
                const Potrzeba teraz = potrzeba(tekst, liczba->font(), liczba->width());
                EXPECT_TRUE(teraz.slowa_mieszcza_sie);
                EXPECT_LE(teraz.wysokosc, liczba->height());
                // Jak największy: o punkt większy już by się nie zmieścił, chyba że to rozmiar liczb.
                const int punkty = liczba->font().pointSize();
                EXPECT_LE(punkty, punkty_liczb);
                if (punkty < punkty_liczb) {
                    QFont wiekszy = liczba->font();
                    wiekszy.setPointSize(punkty + 1);
                    const Potrzeba wiecej = potrzeba(tekst, wiekszy, miejsce.width());
                    EXPECT_TRUE(!wiecej.slowa_mieszcza_sie || wiecej.wysokosc > miejsce.height()) << punkty;
                }
            }
            // Liczba, nawet za długa na kafelek, i ".." mają rozmiar liczb i się nie łamią.
            for (int n : {1, 4}) {
                QLabel* liczba = zelvano::status_label_ilosc(n);
                EXPECT_EQ(liczba->font().pointSize(), punkty_liczb) << n;
                EXPECT_FALSE(liczba->wordWrap()) << n;
            }
        }
    }
    // Przy 800x600 tekst błędu połączenia jest duży: w dwóch wierszach, nie drobnym drukiem.
    ASSERT_TRUE(zmien_wnetrze(800, 600));
    zelvano::ustaw_liczbe(2, "Błąd połączenia");
    EXPECT_GE(zelvano::status_label_ilosc(2)->font().pointSize(), 30);

    // Po błędzie znów liczba: rozmiar reguły, bez łamania, szerokość jej cyfr.
    zelvano::ustaw_liczbe(2, "17");
    QLabel* liczba = zelvano::status_label_ilosc(2);
    EXPECT_EQ(liczba->font().pointSize(), 88);
    EXPECT_FALSE(liczba->wordWrap());
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return liczba->width() == liczba->sizeHint().width(); }));
    EXPECT_LT(liczba->width(), 360);
}

}  // namespace
