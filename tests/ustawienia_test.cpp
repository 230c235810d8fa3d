// Okno ustawień prowadzone prawdziwymi klawiszami i myszą, z podróbką BaseLinkera po HTTPS.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTime>
#include <QGroupBox>
#include <QImage>
#include <QFontMetrics>
#include <QTextDocument>
#include <QHelpEvent>
#include <QGuiApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QPainter>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <variant>
#include <mutex>
#include <utility>
#include <vector>

#include "config.h"
#include "czekanie.h"
#include "liczenie_dziennika.h"
#include "limit_zapytan.h"
#include "dziennik.h"
#include "falszywy_baselinker.h"
#include "motyw.h"
#include "odczyt_ilosci.h"
#include "pomoce.h"
#include "powiadomienie.h"
#include "start_po_zalogowaniu.h"
#include "ustawienia.h"
#include "zapytanie_api.h"

namespace {

namespace fb = falszywy_baselinker;
using config::Klucz;

// Każdy token wpisywany w testach zaczyna się tak; żadna linia dziennika nie może go zawierać.
constexpr const char* tajny = "tajnyTOKEN";
constexpr const char* token_konta = "tajnyTOKENkonta";

// Teksty okna, gdy odczyt albo zapis zawiedzie (bajt w bajt przypina je tabela stałych tekstów w teksty_test.cpp).
const QString zastepczy_status = ustawienia::zastepczy_status;
const QString tresc_pominietych = ustawienia::tresc_pominietych;

// Treść powiadomienia o nieudanym zapisie, gdy plik ustawień nie przyjął zapisu z danego powodu.
QString tresc_bledu_zapisu(config::Problem problem) {
    return QString::fromUtf8(ustawienia::poczatek_bledu_zapisu) +
           QString::fromStdString(std::string(config::tekst_problemu(problem)));
}

const QStringList wybory_konta = {"Nowe id>17", "W realizacji id>18", "Wysłane id>19"};

fb::Odpowiedz statusy_konta() {
    return fb::lista_statusow({{"17", fb::napis("Nowe")}, {"18", fb::napis("W realizacji")},
                               {"\"19\"", fb::napis("Wysłane")}});
}

using pomoce::wybory;

std::string zapisane(Klucz klucz) {
    return config::odczyt_bazy(klucz).value_or("<brak>");
}

QComboBox* lista_statusu(int n) {
    QComboBox* listy[] = {ustawienia::label_1_combo, ustawienia::label_2_combo, ustawienia::label_3_combo,
                          ustawienia::label_4_combo};
    return listy[n - 1];
}

QComboBox* lista_dzwieku(int n) {
    QComboBox* listy[] = {ustawienia::label_1_combo_notyfikacja, ustawienia::label_2_combo_notyfikacja,
                          ustawienia::label_3_combo_notyfikacja, ustawienia::label_4_combo_notyfikacja};
    return listy[n - 1];
}

QPushButton* przycisk(const char* nazwa) {
    return ustawienia::okno_ustawienia->findChild<QPushButton*>(nazwa);
}

// Klawisz naciśnięty i puszczony tam, gdzie jest fokus (puszczenie trafia do widżetu, który ma go wtedy).
void klawisz(Qt::Key kod, Qt::KeyboardModifiers modyfikatory = Qt::NoModifier) {
    QTest::keyPress(static_cast<QWidget*>(nullptr), kod, modyfikatory);
    QTest::keyRelease(static_cast<QWidget*>(nullptr), kod, modyfikatory);
}

// Kliknięcie użytkownika: naciśnięcie i puszczenie wysłane do okna najwyższego poziomu w miejscu widżetu,
// zwykłą drogą zdarzeń okna (także do rozwiniętej listy, która przejmuje wtedy mysz). QTest::mouseClick
// na samym widżecie omija tę drogę i ukrywa błędy rozwijania list.
void klik(QWidget* widzet, QPoint pozycja) {
    QWidget* okno = widzet->window();
    QTest::mouseClick(okno->windowHandle(), Qt::LeftButton, {}, widzet->mapTo(okno, pozycja));
}

void klik_w_tekst(QComboBox* lista) {
    klik(lista->lineEdit(), lista->lineEdit()->rect().center());
}

// Czas, jaki użytkownik patrzy na rozwiniętą listę: dłuższy niż podwójne kliknięcie, po którym Qt nie
// pomija już puszczenia przycisku.
void chwila_patrzenia() {
    QTest::qWait(QApplication::doubleClickInterval() + 100);
}

// Wybór pozycji myszą: klik w tekst listy rozwija ją i zostawia rozwiniętą, klik w pozycję wybiera.
bool wybierz_mysza(QComboBox* lista, int indeks) {
    klik_w_tekst(lista);
    chwila_patrzenia();
    QAbstractItemView* widok = lista->view();
    if (!widok->isVisible()) {
        return false;
    }
    const QModelIndex pozycja = lista->model()->index(indeks, 0);
    widok->scrollTo(pozycja);
    klik(widok->viewport(), widok->visualRect(pozycja).center());
    return pomoce::czekaj_z_petla_qt([widok] { return !widok->isVisible(); });
}

class Ustawienia : public ::testing::Test {
protected:
    void SetUp() override {
        serwer.wskaz();
        serwer.ustaw_obsluge([](const fb::Zapytanie&) { return statusy_konta(); });
        // Jak przy starcie programu: tabela z wierszem domyślnym, odczekanie, limit zapytań i start po
        // zalogowaniu; katalog autostartu bez wpisu.
        config::tworzenie_bazy();
        config::dodanie_kolejnych(Klucz::odczekanie, "5");
        config::dodanie_kolejnych(Klucz::limit_zapytan, "60");
        config::dodanie_kolejnych(Klucz::uruchamiaj_po_zalogowaniu, "NIE");
        config::dodanie_kolejnych(Klucz::pelny_ekran_po_zalogowaniu, "NIE");
        // Token sprzedawcy już zapisany: bez tokenu okno o listę nie pyta.
        config::dodanie_pozycji(Klucz::token, token_konta);
        limit_zapytan::wyczysc();
        std::error_code e;
        std::filesystem::remove_all(pomoce::katalog_autostartu(), e);
    }

