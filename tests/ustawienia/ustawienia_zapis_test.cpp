// Zapis okna ustawień: wszystkie klucze w jednym przebiegu, linie dziennika, pominięte zastępstwa, zajęty
// plik, zapisany limit od razu i start po zalogowaniu (wspólne: okno_ustawien_fixture.h).
#include <sqlite3.h>

#include <QLabel>
#include <QPointer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

#include "czekanie.h"
#include "dziennik.h"
#include "limit_zapytan.h"
#include "odczyt_ilosci.h"
#include "okno_ustawien_fixture.h"
#include "powiadomienie.h"
#include "start_po_zalogowaniu.h"

namespace {

using namespace okno_ustawien;

TEST_F(Ustawienia, SwiezyPlikPokazujeDomyslneAZapisDajeIdZeroICztery) {
    config::dodanie_pozycji(Klucz::token, "");
    serwer.ustaw_obsluge(statusy_z_tokenem);
    otworz();
    EXPECT_EQ(ustawienia::token_label_entry->text(), "");
    EXPECT_EQ(ustawienia::odczekanie_label_1_combo->currentText(), "5");
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(lista_statusu(n)->currentText(), "NIEAKTYWNE") << n;
        EXPECT_EQ(wybory(lista_statusu(n)), QStringList{}) << n;
        EXPECT_EQ(lista_dzwieku(n)->currentText(), "TAK") << n;
        EXPECT_EQ(wybory(lista_dzwieku(n)), QStringList({"TAK", "NIE"})) << n;
    }
    // Tokenu nikt jeszcze nie wpisał: żadnego pobrania, a linia pod limitem nic nie mówi o usłudze.
    EXPECT_EQ(serwer.ile_zapytan(), 0u);
    EXPECT_TRUE(w_dzienniku("Pobrane statusy: brak, nie wysłano zapytania (brak tokenu)"));
    EXPECT_EQ(ustawienia::limit_zapytan_opis->text().indexOf("BaseLinker"), -1)
        << ustawienia::limit_zapytan_opis->text().toStdString();
    EXPECT_TRUE(zapisane_toasty().empty());

    dziennik.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);

    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(zapisane(config::klucz_status(n)), "NIEAKTYWNE") << n;
        EXPECT_EQ(zapisane(config::klucz_status_id(n)), "0") << n;
        EXPECT_EQ(zapisane(config::klucz_status_sound(n)), "TAK") << n;
    }
    EXPECT_EQ(zapisane(Klucz::odczekanie), "5");
    EXPECT_EQ(zapisane(Klucz::token), "");
    EXPECT_EQ(linie_dialogu(),
              (std::vector<std::string>{"token zapisany poprawnie", "Błąd zapisu status 1 lub NIEAKTYWNE",
                                        "Błąd zapisu status 2", "Błąd zapisu status 3", "Błąd zapisu status 4"}));
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0], std::make_pair(QString("Informacja"), QString("Ustawienia zostały zapisane")));
    // "Zapisz" zostawia okno otwarte; zapis nie pyta usługi.
    EXPECT_TRUE(ustawienia::okno_ustawienia->isVisible());
    EXPECT_EQ(serwer.ile_zapytan(), 0u);
}

// Nieczytelna nazwa statusu: widżet pokazuje zastępstwo, które nie jest ani "NIEAKTYWNE", ani wyborem
// z "id>". Zapis bez ruszania tej listy nie zapisuje ani nazwy, ani id kafelka (para w pliku zostaje, jaka
// była), mówi o tym powiadomieniem o nieudanym zapisie i zostawia okno; reszta kluczy idzie jak zwykle.
// Wybór statusu przez użytkownika zapisuje się potem normalnie.
TEST_F(Ustawienia, PlikBezKolumnyStatusuNieZapisujeZastepstwa) {
    ASSERT_EQ(pomoce::plik_ustawien_z_sql("CREATE TABLE ustawienia (token text, status_1 text, status_1_id text, "
                                          "status_sound_1 text, status_2_id text, status_sound_2 text, status_3 text, "
                                          "status_3_id text, status_sound_3 text, status_4 text, status_4_id text, "
                                          "status_sound_4 text, odczekanie text, limit_zapytan text, "
                                          "uruchamiaj_po_zalogowaniu text, pelny_ekran_po_zalogowaniu text);"
                                          "INSERT INTO ustawienia VALUES ('tajnyTOKENkonta', 'Nowe ', '17', 'TAK', '18', 'NIE', "
                                          "'NIEAKTYWNE', '', 'TAK', 'NIEAKTYWNE', '', 'TAK', '5', '60', 'NIE', 'NIE')"),
              "");
    otworz();
    EXPECT_TRUE(w_dzienniku("Nie mogę ofczytać kolumny status_2"));
    EXPECT_EQ(lista_statusu(2)->currentText(), "Nie odczytano statusu");
    EXPECT_NE(lista_statusu(2)->currentText(), "NIEAKTYWNE");
    EXPECT_EQ(lista_statusu(2)->currentText().indexOf("id>"), -1);

    dziennik.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz_zamknij"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::status_2_id), "18");
    EXPECT_EQ(zapisane(Klucz::status_2), "<brak>");
    EXPECT_EQ(zapisane(Klucz::status_1_id), "17");
    EXPECT_EQ(zapisane(Klucz::status_sound_2), "NIE");
    EXPECT_TRUE(w_dzienniku("Nie zapisano kolumny status_2: jej wartości nie odczytano przy otwarciu okna"));
    EXPECT_FALSE(w_dzienniku("Utworzono kolumne status_2"));
    EXPECT_FALSE(w_dzienniku("Błąd zapisu status 2"));
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0], std::make_pair(QString("Błąd zapisu"), tresc_pominietych));
    ASSERT_NE(ustawienia::okno_ustawienia, nullptr);
    EXPECT_TRUE(ustawienia::okno_ustawienia->isVisible());

    // Status wybrany przez użytkownika to już jego wartość: zapisuje się z id.
    ASSERT_TRUE(wybierz_mysza(lista_statusu(2), 2));
    dziennik.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::status_2), "Wysłane ");
    EXPECT_EQ(zapisane(Klucz::status_2_id), "19");
    EXPECT_EQ(zapisane_toasty().back().second, "Ustawienia zostały zapisane");
}

