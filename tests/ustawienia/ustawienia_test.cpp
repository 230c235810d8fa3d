// Budowa okna ustawień: wiersze, ramki, listy, szerokości, podpowiedzi, tabulator, okno na ekranie laptopa
// i linia pod limitem zapytań, prowadzone prawdziwymi klawiszami i myszą (wspólne: okno_ustawien_fixture.h).
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QToolTip>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include "czekanie.h"
#include "dziennik_zdarzen.h"
#include "liczenie_dziennika.h"
#include "limit_zapytan.h"
#include "motyw.h"
#include "odczyt_ilosci.h"
#include "okno_ustawien_fixture.h"

namespace {

using namespace okno_ustawien;

TEST_F(Ustawienia, NieczytelneUstawieniaPokazujaStaleTeksty) {
    // Plik bez tabeli: żaden odczyt się nie udaje.
    std::filesystem::remove("zelvano.db");
    otworz();
    EXPECT_EQ(ustawienia::token_label_entry->text(), "");
    EXPECT_EQ(ustawienia::odczekanie_label_1_combo->currentText(), "5");
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(lista_statusu(n)->currentText(), zastepczy_status) << n;
        EXPECT_EQ(lista_dzwieku(n)->currentText(), "TAK") << n;
    }
    EXPECT_TRUE(w_dzienniku("Nie mogę ofczytać kolumny odczekanie"));
}

TEST_F(Ustawienia, ListaPokazujeTekstSpozaWyborowINiePozwalaPisac) {
    config::dodanie_pozycji(Klucz::status_1, "Spoza listy ");
    otworz();
    QComboBox* lista = lista_statusu(1);
    EXPECT_EQ(lista->currentText(), "Spoza listy ");
    EXPECT_EQ(lista->currentIndex(), -1);
    EXPECT_EQ(lista->lineEdit()->displayText(), "Spoza listy ");

    // Pisanie, kasowanie i wklejanie nie zmieniają tekstu (litery bez pasującej pozycji; spacja rozwija
    // listę, jak zwykła lista).
    lista->setFocus();
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([lista] { return lista->hasFocus(); }));
    for (const Qt::Key kod : {Qt::Key_A, Qt::Key_Backspace, Qt::Key_Delete}) {
        klawisz(kod);
    }
    QTest::keyClicks(nullptr, "xyz");
    klawisz(Qt::Key_V, Qt::ControlModifier);
    klawisz(Qt::Key_Return);
    EXPECT_EQ(lista->currentText(), "Spoza listy ");
    EXPECT_EQ(lista->count(), 3);

    // Strzałka wybiera pierwszą pozycję, strzałka w górę z niej nic nie psuje.
    klawisz(Qt::Key_Down);
    EXPECT_EQ(lista->currentText(), "Nowe id>17");
    klawisz(Qt::Key_Up);
    EXPECT_EQ(lista->currentText(), "Nowe id>17");
    // Myszą: wybór tej samej pozycji i innej.
    ASSERT_TRUE(wybierz_mysza(lista, 2));
    EXPECT_EQ(lista->currentText(), "Wysłane id>19");
    // Alt+strzałka rozwija listę z klawiatury, Enter wybiera.
    klawisz(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([lista] { return lista->view()->isVisible(); }));
    klawisz(Qt::Key_Up);
    klawisz(Qt::Key_Return);
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([lista] { return !lista->view()->isVisible(); }));
    EXPECT_EQ(lista->currentText(), "W realizacji id>18");
}

