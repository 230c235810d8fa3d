// Linia pod limitem zapytań bez okna: liczba mnoga, wyliczenie rytmu odświeżania i komunikat usługi.
#include "opis_limitu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using limit_zapytan::Cykl;

// Expected forms follow the table's plural rules: only 1 takes the singular. Counts ending in 2–4
// take "zapytania" unless they end in 12–14, so 112, 114 and 1012 fall back to "zapytań". All
// other counts take "zapytań", including 0, 21, 101 and 111.
TEST(OpisLimitu, LiczbaMnogaZapytan) {
    const struct {
        int ile;
        const char* tekst;
    } przypadki[] = {
        {0, "0 zapytań"},      {1, "1 zapytanie"},    {2, "2 zapytania"},    {3, "3 zapytania"},
        {4, "4 zapytania"},    {5, "5 zapytań"},      {10, "10 zapytań"},    {11, "11 zapytań"},
        {12, "12 zapytań"},    {13, "13 zapytań"},    {14, "14 zapytań"},    {15, "15 zapytań"},
        {20, "20 zapytań"},    {21, "21 zapytań"},    {22, "22 zapytania"},  {23, "23 zapytania"},
        {24, "24 zapytania"},  {25, "25 zapytań"},    {100, "100 zapytań"},  {101, "101 zapytań"},
        {102, "102 zapytania"}, {104, "104 zapytania"}, {111, "111 zapytań"}, {112, "112 zapytań"},
        {114, "114 zapytań"},  {122, "122 zapytania"}, {1000, "1000 zapytań"}, {1012, "1012 zapytań"},
        {1022, "1022 zapytania"},
    };
    for (const auto& p : przypadki) {
        // The count is streamed so that a failure names its row, since every row runs inside one
        // test.
        EXPECT_EQ(opis_limitu::zapytan(p.ile), p.tekst) << p.ile;
    }
}

// Limit 60 zostawia pętli 57 miejsc na minutę (zapas okna 3), limit 10 – 8, limit 100 – 97.
TEST(OpisLimitu, LiniaPodLimitem) {
    // Each row holds the arguments for opis_limitu::tekst and the exact line expected. The rhythm
    // is the larger of two values: the refresh time plus the cycle's work, or the pace the limit
    // allows. The ", nie co N s" suffix appears only when the limit's pace is strictly larger. For
    // example, 12 queries at 57 per minute give 12·60/57 ≈ 12.6 → 13 s, which beats 5 s. With 9 s
    // of work, 9 + 5 = 14 s wins and there is no suffix. 57 queries give exactly 60 s, equal to
    // the refresh time.
    const struct {
        const char* opis;
        // A service message replaces the whole line behind the "BaseLinker: " prefix, even when it
        // is empty and whether or not a cycle was recorded.
        std::optional<std::string> blad_uslugi;
        // With no cycle and no message the line is empty.
        std::optional<Cykl> cykl;
        long long odczekanie_s;
        // The rows match rounding to the nearest second. 23 queries at limit 60 give ≈ 24.2 → 24
        // s. 104 queries at limit 100 give 104·60/97 ≈ 64.3 → 64 s. 12 queries at limit 10 give
        // 12·60/8 = 90 s.
        int limit;
        const char* tekst;
    } przypadki[] = {
        {"przed pierwszym cyklem", std::nullopt, std::nullopt, 5, 60, ""},
        {"komunikat usługi zamiast wyliczenia", "Invalid user token", Cykl{12, 0ms}, 5, 60,
         "BaseLinker: Invalid user token"},
        {"komunikat usługi przed pierwszym cyklem", "Invalid user token", std::nullopt, 5, 60,
         "BaseLinker: Invalid user token"},
        {"pusty komunikat usługi", "", std::nullopt, 5, 60, "BaseLinker: "},
        {"rytm z czasu odświeżania", std::nullopt, Cykl{1, 0ms}, 5, 60,
         "Ostatni cykl: 1 zapytanie. Przy limicie 60 na minutę kafelki odświeżą się co około 5 s"},
        {"rytm z limitu", std::nullopt, Cykl{12, 0ms}, 5, 60,
         "Ostatni cykl: 12 zapytań. Przy limicie 60 na minutę kafelki odświeżą się co około 13 s, nie co 5 s"},
        {"2-4 w całej linii", std::nullopt, Cykl{23, 0ms}, 5, 60,
         "Ostatni cykl: 23 zapytania. Przy limicie 60 na minutę kafelki odświeżą się co około 24 s, nie co 5 s"},
        {"cykl bez zapytań", std::nullopt, Cykl{0, 0ms}, 30, 60,
         "Ostatni cykl: 0 zapytań. Przy limicie 60 na minutę kafelki odświeżą się co około 30 s"},
        // Limit daje tyle samo, co czas odświeżania: nie ma czego prostować.
        {"rytm z limitu równy czasowi", std::nullopt, Cykl{57, 0ms}, 60, 60,
         "Ostatni cykl: 57 zapytań. Przy limicie 60 na minutę kafelki odświeżą się co około 60 s"},
        // Praca cyklu wydłuża rytm ponad to, co wyznacza limit: to już nie limit.
        {"praca cyklu ponad limit", std::nullopt, Cykl{12, 9000ms}, 5, 60,
         "Ostatni cykl: 12 zapytań. Przy limicie 60 na minutę kafelki odświeżą się co około 14 s"},
        {"praca cyklu krótsza niż limit", std::nullopt, Cykl{12, 3000ms}, 5, 60,
         "Ostatni cykl: 12 zapytań. Przy limicie 60 na minutę kafelki odświeżą się co około 13 s, nie co 5 s"},
        {"mały limit", std::nullopt, Cykl{12, 0ms}, 30, 10,
         "Ostatni cykl: 12 zapytań. Przy limicie 10 na minutę kafelki odświeżą się co około 90 s, nie co 30 s"},
        {"duże konto przy limicie 100", std::nullopt, Cykl{104, 2500ms}, 5, 100,
         "Ostatni cykl: 104 zapytania. Przy limicie 100 na minutę kafelki odświeżą się co około 64 s, nie co 5 s"},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(opis_limitu::tekst(p.blad_uslugi, p.cykl, p.odczekanie_s, p.limit), p.tekst) << p.opis;
    }
}

}  // namespace