// Zapis, w którym choć jeden zapis do pliku zawiódł: powiadomienie o niepowodzeniu zamiast "zapisane",
// okno zostaje otwarte nawet przy "Zapisz i zamknij", a po usunięciu przyczyny ten sam zapis się udaje.
TEST_F(Ustawienia, NieudanyZapisMowiOTymIZostawiaOkno) {
    for (const auto rodzaj : {pomoce::Inny_katalog::Rodzaj::pelny_dysk, pomoce::Inny_katalog::Rodzaj::tylko_do_odczytu}) {
        const bool pelny = rodzaj == pomoce::Inny_katalog::Rodzaj::pelny_dysk;
        SCOPED_TRACE(pelny ? "pełny dysk" : "plik tylko do odczytu");
        config::dodanie_pozycji(Klucz::status_3, "Wysłane ");
        config::dodanie_pozycji(Klucz::status_3_id, "19");
        config::dodanie_pozycji(Klucz::status_2_id, "");
        {
            pomoce::Inny_katalog niezapisywalny(rodzaj);
            POMIN_Z_POWODEM(niezapisywalny.powod_pominiecia);
            ASSERT_TRUE(niezapisywalny.gotowe()) << niezapisywalny.blad;
            otworz();
            // Odczyty działają: okno pokazuje zapisane wartości.
            EXPECT_EQ(lista_statusu(3)->currentText(), "Wysłane ");
            ASSERT_TRUE(wybierz_mysza(lista_statusu(2), 1));
            ASSERT_TRUE(wybierz_mysza(lista_dzwieku(2), 1));
            toasty.wyczysc();
            dziennik.wyczysc();
            QTest::mouseClick(przycisk("Button_zapisz_zamknij"), Qt::LeftButton);
            QTest::qWait(100);
            ASSERT_NE(ustawienia::okno_ustawienia, nullptr);
            EXPECT_TRUE(ustawienia::okno_ustawienia->isVisible());
            ASSERT_EQ(zapisane_toasty().size(), 1u);
            const config::Problem problem = pelny ? config::Problem::brak_miejsca : config::Problem::tylko_do_odczytu;
            EXPECT_EQ(zapisane_toasty()[0], std::make_pair(QString("Błąd zapisu"), tresc_bledu_zapisu(problem)));
            // Nic nie trafiło do pliku, więc żaden kafelek ani token nie ma linii udanego zapisu; w dzienniku
            // dlaczego.
            EXPECT_EQ(linie_dialogu(),
                      (std::vector<std::string>{"Błąd zapisu tokena", "Błąd zapisu status 1 lub NIEAKTYWNE",
                                                "Błąd zapisu status 2", "Błąd zapisu status 3",
                                                "Błąd zapisu status 4"}));
            EXPECT_TRUE(w_dzienniku("Nie zapisano ustawień: " + std::string(config::tekst_problemu(problem))));
            EXPECT_EQ(zapisane(Klucz::status_2_id), "");
        }
        // Znów można pisać: ten sam zapis z tym, co zostało w oknie, się udaje i zamyka okno.
        toasty.wyczysc();
        QPointer<QWidget> okno = ustawienia::okno_ustawienia;
        QTest::mouseClick(przycisk("Button_zapisz_zamknij"), Qt::LeftButton);
        EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return okno.isNull(); }));
        ASSERT_EQ(zapisane_toasty().size(), 1u);
        EXPECT_EQ(zapisane_toasty()[0].second, "Ustawienia zostały zapisane");
        EXPECT_EQ(zapisane(Klucz::status_2), "W realizacji ");
        EXPECT_EQ(zapisane(Klucz::status_2_id), "18");
        EXPECT_EQ(zapisane(Klucz::status_sound_2), "NIE");
        EXPECT_EQ(zapisane(Klucz::status_3_id), "19");
    }
}

TEST_F(Ustawienia, StatusWybranyKlawiaturaICzasMyszaZapisuja) {
    otworz();
    // Fokus na liście kafelka 2 (drogę tabulatorem sprawdza test kolejności), strzałką w dół pierwsza pozycja.
    QApplication::setActiveWindow(ustawienia::okno_ustawienia);
    lista_statusu(2)->setFocus();
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return lista_statusu(2)->hasFocus(); }));
    klawisz(Qt::Key_Down);
    EXPECT_EQ(lista_statusu(2)->currentText(), "Nowe id>17");
    klawisz(Qt::Key_Down);
    EXPECT_EQ(lista_statusu(2)->currentText(), "W realizacji id>18");

    // "30" to 26. pozycja listy czasu (5, 6, ..., 30).
    ASSERT_EQ(ustawienia::odczekanie_label_1_combo->count(), 116);
    EXPECT_EQ(ustawienia::odczekanie_label_1_combo->itemText(0), "5");
    EXPECT_EQ(ustawienia::odczekanie_label_1_combo->itemText(115), "120");
    ASSERT_TRUE(wybierz_mysza(ustawienia::odczekanie_label_1_combo, 25));
    EXPECT_EQ(ustawienia::odczekanie_label_1_combo->currentText(), "30");
    // Dźwięk kafelka 3 myszą na "NIE".
    ASSERT_TRUE(wybierz_mysza(lista_dzwieku(3), 1));

    dziennik.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::status_2), "W realizacji ");
    EXPECT_EQ(zapisane(Klucz::status_2_id), "18");
    EXPECT_EQ(zapisane(Klucz::odczekanie), "30");
    EXPECT_EQ(zapisane(Klucz::status_sound_3), "NIE");
    EXPECT_EQ(zapisane(Klucz::status_sound_2), "TAK");
    EXPECT_EQ(linie_dialogu(),
              (std::vector<std::string>{"token zapisany poprawnie", "Błąd zapisu status 1 lub NIEAKTYWNE",
                                        "status 2 zapisany poprawnie", "Błąd zapisu status 3", "Błąd zapisu status 4"}));
}