    void TearDown() override {
        delete ustawienia::okno_ustawienia;
        czekanie::ustaw_zegar(nullptr);
        for (const std::string& linia : dziennik.linie()) {
            EXPECT_EQ(linia.find(tajny), std::string::npos) << linia;
        }
    }

    void otworz() {
        dziennik.wyczysc();
        ustawienia::ustawienia_proces();
        ASSERT_NE(ustawienia::okno_ustawienia, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ustawienia::okno_ustawienia));
        QApplication::setActiveWindow(ustawienia::okno_ustawienia);
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return QApplication::focusWidget() == ustawienia::token_label_entry; }));
    }

    // Czeka, aż podróbka dostanie ile zapytań (pobranie po przerwie w pisaniu idzie na wątku GUI, więc
    // gdy warunek się spełni, odpowiedź jest już obsłużona), i patrzy jeszcze chwilę, czy nie przyjdzie
    // więcej. false, gdy przyszło ich mniej albo więcej.
    bool czekaj_na_pobrania(size_t ile) {
        pomoce::czekaj_z_petla_qt([&] { return serwer.ile_zapytan() >= ile; }, std::chrono::milliseconds(3000));
        QTest::qWait(ustawienia::przerwa_w_pisaniu_ms + 200);
        return serwer.ile_zapytan() == ile;
    }

    pomoce::Zapis_powiadomien::Lista zapisane_toasty() const { return toasty.lista(); }

    bool w_dzienniku(const std::string& linia) const {
        const auto linie = dziennik.linie();
        return std::find(linie.begin(), linie.end(), linia) != linie.end();
    }

    // Linie dialogu (bez linii magazynu ustawień), w kolejności.
    std::vector<std::string> linie_dialogu() const {
        std::vector<std::string> wynik;
        for (const std::string& linia : dziennik.linie()) {
            if (linia.starts_with("token ") || linia.starts_with("status ") || linia.starts_with("Błąd zapisu")) {
                wynik.push_back(linia);
            }
        }
        return wynik;
    }

    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;
    fb::Serwer serwer;
    pomoce::Zapis_powiadomien toasty;
    std::atomic<long long> przesuniecie_s{0};  // zastępczy zegar limitu zapytań: tyle sekund naprzód
};

// Usługa jak prawdziwa: bez tokenu odpowiada tylko błędem tokena.
fb::Odpowiedz statusy_z_tokenem(const fb::Zapytanie& z) {
    const auto token = z.naglowek("X-BLToken");
    return token && !token->empty() ? statusy_konta() : fb::blad("Invalid user token");
}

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