namespace {

// Sposób liczenia na początku linii; podpowiedź o dzienniku tylko, gdy odpowiedział pusto, a cykl
// kosztował więcej niż jedno zapytanie.
TEST(OpisLimitu, LiniaWedlugSposobuLiczenia) {
    using liczenie_dziennika::Tryb;
    // Each row pairs a cycle with a counting mode and the exact line expected. In dziennik mode
    // the line opens with the per-cycle count, and 3 queries still keep the 5 s refresh.
    // bez_dziennika adds the hint line only above one query, and stronicowanie never adds it. 8
    // queries give 8·60/57 ≈ 8.4 → 8 s.
    const struct {
        Cykl cykl;
        Tryb tryb;
        const char* tekst;
    } przypadki[] = {
        {Cykl{1, 200ms}, Tryb::dziennik,
         "Dziennik zdarzeń konta: 1 zapytanie na cykl. Przy limicie 60 na minutę kafelki odświeżą się co około 5 s"},
        {Cykl{3, 200ms}, Tryb::dziennik,
         "Dziennik zdarzeń konta: 3 zapytania na cykl. Przy limicie 60 na minutę kafelki odświeżą się co około 5 s"},
        {Cykl{8, 0ms}, Tryb::bez_dziennika,
         "Ostatni cykl: 8 zapytań. Przy limicie 60 na minutę kafelki odświeżą się co około 8 s, nie co 5 s.\n"
         "Po włączeniu dziennika zdarzeń na koncie (pomoc BaseLinkera) wystarczy 1 zapytanie na cykl"},
        {Cykl{1, 0ms}, Tryb::bez_dziennika,
         "Ostatni cykl: 1 zapytanie. Przy limicie 60 na minutę kafelki odświeżą się co około 5 s"},
        {Cykl{8, 0ms}, Tryb::stronicowanie,
         "Ostatni cykl: 8 zapytań. Przy limicie 60 na minutę kafelki odświeżą się co około 8 s, nie co 5 s"},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(opis_limitu::tekst(std::nullopt, p.cykl, 5, 60, p.tryb), p.tekst);
    }
    // A service message still overrides the mode-specific wording.
    EXPECT_EQ(opis_limitu::tekst(std::string("Invalid user token"), Cykl{1, 0ms}, 5, 60, Tryb::dziennik),
              "BaseLinker: Invalid user token");
}

}  // namespace