TEST_F(Ustawienia, NieaktywneDlaKafelka1I4DajeIdZeroIWlasneLinie) {
    config::dodanie_pozycji(Klucz::status_1, "Nowe ");
    config::dodanie_pozycji(Klucz::status_1_id, "17");
    config::dodanie_pozycji(Klucz::status_4, "W realizacji ");
    config::dodanie_pozycji(Klucz::status_4_id, "18");
    otworz();
    EXPECT_EQ(lista_statusu(1)->currentText(), "Nowe ");
    EXPECT_EQ(lista_statusu(4)->currentText(), "W realizacji ");

    // Puszczenie klawisza, którego pobranie nic nie daje: jedynym wyborem zostaje "NIEAKTYWNE".
    serwer.ustaw_obsluge([](const fb::Zapytanie&) { return fb::blad("zły token"); });
    klawisz(Qt::Key_End);
    ASSERT_TRUE(czekaj_na_pobrania(2));
    ASSERT_EQ(wybory(lista_statusu(1)), QStringList{"NIEAKTYWNE"});

    lista_statusu(1)->setFocus();
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return lista_statusu(1)->hasFocus(); }));
    klawisz(Qt::Key_Down);
    ASSERT_TRUE(wybierz_mysza(lista_statusu(4), 0));
    EXPECT_EQ(lista_statusu(1)->currentText(), "NIEAKTYWNE");
    EXPECT_EQ(lista_statusu(4)->currentText(), "NIEAKTYWNE");

    dziennik.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    for (const int n : {1, 4}) {
        EXPECT_EQ(zapisane(config::klucz_status(n)), "NIEAKTYWNE") << n;
        EXPECT_EQ(zapisane(config::klucz_status_id(n)), "0") << n;
    }
    EXPECT_EQ(linie_dialogu(),
              (std::vector<std::string>{"token zapisany poprawnie", "Błąd zapisu status 1 lub NIEAKTYWNE",
                                        "Błąd zapisu status 2", "Błąd zapisu status 3", "Błąd zapisu status 4"}));
    // Odpowiedź "ERROR" to nie błąd połączenia: bez powiadomienia, tylko zapis.
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0].first, "Informacja");
}

TEST_F(Ustawienia, ZapisanaNazwaWracaNiezmienionaZTymSamymId) {
    config::dodanie_pozycji(Klucz::status_3, "Wysłane ");
    config::dodanie_pozycji(Klucz::status_3_id, "19");
    config::dodanie_pozycji(Klucz::status_sound_3, "NIE");
    config::dodanie_pozycji(Klucz::odczekanie, "45");
    otworz();
    EXPECT_EQ(lista_statusu(3)->currentText(), "Wysłane ");
    EXPECT_EQ(lista_dzwieku(3)->currentText(), "NIE");
    EXPECT_EQ(ustawienia::odczekanie_label_1_combo->currentText(), "45");

    dziennik.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::status_3), "Wysłane ");
    EXPECT_EQ(zapisane(Klucz::status_3_id), "19");
    EXPECT_EQ(zapisane(Klucz::status_sound_3), "NIE");
    EXPECT_EQ(zapisane(Klucz::odczekanie), "45");
    EXPECT_TRUE(w_dzienniku("Błąd zapisu status 3"));
    EXPECT_FALSE(w_dzienniku("status 3 zapisany poprawnie"));
}

TEST_F(Ustawienia, AnulujIZamkniecieOknaNieZapisujaNicPozaWpisanymTokenem) {
    for (const bool przyciskiem : {true, false}) {
        SCOPED_TRACE(przyciskiem ? "Anuluj" : "zamknięcie okna");
        config::dodanie_pozycji(Klucz::token, token_konta);
        otworz();
        ustawienia::token_label_entry->selectAll();  // wpisany token zastępuje zapisany
        QTest::keyClicks(ustawienia::token_label_entry, tajny);
        ASSERT_TRUE(wybierz_mysza(lista_statusu(2), 0));
        ASSERT_TRUE(wybierz_mysza(lista_dzwieku(2), 1));
        ASSERT_TRUE(wybierz_mysza(ustawienia::odczekanie_label_1_combo, 10));
        const size_t toastow = zapisane_toasty().size();

        QPointer<QWidget> okno = ustawienia::okno_ustawienia;
        if (przyciskiem) {
            QTest::mouseClick(przycisk("Button_anuluj"), Qt::LeftButton);
        } else {
            okno->close();
        }
        EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return okno.isNull(); }));
        EXPECT_EQ(ustawienia::okno_ustawienia, nullptr);
        EXPECT_EQ(ustawienia::label_2_combo, nullptr);

        EXPECT_EQ(zapisane(Klucz::token), tajny);
        EXPECT_EQ(zapisane(Klucz::status_2), "NIEAKTYWNE");
        EXPECT_EQ(zapisane(Klucz::status_2_id), "");
        EXPECT_EQ(zapisane(Klucz::status_sound_2), "TAK");
        EXPECT_EQ(zapisane(Klucz::odczekanie), "5");
        EXPECT_EQ(zapisane_toasty().size(), toastow);
        EXPECT_TRUE(linie_dialogu().empty() || linie_dialogu().back() == "token zapisany poprawnie");
    }
}

