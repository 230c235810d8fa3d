// Pole tokena okna ustawień: zapis przy puszczeniu klawisza, pobranie po przerwie w pisaniu, czyszczenie
// końców, za długie wklejenie i nieodczytany token (wspólne: okno_ustawien_fixture.h).
#include <QClipboard>
#include <QStyle>
#include <cstdio>
#include <utility>

#include "okno_ustawien_fixture.h"

namespace {

using namespace okno_ustawien;

TEST_F(Ustawienia, PuszczenieKlawiszaZapisujeTokenIZamieniaWybory) {
    config::dodanie_pozycji(Klucz::status_2, "Stara nazwa ");
    otworz();
    QComboBox* czas = ustawienia::odczekanie_label_1_combo;
    const int wyborow_czasu = czas->count();

    struct Krok {
        const char* opis;
        fb::Odpowiedz odpowiedz;
        QStringList oczekiwane;
    };
    const Krok kroki[] = {
        {"bez wyniku", fb::blad("zły token"), {"NIEAKTYWNE"}},
        {"lista", statusy_konta(), wybory_konta},
        {"pusta lista", fb::lista_statusow({}), {}},
        {"znów lista", statusy_konta(), wybory_konta},
    };
    QString wpisany = tajny;
    ustawienia::token_label_entry->selectAll();  // wpisany token zastępuje zapisany
    QTest::keyClicks(ustawienia::token_label_entry, tajny);
    for (const Krok& krok : kroki) {
        SCOPED_TRACE(krok.opis);
        serwer.ustaw_obsluge([odpowiedz = krok.odpowiedz](const fb::Zapytanie&) { return odpowiedz; });
        serwer.wyczysc_zapis();
        dziennik.wyczysc();
        klawisz(Qt::Key_X);
        wpisany += "x";

        // Zapis od razu, pobranie po przerwie w pisaniu, z tokenem właśnie wpisanym.
        EXPECT_EQ(zapisane(Klucz::token), wpisany.toStdString());
        EXPECT_EQ(linie_dialogu(), std::vector<std::string>{"token zapisany poprawnie"});
        EXPECT_EQ(serwer.ile_zapytan(), 0u);
        ASSERT_TRUE(czekaj_na_pobrania(1));
        const auto zapytania = serwer.zapytania();
        ASSERT_EQ(zapytania.size(), 1u);
        EXPECT_EQ(zapytania[0].naglowek("X-BLToken"), wpisany.toStdString());
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(wybory(lista_statusu(n)), krok.oczekiwane) << n;
        }
        // Bieżące teksty zostają, listy dźwięku i czasu bez zmian.
        EXPECT_EQ(lista_statusu(1)->currentText(), "NIEAKTYWNE");
        EXPECT_EQ(lista_statusu(2)->currentText(), "Stara nazwa ");
        EXPECT_EQ(wybory(lista_dzwieku(1)), QStringList({"TAK", "NIE"}));
        EXPECT_EQ(czas->count(), wyborow_czasu);
        EXPECT_EQ(czas->currentText(), "5");
    }
}

TEST_F(Ustawienia, KlawiszBezZmianyTekstuTezZapisujeIPobiera) {
    otworz();
    ustawienia::token_label_entry->selectAll();  // wpisany token zastępuje zapisany
    QTest::keyClicks(ustawienia::token_label_entry, QString(tajny) + "1");
    for (const Qt::Key kod : {Qt::Key_Shift, Qt::Key_Left, Qt::Key_Control}) {
        SCOPED_TRACE(kod);
        config::dodanie_pozycji(Klucz::token, "inny");
        serwer.wyczysc_zapis();
        dziennik.wyczysc();
        klawisz(kod);
        EXPECT_EQ(zapisane(Klucz::token), std::string(tajny) + "1");
        EXPECT_EQ(linie_dialogu(), std::vector<std::string>{"token zapisany poprawnie"});
        EXPECT_TRUE(czekaj_na_pobrania(1));
    }
    // Samo puszczenie Shift przy wielkiej literze też liczy się jako klawisz.
    serwer.wyczysc_zapis();
    dziennik.wyczysc();
    // QTest naciska i puszcza Shift osobno: dwa puszczenia i dwa zapisy, po przerwie jedno pobranie.
    QTest::keyClick(ustawienia::token_label_entry, 'Q', Qt::ShiftModifier);
    EXPECT_EQ(linie_dialogu(), (std::vector<std::string>{"token zapisany poprawnie", "token zapisany poprawnie"}));
    EXPECT_TRUE(czekaj_na_pobrania(1));
    // Strzałka w lewo przesunęła kursor przed "1".
    EXPECT_EQ(zapisane(Klucz::token), std::string(tajny) + "Q1");
}

