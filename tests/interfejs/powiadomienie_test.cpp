// Powiadomienie: treść i ikona, miejsce na ekranie, samo zamknięcie po 3000 ms, wywołanie z innego
// wątku bez czekania, kilka naraz, brak wpływu na fokus i na koniec programu.
#include "powiadomienie.h"
#include "motyw.h"
#include "pomoce.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QGuiApplication>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

std::vector<Powiadomienie*> widoczne() {
    return pomoce::widoczne_powiadomienia();
}

// Z wynikiem bool: niespełniony warunek zgłasza GoogleTest, a nie QTest poza swoim przebiegiem.
bool czekaj_na_liczbe(size_t liczba, int limit_ms = 2000) {
    return pomoce::czekaj_z_petla_qt([&] { return widoczne().size() == liczba; }, std::chrono::milliseconds(limit_ms));
}

bool czekaj_na_usuniecie(const QPointer<Powiadomienie>& p, int limit_ms) {
    return pomoce::czekaj_z_petla_qt([&] { return p.isNull(); }, std::chrono::milliseconds(limit_ms));
}

QString tekst(const QWidget* okno, const char* nazwa) {
    auto* etykieta = okno->findChild<QLabel*>(nazwa);
    return etykieta ? etykieta->text() : QString("<brak %1>").arg(nazwa);
}

QRect obszar() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

class PowiadomienieTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Nic nie zostaje na następny test.
        for (Powiadomienie* p : widoczne()) {
            p->close();
        }
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(PowiadomienieTest, PokazujeTytulTrescIIkoneUGoryNaSrodkuEkranuGlownego) {
    powiadomienie::pokaz("Błąd połączenia", "Nie udało się pobrać statusów");
    ASSERT_EQ(widoczne().size(), 1u);
    Powiadomienie* p = widoczne().front();
    EXPECT_EQ(tekst(p, "powiadomienie_tytul"), QString("Błąd połączenia"));
    EXPECT_EQ(tekst(p, "powiadomienie_tresc"), QString("Nie udało się pobrać statusów"));
    auto* ikona = p->findChild<QLabel*>("powiadomienie_ikona");
    ASSERT_NE(ikona, nullptr);
    EXPECT_EQ(ikona->accessibleName(), QString::fromUcs4(U"\U0001F44D"));
    EXPECT_TRUE(ikona->font().families().contains(powiadomienie::czcionka_ikony));

    // Bez rodzica, bez przesunięcia: górna krawędź ekranu, środek w poziomie.
    EXPECT_EQ(p->parentWidget(), nullptr);
    const QRect ramka = p->frameGeometry();
    EXPECT_EQ(ramka.top(), obszar().top());
    EXPECT_LE(std::abs(ramka.center().x() - obszar().center().x()), 1);
    EXPECT_GT(ramka.height(), 0);
    EXPECT_LE(ramka.width(), obszar().width());
}

TEST_F(PowiadomienieTest, DlugaTrescMiesciSieWOknie) {
    const QString dluga = "Nie udało się pobrać statusów z systemu BaseLinker. Sprawdz poprawność wpisanego tokena "
                          "oraz upewnij się że API działa poprawnie";
    powiadomienie::pokaz("Błąd połączenia", dluga);
    ASSERT_EQ(widoczne().size(), 1u);
    auto* tresc = widoczne().front()->findChild<QLabel*>("powiadomienie_tresc");
    ASSERT_NE(tresc, nullptr);
    // Zawinięty tekst mieści się w całości w swojej etykiecie.
    EXPECT_GE(tresc->height(), tresc->heightForWidth(tresc->width()));
}