// Home, End i litery na listach okna z fokusem, jak na zwykłej liście tylko do odczytu, a wybrane tak
// wartości idą do zapisu (także status, który pokazywał zapisaną nazwę spoza wyborów).
TEST_F(Ustawienia, HomeEndILiteryWybierajaNaListachOkna) {
    config::dodanie_pozycji(Klucz::status_1, "Spoza listy ");
    config::dodanie_pozycji(Klucz::status_1_id, "5");
    otworz();
    const struct {
        QComboBox* lista;
        Qt::Key klawisz;  // litera z tekstem małej litery
        const char* wynik;
    } kroki[] = {
        {ustawienia::limit_zapytan_label_1_combo, Qt::Key_Home, "10"},
        {ustawienia::limit_zapytan_label_1_combo, Qt::Key_End, "100"},
        {ustawienia::odczekanie_label_1_combo, Qt::Key_End, "120"},
        {ustawienia::odczekanie_label_1_combo, Qt::Key_Home, "5"},
        {lista_statusu(1), Qt::Key_End, "Wysłane id>19"},
        {lista_statusu(2), Qt::Key_W, "W realizacji id>18"},
        {lista_dzwieku(3), Qt::Key_N, "NIE"},
    };
    for (const auto& k : kroki) {
        SCOPED_TRACE(k.lista->objectName().toStdString() + " " + k.wynik);
        k.lista->setFocus();
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return k.lista->hasFocus(); }));
        QTest::keyClick(static_cast<QWidget*>(nullptr), k.klawisz, Qt::NoModifier);
        EXPECT_EQ(k.lista->currentText().toStdString(), k.wynik);
    }
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::limit_zapytan), "100");
    EXPECT_EQ(zapisane(Klucz::odczekanie), "5");
    EXPECT_EQ(zapisane(Klucz::status_1), "Wysłane ");
    EXPECT_EQ(zapisane(Klucz::status_1_id), "19");
    EXPECT_EQ(zapisane(Klucz::status_2_id), "18");
    EXPECT_EQ(zapisane(Klucz::status_sound_3), "NIE");
}

// Klik w tekst każdej listy rozwija ją i zostawia rozwiniętą; zwija ją wybór, Escape, klik w samą listę
// i klik gdzie indziej w oknie, jak w zwykłej liście tylko do wyboru.
TEST_F(Ustawienia, KlikWTekstListyZostawiaJaRozwinieta) {
    config::dodanie_pozycji(Klucz::status_2, "Spoza listy ");
    otworz();
    QLabel* gdzie_indziej = ustawienia::okno_ustawienia->findChild<QLabel*>("token_label");
    ASSERT_NE(gdzie_indziej, nullptr);
    QComboBox* listy[] = {lista_statusu(2), lista_dzwieku(3), ustawienia::odczekanie_label_1_combo};
    for (QComboBox* lista : listy) {
        SCOPED_TRACE(lista->objectName().toStdString());
        QAbstractItemView* widok = lista->view();
        const QString przed = lista->currentText();

        klik_w_tekst(lista);
        chwila_patrzenia();
        ASSERT_TRUE(widok->isVisible()) << "lista zwinęła się po tym samym kliknięciu";
        klawisz(Qt::Key_Escape);
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([widok] { return !widok->isVisible(); }));
        EXPECT_EQ(lista->currentText(), przed);

        klik_w_tekst(lista);
        chwila_patrzenia();
        ASSERT_TRUE(widok->isVisible());
        klik_w_tekst(lista);
        chwila_patrzenia();
        EXPECT_FALSE(widok->isVisible()) << "klik w rozwiniętą listę rozwinął ją znowu";

        klik_w_tekst(lista);
        chwila_patrzenia();
        ASSERT_TRUE(widok->isVisible());
        klik(gdzie_indziej, gdzie_indziej->rect().center());
        EXPECT_TRUE(pomoce::czekaj_z_petla_qt([widok] { return !widok->isVisible(); }));
        EXPECT_EQ(lista->currentText(), przed);

        ASSERT_TRUE(wybierz_mysza(lista, 1));
        EXPECT_EQ(lista->currentText(), lista->itemText(1));
        // Pole zostaje tylko do odczytu i bez podpowiadania.
        EXPECT_TRUE(lista->lineEdit()->isReadOnly());
        EXPECT_EQ(lista->completer(), nullptr);
    }
    dziennik.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::status_2), "W realizacji ");
    EXPECT_EQ(zapisane(Klucz::status_2_id), "18");
    EXPECT_EQ(zapisane(Klucz::status_sound_3), "NIE");
    EXPECT_EQ(zapisane(Klucz::odczekanie), "6");
}