TEST_F(Ustawienia, PoleTokenaMaskujeZnaki) {
    otworz();
    // Pole tokena maskuje każdy znak.
    EXPECT_EQ(ustawienia::token_label_entry->echoMode(), QLineEdit::Password);
    ustawienia::token_label_entry->selectAll();  // wpisany token zastępuje zapisany
    QTest::keyClicks(ustawienia::token_label_entry, "abc");
    const QChar maska(ustawienia::token_label_entry->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter));
    EXPECT_EQ(ustawienia::token_label_entry->displayText(), QString(3, maska));

}

// Token wpisany klawisz po klawiszu: zapis przy każdym puszczeniu, a lista statusów pobrana raz, po
// przerwie w pisaniu, z całym tokenem. Wklejenie myszą (bez klawisza) też zapisuje i pobiera po przerwie.
TEST_F(Ustawienia, PisanieTokenaPobieraListeRazPoPrzerwie) {
    otworz();
    serwer.wyczysc_zapis();
    dziennik.wyczysc();
    const std::string token = "0123456789abcdefghij0123456789ABCDEFGHIJ";
    ustawienia::token_label_entry->selectAll();  // wpisany token zastępuje zapisany
    for (const char znak : token) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), znak);
        QTest::qWait(60);  // szybkie, ale ludzkie pisanie
    }
    const auto linie = dziennik.linie();
    EXPECT_EQ(std::count(linie.begin(), linie.end(), "token zapisany poprawnie"), 40);
    // Zwykle jedno pobranie po ostatnim klawiszu; na zajętej maszynie przerwa między klawiszami bywa
    // dłuższa niż 0,7 s, więc najwyżej kilka, nigdy 40. Ostatnie zawsze z całym tokenem.
    pomoce::czekaj_z_petla_qt([&] { return serwer.ile_zapytan() >= 1; }, std::chrono::milliseconds(3000));
    QTest::qWait(ustawienia::przerwa_w_pisaniu_ms + 200);
    const auto pobrania = serwer.zapytania();
    ASSERT_GE(pobrania.size(), 1u);
    EXPECT_LE(pobrania.size(), 3u);
    EXPECT_EQ(pobrania.back().naglowek("X-BLToken"), token);
    EXPECT_EQ(wybory(lista_statusu(1)), wybory_konta);

    serwer.wyczysc_zapis();
    ustawienia::token_label_entry->selectAll();
    QApplication::clipboard()->setText("wklejony");
    ustawienia::token_label_entry->paste();
    ASSERT_TRUE(czekaj_na_pobrania(1));
    EXPECT_EQ(zapisane(Klucz::token), "wklejony");
    EXPECT_EQ(serwer.zapytania()[0].naglowek("X-BLToken"), "wklejony");
}

// Token wklejony z klawiatury (Ctrl+V) ze znakiem nowej linii, odstępami albo znakami niewidocznymi na
// końcach (niełamliwa spacja, spacja zerowej szerokości, separator linii, BOM), jak kopia ze strony albo
// z dokumentu: w pliku i w zapytaniu bez nich; znak niewidoczny w środku zostaje.
TEST_F(Ustawienia, WklejonyTokenBezOdstepowNaKoncach) {
    otworz();
    const std::pair<QString, std::string> przypadki[] = {
        {"ABC-123\n", "ABC-123"},
        {"  ABC-124\r\n", "ABC-124"},
        {"\tABC-125 ", "ABC-125"},
        {QString::fromUtf8("\u00A0ABC-126\u00A0"), "ABC-126"},
        {QString::fromUtf8("\u200BABC-127\u2028"), "ABC-127"},
        {QString::fromUtf8("\uFEFFABC-128\u200B\u00A0 "), "ABC-128"},
        {QString::fromUtf8("ABC\u200B-129\u200E"), "ABC\u200B-129"},
    };
    for (const auto& [wklejony, oczekiwany] : przypadki) {
        const std::string widoczny = QString(wklejony).replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t").toStdString();
        SCOPED_TRACE(widoczny);
        serwer.wyczysc_zapis();
        ustawienia::token_label_entry->setFocus();
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return ustawienia::token_label_entry->hasFocus(); }));
        klawisz(Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->setText(wklejony);
        klawisz(Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(czekaj_na_pobrania(1));
        std::printf("wklejone \"%s\": zapisany token \"%s\"\n", widoczny.c_str(), zapisane(Klucz::token).c_str());
        EXPECT_EQ(zapisane(Klucz::token), oczekiwany);
        EXPECT_EQ(serwer.zapytania()[0].naglowek("X-BLToken"), oczekiwany);
        // Zapis przyciskiem tak samo.
        QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
        EXPECT_EQ(zapisane(Klucz::token), oczekiwany);
    }
}

