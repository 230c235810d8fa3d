// Lista tylko do wybierania obok zwykłej listy Qt tylko do odczytu w tym samym oknie: te same zdarzenia
// myszy i klawiatury wysłane do okna najwyższego poziomu (rozwinięta lista przejmuje wtedy mysz, klawisze
// idą do widżetu z fokusem), ten sam wynik.
#include "lista_wyboru.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "motyw.h"
#include "pomoce.h"

namespace {

const QStringList wybory{"Nowe id>1", "W realizacji id>2", "Wysłane id>3", "Anulowane id>4"};

class Lista_wyboru : public ::testing::Test {
protected:
    void SetUp() override {
        motyw::zastosuj(*qApp);
        okno = std::make_unique<QWidget>();
        auto* uklad = new QHBoxLayout(okno.get());
        zwykla = new QComboBox(okno.get());
        zwykla->setObjectName("zwykla");
        zwykla->addItems(wybory);
        nasza = new QComboBox(okno.get());
        nasza->setObjectName("nasza");
        lista_wyboru::tylko_do_wyboru(nasza);
        nasza->addItems(wybory);
        nasza->setCurrentIndex(0);
        for (QComboBox* lista : {zwykla, nasza}) {
            lista->setMinimumWidth(220);
            uklad->addWidget(lista);
        }
        uklad->addStretch();
        okno->resize(700, 300);
        okno->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(okno.get()));
    }

    void TearDown() override {
        for (QComboBox* lista : {zwykla, nasza}) {
            lista->hidePopup();
        }
    }

    QWindow* okno_qt() const { return okno->windowHandle(); }

    // Punkt na tekście listy (na naszej: w polu tekstu), z dala od strzałki, we współrzędnych okna.
    QPoint na_tekscie(QComboBox* lista) const {
        return lista->mapTo(okno.get(), QPoint(lista->width() / 3, lista->height() / 2));
    }

    // Środek pozycji rozwiniętej listy, we współrzędnych okna (rozwinięta lista leży poza nim).
    QPoint na_pozycji(QComboBox* lista, int wiersz) const {
        QAbstractItemView* widok = lista->view();
        const QPoint globalnie =
            widok->viewport()->mapToGlobal(widok->visualRect(lista->model()->index(wiersz, 0)).center());
        return okno->mapFromGlobal(globalnie);
    }

    static bool rozwinieta(QComboBox* lista) { return lista->view()->isVisible(); }

    // Przeciągnięcie z wciśniętym przyciskiem po prostej, w kilku krokach.
    void przeciagnij(QPoint od, QPoint do_) const {
        for (int krok = 1; krok <= 5; ++krok) {
            QTest::mouseMove(okno_qt(), od + (do_ - od) * krok / 5);
            QTest::qWait(5);
        }
    }

    // Poza czasem podwójnego kliknięcia od ostatniego kliknięcia.
    static void chwila() { QTest::qWait(QApplication::doubleClickInterval() + 100); }

    std::unique_ptr<QWidget> okno;
    QComboBox* zwykla = nullptr;
    QComboBox* nasza = nullptr;
};

TEST_F(Lista_wyboru, NaciskPrzeciagnieciePuszczenieWybieraPozycje) {
    for (QComboBox* lista : {zwykla, nasza}) {
        SCOPED_TRACE(lista->objectName().toStdString());
        lista->setCurrentIndex(0);
        chwila();
        const QPoint start = na_tekscie(lista);
        QTest::mousePress(okno_qt(), Qt::LeftButton, {}, start);
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return rozwinieta(lista); }, std::chrono::seconds(2)));
        const QPoint cel = na_pozycji(lista, 2);
        przeciagnij(start, cel);
        QTest::mouseRelease(okno_qt(), Qt::LeftButton, {}, cel);
        EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return !rozwinieta(lista); }, std::chrono::seconds(2)));
        EXPECT_EQ(lista->currentText(), "Wysłane id>3");
        EXPECT_EQ(lista->currentIndex(), 2);
    }
}

TEST_F(Lista_wyboru, PodwojneKlikniecieWTekstZostawiaListeRozwinieta) {
    for (QComboBox* lista : {zwykla, nasza}) {
        SCOPED_TRACE(lista->objectName().toStdString());
        chwila();
        QTest::mouseDClick(okno_qt(), Qt::LeftButton, {}, na_tekscie(lista));
        QTest::qWait(50);
        EXPECT_TRUE(rozwinieta(lista));
        // Rozwinięta zostaje także po czasie podwójnego kliknięcia; tekst bez zmian.
        chwila();
        EXPECT_TRUE(rozwinieta(lista));
        EXPECT_EQ(lista->currentText(), "Nowe id>1");
        lista->hidePopup();
    }
}