// Płaskie ramki (tokena i przycisków) bez obramowania i pudełka; ramki kafelków z tytułem w pudełku motywu.
TEST_F(Ustawienia, PlaskieRamkiBezObramowania) {
    otworz();
    QWidget* okno = ustawienia::okno_ustawienia;
    const QImage obraz = okno->grab().toImage();
    const QColor tlo = okno->palette().color(QPalette::Window);
    // Piksele brzegu ramki (pas 3 px przy każdej krawędzi), które nie należą do widżetów w środku.
    auto inne_niz_tlo_na_brzegu = [&](const char* nazwa) {
        auto* ramka = okno->findChild<QGroupBox*>(nazwa);
        EXPECT_NE(ramka, nullptr) << nazwa;
        const QRect r(ramka->mapTo(okno, QPoint(0, 0)), ramka->size());
        int inne = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const bool brzeg = x - r.left() < 3 || r.right() - x < 3 || y - r.top() < 3 || r.bottom() - y < 3;
                if (brzeg && obraz.pixelColor(x, y) != tlo) {
                    ++inne;
                }
            }
        }
        return inne;
    };
    EXPECT_EQ(inne_niz_tlo_na_brzegu("frame_token"), 0);
    EXPECT_EQ(inne_niz_tlo_na_brzegu("frame_button"), 0);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_GT(inne_niz_tlo_na_brzegu(QString("frame_status_%1").arg(n).toUtf8().constData()), 100) << n;
    }
}