// Ikona rysowana czcionką emoji, która ma tylko bitmapy jednego dużego rozmiaru (Noto Color Emoji: 136 px;
// pod Wine rysowana zawsze w nim), nie jest ani szersza, ani wyższa niż wiersz treści i widać ją, także na
// wtyczce windows pod Wine, gdzie silnik GDI tej czcionki nie rysuje (wpis wine.powiadomienie_test.
// ikona_wtyczka_windows: ikona zastępcza); treść ze ścieżką pliku łamie się po separatorach, więc żaden
// wiersz nie wychodzi poza etykietę.
TEST_F(PowiadomienieTest, IkonaWWierszuTresciAScieszkaLamieSiePoSeparatorach) {
    const QString sciezki[] = {
        "Zelvano nie uruchomiło się. Szczegóły w pliku "
        "C:\\Users\\sprzedawcamagazynglowny\\AppData\\Local\\Zelvano\\zelvano.log",
        "Zelvano nie uruchomiło się. Szczegóły w pliku /home/sprzedawcamagazynglowny/.local/share/zelvano/zelvano.log",
    };
    for (const QString& tresc : sciezki) {
        SCOPED_TRACE(tresc.toStdString());
        powiadomienie::pokaz("Błąd", tresc);
        ASSERT_EQ(widoczne().size(), 1u);
        Powiadomienie* p = widoczne().front();
        auto* ikona = p->findChild<QLabel*>("powiadomienie_ikona");
        auto* etykieta = p->findChild<QLabel*>("powiadomienie_tresc");
        ASSERT_TRUE(ikona && etykieta);
        if (QFontInfo(ikona->font()).family() != powiadomienie::czcionka_ikony) {
            GTEST_SKIP() << "pominięty: brak czcionki " << powiadomienie::czcionka_ikony << " (jest "
                         << QFontInfo(ikona->font()).family().toStdString() << ")";
        }
        const QFontMetrics miary(etykieta->font());
        EXPECT_LE(ikona->width(), miary.height()) << "wiersz treści " << miary.height();
        EXPECT_LE(ikona->height(), miary.height()) << "wiersz treści " << miary.height();
        EXPECT_GT(ikona->width(), 0);

        // Ikonę widać: w jej miejscu na okienku są piksele inne niż tło.
        const QImage obraz = p->grab().toImage();
        const QRect miejsce(ikona->mapTo(p, QPoint(0, 0)), ikona->size());
        const QRgb tlo = obraz.pixel(miejsce.topLeft() + QPoint(0, miejsce.height() + 2));
        int innych = 0;
        for (int y = miejsce.top(); y <= miejsce.bottom(); ++y) {
            for (int x = miejsce.left(); x <= miejsce.right(); ++x) {
                innych += obraz.pixel(x, y) != tlo;
            }
        }
        EXPECT_GT(innych, miejsce.width() * miejsce.height() / 5) << "ikona prawie pusta";

        // Cała ścieżka jest w etykiecie, a zawinięta na jej szerokości nie wychodzi poza nią.
        EXPECT_EQ(QString(etykieta->text()).remove(QChar(0x200B)), tresc);
        const QRect zawiniete = miary.boundingRect(QRect(0, 0, etykieta->width(), 10000), Qt::TextWordWrap,
                                                   etykieta->text());
        EXPECT_LE(zawiniete.width(), etykieta->width());
        EXPECT_GE(etykieta->height(), zawiniete.height());
        EXPECT_GE(etykieta->width(), p->width() * 3 / 4);
        // Usunięte przed następnym wprost, nie przez close(): pod Wine bez ekranu wtyczka windows nie ma
        // okna systemu (Wine bez sterownika ekranu okien nie tworzy), a QWindow::close() bez niego nic nie
        // robi, więc okienko zostałoby widoczne obok następnego.
        delete p;
    }
}