TEST_F(Lista_wyboru, PrawyPrzyciskNaTekscieNicNiePokazuje) {
    for (QComboBox* lista : {zwykla, nasza}) {
        SCOPED_TRACE(lista->objectName().toStdString());
        chwila();
        // Menu mogłoby mieć własną pętlę zdarzeń: sprawdzane i zamykane z licznika czasu.
        QStringList menu;
        QTimer::singleShot(200, [&] {
            if (auto* otwarte = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* akcja : otwarte->actions()) {
                    menu << akcja->text();
                }
                otwarte->close();
            }
        });
        QTest::mouseClick(okno_qt(), Qt::RightButton, {}, na_tekscie(lista));
        QTest::qWait(300);
        EXPECT_TRUE(menu.isEmpty()) << menu.join(" | ").toStdString();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_FALSE(rozwinieta(lista));
    }
}

// To, co działało i ma działać dalej: klik rozwija i lista zostaje, klik w listę zwija, Escape zwija,
// klik gdzie indziej zwija, klik w pozycję ją wybiera.
TEST_F(Lista_wyboru, KlikRozwijaKlikZwijaEscapeIKlikGdzieIndziej) {
    for (QComboBox* lista : {zwykla, nasza}) {
        SCOPED_TRACE(lista->objectName().toStdString());
        lista->setCurrentIndex(0);
        const QPoint tekst = na_tekscie(lista);
        chwila();
        QTest::mouseClick(okno_qt(), Qt::LeftButton, {}, tekst);
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return rozwinieta(lista); }, std::chrono::seconds(2)));
        chwila();
        EXPECT_TRUE(rozwinieta(lista)) << "klik rozwija i lista zostaje";
        QTest::mouseClick(okno_qt(), Qt::LeftButton, {}, tekst);
        EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return !rozwinieta(lista); }, std::chrono::seconds(2)))
            << "klik w listę zwija";
        chwila();
        EXPECT_FALSE(rozwinieta(lista)) << "zwinięta nie rozwija się znowu";

        QTest::mouseClick(okno_qt(), Qt::LeftButton, {}, tekst);
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return rozwinieta(lista); }, std::chrono::seconds(2)));
        QTest::keyClick(lista->view(), Qt::Key_Escape);
        EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return !rozwinieta(lista); }, std::chrono::seconds(2)))
            << "Escape";

        chwila();
        QTest::mouseClick(okno_qt(), Qt::LeftButton, {}, tekst);
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return rozwinieta(lista); }, std::chrono::seconds(2)));
        chwila();
        QTest::mouseClick(okno_qt(), Qt::LeftButton, {}, QPoint(okno->width() - 10, okno->height() - 10));
        EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return !rozwinieta(lista); }, std::chrono::seconds(2)))
            << "klik gdzie indziej";

        chwila();
        QTest::mouseClick(okno_qt(), Qt::LeftButton, {}, tekst);
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return rozwinieta(lista); }, std::chrono::seconds(2)));
        chwila();
        QTest::mouseClick(okno_qt(), Qt::LeftButton, {}, na_pozycji(lista, 3));
        EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return !rozwinieta(lista); }, std::chrono::seconds(2)));
        EXPECT_EQ(lista->currentText(), "Anulowane id>4");
        EXPECT_EQ(lista->currentIndex(), 3);
    }
}

// Tekst spoza wyborów: pokazany i oddany bez zmian, a wybór pozycji go zastępuje.
TEST_F(Lista_wyboru, TekstSpozaWyborowIWyborPozycji) {
    nasza->setCurrentIndex(-1);
    nasza->setEditText("NIEAKTYWNE");
    EXPECT_EQ(nasza->currentText(), "NIEAKTYWNE");
    EXPECT_EQ(nasza->count(), wybory.size());
    chwila();
    QTest::mouseClick(okno_qt(), Qt::LeftButton, {}, na_tekscie(nasza));
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return rozwinieta(nasza); }, std::chrono::seconds(2)));
    chwila();
    QTest::mouseClick(okno_qt(), Qt::LeftButton, {}, na_pozycji(nasza, 1));
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return !rozwinieta(nasza); }, std::chrono::seconds(2)));
    EXPECT_EQ(nasza->currentText(), "W realizacji id>2");
    EXPECT_EQ(nasza->count(), wybory.size());
}

