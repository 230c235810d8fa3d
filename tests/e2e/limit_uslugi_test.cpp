// Limit zapytań całego programu w prawdziwym czasie, wobec podróbki usługi, która jak BaseLinker liczy
// zapytania tokenu w każdych kolejnych 60 s i ponad 100 blokuje token.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "config.h"
#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "program_e2e.h"

namespace {

using namespace program_e2e;
namespace fb = falszywy_baselinker;
using config::Klucz;

constexpr const char* token = "tajny-token-limitu";

// Średnie konto: cztery statusy po 110–150 zamówień, więc 12 zapytań na cykl (po trzy strony).
fb::Obsluga srednie_konto() {
    return fb::konto({{"101", fb::zamowienia_co_minute(110, 1'700'000'000, 1)},
                      {"102", fb::zamowienia_co_minute(120, 1'700'000'000, 1001)},
                      {"103", fb::zamowienia_co_minute(135, 1'700'000'000, 2001)},
                      {"104", fb::zamowienia_co_minute(150, 1'700'000'000, 3001)}},
                     {{"101", fb::napis("Nowe")}, {"102", fb::napis("Do wysłania")}});
}

// Linia dziennika z datami zamówień kafelka 1 (ostatnia praca cyklu): ile ich jest; -1 dla innej linii
// (także listy wyborów statusu, która ma napisy w cudzysłowie).
long long ile_dat(const std::string& linia) {
    if (linia.size() < 2 || linia.front() != '[' || linia.back() != ']' || linia.find('"') != std::string::npos) {
        return -1;
    }
    return linia == "[]" ? 0 : std::count(linia.begin(), linia.end(), ',') + 1;
}

std::vector<std::string> listy_dat(const std::vector<std::string>& linie) {
    std::vector<std::string> wynik;
    std::copy_if(linie.begin(), linie.end(), std::back_inserter(wynik), [](const std::string& l) { return ile_dat(l) >= 0; });
    return wynik;
}

class Limit_zapytan : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
        serwer.ustaw_obsluge(srednie_konto());
        serwer.ustaw_limit({100, std::chrono::minutes(5)});
    }

    void ustawienia(std::vector<std::pair<Klucz, std::string>> dodatkowe = {}) {
        std::vector<std::pair<Klucz, std::string>> w = {{Klucz::token, token}};
        for (int n = 1; n <= 4; ++n) {
            w.emplace_back(config::klucz_status_id(n), std::to_string(100 + n));
            w.emplace_back(config::klucz_status(n), "Status " + std::to_string(n));
        }
        w.insert(w.end(), dodatkowe.begin(), dodatkowe.end());
        ASSERT_TRUE(pomoce::zapisz_ustawienia(w));
    }

    Ekran ekran;
    pomoce::Katalog_roboczy katalog;
    fb::Serwer serwer;
};

// Domyślne 5 s i domyślny limit 60 na koncie, które potrzebuje 12 zapytań na cykl: bez limitu programu
// poszłoby około 135 zapytań na minutę i token byłby zablokowany w pierwszej minucie. Przez trzy minuty
// żadne zapytanie nie dostaje odmowy, w żadnych 60 s nie idzie ich więcej niż 60, a kafelki pokazują liczby.
TEST_F(Limit_zapytan, TrzyMinutyCo5sBezOdmowyIWLimicie) {
    ustawienia();
    Program program(ekran, katalog.sciezka, serwer.adres());
    ASSERT_TRUE(program.czekaj_na_okno_glowne(15s)) << program.bledy();
    std::this_thread::sleep_for(185s);
    const auto linie = program.teksty();
    const auto zapytania = serwer.zapytania();
    const std::size_t najwiecej = serwer.najwiecej_w_minucie();
    const double minut = sekundy(zapytania.front().kiedy, zapytania.back().kiedy) / 60.0;
    const auto listy = listy_dat(linie);
    std::printf("[ limit     ] %zu zapytań w %.2f min (%.1f na minutę), najwięcej w 60 s: %zu, cykli: %zu, "
                "odświeżanie co %.1f s, odmów: %zu\n",
                zapytania.size(), minut, zapytania.size() / minut, najwiecej, listy.size(),
                listy.size() > 1 ? 60.0 * minut / static_cast<double>(listy.size()) : 0.0, serwer.ile_odmow());
    EXPECT_EQ(serwer.ile_odmow(), 0u);
    EXPECT_LE(najwiecej, 60u);
    EXPECT_GE(najwiecej, 50u) << "limit nie był wykorzystany";
    for (const std::string& l : linie) {
        EXPECT_EQ(l.find("Query limit exceeded"), std::string::npos) << l;
    }
    // Kafelek 1 policzony w każdym cyklu: 110 zamówień (lista dat to jego liczba).
    ASSERT_GE(listy.size(), 10u) << wypisz(linie);
    for (const std::string& l : listy) {
        EXPECT_EQ(ile_dat(l), 110);
    }
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*program.czekaj_na_okno_glowne(1s)));
    const auto kod = program.czekaj_na_koniec(5s);
    ASSERT_TRUE(kod);
    EXPECT_EQ(*kod, 0);
}

// Token zablokowany już przed startem (np. przez inny program sprzedawcy) na 150 s; usługa mówi w odmowie,
// do kiedy (czas polski). Próba połączenia dostaje odmowę i do podanej chwili program nie wysyła nic więcej,
// choć pętla idzie co 5 s; zaraz po niej (zapas kilku sekund i najwyżej jedno odczekanie) liczy jak zwykle.
TEST_F(Limit_zapytan, BlokadaDoChwiliZKomunikatuUslugi) {
    ustawienia();
    // Blokada liczy się od tej chwili, nie od odmowy: start programu pod obciążeniem trwa kilka sekund.
    const auto sciana = std::chrono::system_clock::now();
    const auto zablokowano = Zegar::now();
    serwer.zablokuj_token(token, 150s);
    Program program(ekran, katalog.sciezka, serwer.adres());
    ASSERT_TRUE(program.czekaj_na_okno_glowne(15s)) << program.bledy();
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return serwer.ile_zapytan() >= 1; }, 10s));
    // Odpowiedź próby połączenia w dzienniku programu: cała odmowa z chwilą końca blokady.
    const auto linia = pomoce::czekaj_z_petla_qt(
        [&] {
            const auto linie = program.teksty();
            return std::any_of(linie.begin(), linie.end(), [](const std::string& l) {
                return l.find("Query limit exceeded, token blocked until ") != std::string::npos;
            });
        },
        5s);
    ASSERT_TRUE(linia) << wypisz(program.teksty());
    std::string podana;
    for (const std::string& l : program.teksty()) {
        const auto od = l.find("token blocked until ");
        if (od != std::string::npos) {
            podana = l.substr(od + 20, 19);
        }
    }
    // Podana chwila to koniec blokady podróbki: teraz + 150 s, w czasie polskim, z dokładnością do sekundy.
    const auto koniec_blokady = std::chrono::ceil<std::chrono::seconds>(sciana + 150s);
    EXPECT_TRUE(podana == fb::czas_polski(koniec_blokady) || podana == fb::czas_polski(koniec_blokady - 1s) ||
                podana == fb::czas_polski(koniec_blokady + 1s))
        << podana;

    // Do podanej chwili nic nie wychodzi (sprawdzane tuż przed nią), a pętla idzie dalej co 5 s.
    std::this_thread::sleep_until(zablokowano + 149s);
    EXPECT_EQ(serwer.ile_zapytan(), 1u);
    EXPECT_EQ(serwer.ile_odmow(), 1u);
    EXPECT_GE(ile(program.teksty(), "Pętla"), 20) << "pętla stoi zamiast iść co 5 s";
    const bool policzone = pomoce::czekaj_z_petla_qt(
        [&] {
            const auto listy = listy_dat(program.teksty());
            return !listy.empty() && ile_dat(listy.back()) == 110;
        },
        30s, 200ms);
    ASSERT_TRUE(policzone) << wypisz(program.teksty());
    const auto zapytania = serwer.zapytania();
    ASSERT_GE(zapytania.size(), 2u);
    const double nastepne = sekundy(zablokowano, zapytania[1].kiedy);
    std::printf("[ limit     ] blokada do %s (150 s): zapytań w czasie blokady: %zu (próba połączenia z odmową), "
                "następne po %.1f s od blokady, odmów: %zu\n",
                podana.c_str(), static_cast<std::size_t>(1), nastepne, serwer.ile_odmow());
    EXPECT_GE(nastepne, 150.0);
    EXPECT_LE(nastepne, 165.0);  // zapas po blokadzie, najwyżej jedno odczekanie i zapas na zajętą maszynę
    EXPECT_EQ(serwer.ile_odmow(), 1u);
}

// Zamknięcie okna, gdy pętla czeka na miejsce w limicie: limit 10 na minutę daje pętli 8 zapytań, a cykl
// potrzebuje 12, więc po ósmym (z próbą połączenia) pętla czeka prawie minutę. Proces kończy się od razu
// kodem 0 i nic więcej nie wypisuje.
TEST_F(Limit_zapytan, ZamkniecieWCzasieCzekaniaNaLimitKonczyOdRazu) {
    ustawienia({{Klucz::limit_zapytan, "10"}});
    Program program(ekran, katalog.sciezka, serwer.adres());
    const auto okno = program.czekaj_na_okno_glowne(15s);
    ASSERT_TRUE(okno) << program.bledy();
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return serwer.ile_zapytan() >= 8; }, 20s));
    std::this_thread::sleep_for(1500ms);
    ASSERT_EQ(serwer.ile_zapytan(), 8u) << "pętla nie czeka na limit";
    ASSERT_TRUE(listy_dat(program.teksty()).empty()) << "cykl skończył się przed limitem";

    const size_t linii_przed = program.linie().size();
    const auto chwila_zamkniecia = Zegar::now();
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    const std::optional<int> kod = program.czekaj_na_koniec(5s);
    ASSERT_TRUE(kod) << "proces żyje 5 s po zamknięciu okna";
    EXPECT_EQ(*kod, 0) << program.bledy();
    const double czas = sekundy(chwila_zamkniecia, program.czas_konca());
    std::printf("[ czas      ] zamknięcie w czasie czekania na limit: %.3f s\n", czas);
    EXPECT_LT(czas, 2.0);
    EXPECT_EQ(program.linie().size(), linii_przed);
    EXPECT_EQ(serwer.ile_zapytan(), 8u);
}

}  // namespace