// Układ okna ustawień po kawałku, każdy osobnym testem: błąd jednego nie zasłania pozostałych.
TEST_F(Ustawienia, OknoNiemodalneRamkiWKolumnieIEtykiety) {
    otworz();
    QWidget* okno = ustawienia::okno_ustawienia;
    EXPECT_EQ(okno->windowTitle(), "Ustawienia");
    EXPECT_TRUE(okno->isWindow());
    EXPECT_EQ(okno->parentWidget(), nullptr);
    EXPECT_EQ(okno->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_FALSE(okno->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_TRUE(okno->testAttribute(Qt::WA_DeleteOnClose));

    // Ramki: tytuły i płaskość.
    const std::pair<const char*, QString> ramki[] = {
        {"frame_token", ""},
        {"frame_status_1", "Ustawienia statusu 1"},
        {"frame_status_2", "Ustawienia statusu 2"},
        {"frame_status_3", "Ustawienia statusu 3"},
        {"frame_status_4", "Ustawienia statusu 4"},
        {"frame_button", ""},
    };
    int poprzedni_dol = -6;
    for (const auto& [nazwa, tytul] : ramki) {
        auto* ramka = okno->findChild<QGroupBox*>(nazwa);
        ASSERT_NE(ramka, nullptr) << nazwa;
        EXPECT_EQ(ramka->title(), tytul) << nazwa;
        EXPECT_EQ(ramka->isFlat(), tytul.isEmpty()) << nazwa;
        // Jedna kolumna, z góry na dół, z odstępem 5.
        EXPECT_GE(ramka->y(), poprzedni_dol + 10) << nazwa;
        EXPECT_GE(ramka->width(), 1) << nazwa;
        EXPECT_GE(ramka->x(), 5) << nazwa;
        poprzedni_dol = ramka->geometry().bottom();
    }
    auto* status_1 = okno->findChild<QGroupBox*>("frame_status_1");
    auto* przyciski = okno->findChild<QGroupBox*>("frame_button");
    EXPECT_EQ(status_1->x(), 5);
    EXPECT_EQ(okno->findChild<QGroupBox*>("frame_token")->y(), 5);
    EXPECT_EQ(przyciski->geometry().right(), okno->width() - 1 - 5);

    // Etykiety.
    const std::pair<const char*, QString> etykiety[] = {
        {"token_label", "Token Baselinker"},       {"odczekanie_label", "Czas odświeżenia(s)"},
        {"label_1", "Status 1"},                   {"label_4", "Status 4"},
        {"label_2_notyfikacja", "Informuj dzwiękiem"},
    };
    for (const auto& [nazwa, napis] : etykiety) {
        auto* etykieta = okno->findChild<QLabel*>(nazwa);
        ASSERT_NE(etykieta, nullptr) << nazwa;
        EXPECT_EQ(etykieta->text(), napis) << nazwa;
    }

}

// Ekran laptopa 1366 × 768 bez paska zadań 40 px (platforma offscreen z opisem ekranu 1366 × 728, osobny wpis
// CTest Ustawienia.EkranLaptopa): okno z ramką do 40 px mieści się w obszarze roboczym, a przyciski są w nim.
// Ustawienia, które nie mieszczą się w oknie, przewijają się: tabulator do dźwięku kafelka 4 pokazuje tę listę,
// strzałka ją zmienia, a klik w "Zapisz i zamknij" zapisuje i zamyka.
class Laptop : public Ustawienia {};

TEST_F(Laptop, PrzyciskiWObszarzeRoboczymAUstawieniaPrzewijajaSie) {
    if (QGuiApplication::primaryScreen()->availableGeometry().height() > 728) {
        GTEST_SKIP() << "pominięty: ekran wyższy niż laptop (osobny wpis CTest Ustawienia.EkranLaptopa)";
    }
    otworz();
    QWidget* okno = ustawienia::okno_ustawienia;
    const QRect obszar = okno->screen()->availableGeometry();
    EXPECT_TRUE(obszar.contains(okno->frameGeometry())) << "okno " << okno->frameGeometry().y() << "+"
                                                        << okno->frameGeometry().height();
    // Także z paskiem tytułu i brzegami systemu okien do 40 px razem (Windows 10 i 11: 31 i 8).
    EXPECT_LE(okno->height() + 40, obszar.height());
    for (const char* nazwa : {"Button_zapisz", "Button_zapisz_zamknij", "Button_anuluj"}) {
        QPushButton* p = przycisk(nazwa);
        ASSERT_NE(p, nullptr) << nazwa;
        const QRect na_ekranie(p->mapToGlobal(QPoint(0, 0)), p->size());
        EXPECT_TRUE(obszar.contains(na_ekranie)) << nazwa << " na y " << na_ekranie.y();
        EXPECT_TRUE(okno->rect().contains(QRect(p->mapTo(okno, QPoint(0, 0)), p->size()))) << nazwa;
    }

    // Od pola tokena do dźwięku kafelka 4: czas, limit, dwie listy startu, cztery kafelki po dwie listy.
    for (int i = 0; i < 12; ++i) {
        klawisz(Qt::Key_Tab);
    }
    QComboBox* dzwiek_4 = lista_dzwieku(4);
    ASSERT_EQ(QApplication::focusWidget(), dzwiek_4);
    auto* przewijanie = okno->findChild<QScrollArea*>();
    ASSERT_NE(przewijanie, nullptr);
    QWidget* widok = przewijanie->viewport();
    const QRect widoczne(widok->mapTo(okno, QPoint(0, 0)), widok->size());
    EXPECT_TRUE(widoczne.contains(QRect(dzwiek_4->mapTo(okno, QPoint(0, 0)), dzwiek_4->size())));
    klawisz(Qt::Key_Down);
    EXPECT_EQ(dzwiek_4->currentText(), "NIE");

    QPointer<QWidget> otwarte = okno;
    klik(przycisk("Button_zapisz_zamknij"), przycisk("Button_zapisz_zamknij")->rect().center());
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return otwarte.isNull(); }));
    EXPECT_EQ(zapisane(Klucz::status_sound_4), "NIE");
}

