// Lista tylko do wybierania obok zwykłej listy Qt tylko do odczytu w tym samym oknie: te same zdarzenia
// myszy wysłane do okna najwyższego poziomu (rozwinięta lista przejmuje wtedy mysz), ten sam wynik.
#include "lista_wyboru.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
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
        // The theme is applied before any widget is created, so both lists are built under the
        // same style and can be compared directly.
        motyw::zastosuj(*qApp);
        okno = std::make_unique<QWidget>();
        auto* uklad = new QHBoxLayout(okno.get());
        zwykla = new QComboBox(okno.get());
        zwykla->setObjectName("zwykla");
        zwykla->addItems(wybory);
        nasza = new QComboBox(okno.get());
        nasza->setObjectName("nasza");
        // Items are added after this call, the same way as for the plain list, so both lists start
        // with identical contents; index 0 gives both the same starting text.
        lista_wyboru::tylko_do_wyboru(nasza);
        nasza->addItems(wybory);
        nasza->setCurrentIndex(0);
        for (QComboBox* lista : {zwykla, nasza}) {
            // Both lists need enough width that a point at a third of the width lands on the text
            // and stays clear of the arrow.
            lista->setMinimumWidth(220);
            uklad->addWidget(lista);
        }
        // The stretch and the 700×300 size leave the bottom-right corner of the window empty; the
        // click-elsewhere test relies on that spot.
        uklad->addStretch();
        okno->resize(700, 300);
        okno->show();
        // An ASSERT in SetUp ends the test: events sent to a window that was never exposed would
        // go nowhere.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(okno.get()));
    }

    void TearDown() override {
        // Any list still open is closed here, so an open popup never outlives its test. The window
        // and its child lists are deleted afterwards through okno.
        for (QComboBox* lista : {zwykla, nasza}) {
            lista->hidePopup();
        }
    }

    // Every simulated mouse event goes through this handle, with coordinates relative to okno.
    QWindow* okno_qt() const { return okno->windowHandle(); }

    // Punkt na tekście listy (na naszej: w polu tekstu), z dala od strzałki, we współrzędnych okna.
    QPoint na_tekscie(QComboBox* lista) const {
        // With a width of 220 and a height of 30, the point is (73, 15) inside the list before
        // mapping.
        return lista->mapTo(okno.get(), QPoint(lista->width() / 3, lista->height() / 2));
    }

    // Środek pozycji rozwiniętej listy, we współrzędnych okna (rozwinięta lista leży poza nim).
    QPoint na_pozycji(QComboBox* lista, int wiersz) const {
        // Row wiersz, column 0. The view's viewport belongs to the popup window, not to okno, so
        // the point is mapped through global coordinates.
        QAbstractItemView* widok = lista->view();
        const QPoint globalnie =
            widok->viewport()->mapToGlobal(widok->visualRect(lista->model()->index(wiersz, 0)).center());
        return okno->mapFromGlobal(globalnie);
    }

    // "Expanded" means the popup's view is visible; no state of the combo box itself is checked.
    static bool rozwinieta(QComboBox* lista) { return lista->view()->isVisible(); }

    // Przeciągnięcie z wciśniętym przyciskiem po prostej, w kilku krokach.
    void przeciagnij(QPoint od, QPoint do_) const {
        // Step k moves to od + (do_ − od)·k/5, so step 5 ends exactly on do_, which is where the
        // release happens.
        for (int krok = 1; krok <= 5; ++krok) {
            QTest::mouseMove(okno_qt(), od + (do_ - od) * krok / 5);
            // The short wait lets the event loop deliver each move before the next one.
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
        // Waiting past the double-click interval keeps this press from pairing with a click left
        // over from the previous iteration.
        chwila();
        const QPoint start = na_tekscie(lista);
        // Only a press, with no release: the list must open on the press itself so that the drag
        // can reach a row.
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
        // The check comes soon after the double click, well within the interval in which a second
        // click could count.
        QTest::qWait(50);
        EXPECT_TRUE(rozwinieta(lista));
        // Rozwinięta zostaje także po czasie podwójnego kliknięcia; tekst bez zmian.
        chwila();
        EXPECT_TRUE(rozwinieta(lista));
        EXPECT_EQ(lista->currentText(), "Nowe id>1");
        // Closing here makes each list's iteration start with nothing expanded.
        lista->hidePopup();
    }
}

TEST_F(Lista_wyboru, PrawyPrzyciskNaTekscieNicNiePokazuje) {
    for (QComboBox* lista : {zwykla, nasza}) {
        SCOPED_TRACE(lista->objectName().toStdString());
        chwila();
        // Menu mogłoby mieć własną pętlę zdarzeń: sprawdzane i zamykane z licznika czasu.
        QStringList menu;
        // A context menu may run its own event loop, so inspection happens at 200 ms from a timer.
        // That falls inside the 300 ms wait below, so the checks after it already see the result.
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
        // The pause keeps the closing click from being read as the second half of a double click.
        chwila();
        EXPECT_TRUE(rozwinieta(lista)) << "klik rozwija i lista zostaje";
        QTest::mouseClick(okno_qt(), Qt::LeftButton, {}, tekst);
        EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return !rozwinieta(lista); }, std::chrono::seconds(2)))
            << "klik w listę zwija";
        chwila();
        EXPECT_FALSE(rozwinieta(lista)) << "zwinięta nie rozwija się znowu";

        QTest::mouseClick(okno_qt(), Qt::LeftButton, {}, tekst);
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return rozwinieta(lista); }, std::chrono::seconds(2)));
        // The key goes straight to the popup's view, which has focus while the list is open.
        QTest::keyClick(lista->view(), Qt::Key_Escape);
        EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return !rozwinieta(lista); }, std::chrono::seconds(2)))
            << "Escape";

        chwila();
        QTest::mouseClick(okno_qt(), Qt::LeftButton, {}, tekst);
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return rozwinieta(lista); }, std::chrono::seconds(2)));
        chwila();
        // This is the empty corner left by the stretch, outside both lists.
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
    // Index −1 leaves no item selected, so the text shown comes only from setEditText.
    nasza->setCurrentIndex(-1);
    nasza->setEditText("NIEAKTYWNE");
    EXPECT_EQ(nasza->currentText(), "NIEAKTYWNE");
    // An unchanged count shows that the outside text was not added as an item. The check repeats
    // after a row is picked.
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

}  // namespace
