// Menu okna głównego: pozycje, przełącznik pełnego ekranu i okno o autorze.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>
#include <atomic>
#include <thread>

#include "config.h"
#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "powiadomienie.h"
#include "ustawienia.h"
#include "watek_gui.h"
#include "zapytanie_api.h"
#include "zelvano.h"

namespace {

// Each test builds a fresh main window on a fresh settings database. The members are built before
// SetUp and destroyed after TearDown, so the address of bez_uslugi stays valid for the whole test.
class Menu : public ::testing::Test {
protected:
    // Order matters: the endpoint and the no-op notifier are installed and the database is created
    // before zbuduj_okno. The exposure wait makes every test act on a window that is actually
    // shown.
    void SetUp() override {
        // Okno ustawień otwierane z menu nie sięga do prawdziwej usługi.
        zapytanie_api::ustaw_punkt_koncowy({bez_uslugi.adres(), falszywy_baselinker::Serwer::plik_ca()});
        powiadomienie::ustaw_pokazywacz([](const QString&, const QString&) {});
        config::tworzenie_bazy();
        zelvano::zbuduj_okno();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(zelvano::okno_root));
    }

    // The settings window is deleted first. Deleting a null pointer does nothing, so tests that
    // never opened it are unaffected.
    void TearDown() override {
        delete ustawienia::okno_ustawienia;
        delete zelvano::okno_root;
        // okno_root is a shared global read by the helpers below, so it is reset to avoid leaving
        // a dangling pointer for the next test.
        zelvano::okno_root = nullptr;
        powiadomienie::ustaw_pokazywacz(nullptr);
        zapytanie_api::ustaw_punkt_koncowy(zapytanie_api::domyslny_punkt_koncowy());
    }

    // Looked up by object name. The result is nullptr if the menu is missing, which the first test
    // asserts against.
    QMenu* pozycje() const { return zelvano::okno_root->findChild<QMenu*>("pozycje"); }

    // Exact match on the visible text, so it relies on items having no '&' mnemonic. Returns
    // nullptr when nothing matches, and callers dereference the result directly.
    QAction* pozycja(const QString& napis) const {
        for (QAction* akcja : pozycje()->actions()) {
            if (akcja->text() == napis) {
                return akcja;
            }
        }
        return nullptr;
    }

    // Rozmiary czcionek kafelków (belka, liczba), gdy wszystkie cztery kafelki mają te same; inaczej nic.
    static std::optional<std::pair<int, int>> czcionki_kafelkow() {
        // Tile 1 is the reference. If all tiles are at (12, 30), the result is {12, 30}; if tile 3
        // alone is at (12, 28), the result is nullopt.
        const std::pair<int, int> pierwszy{zelvano::status_label(1)->font().pointSize(),
                                           zelvano::status_label_ilosc(1)->font().pointSize()};
        for (int n = 2; n <= 4; ++n) {
            if (std::pair{zelvano::status_label(n)->font().pointSize(),
                          zelvano::status_label_ilosc(n)->font().pointSize()} != pierwszy) {
                return std::nullopt;
            }
        }
        return pierwszy;
    }

    falszywy_baselinker::Bez_uslugi bez_uslugi;
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;
};