TEST_F(Ustawienia, SzerokosciPolIPrzyciskowWZnakach) {
    otworz();
    // Szerokości w znakach czcionki widżetu.
    auto znakow = [](const QWidget* w, int n) { return n * w->fontMetrics().averageCharWidth(); };
    EXPECT_EQ(ustawienia::token_label_entry->width(), znakow(ustawienia::token_label_entry, 95));
    EXPECT_EQ(ustawienia::odczekanie_label_1_combo->width(), znakow(ustawienia::odczekanie_label_1_combo, 93));
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(lista_statusu(n)->width(), znakow(lista_statusu(n), 100)) << n;
        EXPECT_EQ(lista_dzwieku(n)->width(), znakow(lista_dzwieku(n), 100)) << n;
    }
    const std::pair<const char*, QString> przyciski_napisy[] = {
        {"Button_zapisz", "Zapisz"}, {"Button_zapisz_zamknij", "Zapisz i zamknij"}, {"Button_anuluj", "Anuluj"}};
    int poprzedni_prawy = -1;
    for (const auto& [nazwa, napis] : przyciski_napisy) {
        QPushButton* p = przycisk(nazwa);
        ASSERT_NE(p, nullptr) << nazwa;
        EXPECT_EQ(p->text(), napis);
        EXPECT_EQ(p->width(), znakow(p, 20)) << nazwa;
        EXPECT_GT(p->x(), poprzedni_prawy) << nazwa;
        poprzedni_prawy = p->geometry().right();
    }

}

TEST_F(Ustawienia, PodpowiedziLamaneZTlemRoli) {
    otworz();
    // Podpowiedzi: tekst, tło roli i odwrotny kolor tekstu.
    struct Podpowiedz {
        QWidget* widzet;
        QString tekst;
        motyw::Rola rola;
    };
    const QString o_dzwieku = "Poinformuj mnie dzwiękiem jeśli ilość w statusie zwiększy się przynajmniej o jeden";
    const Podpowiedz podpowiedzi[] = {
        {ustawienia::token_label_entry, "Token znajdziesz w panelu BaseLinker, Moje konto>>API",
         motyw::Rola::drugorzedny},
        {ustawienia::odczekanie_label_1_combo,
         "Ustawiaj ten parametr ostrożnie. Częste odpytanie API Baselinker może doprowadzić do jego czasowego "
         "zablokowania szczególnie jeśli masz jeszcze inne programy synchronizujące",
         motyw::Rola::ostrzezenie},
        {lista_statusu(1), "Wskaż status którego ilość zamówień chcesz wyświetlić w pierwszym kafelku",
         motyw::Rola::drugorzedny},
        {lista_statusu(2), "Wskaż status którego ilość zamówień chcesz wyświetlić w drugim kafelku",
         motyw::Rola::drugorzedny},
        {lista_statusu(3), "Wskaż status którego ilość zamówień chcesz wyświetlić w trzecim kafelku",
         motyw::Rola::drugorzedny},
        {lista_statusu(4), "Wskaż status którego ilość zamówień chcesz wyświetlić w czwartym kafelku",
         motyw::Rola::drugorzedny},
        {lista_dzwieku(1), o_dzwieku, motyw::Rola::drugorzedny},
        {lista_dzwieku(4), o_dzwieku, motyw::Rola::drugorzedny},
    };
    for (const Podpowiedz& p : podpowiedzi) {
        SCOPED_TRACE(p.widzet->objectName().toStdString());
        // Długa podpowiedź jest łamana między słowami, krótka zostaje w jednej linii; tekst bez zmian.
        EXPECT_EQ(QString(p.widzet->toolTip()).replace(u'\n', u' '), p.tekst);
        EXPECT_EQ(p.widzet->toolTip().contains(u'\n'), p.tekst.size() > 80);
        QToolTip::showText(p.widzet->mapToGlobal(QPoint(3, 3)), p.widzet->toolTip(), p.widzet);
        // Dymek usuwa się sam po schowaniu.
        QPointer<QWidget> dymek;
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->inherits("QTipLabel") && w->isVisible()) {
                    dymek = w;
                    return true;
                }
            }
            return false;
        }));
        // Czytelna szerokość: najwyżej około 80 znaków, nie jedna linia przez pół ekranu.
        EXPECT_LE(dymek->width(), 90 * dymek->fontMetrics().averageCharWidth());
        const QImage obraz = dymek->grab().toImage();
        EXPECT_EQ(obraz.pixelColor(1, 1), motyw::kolor(p.rola));
        EXPECT_EQ(dymek->palette().color(dymek->foregroundRole()), motyw::kolor(motyw::Rola::odwrotny));
        QToolTip::hideText();
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return dymek.isNull() || !dymek->isVisible(); }));
    }

}