TEST_F(Ustawienia, ZapiszIZamknijZostawiaPrawdziwePowiadomienie) {
    powiadomienie::ustaw_pokazywacz(nullptr);
    otworz();
    QPointer<QWidget> okno = ustawienia::okno_ustawienia;
    QTest::mouseClick(przycisk("Button_zapisz_zamknij"), Qt::LeftButton);
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return okno.isNull(); }));
    EXPECT_EQ(zapisane(Klucz::status_1_id), "0");

    auto pokazane = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("Powiadomienie") && w->isVisible()) {
                for (QLabel* etykieta : w->findChildren<QLabel*>()) {
                    if (etykieta->text() == "Ustawienia zostały zapisane") {
                        return true;
                    }
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(pokazane());
    QTest::qWait(500);
    EXPECT_TRUE(pokazane());
}

// Nazwa statusu z "id>" w środku zachowuje swoje id: id to tekst po ostatnim " id>". Tak zapisana nazwa,
// pokazywana przy następnym otwarciu, zapisuje się z powrotem cała, a id zostaje.
TEST_F(Ustawienia, NazwaZIdWSrodkuZachowujeSwojeId) {
    serwer.ustaw_obsluge([](const fb::Zapytanie&) {
        return fb::lista_statusow(
            {{"5", fb::napis("Zwrot id>pilny")}, {"6", fb::napis("Nowe")}, {"7", fb::napis("a id>b id>")}});
    });
    otworz();
    ASSERT_EQ(wybory(lista_statusu(3)), QStringList({"Zwrot id>pilny id>5", "Nowe id>6", "a id>b id> id>7"}));
    ASSERT_TRUE(wybierz_mysza(lista_statusu(2), 2));
    ASSERT_TRUE(wybierz_mysza(lista_statusu(3), 0));
    ASSERT_TRUE(wybierz_mysza(lista_statusu(4), 1));
    dziennik.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz_zamknij"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::status_2), "a id>b id> ");
    EXPECT_EQ(zapisane(Klucz::status_2_id), "7");
    EXPECT_EQ(zapisane(Klucz::status_3), "Zwrot id>pilny ");
    EXPECT_EQ(zapisane(Klucz::status_3_id), "5");
    EXPECT_EQ(zapisane(Klucz::status_4), "Nowe ");
    EXPECT_EQ(zapisane(Klucz::status_4_id), "6");
    for (const char* linia : {"status 2 zapisany poprawnie", "status 3 zapisany poprawnie", "status 4 zapisany poprawnie"}) {
        EXPECT_TRUE(w_dzienniku(linia)) << linia;
    }

    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return ustawienia::okno_ustawienia == nullptr; }));
    otworz();
    EXPECT_EQ(lista_statusu(3)->currentText(), "Zwrot id>pilny ");
    dziennik.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::status_2), "a id>b id> ");
    EXPECT_EQ(zapisane(Klucz::status_2_id), "7");
    EXPECT_EQ(zapisane(Klucz::status_3), "Zwrot id>pilny ");
    EXPECT_EQ(zapisane(Klucz::status_3_id), "5");
    EXPECT_TRUE(w_dzienniku("Błąd zapisu status 3"));
    // Wybrana na nowo ta sama pozycja to znów wybór statusu.
    ASSERT_TRUE(wybierz_mysza(lista_statusu(3), 0));
    dziennik.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::status_3), "Zwrot id>pilny ");
    EXPECT_EQ(zapisane(Klucz::status_3_id), "5");
    EXPECT_TRUE(w_dzienniku("status 3 zapisany poprawnie"));
}

// Zapis od początku do końca jedną asercją nad całym dziennikiem: w jednej transakcji linie magazynu dla
// tokena, nazwy i id kafelków 1 do 4 po kolei (nazwa z pliku z id swojego statusu z listy), czterech flag
// dźwięku, odczekania, limitu i startu po zalogowaniu; po zapisie linie tokena i kafelków, na końcu linia
// wpisu startu po zalogowaniu.
TEST_F(Ustawienia, CalyDziennikZapisuWKolejnosci) {
    config::dodanie_pozycji(Klucz::status_3, "Wysłane ");
    config::dodanie_pozycji(Klucz::status_3_id, "19");
    otworz();
    ASSERT_TRUE(wybierz_mysza(lista_statusu(1), 1));
    ASSERT_TRUE(wybierz_mysza(lista_statusu(4), 0));
    ASSERT_TRUE(wybierz_mysza(lista_dzwieku(2), 1));
    dziennik.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    EXPECT_EQ(dziennik.linie(), (std::vector<std::string>{
                                    "Kolumna token istnieje", "Zapisano tresc",
                                    "Kolumna status_1 istnieje", "Zapisano tresc W realizacji ",
                                    "Kolumna status_1_id istnieje", "Zapisano tresc 18",
                                    "Kolumna status_2 istnieje", "Zapisano tresc NIEAKTYWNE",
                                    "Kolumna status_2_id istnieje", "Zapisano tresc 0",
                                    "Kolumna status_3 istnieje", "Zapisano tresc Wysłane ",
                                    "Kolumna status_3_id istnieje", "Zapisano tresc 19",
                                    "Kolumna status_4 istnieje", "Zapisano tresc Nowe ",
                                    "Kolumna status_4_id istnieje", "Zapisano tresc 17",
                                    "Kolumna status_sound_1 istnieje", "Zapisano tresc TAK",
                                    "Kolumna status_sound_2 istnieje", "Zapisano tresc NIE",
                                    "Kolumna status_sound_3 istnieje", "Zapisano tresc TAK",
                                    "Kolumna status_sound_4 istnieje", "Zapisano tresc TAK",
                                    "Kolumna odczekanie istnieje", "Zapisano tresc 5",
                                    "Kolumna limit_zapytan istnieje", "Zapisano tresc 60",
                                    "Kolumna uruchamiaj_po_zalogowaniu istnieje", "Zapisano tresc NIE",
                                    "Kolumna pelny_ekran_po_zalogowaniu istnieje", "Zapisano tresc NIE",
                                    "token zapisany poprawnie", "status 1 zapisany poprawnie", "Błąd zapisu status 2",
                                    "Błąd zapisu status 3", "status 4 zapisany poprawnie",
                                    "Start po zalogowaniu wyłączony, bez wpisu: " +
                                        pomoce::wpis_autostartu().string()}));
}