// Wklejenie, po którym pole miałoby więcej znaków, niż mieści (32767), pole odrzuca w całości, zamiast
// uciąć je po cichu: tekst pola i zapisany token bez zmian, jedno powiadomienie mówi dlaczego. Tekst
// dokładnie na długość pola pole przyjmuje.
TEST_F(Ustawienia, ZaDlugieWklejenieDoPolaTokenaJestOdrzucone) {
    otworz();
    ustawienia::token_label_entry->selectAll();  // wpisany token zastępuje zapisany
    QTest::keyClicks(ustawienia::token_label_entry, "abc");
    ASSERT_EQ(zapisane(Klucz::token), "abc");
    // Powiadomienia o długości tokena. Przerwa w pisaniu (przerwa_w_pisaniu_ms) po zmianie tekstu pobiera
    // listę statusów z nowym tokenem i ta ma własne powiadomienie ("Błąd połączenia"); na wolnej maszynie
    // przychodzi ono w czasie tych sprawdzeń, a do nich nie należy.
    const auto o_dlugosci = [this] {
        pomoce::Zapis_powiadomien::Lista wynik;
        for (const auto& t : zapisane_toasty()) {
            if (t.first == ustawienia::tytul_dlugiego_tokena) {
                wynik.push_back(t);
            }
        }
        return wynik;
    };
    for (const int dlugosc : {40000, 32765}) {
        SCOPED_TRACE(dlugosc);
        toasty.wyczysc();
        QApplication::clipboard()->setText(QString(dlugosc, 'x'));
        klawisz(Qt::Key_V, Qt::ControlModifier);
        QTest::qWait(100);
        EXPECT_EQ(ustawienia::token_label_entry->text(), "abc");
        EXPECT_EQ(zapisane(Klucz::token), "abc");
        ASSERT_EQ(o_dlugosci().size(), 1u);
        EXPECT_EQ(o_dlugosci()[0].second, ustawienia::tresc_dlugiego_tokena);
    }
    toasty.wyczysc();
    QApplication::clipboard()->setText(QString(32764, 'x'));
    klawisz(Qt::Key_V, Qt::ControlModifier);
    QTest::qWait(100);
    EXPECT_EQ(ustawienia::token_label_entry->text().size(), 32767);
    EXPECT_EQ(zapisane(Klucz::token).size(), 32767u);
    EXPECT_TRUE(o_dlugosci().empty());
    // Klawisz ponad pełne pole też nie wchodzi.
    klawisz(Qt::Key_Y);
    QTest::qWait(100);
    EXPECT_EQ(ustawienia::token_label_entry->text().size(), 32767);
    EXPECT_EQ(o_dlugosci().size(), 1u);
}

// Plik zajęty przez inny program dłużej niż 5 s w chwili otwarcia: tokenu nie odczytano, pole pokazuje
// zastępstwo. Zapis bez dotykania pola nie kasuje zapisanego tokenu (ani przy puszczeniu klawisza, który
// nie zmienia tekstu), mówi o tym powiadomieniem i zostawia okno; wpisany token zapisuje się jak zwykle.
TEST_F(Ustawienia, NieodczytanyTokenNieJestNadpisywanyZastepstwem) {
    config::dodanie_pozycji(Klucz::token, tajny);
    config::dodanie_pozycji(Klucz::status_1, "Nowe ");
    config::dodanie_pozycji(Klucz::status_1_id, "17");
    {
        // 8 s: odczyt tokena zawodzi po 5 s, a pobranie, które czyta go zaraz potem, czeka już krócej.
        pomoce::Blokada_innego_procesu blokada(8.0);
        ASSERT_TRUE(blokada.zalozona);
        otworz();
    }
    EXPECT_TRUE(w_dzienniku("Nie mogę ofczytać kolumny token"));
    EXPECT_FALSE(w_dzienniku("Nie mogę ofczytać kolumny status_1"));
    EXPECT_EQ(ustawienia::token_label_entry->text(), "");

    klawisz(Qt::Key_Shift);
    EXPECT_EQ(zapisane(Klucz::token), tajny);
    toasty.wyczysc();
    dziennik.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz_zamknij"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::token), tajny);
    EXPECT_TRUE(w_dzienniku("Nie zapisano kolumny token: jej wartości nie odczytano przy otwarciu okna"));
    EXPECT_FALSE(w_dzienniku("token zapisany poprawnie"));
    EXPECT_EQ(zapisane(Klucz::status_1_id), "17");
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0].first, "Błąd zapisu");
    ASSERT_NE(ustawienia::okno_ustawienia, nullptr);

    QTest::keyClicks(ustawienia::token_label_entry, "nowy");
    EXPECT_EQ(zapisane(Klucz::token), "nowy");
    toasty.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::token), "nowy");
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0].second, "Ustawienia zostały zapisane");
}

}  // namespace