TEST_F(Ustawienia, TabulatorPrzezCaleOknoASpacjaZapisujeIZamyka) {
    otworz();
    QWidget* okno = ustawienia::okno_ustawienia;
    // Tabulator z góry na dół przez całe okno.
    QApplication::setActiveWindow(okno);
    ustawienia::token_label_entry->setFocus();
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return ustawienia::token_label_entry->hasFocus(); }));
    const QWidget* kolejnosc[] = {ustawienia::odczekanie_label_1_combo,
                                  ustawienia::limit_zapytan_label_1_combo,
                                  ustawienia::uruchamiaj_po_zalogowaniu_combo,
                                  ustawienia::pelny_ekran_po_zalogowaniu_combo,
                                  lista_statusu(1),
                                  lista_dzwieku(1),
                                  lista_statusu(2),
                                  lista_dzwieku(2),
                                  lista_statusu(3),
                                  lista_dzwieku(3),
                                  lista_statusu(4),
                                  lista_dzwieku(4),
                                  przycisk("Button_zapisz"),
                                  przycisk("Button_zapisz_zamknij"),
                                  przycisk("Button_anuluj"),
                                  ustawienia::token_label_entry};
    const size_t zapytan = serwer.ile_zapytan();
    for (const QWidget* nastepny : kolejnosc) {
        QTest::keyPress(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
        QWidget* fokus = QApplication::focusWidget();
        ASSERT_TRUE(fokus == nastepny || (fokus && fokus->parentWidget() == nastepny))
            << (fokus ? fokus->objectName().toStdString() : "brak") << " zamiast "
            << nastepny->objectName().toStdString();
        QTest::keyRelease(static_cast<QWidget*>(nullptr), Qt::Key_Tab);
    }
    // Tab puszczony po wejściu w pole tokena to też puszczenie klawisza w tym polu.
    EXPECT_TRUE(czekaj_na_pobrania(zapytan + 1));

    // Spacja na przycisku "Zapisz i zamknij" zapisuje i zamyka: całe okno działa z klawiatury.
    QPointer<QWidget> okno_ptr = okno;
    przycisk("Button_zapisz_zamknij")->setFocus();
    klawisz(Qt::Key_Space);
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return okno_ptr.isNull(); }));
    EXPECT_EQ(zapisane(Klucz::status_1_id), "0");
}

TEST_F(Ustawienia, DrugieOtwarcieWysuwaOtwarteBezNowegoPobrania) {
    otworz();
    QWidget* okno = ustawienia::okno_ustawienia;
    ustawienia::token_label_entry->selectAll();  // wpisany token zastępuje zapisany
    QTest::keyClicks(ustawienia::token_label_entry, tajny);
    const size_t zapytan = serwer.ile_zapytan();
    ustawienia::ustawienia_proces();
    EXPECT_EQ(ustawienia::okno_ustawienia, okno);
    EXPECT_EQ(ustawienia::token_label_entry->text(), tajny);
    EXPECT_EQ(serwer.ile_zapytan(), zapytan);
}