TEST_F(Ustawienia, BezOknaZapisNicNieRobi) {
    ASSERT_EQ(ustawienia::okno_ustawienia, nullptr);
    dziennik.wyczysc();
    ustawienia::zapis_do_bazy("zamknij");
    EXPECT_TRUE(dziennik.linie().empty());
    EXPECT_TRUE(zapisane_toasty().empty());
}

// Tabela bez wiersza: zapis nie trafia nigdzie. Linia błędu zamiast "Zapisano tresc", dalsze zapisy
// pominięte jak przy zajętym pliku, powiadomienie o nieudanym zapisie, okno zostaje otwarte.
TEST_F(Ustawienia, TabelaBezWierszaZapisMowiOBledzie) {
    otworz();
    ASSERT_TRUE(wybierz_mysza(lista_statusu(2), 1));
    ASSERT_EQ(pomoce::plik_ustawien_z_sql("CREATE TABLE ustawienia (token text, status_1 text, status_1_id text, "
                                          "status_sound_1 text, status_2 text, status_2_id text, status_sound_2 text, "
                                          "status_3 text, status_3_id text, status_sound_3 text, status_4 text, "
                                          "status_4_id text, status_sound_4 text, odczekanie text, limit_zapytan text)"),
              "");
    dziennik.wyczysc();
    toasty.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz_zamknij"), Qt::LeftButton);
    const auto linie = dziennik.linie();
    EXPECT_EQ(std::count(linie.begin(), linie.end(), "Problem z zapisaniem treści kolumny"), 1);
    for (const std::string& linia : linie) {
        EXPECT_FALSE(linia.starts_with("Zapisano tresc")) << linia;
    }
    for (const char* klucz : {"status_1", "status_2", "status_2_id", "status_sound_4", "odczekanie", "limit_zapytan"}) {
        EXPECT_TRUE(w_dzienniku(std::string("Pominięto zapis kolumny ") + klucz)) << klucz;
    }
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0],
              std::make_pair(QString("Błąd zapisu"), tresc_bledu_zapisu(config::Problem::bez_ustawien)));
    ASSERT_NE(ustawienia::okno_ustawienia, nullptr);
    EXPECT_TRUE(ustawienia::okno_ustawienia->isVisible());
}

// Inny program chwyta plik ustawień do zapisu w chwili, gdy zapis okna zapisał już nową nazwę statusu
// (połączenie bez czekania: bierze blokadę tylko, gdy jest wolna, i trzyma ją do końca kliknięcia). Nazwa
// nigdy nie zostaje w pliku z id innego statusu: para jest cała nowa (zapis "status 2 zapisany poprawnie")
// albo cała stara, a wtedy zapis mówi, że się nie udał.
TEST_F(Ustawienia, NazwaIIdStatusuNieRozchodzaSieGdyInnyProgramBierzePlik) {
    config::dodanie_pozycji(Klucz::status_2, "Wysłane ");
    config::dodanie_pozycji(Klucz::status_2_id, "19");
    otworz();
    ASSERT_TRUE(wybierz_mysza(lista_statusu(2), 0));
    sqlite3* inny = nullptr;
    bool chwycil = false;
    const auto zapisz_linie = [this](std::string_view linia) {
        std::lock_guard<std::mutex> lock(dziennik.blokada);
        dziennik.zebrane.emplace_back(linia);
    };
    dziennik::ustaw_ujscie([&](std::string_view linia) {
        zapisz_linie(linia);
        if (linia != "Zapisano tresc Nowe " || inny) {
            return;
        }
        if (sqlite3_open_v2("zelvano.db", &inny, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            chwycil = sqlite3_exec(inny, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
    });
    toasty.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    dziennik::ustaw_ujscie(zapisz_linie);
    if (chwycil) {
        sqlite3_exec(inny, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(inny);
    std::printf("inne połączenie %s blokadę w trakcie zapisu\n", chwycil ? "dostało" : "nie dostało");

    const std::pair<std::string, std::string> para{zapisane(Klucz::status_2), zapisane(Klucz::status_2_id)};
    ASSERT_TRUE(para == std::make_pair(std::string("Nowe "), std::string("17")) ||
                para == std::make_pair(std::string("Wysłane "), std::string("19")))
        << para.first << " / " << para.second;
    const bool nowa = para.first == "Nowe ";
    EXPECT_EQ(w_dzienniku("status 2 zapisany poprawnie"), nowa);
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0].first, nowa ? "Informacja" : "Błąd zapisu");
}

// Nazwa statusu z pliku, pokazywana od otwarcia, zapisuje się z id swojego statusu z listy, także gdy
// w pliku stoi przy niej id innego statusu (plik rozjechany przez starszą wersję albo ręcznie): kafelek
// "Nowe" nie liczy dalej zamówień "W realizacji". Nazwy spoza listy zostają ze swoim id.
TEST_F(Ustawienia, NazwaZPlikuZapisujeSieZIdemSwojegoStatusu) {
    config::dodanie_pozycji(Klucz::status_2, "Nowe ");
    config::dodanie_pozycji(Klucz::status_2_id, "18");
    config::dodanie_pozycji(Klucz::status_3, "Spoza listy ");
    config::dodanie_pozycji(Klucz::status_3_id, "44");
    otworz();
    EXPECT_EQ(lista_statusu(2)->currentText(), "Nowe ");
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::status_2), "Nowe ");
    EXPECT_EQ(zapisane(Klucz::status_2_id), "17");
    EXPECT_EQ(zapisane(Klucz::status_3), "Spoza listy ");
    EXPECT_EQ(zapisane(Klucz::status_3_id), "44");
}

// Plik zajęty w czasie zapisu: pierwszy zapis czeka na blokadę i zawodzi, dalszych się nie próbuje (każdy
// czekałby tyle samo), powiadomienie o nieudanym zapisie przychodzi od razu, okno zostaje otwarte.
TEST_F(Ustawienia, ZapisPrzyZajetymPlikuKonczySiePoPierwszymZawiedzionym) {
    otworz();
    ASSERT_TRUE(wybierz_mysza(lista_statusu(2), 1));
    pomoce::Blokada_innego_procesu blokada(12.0);
    ASSERT_TRUE(blokada.zalozona);
    dziennik.wyczysc();
    toasty.wyczysc();
    const auto poczatek = std::chrono::steady_clock::now();
    QTest::mouseClick(przycisk("Button_zapisz_zamknij"), Qt::LeftButton);
    const auto trwal = std::chrono::steady_clock::now() - poczatek;
    std::printf("zapis przy zajętym pliku: %.1f s\n", std::chrono::duration<double>(trwal).count());
    EXPECT_LT(trwal, std::chrono::seconds(15));
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0], std::make_pair(QString("Błąd zapisu"), tresc_bledu_zapisu(config::Problem::zajety)));
    ASSERT_NE(ustawienia::okno_ustawienia, nullptr);
    EXPECT_TRUE(ustawienia::okno_ustawienia->isVisible());
    // Transakcja nie zaczęła się wcale: żaden klucz nie był próbowany.
    const auto linie = dziennik.linie();
    EXPECT_EQ(std::count(linie.begin(), linie.end(), "Problem z zapisaniem treści kolumny"), 0);
    for (const char* klucz : {"token", "status_1", "status_1_id", "status_2", "status_2_id", "status_sound_1", "status_sound_4",
                              "odczekanie", "limit_zapytan"}) {
        EXPECT_TRUE(w_dzienniku(std::string("Pominięto zapis kolumny ") + klucz)) << klucz;
    }
    EXPECT_FALSE(w_dzienniku("status 2 zapisany poprawnie"));
    blokada.zakoncz();
    // Po zwolnieniu pliku ten sam zapis się udaje.
    toasty.wyczysc();
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    EXPECT_EQ(zapisane(Klucz::status_2), "W realizacji ");
    EXPECT_EQ(zapisane_toasty().back().second, "Ustawienia zostały zapisane");
}