// Obrazek ikony to zawsze kwadrat boku w pikselach urządzenia, na którym coś widać: znak, który czcionka
// rysuje (dopasowany do kwadratu, choćby był dużo większy), a gdy znak nie rysuje ani piksela (jak emoji
// w silniku GDI pod Wine), koło w kolorze akcentu ze znakiem potwierdzenia.
TEST_F(PowiadomienieTest, ObrazekIkonyToKwadratZeZnakiemAGdyZnakNicNieRysujeKoloAkcentu) {
    struct Przypadek {
        const char* opis;
        QString znak;
        int punkty;
        int bok;
        qreal skala;
        bool zastepcza;
    };
    const Przypadek przypadki[] = {
        {"litera 60 pt w kwadracie 17 px", "W", 60, 17, 1.0, false},
        {"litera 9 pt w kwadracie 17 px przy skali 2", "W", 9, 17, 2.0, false},
        {"spacja", " ", 22, 17, 1.0, true},
        {"znak zerowej szerokości przy skali 1,5", QString(QChar(0x200B)), 22, 20, 1.5, true},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        QFont czcionka(motyw::rodzina_czcionki);
        czcionka.setPointSize(p.punkty);
        const QPixmap obrazek = powiadomienie::obrazek_ikony(p.znak, czcionka, p.bok, p.skala);
        const int bok_px = qRound(p.bok * p.skala);
        EXPECT_EQ(obrazek.size(), QSize(bok_px, bok_px));
        EXPECT_DOUBLE_EQ(obrazek.devicePixelRatio(), p.skala);
        const QImage obraz = obrazek.toImage().convertToFormat(QImage::Format_ARGB32);
        int widocznych = 0;
        int akcentu = 0;
        for (int y = 0; y < obraz.height(); ++y) {
            for (int x = 0; x < obraz.width(); ++x) {
                widocznych += qAlpha(obraz.pixel(x, y)) != 0;
                akcentu += obraz.pixel(x, y) == powiadomienie::kolor_akcentu().rgba();
            }
        }
        EXPECT_GT(widocznych, bok_px * bok_px / 5) << "ikona prawie pusta";
        if (!p.zastepcza) {
            EXPECT_EQ(akcentu, 0) << "koło zastępcze zamiast znaku, który czcionka rysuje";
            continue;
        }
        // Koło: piksele akcentu nad znakiem, znak potwierdzenia w dolnym zgięciu, rogi przezroczyste.
        const auto piksel = [&](qreal x, qreal y) { return obraz.pixel(qRound(x * (bok_px - 1)), qRound(y * (bok_px - 1))); };
        EXPECT_EQ(piksel(0.5, 0.22), powiadomienie::kolor_akcentu().rgba());
        EXPECT_EQ(piksel(0.44, 0.67), powiadomienie::kolor_znaku().rgba());
        EXPECT_EQ(qAlpha(piksel(0, 0)), 0);
        EXPECT_EQ(qAlpha(piksel(1, 1)), 0);
        EXPECT_GT(akcentu, bok_px * bok_px / 3);
    }
}

TEST_F(PowiadomienieTest, WracaOdRazuIZamykaSieSamoPoTrzechSekundach) {
    QElapsedTimer zegar;
    zegar.start();
    powiadomienie::pokaz("Informacja", "Ustawienia zostały zapisane");
    const qint64 czas_wywolania = zegar.elapsed();
    // Od razu: wyraźnie krócej niż 3 s, przez które okienko stoi (bez obciążenia kilkadziesiąt ms, pod
    // ThreadSanitizerem na zajętej maszynie do 1 s); połowa tego czasu to granica między jednym a drugim.
    EXPECT_LT(czas_wywolania, 1500);
    ASSERT_EQ(widoczne().size(), 1u);
    QPointer<Powiadomienie> p = widoczne().front();

    ASSERT_TRUE(czekaj_na_usuniecie(p, 6000));
    const qint64 zycie = zegar.elapsed();
    // Ani wcześniej niż po 3000 ms od wywołania, ani dużo później od powrotu z niego (odliczanie rusza
    // w wywołaniu, więc jego własny czas nie wchodzi w zapas).
    EXPECT_GE(zycie, powiadomienie::czas_ms);
    EXPECT_LT(zycie - czas_wywolania, powiadomienie::czas_ms + 1000);
}