// Wiersz limitu zapytań: etykieta, wybory 10..100 co 10, zapisana wartość (także spoza wyborów),
// podpowiedź ostrzegawcza; zapis idzie po odczekaniu.
TEST_F(Ustawienia, WierszLimituZapytanPokazujeZapisanyIZapisujeGo) {
    config::dodanie_pozycji(Klucz::limit_zapytan, "45");
    otworz();
    const auto* etykieta = ustawienia::okno_ustawienia->findChild<QLabel*>("limit_zapytan_label");
    ASSERT_NE(etykieta, nullptr);
    EXPECT_EQ(etykieta->text(), "Limit zapytań na minutę");
    QComboBox* limit = ustawienia::limit_zapytan_label_1_combo;
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->parentWidget()->objectName(), "frame_token");
    EXPECT_EQ(wybory(limit), QStringList({"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}));
    EXPECT_EQ(limit->currentText(), "45");
    EXPECT_TRUE(limit->lineEdit() == nullptr || limit->lineEdit()->isReadOnly());
    EXPECT_TRUE(limit->toolTip().contains("100 zapytań na minutę")) << limit->toolTip().toStdString();
    // Pod etykietami tokena i czasu, nad pierwszym kafelkiem.
    const auto* czas = ustawienia::okno_ustawienia->findChild<QLabel*>("odczekanie_label");
    EXPECT_GT(etykieta->mapTo(ustawienia::okno_ustawienia, QPoint()).y(), czas->mapTo(ustawienia::okno_ustawienia, QPoint()).y());

    ASSERT_TRUE(wybierz_mysza(limit, 9));
    EXPECT_EQ(limit->currentText(), "100");
    dziennik.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::limit_zapytan), "100");
    const auto linie = dziennik.linie();
    const auto odczekanie = std::find(linie.begin(), linie.end(), "Kolumna odczekanie istnieje");
    ASSERT_GE(linie.end() - odczekanie, 4);
    EXPECT_EQ(std::vector<std::string>(odczekanie, odczekanie + 4),
              (std::vector<std::string>{"Kolumna odczekanie istnieje", "Zapisano tresc 5", "Kolumna limit_zapytan istnieje",
                                        "Zapisano tresc 100"}));
}

// Linia pod limitem: pusta przed pierwszym cyklem; potem ile zapytań potrzebował ostatni cykl i co ile
// kafelki naprawdę się odświeżą przy wybranym czasie i limicie, od nowa przy każdej zmianie list.
TEST_F(Ustawienia, OpisLimituMowiCoIleNaprawdeOdswiezaSieKafelki) {
    otworz();
    ASSERT_NE(ustawienia::limit_zapytan_opis, nullptr);
    EXPECT_EQ(ustawienia::limit_zapytan_opis->text(), "");
    delete ustawienia::okno_ustawienia;

    // Cykl pętli, który potrzebował 12 zapytań.
    limit_zapytan::poczatek_cyklu();
    for (int i = 0; i < 12; ++i) {
        const auto miejsce = limit_zapytan::zajmij(limit_zapytan::Kto::petla);
    }
    limit_zapytan::koniec_cyklu();
    otworz();
    const struct {
        int czas;    // pozycja na liście czasu (0: 5 s)
        int limit;   // pozycja na liście limitu (5: 60)
        const char* opis;
    } kroki[] = {
        {0, 5, "Ostatni cykl: 12 zapytań. Przy limicie 60 na minutę kafelki odświeżą się co około 13 s, nie co 5 s"},
        {25, 5, "Ostatni cykl: 12 zapytań. Przy limicie 60 na minutę kafelki odświeżą się co około 30 s"},
        {25, 0, "Ostatni cykl: 12 zapytań. Przy limicie 10 na minutę kafelki odświeżą się co około 90 s, nie co 30 s"},
        {0, 9, "Ostatni cykl: 12 zapytań. Przy limicie 100 na minutę kafelki odświeżą się co około 7 s, nie co 5 s"},
    };
    for (const auto& k : kroki) {
        SCOPED_TRACE(k.opis);
        ASSERT_TRUE(wybierz_mysza(ustawienia::odczekanie_label_1_combo, k.czas));
        ASSERT_TRUE(wybierz_mysza(ustawienia::limit_zapytan_label_1_combo, k.limit));
        EXPECT_EQ(ustawienia::limit_zapytan_opis->text(), QString::fromUtf8(k.opis));
    }
}