// Duże konto (cztery statusy po 2500 zamówień, 104 zapytania na cykl) przy limicie 100, na przesuwanym
// zegarze: w połowie cyklu pętli użytkownik zapisuje limit 10. Od tej chwili w żadnej minucie usługa nie
// dostaje więcej niż 10 zapytań, choć cykl, który trwa, zaczął się przy 100; własne sprawdzenie okna też
// liczy już 10.
TEST_F(Ustawienia, ZapisanyNizszyLimitDzialaOdNastepnegoZapytania) {
    std::mutex blokada_zegara;
    std::chrono::nanoseconds przespane{0};
    czekanie::ustaw_zegar([&] {
        std::lock_guard<std::mutex> lock(blokada_zegara);
        return std::chrono::steady_clock::now() + przespane;
    });
    // Na czas zapisu i sprawdzenia zaraz po nim zegar stoi: czekanie pętli na miejsce przesunęłoby go o
    // minutę, a wtedy stare zapytania wypadłyby z minuty, zanim sprawdzenie zdąży je policzyć.
    std::atomic<bool> zegar_stoi{false};
    czekanie::ustaw_usypiacz([&](std::chrono::milliseconds czas) {
        const auto najdluzej = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (zegar_stoi && std::chrono::steady_clock::now() < najdluzej) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard<std::mutex> lock(blokada_zegara);
        przespane += czas;
    });
    config::dodanie_pozycji(Klucz::token, "token-duzego-konta");
    config::dodanie_pozycji(Klucz::limit_zapytan, "100");
    fb::Zamowienia_konta zamowienia;
    for (int n = 1; n <= 4; ++n) {
        zamowienia[std::to_string(100 + n)] = fb::zamowienia_co_minute(2500, 1'700'000'000, 100000LL * n);
    }
    const fb::Obsluga konto = fb::konto(zamowienia, {{"101", fb::napis("Nowe")}});
    serwer.ustaw_obsluge([konto](const fb::Zapytanie& z) {
        fb::Odpowiedz o = konto(z);
        // Cykl trwa naprawdę (108 zapytań to kilka sekund), więc zapis trafia w jego środek także na
        // zajętej maszynie, gdzie wybór myszą i zapis trwają dłużej.
        o.opoznienie = std::chrono::milliseconds(40);
        return o;
    });
    limit_zapytan::ustaw_limit(100);

    // Pętla jak w programie: cykl, odczyt limitu z pliku, czekanie odczekania.
    std::atomic<bool> koniec{false};
    std::thread petla([&koniec] {
        while (!koniec) {
            limit_zapytan::poczatek_cyklu();
            for (int n = 1; n <= 4 && !koniec; ++n) {
                odczyt_ilosci::odczyt_ilosci(std::to_string(100 + n));
            }
            limit_zapytan::koniec_cyklu();
            limit_zapytan::wczytaj_limit([] { return config::odczyt_bazy(Klucz::limit_zapytan); });
            czekanie::spij(std::chrono::seconds(5));
        }
    });
    otworz();
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return serwer.ile_zapytan() >= 20; }, std::chrono::seconds(20)));
    ASSERT_TRUE(wybierz_mysza(ustawienia::limit_zapytan_label_1_combo, 0));
    ASSERT_EQ(ustawienia::limit_zapytan_label_1_combo->currentText(), "10");
    zegar_stoi = true;
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    const auto zapis = czekanie::teraz();
    const std::size_t przed_zapisem = serwer.ile_zapytan();
    EXPECT_EQ(zapisane(Klucz::limit_zapytan), "10");
    EXPECT_LT(przed_zapisem, 100u) << "zapis nie trafił w pierwszy cykl";
    EXPECT_TRUE(std::holds_alternative<limit_zapytan::Pelny>(limit_zapytan::zajmij(limit_zapytan::Kto::okno)))
        << "okno liczy dalej stary limit";
    zegar_stoi = false;
    // Dwie minuty zegara programu po zapisie.
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return czekanie::teraz() > zapis + std::chrono::minutes(2); },
                                          std::chrono::seconds(60)));
    koniec = true;
    petla.join();
    czekanie::ustaw_zegar(nullptr);
    czekanie::ustaw_usypiacz(nullptr);

    std::vector<std::chrono::steady_clock::time_point> po_zapisie;
    for (const fb::Zapytanie& z : serwer.zapytania()) {
        if (z.kiedy >= zapis) {
            po_zapisie.push_back(z.kiedy);
        }
    }
    std::size_t w_minucie_po_zapisie = 0;
    std::size_t najwiecej = 0;
    for (std::size_t i = 0; i < po_zapisie.size(); ++i) {
        w_minucie_po_zapisie += po_zapisie[i] < zapis + std::chrono::seconds(60);
        const auto ile = std::count_if(po_zapisie.begin(), po_zapisie.end(), [&](auto k) {
            return k >= po_zapisie[i] && k < po_zapisie[i] + std::chrono::seconds(60);
        });
        najwiecej = std::max(najwiecej, static_cast<std::size_t>(ile));
    }
    std::printf("[ limit     ] przed zapisem %zu zapytań; w minucie po zapisie 10: %zu, najwięcej w 60 s po nim: %zu, "
                "po nim razem %zu\n",
                przed_zapisem, w_minucie_po_zapisie, najwiecej, po_zapisie.size());
    EXPECT_LE(w_minucie_po_zapisie, 10u);
    EXPECT_LE(najwiecej, 10u);
    EXPECT_GE(po_zapisie.size(), 8u) << "pętla stanęła zamiast liczyć w nowym limicie";
}