// Klawisze na zwiniętej liście z fokusem: Home i End biorą pierwszy i ostatni wybór, Page Up i Page Down
// poprzedni i następny, litery szukają wyboru od tych liter (ta sama litera kilka razy: kolejne wybory na
// nią), spacja rozwija listę. Także gdy lista pokazuje tekst spoza wyborów: zwykła lista ma wtedy indeks
// -1 i pusty tekst, nasza indeks -1 i ten tekst, dopóki klawisz nie wybierze pozycji.
TEST_F(Lista_wyboru, KlawiszeJakNaZwyklejLiscie) {
    struct Przypadek {
        int start;  // indeks na początku; -1: nasza pokazuje "NIEAKTYWNE"
        std::vector<std::pair<Qt::Key, const char*>> klawisze;  // klawisz i jego tekst
        int indeks;
        bool rozwinieta = false;
    };
    // Przerwa dłuższa niż czas, w którym litery łączą się w jedno szukanie.
    const std::pair<Qt::Key, const char*> przerwa{Qt::Key_unknown, ""};
    const Przypadek przypadki[] = {
        {2, {{Qt::Key_Home, ""}}, 0},
        {1, {{Qt::Key_End, ""}}, 3},
        {0, {{Qt::Key_Home, ""}}, 0},
        {0, {{Qt::Key_PageDown, ""}, {Qt::Key_PageDown, ""}}, 2},
        {3, {{Qt::Key_PageUp, ""}}, 2},
        {1, {{Qt::Key_Down, ""}, {Qt::Key_Up, ""}, {Qt::Key_Up, ""}}, 0},
        {0, {{Qt::Key_A, "a"}}, 3},
        {0, {{Qt::Key_W, "w"}}, 1},
        // Ta sama litera szybko po sobie szuka "ww", którego nie ma; po przerwie każda szuka od następnego.
        {0, {{Qt::Key_W, "w"}, {Qt::Key_W, "w"}}, 1},
        {0, {{Qt::Key_W, "W"}, {Qt::Key_W, "W"}, {Qt::Key_W, "W"}}, 1},
        {0, {{Qt::Key_W, "w"}, przerwa, {Qt::Key_W, "w"}}, 2},
        {0, {{Qt::Key_W, "w"}, przerwa, {Qt::Key_W, "w"}, przerwa, {Qt::Key_W, "w"}}, 1},
        {0, {{Qt::Key_W, "w"}, {Qt::Key_Y, "y"}}, 2},
        {2, {{Qt::Key_X, "x"}}, 2},
        {0, {{Qt::Key_Space, " "}}, 0, true},
        {-1, {{Qt::Key_Home, ""}}, 0},
        {-1, {{Qt::Key_End, ""}}, 3},
        {-1, {{Qt::Key_Up, ""}}, -1},
        {-1, {{Qt::Key_PageUp, ""}}, -1},
        {-1, {{Qt::Key_PageDown, ""}}, 0},
        {-1, {{Qt::Key_W, "w"}}, 1},
        {-1, {{Qt::Key_W, "w"}, przerwa, {Qt::Key_W, "w"}}, 2},
        {-1, {{Qt::Key_X, "x"}}, -1},
        {-1, {{Qt::Key_Space, " "}}, -1, true},
    };
    for (const Przypadek& p : przypadki) {
        std::string opis = "start " + std::to_string(p.start) + ":";
        for (const auto& [klawisz, tekst] : p.klawisze) {
            opis += " " + (klawisz == Qt::Key_unknown ? std::string("(przerwa)")
                                                       : QKeySequence(klawisz).toString().toStdString());
        }
        SCOPED_TRACE(opis);
        qsizetype wybran_zwyklej = -1;
        for (QComboBox* lista : {zwykla, nasza}) {
            SCOPED_TRACE(lista->objectName().toStdString());
            lista->setCurrentIndex(p.start);
            if (lista == nasza && p.start < 0) {
                nasza->setEditText("NIEAKTYWNE");
            }
            QApplication::setActiveWindow(okno.get());
            lista->setFocus();
            ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return lista->hasFocus(); }));
            // Poprzednie szukanie liter się skończyło.
            QTest::qWait(QApplication::keyboardInputInterval() + 100);
            QSignalSpy wybrane(lista, &QComboBox::activated);
            for (const auto& [klawisz, tekst] : p.klawisze) {
                if (klawisz == Qt::Key_unknown) {
                    QTest::qWait(QApplication::keyboardInputInterval() + 100);
                    continue;
                }
                QTest::sendKeyEvent(QTest::Press, okno_qt(), klawisz, QString::fromUtf8(tekst), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, okno_qt(), klawisz, QString::fromUtf8(tekst), Qt::NoModifier);
            }
            const std::chrono::milliseconds na_rozwiniecie(p.rozwinieta ? 2000 : 100);
            EXPECT_EQ(pomoce::czekaj_z_petla_qt([&] { return rozwinieta(lista); }, na_rozwiniecie), p.rozwinieta);
            EXPECT_EQ(lista->currentIndex(), p.indeks);
            const QString tekst = p.indeks >= 0 ? wybory[p.indeks] : (lista == nasza ? "NIEAKTYWNE" : "");
            EXPECT_EQ(lista->currentText().toStdString(), tekst.toStdString());
            // Sygnał wyboru użytkownika tyle razy, co na zwykłej liście: raz na każdy klawisz, który zmienił
            // pozycję (na nim okno ustawień uznaje wartość za wybraną).
            if (lista == zwykla) {
                wybran_zwyklej = wybrane.count();
                EXPECT_EQ(wybran_zwyklej > 0, p.indeks != p.start);
            } else {
                EXPECT_EQ(wybrane.count(), wybran_zwyklej);
            }
            lista->hidePopup();
        }
    }
}

}  // namespace