// The menu bar holds exactly one action, "Opcje", whose submenu is the "pozycje" menu. That menu
// has three items with a separator before "Autor".
TEST_F(Menu, PozycjeWKolejnosciBezSkrotow) {
    auto* pasek = zelvano::okno_root->menuBar();
    ASSERT_NE(pasek, nullptr);
    EXPECT_EQ(pasek->objectName(), "menubar");
    ASSERT_EQ(pasek->actions().size(), 1);
    EXPECT_EQ(pasek->actions()[0]->text(), "Opcje");
    ASSERT_NE(pozycje(), nullptr);
    EXPECT_EQ(pasek->actions()[0]->menu(), pozycje());
    EXPECT_FALSE(pozycje()->isTearOffEnabled());

    const QList<QAction*> akcje = pozycje()->actions();
    ASSERT_EQ(akcje.size(), 4);
    EXPECT_EQ(akcje[0]->text(), "Ustawienia");
    EXPECT_EQ(akcje[1]->text(), "Wł/Wył pełen ekran");
    EXPECT_TRUE(akcje[2]->isSeparator());
    EXPECT_EQ(akcje[3]->text(), "Autor");

    // Żadna pozycja ani samo "Opcje" nie ma skrótu ani mnemonika; w oknie nie ma też żadnego skrótu.
    QList<QAction*> wszystkie = akcje;
    // Adding the bar's actions covers "Opcje" itself as well as the items.
    wszystkie.append(pasek->actions());
    for (QAction* akcja : wszystkie) {
        EXPECT_TRUE(akcja->shortcuts().isEmpty()) << akcja->text().toStdString();
        // QKeySequence::mnemonic returns an empty sequence when the text has no '&' marker.
        EXPECT_TRUE(QKeySequence::mnemonic(akcja->text()).isEmpty()) << akcja->text().toStdString();
    }
    // Beyond the menu, no QShortcut and no QAction anywhere under the window may carry a key
    // binding.
    EXPECT_TRUE(zelvano::okno_root->findChildren<QShortcut*>().isEmpty());
    for (QAction* akcja : zelvano::okno_root->findChildren<QAction*>()) {
        EXPECT_TRUE(akcja->shortcuts().isEmpty()) << akcja->text().toStdString();
    }
}

// A null activeModalWidget while the window is shown shows that it opened non-modally.
TEST_F(Menu, UstawieniaOtwieraNiemodalneOknoAPonowneWysuwaJeNaWierzch) {
    pozycja("Ustawienia")->trigger();
    QWidget* okno = ustawienia::okno_ustawienia;
    ASSERT_NE(okno, nullptr);
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([okno] { return okno->isVisible(); }));
    EXPECT_TRUE(okno->isWindow());
    EXPECT_EQ(okno->windowTitle(), "Ustawienia");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Menu okna głównego dalej działa; drugie otwarcie nie buduje drugiego okna.
    pozycja("Ustawienia")->trigger();
    // A second trigger must reuse the existing window. Exactly one visible top-level widget named
    // "okno_ustawienia" may exist.
    EXPECT_EQ(ustawienia::okno_ustawienia, okno);
    int okien_ustawien = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        okien_ustawien += w->objectName() == "okno_ustawienia" && w->isVisible();
    }
    EXPECT_EQ(okien_ustawien, 1);

    // Po zamknięciu następne otwarcie buduje nowe okno.
    okno->close();
    // Closing the window must clear the global through the event loop; only then does the next
    // trigger build a new one.
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([] { return ustawienia::okno_ustawienia == nullptr; }));
    pozycja("Ustawienia")->trigger();
    ASSERT_NE(ustawienia::okno_ustawienia, nullptr);
    EXPECT_TRUE(ustawienia::okno_ustawienia->isVisible());
}

// Czcionki idą za rozmiarem: w pełnym ekranie (większe wnętrze) belka i liczba są większe niż w oknie
// 500x400, po powrocie takie same jak przedtem; wszystkie kafelki zawsze jednakowe.
TEST_F(Menu, PelenEkranDwaRazyWracaDoOknaACzcionkiIdaZaRozmiarem) {
    // The 50 ms wait after the resize lets layout settle before the fonts are sampled.
    zelvano::okno_root->resize(500, 400);
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return zelvano::okno_root->size() == QSize(500, 400); }));
    const QSize wnetrze_w_oknie = zelvano::okno_root->centralWidget()->size();
    QTest::qWait(50);
    const auto w_oknie = czcionki_kafelkow();
    ASSERT_TRUE(w_oknie);

    pozycja("Wł/Wył pełen ekran")->trigger();
    // The screen must be larger than 500x400, otherwise full screen would not enlarge the interior
    // and font growth could not be expected.
    const QRect ekran = zelvano::okno_root->screen()->geometry();
    ASSERT_GT(ekran.width(), 500);
    ASSERT_GT(ekran.height(), 400);
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] {
        return zelvano::okno_root->isFullScreen() && zelvano::okno_root->geometry() == ekran;
    }));
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return zelvano::okno_root->centralWidget()->size() != wnetrze_w_oknie; }));
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] {
        const auto c = czcionki_kafelkow();
        // Both the bar size and the count size must strictly grow, and all four tiles must still
        // match.
        return c && c->first > w_oknie->first && c->second > w_oknie->second;
    })) << "czcionki w pełnym ekranie nie urosły z " << w_oknie->first << "/" << w_oknie->second;
    // Pasek menu zostaje w pełnym ekranie: to jedyna droga powrotu.
    EXPECT_TRUE(zelvano::okno_root->menuBar()->isVisible());

    pozycja("Wł/Wył pełen ekran")->trigger();
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([] { return !zelvano::okno_root->isFullScreen(); }));
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return zelvano::okno_root->centralWidget()->size() == wnetrze_w_oknie; }));
    // Comparing optionals succeeds only when both hold the same pair, so differing tiles fail
    // here.
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return czcionki_kafelkow() == w_oknie; }));
}