// Token wpisany w pole pobiera listę jak zawsze; pole opróżnione do końca (albo same odstępy) już nie,
// a komunikat usługi o poprzednim, złym tokenie znika z linii pod limitem.
TEST_F(Ustawienia, PustePoleTokenaNiePytaUslugi) {
    config::dodanie_pozycji(Klucz::token, "zly");
    serwer.ustaw_obsluge([](const fb::Zapytanie& z) {
        return z.naglowek("X-BLToken") == std::optional<std::string>("zly") ? fb::blad("Invalid user token")
                                                                           : statusy_z_tokenem(z);
    });
    otworz();
    QLabel* linia = ustawienia::limit_zapytan_opis;
    ASSERT_EQ(linia->text(), "BaseLinker: Invalid user token");

    struct Krok {
        const char* opis;
        QString pole;
        size_t pobran;
        QStringList wybory;
    };
    const Krok kroki[] = {
        {"pole opróżnione", "", 0, {"NIEAKTYWNE"}},
        {"wpisany token", "t", 1, wybory_konta},
        {"same odstępy", "  ", 0, {"NIEAKTYWNE"}},
    };
    for (const Krok& krok : kroki) {
        SCOPED_TRACE(krok.opis);
        ustawienia::token_label_entry->selectAll();
        serwer.wyczysc_zapis();
        dziennik.wyczysc();
        if (krok.pole.isEmpty()) {
            klawisz(Qt::Key_Backspace);
        } else {
            QTest::keyClicks(static_cast<QWidget*>(nullptr), krok.pole);
        }
        EXPECT_EQ(ustawienia::token_label_entry->text(), krok.pole);
        EXPECT_TRUE(czekaj_na_pobrania(krok.pobran));
        EXPECT_EQ(wybory(lista_statusu(1)), krok.wybory);
        EXPECT_EQ(linia->text().indexOf("BaseLinker"), -1) << linia->text().toStdString();
        EXPECT_TRUE(zapisane_toasty().empty());
    }
}

TEST_F(Ustawienia, PobranieMiedzyOdczytemTokenaAOdczytemCzasu) {
    config::dodanie_pozycji(Klucz::token, std::string(tajny) + "stary");
    // Podczas pobrania ktoś zmienia ustawienia: co okno odczytało przed nim, zostaje stare.
    serwer.ustaw_obsluge([](const fb::Zapytanie&) {
        config::dodanie_pozycji(Klucz::token, std::string(tajny) + "nowy");
        config::dodanie_pozycji(Klucz::odczekanie, "77");
        config::dodanie_pozycji(Klucz::status_1, "Zmieniony ");
        config::dodanie_pozycji(Klucz::status_sound_4, "NIE");
        return statusy_konta();
    });
    otworz();
    EXPECT_EQ(serwer.ile_zapytan(), 1u);
    EXPECT_EQ(ustawienia::token_label_entry->text(), QString(tajny) + "stary");
    EXPECT_EQ(ustawienia::odczekanie_label_1_combo->currentText(), "77");
    EXPECT_EQ(lista_statusu(1)->currentText(), "Zmieniony ");
    EXPECT_EQ(lista_dzwieku(4)->currentText(), "NIE");
}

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

TEST_F(Ustawienia, UslugaNieosiagalnaPrzyOtwarciu) {
    config::dodanie_pozycji(Klucz::status_2, "Nowe ");
    fb::Bez_uslugi bez_uslugi;
    zapytanie_api::ustaw_punkt_koncowy({bez_uslugi.adres(), fb::Serwer::plik_ca()});
    otworz();
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(lista_statusu(n)->count(), 0) << n;
    }
    EXPECT_EQ(lista_statusu(1)->currentText(), "NIEAKTYWNE");
    EXPECT_EQ(lista_statusu(2)->currentText(), "Nowe ");
    const auto toasty_teraz = zapisane_toasty();
    ASSERT_EQ(toasty_teraz.size(), 1u);
    EXPECT_EQ(toasty_teraz[0].first, "Błąd połączenia");
    EXPECT_TRUE(w_dzienniku("Pobrane statusy: brak, nie udało się pobrać listy"));
}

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

