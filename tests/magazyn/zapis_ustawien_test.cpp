// Przebieg zapisu okna ustawień bez okna, na prawdziwym pliku: co zostaje pominięte, z jaką linią,
// i co przebieg mówi o sobie.
#include "zapis_ustawien.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "dziennik.h"
#include "pomoce.h"

namespace {

using config::Klucz;
using Linie = std::vector<std::string>;

class ZapisUstawien : public ::testing::Test {
protected:
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;
};

// Tabela bez wiersza: pierwsza wartość przebiegu nie trafia nigdzie, więc cały przebieg się wycofuje.
// Dalszych wartości nikt nie próbuje (bez linii magazynu), każda ma swoją linię pominięcia; klucz
// nieodczytany ma i wtedy swoją własną linię.
TEST_F(ZapisUstawien, PoTabeliBezWierszaDalszeZapisyTylkoPomija) {
    ASSERT_EQ(pomoce::plik_ustawien_z_sql("CREATE TABLE ustawienia (token text, odczekanie text, limit_zapytan text)"),
              "");
    const zapis_ustawien::Nieodczytane nieodczytane{{Klucz::limit_zapytan, "60"}};
    zapis_ustawien::Zapisy zapisy;
    zapis_ustawien::dodaj(zapisy, Klucz::odczekanie, "10");
    zapis_ustawien::dodaj(zapisy, Klucz::token, "abc");
    EXPECT_TRUE(zapis_ustawien::pomija_zastepstwo(zapisy, nieodczytane, Klucz::limit_zapytan, "60"));
    zapis_ustawien::dodaj(zapisy, Klucz::status_1, "Nowe ");

    EXPECT_FALSE(zapis_ustawien::zapisz_razem(zapisy));
    EXPECT_EQ(zapisy.problem, config::Problem::bez_ustawien);
    EXPECT_FALSE(zapisy.wszystko);
    EXPECT_EQ(dziennik.linie(),
              (Linie{"Nie zapisano kolumny limit_zapytan: jej wartości nie odczytano przy otwarciu okna",
                     "Kolumna odczekanie istnieje", "Problem z zapisaniem treści kolumny",
                     "Nie zapisano ustawień: " + std::string(config::tekst_problemu(config::Problem::bez_ustawien)),
                     "Pominięto zapis kolumny token", "Pominięto zapis kolumny status_1"}));
    // Nic z przebiegu nie trafiło do pliku, także kolumna, którą przebieg dodał przed porażką.
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_1), std::nullopt);
}

// Nazwa i id statusu zapisują się razem: inne połączenie, które chce w tym czasie zapisać plik, nie zdąży
// między nimi, tylko czeka, aż przebieg się zatwierdzi; potem widzi całą parę.
TEST_F(ZapisUstawien, PrzebiegIdzieDoPlikuJednaTransakcja) {
    ASSERT_TRUE(pomoce::zapisz_ustawienia({{Klucz::status_2, "Stare "}, {Klucz::status_2_id, "5"}}));
    zapis_ustawien::Zapisy zapisy;
    zapis_ustawien::dodaj(zapisy, Klucz::status_2, "Nowe ");
    zapis_ustawien::dodaj(zapisy, Klucz::status_2_id, "17");
    std::vector<std::string> widziane;
    dziennik::ustaw_ujscie([&](std::string_view linia) {
        // Zaraz po nazwie inne połączenie próbuje zapisać plik bez czekania i czyta parę.
        if (linia != "Zapisano tresc Nowe ") {
            return;
        }
        sqlite3* inne = nullptr;
        ASSERT_EQ(sqlite3_open_v2("zelvano.db", &inne, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        widziane.push_back(std::to_string(sqlite3_exec(inne, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)));
        sqlite3_close(inne);
        widziane.push_back(config::odczyt_bazy(Klucz::status_2).value_or("?") + "/" +
                           config::odczyt_bazy(Klucz::status_2_id).value_or("?"));
    });
    EXPECT_TRUE(zapis_ustawien::zapisz_razem(zapisy));
    dziennik::ustaw_ujscie(nullptr);
    EXPECT_EQ(widziane, (Linie{std::to_string(SQLITE_BUSY), "Stare /5"}));
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_2), "Nowe ");
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_2_id), "17");
}

// Odczyt przy otwarciu zapamiętuje tylko klucze, których nie odczytał. Pomijany jest klucz nieodczytany,
// dopóki widżet pokazuje jego zastępstwo; wartość odczytana z pliku, która brzmi jak zastępstwo, zapisuje
// się jak każda. Pominięcie psuje wynik przebiegu, ale go nie zatrzymuje.
TEST_F(ZapisUstawien, NieodczytanyKluczPomijanyTylkoZJegoZastepstwem) {
    ASSERT_EQ(pomoce::plik_ustawien_z_sql("CREATE TABLE ustawienia (token text, status_1 text, odczekanie text);"
                                          "INSERT INTO ustawienia VALUES ('', 'Nowe ', '5')"),
              "");
    zapis_ustawien::Nieodczytane nieodczytane;
    EXPECT_EQ(zapis_ustawien::odczytaj(nieodczytane, Klucz::status_2, "Nie odczytano statusu"),
              "Nie odczytano statusu");
    EXPECT_EQ(zapis_ustawien::odczytaj(nieodczytane, Klucz::status_1, "Nie odczytano statusu"), "Nowe ");
    EXPECT_EQ(zapis_ustawien::odczytaj(nieodczytane, Klucz::odczekanie, "5"), "5");
    EXPECT_EQ(nieodczytane, (zapis_ustawien::Nieodczytane{{Klucz::status_2, "Nie odczytano statusu"}}));

    const struct {
        Klucz klucz;
        const char* biezacy;
        bool pominiety;
    } przypadki[] = {
        {Klucz::status_2, "Nie odczytano statusu", true},
        {Klucz::status_2, "Nie odczytano statusu ", false},  // inny tekst, choć podobny
        {Klucz::status_2, "Wysłane id>19", false},
        {Klucz::odczekanie, "5", false},  // odczytane "5" to nie zastępstwo "5"
        {Klucz::status_1, "Nie odczytano statusu", false},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(config::nazwa(p.klucz)) + " \"" + p.biezacy + "\"");
        zapis_ustawien::Zapisy zapisy;
        dziennik.wyczysc();
        EXPECT_EQ(zapis_ustawien::pomija_zastepstwo(zapisy, nieodczytane, p.klucz, p.biezacy), p.pominiety);
        EXPECT_EQ(zapisy.wszystko, !p.pominiety);
        EXPECT_TRUE(zapisy.wartosci.empty());
        EXPECT_EQ(dziennik.linie().size(), p.pominiety ? 1u : 0u);
    }

    // Po pominięciu dalsze klucze przebiegu idą do pliku.
    zapis_ustawien::Zapisy zapisy;
    zapis_ustawien::dodaj(zapisy, Klucz::odczekanie, "30");
    EXPECT_TRUE(zapisy.wszystko);
    EXPECT_TRUE(zapis_ustawien::pomija_zastepstwo(zapisy, nieodczytane, Klucz::status_2, "Nie odczytano statusu"));
    zapis_ustawien::dodaj(zapisy, Klucz::status_1, "Wysłane ");
    EXPECT_TRUE(zapis_ustawien::zapisz_razem(zapisy));
    EXPECT_FALSE(zapisy.wszystko);
    EXPECT_EQ(zapisy.problem, std::nullopt);
    EXPECT_EQ(config::odczyt_bazy(Klucz::odczekanie), "30");
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_1), "Wysłane ");
}

}  // namespace