// The window leaves full screen through showNormal rather than the menu. The toggle must then act
// on the window's current state and enter full screen again.
TEST_F(Menu, PelenEkranOpuszczonyInaczejWlaczaSieZnowu) {
    zelvano::pelen_ekran();
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return zelvano::okno_root->isFullScreen(); }));
    zelvano::okno_root->showNormal();
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return !zelvano::okno_root->isFullScreen(); }));

    pozycja("Wł/Wył pełen ekran")->trigger();
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([] { return zelvano::okno_root->isFullScreen(); }));
}

// The background thread keeps handing work to the GUI thread while the "Autor" dialog is open. The
// dialog's nested event loop has to keep serving that work.
TEST_F(Menu, AutorModalnyNadOknemGlownymAPetlaIdzieDalej) {
    // Wątek jak pętla odświeżania: co chwilę zleca pracę wątkowi GUI i czeka na nią.
    std::atomic<bool> koniec{false};
    std::atomic<bool> skonczyl{false};
    std::atomic<int> obsluzone{0};
    std::thread petla([&] {
        while (!koniec) {
            watek_gui::wykonaj([&] { ++obsluzone; });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        skonczyl = true;
    });

    struct Widziane {
        bool bylo = false;
        QWidget* rodzic = nullptr;
        bool modalny = false;
        QString tytul, tresc;
        qsizetype przyciskow = 0;
        QMessageBox::StandardButtons standardowe;
        QMessageBox::Icon ikona = QMessageBox::Warning;
        bool petla_obsluzona = false;
    } widziane;

    // Odpowiedź okna jest zaplanowana: gdy się pokaże, test je ogląda i zamyka przyciskiem OK.
    std::function<void()> odpowiedz = [&] {
        auto* okno = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!okno || !okno->isVisible()) {
            QTimer::singleShot(20, odpowiedz);
            return;
        }
        widziane.bylo = true;
        widziane.rodzic = okno->parentWidget();
        widziane.modalny = okno->isModal();
        widziane.tytul = okno->windowTitle();
        widziane.tresc = okno->text();
        widziane.przyciskow = okno->buttons().size();
        widziane.standardowe = okno->standardButtons();
        widziane.ikona = okno->icon();
        const int przed = obsluzone;
        // Five more handled tasks while the dialog is open show that the GUI thread still
        // processes the thread's requests.
        widziane.petla_obsluzona = pomoce::czekaj_z_petla_qt([&] { return obsluzone >= przed + 5; });
        // Clicking OK ends the dialog's loop, which lets the trigger call return.
        okno->button(QMessageBox::Ok)->click();
    };
    QTimer::singleShot(0, odpowiedz);
    pozycja("Autor")->trigger();

    // The stop flag is set only after the dialog closes. Waiting with the Qt loop lets a pending
    // wykonaj call finish before the join, since the thread may be blocked waiting on the GUI
    // thread.
    koniec = true;
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return skonczyl.load(); }));
    petla.join();

    ASSERT_TRUE(widziane.bylo);
    EXPECT_EQ(widziane.rodzic, zelvano::okno_root);
    EXPECT_TRUE(widziane.modalny);
    EXPECT_EQ(widziane.tytul, "Coś mądrego o autorze");
    EXPECT_TRUE(widziane.tresc.startsWith("Cześć!\n\nJestem Radek")) << widziane.tresc.toStdString();
    EXPECT_EQ(widziane.przyciskow, 1);
    EXPECT_EQ(widziane.standardowe, QMessageBox::Ok);
    EXPECT_EQ(widziane.ikona, QMessageBox::NoIcon);
    EXPECT_TRUE(widziane.petla_obsluzona);
    // Once OK is clicked, no modal widget may remain.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