namespace fs = std::filesystem;

// Linia Exec= wpisu autostartu (bez "Exec="); nic, gdy wpisu nie ma.
std::optional<std::string> exec_wpisu() {
    std::ifstream plik(pomoce::wpis_autostartu());
    if (!plik) {
        return std::nullopt;
    }
    std::string wynik;
    for (std::string linia; std::getline(plik, linia);) {
        if (linia.rfind("Exec=", 0) == 0) {
            wynik = linia.substr(5);
        }
    }
    return wynik;
}

// Dwa wiersze startu po zalogowaniu pod limitem zapytań, listy TAK/NIE jak flagi dźwięku, domyślnie NIE.
// Wybór myszą i "Zapisz" zapisują oba klucze i ustawiają wpis autostartu (poprawny według
// desktop-file-validate) z pełnym ekranem albo bez; sam pełny ekran bez startu nie zostawia wpisu.
// Ponowne otwarcie pokazuje zapisane.
TEST_F(Ustawienia, StartPoZalogowaniuZapisujeIUsuwaWpisAutostartu) {
    POMIN_Z_POWODEM(pomoce::powod_bez_wpisu_desktop());
    otworz();
    QComboBox* start = ustawienia::uruchamiaj_po_zalogowaniu_combo;
    QComboBox* pelny = ustawienia::pelny_ekran_po_zalogowaniu_combo;
    ASSERT_NE(start, nullptr);
    ASSERT_NE(pelny, nullptr);
    const auto* limit = ustawienia::okno_ustawienia->findChild<QLabel*>("limit_zapytan_label");
    int poprzedni_y = limit->mapTo(ustawienia::okno_ustawienia, QPoint()).y();
    const std::pair<QComboBox*, QString> wiersze[] = {{start, "Uruchamiaj po zalogowaniu"},
                                                      {pelny, "Pełny ekran po zalogowaniu"}};
    for (const auto& [lista, napis] : wiersze) {
        SCOPED_TRACE(lista->objectName().toStdString());
        const auto* etykieta = ustawienia::okno_ustawienia->findChild<QLabel*>(
            QString(lista->objectName()).replace("_combo", "_label"));
        ASSERT_NE(etykieta, nullptr);
        EXPECT_EQ(etykieta->text(), napis);
        EXPECT_EQ(lista->parentWidget()->objectName(), "frame_token");
        EXPECT_GT(etykieta->mapTo(ustawienia::okno_ustawienia, QPoint()).y(), poprzedni_y);
        poprzedni_y = etykieta->mapTo(ustawienia::okno_ustawienia, QPoint()).y();
        EXPECT_EQ(wybory(lista), QStringList({"TAK", "NIE"}));
        EXPECT_EQ(lista->currentText(), "NIE");
        EXPECT_TRUE(lista->lineEdit() == nullptr || lista->lineEdit()->isReadOnly());
    }
    EXPECT_LT(poprzedni_y, lista_statusu(1)->mapTo(ustawienia::okno_ustawienia, QPoint()).y());

    const struct {
        int start, pelny;  // indeks wyboru: 0 TAK, 1 NIE
        const char* klucz_startu;
        const char* klucz_pelnego;
        std::optional<std::string> exec;
    } kroki[] = {
        {0, 1, "TAK", "NIE", "zelvano"},
        {0, 0, "TAK", "TAK", "zelvano --pelny-ekran"},
        {1, 0, "NIE", "TAK", std::nullopt},
        {0, 0, "TAK", "TAK", "zelvano --pelny-ekran"},
    };
    for (const auto& k : kroki) {
        SCOPED_TRACE(std::string(k.klucz_startu) + " / " + k.klucz_pelnego);
        ASSERT_TRUE(wybierz_mysza(start, k.start));
        ASSERT_TRUE(wybierz_mysza(pelny, k.pelny));
        toasty.wyczysc();
        klik(przycisk("Button_zapisz"), przycisk("Button_zapisz")->rect().center());
        EXPECT_EQ(zapisane(Klucz::uruchamiaj_po_zalogowaniu), k.klucz_startu);
        EXPECT_EQ(zapisane(Klucz::pelny_ekran_po_zalogowaniu), k.klucz_pelnego);
        EXPECT_EQ(exec_wpisu(), k.exec);
        if (k.exec) {
            EXPECT_EQ(pomoce::uwagi_do_wpisu(pomoce::wpis_autostartu()), "");
        }
        ASSERT_EQ(zapisane_toasty().size(), 1u);
        EXPECT_EQ(zapisane_toasty()[0].second, "Ustawienia zostały zapisane");
    }
    klik(przycisk("Button_anuluj"), przycisk("Button_anuluj")->rect().center());
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return ustawienia::okno_ustawienia == nullptr; }));
    otworz();
    EXPECT_EQ(ustawienia::uruchamiaj_po_zalogowaniu_combo->currentText(), "TAK");
    EXPECT_EQ(ustawienia::pelny_ekran_po_zalogowaniu_combo->currentText(), "TAK");
}

