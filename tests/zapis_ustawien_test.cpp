// Przebieg zapisu okna ustawień bez okna, na prawdziwym pliku: co zostaje pominięte, z jaką linią,
// i co przebieg mówi o sobie.
#include "zapis_ustawien.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pomoce.h"

namespace {

using config::Klucz;
using Linie = std::vector<std::string>;

class ZapisUstawien : public ::testing::Test {
protected:
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;
};

// Tabela bez wiersza: pierwszy zapis zawodzi i zatrzymuje przebieg. Dalsze zapisy pliku nie dotykają (bez
// linii magazynu), każdy ma swoją linię pominięcia; klucz nieodczytany ma i wtedy swoją własną linię.
TEST_F(ZapisUstawien, PoTabeliBezWierszaDalszeZapisyTylkoPomija) {
    ASSERT_EQ(pomoce::plik_ustawien_z_sql("CREATE TABLE ustawienia (token text, odczekanie text, limit_zapytan text)"),
              "");
    const zapis_ustawien::Nieodczytane nieodczytane{{Klucz::limit_zapytan, "60"}};
    zapis_ustawien::Zapisy zapisy;

    EXPECT_FALSE(zapis_ustawien::zapisz(zapisy, Klucz::odczekanie, "10"));
    EXPECT_TRUE(zapisy.zajety);
    EXPECT_FALSE(zapisy.wszystko);
    EXPECT_EQ(dziennik.linie(), (Linie{"Kolumna odczekanie istnieje", "Problem z zapisaniem treści kolumny"}));

    dziennik.wyczysc();
    EXPECT_FALSE(zapis_ustawien::zapisz(zapisy, Klucz::token, "abc"));
    EXPECT_TRUE(zapis_ustawien::pomija_zastepstwo(zapisy, nieodczytane, Klucz::limit_zapytan, "60"));
    EXPECT_FALSE(zapis_ustawien::zapisz(zapisy, Klucz::status_1, "Nowe "));
    EXPECT_EQ(dziennik.linie(),
              (Linie{"Pominięto zapis kolumny token",
                     "Nie zapisano kolumny limit_zapytan: jej wartości nie odczytano przy otwarciu okna",
                     "Pominięto zapis kolumny status_1"}));
    EXPECT_TRUE(zapisy.zajety);
    EXPECT_FALSE(zapisy.wszystko);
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
        EXPECT_FALSE(zapisy.zajety);
        EXPECT_EQ(dziennik.linie().size(), p.pominiety ? 1u : 0u);
    }

    // Po pominięciu dalsze klucze przebiegu idą do pliku.
    zapis_ustawien::Zapisy zapisy;
    EXPECT_TRUE(zapis_ustawien::zapisz(zapisy, Klucz::odczekanie, "30"));
    EXPECT_TRUE(zapisy.wszystko);
    EXPECT_TRUE(zapis_ustawien::pomija_zastepstwo(zapisy, nieodczytane, Klucz::status_2, "Nie odczytano statusu"));
    EXPECT_TRUE(zapis_ustawien::zapisz(zapisy, Klucz::status_1, "Wysłane "));
    EXPECT_FALSE(zapisy.wszystko);
    EXPECT_FALSE(zapisy.zajety);
    EXPECT_EQ(config::odczyt_bazy(Klucz::odczekanie), "30");
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_1), "Wysłane ");
}

}  // namespace