// Pobranie listy statusów trzyma wątek GUI: na ten czas kursor oczekiwania, potem znów zwykły. Linia
// z całą odpowiedzią usługi jest pisana w trakcie pobrania, więc ujście dziennika widzi wtedy kursor.
TEST_F(Ustawienia, KursorOczekiwaniaWCzasiePobrania) {
    std::vector<std::pair<std::string, bool>> linie_z_kursorem;
    dziennik::ustaw_ujscie([&](std::string_view linia) {
        const QCursor* kursor = QGuiApplication::overrideCursor();
        linie_z_kursorem.emplace_back(linia, kursor && kursor->shape() == Qt::WaitCursor);
    });
    auto w_czasie_pobran = [&] {
        std::vector<bool> wynik;
        for (const auto& [linia, oczekiwanie] : linie_z_kursorem) {
            if (linia.starts_with("{\"status\"")) {
                wynik.push_back(oczekiwanie);
            }
        }
        return wynik;
    };
    ustawienia::ustawienia_proces();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ustawienia::okno_ustawienia));
    EXPECT_EQ(w_czasie_pobran(), std::vector<bool>{true});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QApplication::setActiveWindow(ustawienia::okno_ustawienia);
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return QApplication::focusWidget() == ustawienia::token_label_entry; }));
    klawisz(Qt::Key_A);
    ASSERT_TRUE(czekaj_na_pobrania(2));
    EXPECT_EQ(w_czasie_pobran(), (std::vector<bool>{true, true}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Pobranie, które się nie udaje, też oddaje kursor.
    fb::Bez_uslugi bez_uslugi;
    zapytanie_api::ustaw_punkt_koncowy({bez_uslugi.adres(), fb::Serwer::plik_ca()});
    klawisz(Qt::Key_B);
    QTest::qWait(ustawienia::przerwa_w_pisaniu_ms + 300);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Kursor oczekiwania trzyma się przez całe otwarcie i cały zapis (odczyty i zapisy pliku też trzymają
    // wątek GUI), nie tylko w czasie pobrania: każda linia dziennika powstaje pod nim.
    delete ustawienia::okno_ustawienia;
    zapytanie_api::ustaw_punkt_koncowy({serwer.adres(), fb::Serwer::plik_ca()});
    linie_z_kursorem.clear();
    ustawienia::ustawienia_proces();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ustawienia::okno_ustawienia));
    QTest::mouseClick(przycisk("Button_zapisz"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_GT(linie_z_kursorem.size(), 30u);
    for (const auto& [linia, oczekiwanie] : linie_z_kursorem) {
        EXPECT_TRUE(oczekiwanie) << linia;
    }
    dziennik::ustaw_ujscie(nullptr);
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

TEST_F(Ustawienia, PoleTokenaMaskujeZnaki) {
    otworz();
    // Pole tokena maskuje każdy znak.
    EXPECT_EQ(ustawienia::token_label_entry->echoMode(), QLineEdit::Password);
    ustawienia::token_label_entry->selectAll();  // wpisany token zastępuje zapisany
    QTest::keyClicks(ustawienia::token_label_entry, "abc");
    const QChar maska(ustawienia::token_label_entry->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter));
    EXPECT_EQ(ustawienia::token_label_entry->displayText(), QString(3, maska));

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

TEST_F(Ustawienia, BezOknaZapisNicNieRobi) {
    ASSERT_EQ(ustawienia::okno_ustawienia, nullptr);
    dziennik.wyczysc();
    ustawienia::zapis_do_bazy("zamknij");
    EXPECT_TRUE(dziennik.linie().empty());
    EXPECT_TRUE(zapisane_toasty().empty());
}

}  // namespace

namespace {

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

// Zły token: usługa odpowiada "ERROR", a linia pod limitem pokazuje jej komunikat zamiast wyliczenia, bez
// nowego powiadomienia, także po zmianie list czasu i limitu i po pobraniu bez odpowiedzi usługi. Dobry
// token przywraca wyliczenie przy najbliższym udanym pobraniu.
TEST_F(Ustawienia, ZlyTokenPokazujeKomunikatUslugiPodLimitemDoUdanegoPobrania) {
    // Cykl pętli, który potrzebował 12 zapytań: bez błędu linia pokazuje wyliczenie.
    limit_zapytan::poczatek_cyklu();
    for (int i = 0; i < 12; ++i) {
        const auto miejsce = limit_zapytan::zajmij(limit_zapytan::Kto::petla);
    }
    limit_zapytan::koniec_cyklu();
    std::atomic<bool> zerwij{false};
    serwer.ustaw_obsluge([&zerwij](const fb::Zapytanie& z) {
        if (zerwij) {
            fb::Odpowiedz o = statusy_konta();
            o.zerwij = true;
            return o;
        }
        return z.naglowek("X-BLToken") == std::optional<std::string>("dobry") ? statusy_konta()
                                                                               : fb::blad("Invalid user token");
    });
    config::dodanie_pozycji(Klucz::token, "zly");
    otworz();
    QLabel* linia = ustawienia::limit_zapytan_opis;
    ASSERT_NE(linia, nullptr);
    EXPECT_EQ(linia->text(), "BaseLinker: Invalid user token");
    EXPECT_TRUE(zapisane_toasty().empty());
    EXPECT_EQ(lista_statusu(1)->count(), 0);
    ASSERT_TRUE(wybierz_mysza(ustawienia::odczekanie_label_1_combo, 25));
    ASSERT_TRUE(wybierz_mysza(ustawienia::limit_zapytan_label_1_combo, 0));
    EXPECT_EQ(linia->text(), "BaseLinker: Invalid user token");

    // Dobry token wpisany w pole: po przerwie w pisaniu udane pobranie i znów wyliczenie (dla nowych list).
    ustawienia::token_label_entry->setFocus();
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return ustawienia::token_label_entry->hasFocus(); }));
    ustawienia::token_label_entry->selectAll();
    serwer.wyczysc_zapis();
    QTest::keyClicks(static_cast<QWidget*>(nullptr), "dobry");
    ASSERT_TRUE(czekaj_na_pobrania(1));
    EXPECT_EQ(wybory(lista_statusu(1)), wybory_konta);
    EXPECT_EQ(linia->text(),
              "Ostatni cykl: 12 zapytań. Przy limicie 10 na minutę kafelki odświeżą się co około 90 s, nie co 30 s");

    // Znów zły token, potem pobranie bez odpowiedzi usługi (zerwane połączenie): komunikat zostaje.
    serwer.wyczysc_zapis();
    klawisz(Qt::Key_Backspace);
    ASSERT_TRUE(czekaj_na_pobrania(1));
    EXPECT_EQ(linia->text(), "BaseLinker: Invalid user token");
    zerwij = true;
    serwer.wyczysc_zapis();
    klawisz(Qt::Key_Shift);
    ASSERT_TRUE(czekaj_na_pobrania(1));
    EXPECT_EQ(linia->text(), "BaseLinker: Invalid user token");
    // Jedyne powiadomienie: o błędzie połączenia przy zerwanym pobraniu.
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0].first, "Błąd połączenia");
    zerwij = false;
    ustawienia::token_label_entry->setText("dobr");
    serwer.wyczysc_zapis();
    QTest::keyClicks(static_cast<QWidget*>(nullptr), "y");
    ASSERT_TRUE(czekaj_na_pobrania(1));
    EXPECT_EQ(linia->text(),
              "Ostatni cykl: 12 zapytań. Przy limicie 10 na minutę kafelki odświeżą się co około 90 s, nie co 30 s");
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