// Wpis, którego nie da się zapisać (plik w miejscu katalogu autostartu): ustawienia są w pliku, ale
// powiadomienie "Błąd zapisu" mówi dlaczego startu nie ma, a "Zapisz i zamknij" zostawia okno otwarte.
// Gdy przeszkoda zniknie, następny zapis ustawia wpis.
TEST_F(Ustawienia, NieudanyWpisAutostartuMowiOTymIZostawiaOkno) {
    POMIN_Z_POWODEM(pomoce::powod_bez_wpisu_desktop());
    const fs::path katalog = pomoce::katalog_autostartu();
    std::ofstream(katalog) << "nie katalog\n";
    otworz();
    ASSERT_TRUE(wybierz_mysza(ustawienia::uruchamiaj_po_zalogowaniu_combo, 0));
    dziennik.wyczysc();
    klik(przycisk("Button_zapisz_zamknij"), przycisk("Button_zapisz_zamknij")->rect().center());
    const std::string powod =
        "Nie udało się włączyć startu po zalogowaniu: nie można utworzyć katalogu " + katalog.string();
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0], std::make_pair(QString("Błąd zapisu"), QString::fromStdString(powod)));
    EXPECT_TRUE(w_dzienniku(powod));
    ASSERT_NE(ustawienia::okno_ustawienia, nullptr);
    EXPECT_TRUE(ustawienia::okno_ustawienia->isVisible());
    EXPECT_EQ(zapisane(Klucz::uruchamiaj_po_zalogowaniu), "TAK");

    fs::remove(katalog);
    toasty.wyczysc();
    klik(przycisk("Button_zapisz_zamknij"), przycisk("Button_zapisz_zamknij")->rect().center());
    EXPECT_EQ(exec_wpisu(), std::optional<std::string>("zelvano"));
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0].second, "Ustawienia zostały zapisane");
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([] { return ustawienia::okno_ustawienia == nullptr; }));
}

// Plik ustawień sprzed startu po zalogowaniu (bez obu kolumn) i wpis zapisany wcześniej: lista pokazuje
// zastępcze "NIE", ale zapis bez wyboru nie usuwa wpisu, którego stanu nikt nie widział. Dopiero "NIE"
// wybrane przez użytkownika zapisuje klucze i usuwa wpis.
TEST_F(Ustawienia, NieodczytanyStartNieUsuwaWpisu) {
    POMIN_Z_POWODEM(pomoce::powod_bez_wpisu_desktop());
    fs::remove("zelvano.db");
    config::tworzenie_bazy();
    config::dodanie_kolejnych(Klucz::odczekanie, "5");
    config::dodanie_kolejnych(Klucz::limit_zapytan, "60");
    ASSERT_TRUE(std::holds_alternative<start_po_zalogowaniu::Zrobione>(start_po_zalogowaniu::ustaw({true, true})));
    otworz();
    EXPECT_TRUE(w_dzienniku("Nie mogę ofczytać kolumny uruchamiaj_po_zalogowaniu"));
    EXPECT_EQ(ustawienia::uruchamiaj_po_zalogowaniu_combo->currentText(), "NIE");
    EXPECT_EQ(ustawienia::pelny_ekran_po_zalogowaniu_combo->currentText(), "NIE");

    klik(przycisk("Button_zapisz"), przycisk("Button_zapisz")->rect().center());
    EXPECT_EQ(exec_wpisu(), std::optional<std::string>("zelvano --pelny-ekran"));
    EXPECT_TRUE(w_dzienniku(
        "Nie zapisano kolumny uruchamiaj_po_zalogowaniu: jej wartości nie odczytano przy otwarciu okna"));
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0].first, "Błąd zapisu");

    ASSERT_TRUE(wybierz_mysza(ustawienia::uruchamiaj_po_zalogowaniu_combo, 1));
    ASSERT_TRUE(wybierz_mysza(ustawienia::pelny_ekran_po_zalogowaniu_combo, 1));
    toasty.wyczysc();
    klik(przycisk("Button_zapisz"), przycisk("Button_zapisz")->rect().center());
    EXPECT_EQ(zapisane(Klucz::uruchamiaj_po_zalogowaniu), "NIE");
    EXPECT_EQ(zapisane(Klucz::pelny_ekran_po_zalogowaniu), "NIE");
    EXPECT_EQ(exec_wpisu(), std::nullopt);
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0].second, "Ustawienia zostały zapisane");
}

}  // namespace
