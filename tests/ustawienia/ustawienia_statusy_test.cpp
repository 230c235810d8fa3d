// Pobranie listy statusów przez okno ustawień: przy otwarciu, bez tokenu, bez usługi, ze złym tokenem i po
// odmowie limitu zapytań (wspólne: okno_ustawien_fixture.h).
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QTime>
#include <optional>
#include <utility>
#include <variant>

#include "czekanie.h"
#include "dziennik.h"
#include "limit_zapytan.h"
#include "okno_ustawien_fixture.h"
#include "zapytanie_api.h"

namespace {

using namespace okno_ustawien;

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

}  // namespace