// Pobranie, któremu nie pozwolił limit zapytań (pełna minuta albo przerwa po odmowie), idzie samo jeszcze
// raz, gdy w limicie znów jest miejsce, dopóki okno jest otwarte: listy dostają statusy konta nowego tokenu.
// Czas limitu na zastępczym zegarze; ponowna próba bez drugiego powiadomienia.
TEST_F(Ustawienia, OdrzuconePobranieIdzieSamoGdyJestMiejsce) {
    czekanie::ustaw_zegar([this] { return czekanie::Zegar::now() + std::chrono::seconds(przesuniecie_s.load()); });
    serwer.ustaw_obsluge([](const fb::Zapytanie& z) {
        if (z.naglowek("X-BLToken") == std::optional<std::string>("a")) {
            return statusy_konta();
        }
        return fb::lista_statusow({{"1", fb::napis("Stare konto")}});
    });
    struct Przypadek {
        const char* opis;
        bool przerwa;
    };
    for (const Przypadek& p : {Przypadek{"pełna minuta", false}, Przypadek{"przerwa po odmowie", true}}) {
        SCOPED_TRACE(p.opis);
        limit_zapytan::wyczysc();
        config::dodanie_pozycji(Klucz::token, "stary");
        otworz();
        ASSERT_EQ(wybory(lista_statusu(1)), QStringList({"Stare konto id>1"}));
        if (p.przerwa) {
            limit_zapytan::odmowa("zablokowany");
        } else {
            limit_zapytan::ustaw_limit(10);
            for (int i = 0; i < 9; ++i) {
                ASSERT_TRUE(std::holds_alternative<limit_zapytan::Miejsce>(limit_zapytan::zajmij(limit_zapytan::Kto::okno)));
            }
        }
        serwer.wyczysc_zapis();
        toasty.wyczysc();
        QTest::keyClick(ustawienia::token_label_entry, Qt::Key_Backspace);
        QTest::keyClick(ustawienia::token_label_entry, Qt::Key_Backspace);
        QTest::keyClick(ustawienia::token_label_entry, Qt::Key_Backspace);
        QTest::keyClick(ustawienia::token_label_entry, Qt::Key_Backspace);
        QTest::keyClick(ustawienia::token_label_entry, Qt::Key_Backspace);
        QTest::keyClick(ustawienia::token_label_entry, Qt::Key_A);
        ASSERT_EQ(zapisane(Klucz::token), "a");
        EXPECT_FALSE(czekaj_na_pobrania(1));
        ASSERT_EQ(zapisane_toasty().size(), 1u);
        EXPECT_EQ(wybory(lista_statusu(1)), QStringList({"Stare konto id>1"}));
        // Do końca minuty (przerwy) nic nie idzie.
        przesuniecie_s += 30;
        EXPECT_FALSE(czekaj_na_pobrania(1));
        przesuniecie_s += 31;
        ASSERT_TRUE(czekaj_na_pobrania(1));
        EXPECT_EQ(serwer.zapytania()[0].naglowek("X-BLToken"), "a");
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(wybory(lista_statusu(n)), wybory_konta) << n;
        }
        EXPECT_EQ(zapisane_toasty().size(), 1u);
        delete ustawienia::okno_ustawienia;
    }
}