// Linia pod limitem mówi, jak liczą się kafelki: przed pierwszym pytaniem dziennika jak dotąd, po pustej
// odpowiedzi dziennika z podpowiedzią o jego włączeniu, a z dziennikiem "Dziennik zdarzeń konta: 1
// zapytanie na cykl". Liczby cykli z prawdziwego liczenia cyklu i limitu (usługi w pamięci, każde
// zapytanie zajmuje miejsce jak prawdziwe). Zrzut obu linii: docs/ustawienia_dziennik.png (z ZELVANO_ZRZUTY=1).
TEST_F(Ustawienia, OpisLimituMowiJakLiczaSieKafelki) {
    using namespace std::chrono_literals;
    std::chrono::seconds przesuniecie{0};
    czekanie::ustaw_zegar([&] { return czekanie::Zegar::now() + przesuniecie; });
    liczenie_dziennika::wyczysc();
    bool zdarzenie = false;
    const auto zapytanie = [] { limit_zapytan::zajmij(limit_zapytan::Kto::petla); };
    liczenie_dziennika::Uslugi uslugi{
        [&](const std::string&) -> odczyt_ilosci::Wynik {
            zapytanie();
            zapytanie();  // strona i pusta strona
            odczyt_ilosci::Ilosc ilosc;
            ilosc.ilosc = 1;
            ilosc.daty_w_statusie = {"1"};
            ilosc.zamowienia = {{"7", "1", 1}};
            return ilosc;
        },
        [&](long long od) -> dziennik_zdarzen::Odczyt {
            zapytanie();
            dziennik_zdarzen::Zdarzenia z;
            if (zdarzenie && od <= 10) {
                z.lista.push_back({10, 3, "7", "", ""});
            }
            return z;
        },
        [&](const std::string&) -> dziennik_zdarzen::Stan { return std::optional<dziennik_zdarzen::Zamowienie>(); }};
    const auto cykl = [&](std::chrono::seconds po) {
        przesuniecie += po;
        limit_zapytan::poczatek_cyklu();
        liczenie_dziennika::cykl({"101", "102", "103", "104"}, uslugi);
        limit_zapytan::koniec_cyklu();
    };
    const auto linia = [&] {
        otworz();
        const QString tekst = ustawienia::limit_zapytan_opis->text();
        const QImage obraz = ustawienia::limit_zapytan_opis->parentWidget()->grab().toImage();
        delete ustawienia::okno_ustawienia;
        ustawienia::okno_ustawienia = nullptr;
        return std::make_pair(tekst, obraz);
    };

    cykl(0s);
    EXPECT_EQ(linia().first, "Ostatni cykl: 8 zapytań. Przy limicie 60 na minutę kafelki odświeżą się co około 8 s, nie co 5 s");
    cykl(liczenie_dziennika::pytanie_dziennika_co);  // dziennik odpowiada pusto
    cykl(5s);
    const auto bez_dziennika = linia();
    EXPECT_EQ(bez_dziennika.first,
              "Ostatni cykl: 8 zapytań. Przy limicie 60 na minutę kafelki odświeżą się co około 8 s, nie co 5 s.\n"
              "Po włączeniu dziennika zdarzeń na koncie (pomoc BaseLinkera) wystarczy 1 zapytanie na cykl");
    zdarzenie = true;
    cykl(liczenie_dziennika::pytanie_dziennika_co);  // zdarzenie: dziennik działa
    cykl(5s);
    const auto z_dziennikiem = linia();
    EXPECT_EQ(z_dziennikiem.first,
              "Dziennik zdarzeń konta: 1 zapytanie na cykl. Przy limicie 60 na minutę kafelki odświeżą się co około 5 s");

    QImage zrzut(std::max(bez_dziennika.second.width(), z_dziennikiem.second.width()),
                 bez_dziennika.second.height() + z_dziennikiem.second.height(), QImage::Format_RGB32);
    zrzut.fill(Qt::white);
    {
        QPainter malarz(&zrzut);
        malarz.drawImage(0, 0, bez_dziennika.second);
        malarz.drawImage(0, bez_dziennika.second.height(), z_dziennikiem.second);
    }
    const char* zrzuty = std::getenv("ZELVANO_ZRZUTY");
    const std::filesystem::path plik = zrzuty && std::string(zrzuty) == "1"
                                           ? pomoce::katalog_zrodel() / "docs" / "ustawienia_dziennik.png"
                                           : std::filesystem::temp_directory_path() / "zelvano-ustawienia_dziennik.png";
    EXPECT_TRUE(zrzut.save(QString::fromStdString(plik.string())));
    liczenie_dziennika::wyczysc();
}

}  // namespace