TEST_F(PowiadomienieTest, ZInnegoWatkuPokazujeSieGdyDzialaPetlaAWatekNieCzeka) {
    auto wynik = std::async(std::launch::async, [] {
        powiadomienie::pokaz("Błąd połączenia", "z wątku startowego");
        return true;
    });
    // Wątek GUI nie obsługuje teraz zdarzeń, więc wywołanie czekające na niego by tu utknęło.
    ASSERT_EQ(wynik.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(wynik.get());
    EXPECT_TRUE(widoczne().empty());

    ASSERT_TRUE(czekaj_na_liczbe(1));
    EXPECT_EQ(tekst(widoczne().front(), "powiadomienie_tresc"), QString("z wątku startowego"));
    EXPECT_EQ(widoczne().front()->thread(), QCoreApplication::instance()->thread());
}

TEST_F(PowiadomienieTest, NowePowiadomienieOTymSamymTytuleZastepujePoprzednie) {
    for (int i = 1; i <= 5; ++i) {
        powiadomienie::pokaz("Błąd połączenia", QString("próba %1").arg(i));
    }
    ASSERT_TRUE(czekaj_na_liczbe(1));
    Powiadomienie* p = widoczne().front();
    EXPECT_EQ(tekst(p, "powiadomienie_tresc"), QString("próba 5"));
    EXPECT_EQ(p->frameGeometry().top(), obszar().top());
}

TEST_F(PowiadomienieTest, RozneTytulyStajaJednoPodDrugimINieZachodzaNaSiebie) {
    powiadomienie::pokaz("Informacja", "Ustawienia zostały zapisane");
    powiadomienie::pokaz("Błąd połączenia", "pierwszy");
    powiadomienie::pokaz("Błąd połączenia", "drugi");
    ASSERT_TRUE(czekaj_na_liczbe(2));
    QPointer<Powiadomienie> informacja;
    QPointer<Powiadomienie> blad;
    for (Powiadomienie* p : widoczne()) {
        (p->tytul() == "Informacja" ? informacja : blad) = p;
    }
    ASSERT_TRUE(informacja && blad);
    EXPECT_EQ(tekst(blad, "powiadomienie_tresc"), QString("drugi"));
    EXPECT_EQ(informacja->frameGeometry().top(), obszar().top());
    EXPECT_FALSE(informacja->frameGeometry().intersects(blad->frameGeometry()));
    EXPECT_GT(blad->frameGeometry().top(), informacja->frameGeometry().bottom());

    // Gdy górne się zamknie, dolne wraca na górę ekranu.
    informacja->close();
    ASSERT_TRUE(czekaj_na_usuniecie(informacja, 2000));
    ASSERT_TRUE(blad);
    EXPECT_EQ(blad->frameGeometry().top(), obszar().top());
}

// Że okno nie zabiera fokusu, rozstrzyga menedżer okien według tych flag; platforma offscreen aktywuje
// każde pokazane okno, a Xvfb bez menedżera okien żadnego, więc sprawdzane są same flagi.
TEST_F(PowiadomienieTest, JestOknemNarzedziowymBezRamkiNadInnymiINieBierzeFokusu) {
    powiadomienie::pokaz("Błąd połączenia", "w trakcie pisania");
    ASSERT_EQ(widoczne().size(), 1u);
    Powiadomienie* p = widoczne().front();
    const Qt::WindowFlags flagi = p->windowFlags();
    EXPECT_EQ(p->windowType(), Qt::Tool);
    EXPECT_TRUE(flagi.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flagi.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flagi.testFlag(Qt::FramelessWindowHint));
    // Na X11 poza menedżerem okien: ten nie może go aktywować ani postawić gdzie indziej.
    EXPECT_TRUE(flagi.testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(p->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(p->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(p->focusPolicy(), Qt::NoFocus);
}

TEST_F(PowiadomienieTest, ZamkniecieOstatniegoOknaNieKonczyProgramu) {
    ASSERT_TRUE(QApplication::quitOnLastWindowClosed());
    int ostatnie_okno = 0;
    auto polaczenie = QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { ++ostatnie_okno; });
    QPointer<Powiadomienie> p;
    // Pętla zdarzeń programu działa; powiadomienie jest jedynym oknem i zamyka się w jej trakcie.
    QTimer::singleShot(0, [&] {
        powiadomienie::pokaz("Informacja", "jedyne okno");
        p = widoczne().empty() ? nullptr : widoczne().front();
        QTimer::singleShot(50, [&] {
            if (p) {
                p->close();
            }
        });
        QTimer::singleShot(500, [] { QCoreApplication::exit(7); });
    });
    const int kod = QApplication::exec();
    QObject::disconnect(polaczenie);
    EXPECT_EQ(kod, 7);
    EXPECT_EQ(ostatnie_okno, 0);
    EXPECT_TRUE(p.isNull());
}

TEST_F(PowiadomienieTest, ZastepczyPokazywaczZbieraZamiastPokazywacZKazdegoWatku) {
    std::mutex blokada;
    std::vector<std::pair<QString, QString>> zebrane;
    powiadomienie::ustaw_pokazywacz([&](const QString& tytul, const QString& tresc) {
        std::lock_guard<std::mutex> lock(blokada);
        zebrane.emplace_back(tytul, tresc);
    });
    powiadomienie::pokaz("A", "na wątku GUI");
    std::thread([] { powiadomienie::pokaz("B", "z innego wątku"); }).join();
    powiadomienie::ustaw_pokazywacz(nullptr);
    QTest::qWait(50);
    EXPECT_TRUE(widoczne().empty());
    ASSERT_EQ(zebrane.size(), 2u);
    EXPECT_EQ(zebrane[0], std::make_pair(QString("A"), QString("na wątku GUI")));
    EXPECT_EQ(zebrane[1], std::make_pair(QString("B"), QString("z innego wątku")));

    // Po przywróceniu znów pokazuje naprawdę.
    powiadomienie::pokaz("C", "prawdziwe");
    EXPECT_EQ(widoczne().size(), 1u);
}

// Dwa monitory obok siebie (platforma offscreen z plikiem powiadomienie_dwa_ekrany.json, osobny wpis CTest
// Powiadomienie.DwaEkrany): powiadomienie staje u góry na środku ekranu z oknem programu, nie ekranu głównego.
struct Okno_na_ekranie {
    const char* nazwa;
    bool glowne;         // okno główne (QMainWindow); inaczej zwykłe okno dialogowe
    QPoint polozenie;    // lewy górny róg okna
    const char* ekran;   // ekran, na którym ma stanąć powiadomienie
};

void PrintTo(const Okno_na_ekranie& o, std::ostream* s) {
    *s << o.nazwa;
}

class DwaEkrany : public PowiadomienieTest, public ::testing::WithParamInterface<Okno_na_ekranie> {};

TEST_P(DwaEkrany, PowiadomienieUGoryNaSrodkuEkranuZOknemProgramu) {
    if (QGuiApplication::screens().size() < 2) {
        GTEST_SKIP() << "pominięty: jeden ekran (dwa ma osobny wpis CTest Powiadomienie.DwaEkrany)";
    }
    const Okno_na_ekranie& p = GetParam();
    std::unique_ptr<QWidget> okno(p.glowne ? static_cast<QWidget*>(new QMainWindow) : new QDialog);
    okno->setGeometry(QRect(p.polozenie, QSize(800, 600)));
    okno->show();
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return okno->screen()->name() == p.ekran; }))
        << "okno na ekranie " << okno->screen()->name().toStdString();

    powiadomienie::pokaz("Błąd połączenia", "na ekranie pulpitu");
    ASSERT_EQ(widoczne().size(), 1u);
    const QRect ramka = widoczne().front()->frameGeometry();
    QScreen* docelowy = nullptr;
    for (QScreen* e : QGuiApplication::screens()) {
        docelowy = e->name() == p.ekran ? e : docelowy;
    }
    ASSERT_NE(docelowy, nullptr);
    const QRect obszar_docelowy = docelowy->availableGeometry();
    EXPECT_EQ(ramka.top(), obszar_docelowy.top());
    EXPECT_LE(std::abs(ramka.center().x() - obszar_docelowy.center().x()), 1)
        << "środek powiadomienia " << ramka.center().x() << ", ekranu " << obszar_docelowy.center().x();
    EXPECT_TRUE(obszar_docelowy.contains(ramka));
}

INSTANTIATE_TEST_SUITE_P(
    Okna, DwaEkrany,
    ::testing::Values(Okno_na_ekranie{"okno główne na drugim ekranie", true, {1500, 200}, "PRAWY"},
                      Okno_na_ekranie{"okno główne na pierwszym ekranie", true, {100, 100}, "LEWY"},
                      Okno_na_ekranie{"samo okno dialogowe na drugim ekranie", false, {2000, 300}, "PRAWY"}),
    pomoce::Nazwa_przypadku());

}  // namespace