// Okno nie czeka na limit zapytań: bez miejsca w limicie albo w przerwie po odmowie zapytanie nie idzie,
// listy zostają, jakie były, a powiadomienie mówi dlaczego.
TEST_F(Ustawienia, PobranieBezMiejscaWLimicieNieIdzieIListyZostaja) {
    limit_zapytan::ustaw_limit(10);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(std::holds_alternative<limit_zapytan::Miejsce>(limit_zapytan::zajmij(limit_zapytan::Kto::okno)));
    }
    otworz();
    EXPECT_EQ(serwer.ile_zapytan(), 0u);
    EXPECT_EQ(lista_statusu(1)->count(), 0);
    EXPECT_TRUE(w_dzienniku("Pobrane statusy: brak, nie wysłano zapytania (limit zapytań)"));
    ASSERT_EQ(zapisane_toasty().size(), 1u);
    EXPECT_EQ(zapisane_toasty()[0],
              std::make_pair(QString(ustawienia::tytul_limitu), QString(ustawienia::tresc_pelnego_limitu)));

    // Puszczenie klawisza: token zapisany, pobranie nie idzie, a wybory nie stają się "NIEAKTYWNE".
    ustawienia::token_label_entry->selectAll();  // wpisany token zastępuje zapisany
    klawisz(Qt::Key_A);
    EXPECT_FALSE(czekaj_na_pobrania(1));
    EXPECT_EQ(zapisane(Klucz::token), "a");
    EXPECT_EQ(lista_statusu(1)->count(), 0);
    ASSERT_EQ(zapisane_toasty().size(), 2u);

    // Przerwa po odmowie usługi: ten sam skutek, w powiadomieniu godzina następnej próby.
    limit_zapytan::wyczysc();
    limit_zapytan::odmowa("zablokowany");
    const QTime proba = QTime::currentTime().addSecs(60);
    klawisz(Qt::Key_B);
    EXPECT_FALSE(czekaj_na_pobrania(1));
    ASSERT_EQ(zapisane_toasty().size(), 3u);
    const QString przerwa = zapisane_toasty()[2].second;
    const QString poczatek = "Nie pobrano statusów: BaseLinker czasowo zablokował token za zbyt wiele zapytań. "
                             "Ponowna próba o ";
    ASSERT_TRUE(przerwa.startsWith(poczatek)) << przerwa.toStdString();
    const QTime godzina = QTime::fromString(przerwa.mid(poczatek.size()), "HH:mm:ss");
    ASSERT_TRUE(godzina.isValid()) << przerwa.toStdString();
    EXPECT_LE(std::abs(godzina.secsTo(proba)), 1);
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

}  // namespace

namespace {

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

namespace {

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
