// Limit zapytań na zastępczym zegarze: czas płynie tylko przez uśpienia i przez "trwanie" zapytań testu.
#include "limit_zapytan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <variant>
#include <vector>

#include "czekanie.h"

namespace {

using namespace std::chrono_literals;
using limit_zapytan::Kto;

// Zegar testu: stoi, dopóki ktoś nie śpi albo test go nie przesunie.
class Zegar_testu : public ::testing::Test {
protected:
    void SetUp() override {
        limit_zapytan::wyczysc();
        czekanie::ustaw_zegar([this] {
            std::lock_guard<std::mutex> lock(blokada);
            return czekanie::Zegar::time_point(teraz);
        });
        czekanie::ustaw_usypiacz([this](std::chrono::milliseconds czas) {
            std::lock_guard<std::mutex> lock(blokada);
            sny.push_back(czas);
            teraz += czas;
        });
    }
    void TearDown() override {
        czekanie::ustaw_zegar(nullptr);
        czekanie::ustaw_usypiacz(nullptr);
        limit_zapytan::wyczysc();
    }
    void przesun(std::chrono::milliseconds o) {
        std::lock_guard<std::mutex> lock(blokada);
        teraz += o;
    }
    std::chrono::milliseconds chwila() {
        std::lock_guard<std::mutex> lock(blokada);
        return teraz;
    }
    std::vector<std::chrono::milliseconds> zapisane_sny() {
        std::lock_guard<std::mutex> lock(blokada);
        return sny;
    }

    std::mutex blokada;
    std::chrono::milliseconds teraz{1'000'000};  // z dala od zera zegara
    std::vector<std::chrono::milliseconds> sny;
};

bool ma_miejsce(const limit_zapytan::Zgoda& z) {
    return std::holds_alternative<limit_zapytan::Miejsce>(z);
}

TEST(LimitZapytan, LimitZTekstuUstawienia) {
    const struct {
        std::optional<std::string> tekst;
        int limit;
    } przypadki[] = {
        {"60", 60}, {"10", 10}, {"100", 100}, {"1", 1}, {"45", 45}, {"007", 7},
        {std::nullopt, 60}, {"", 60}, {"0", 60}, {"101", 60}, {"-5", 60}, {" 30", 60}, {"30 ", 60},
        {"2.5", 60}, {"abc", 60}, {"99999999999", 60},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(limit_zapytan::limit_z_ustawienia(p.tekst), p.limit) << p.tekst.value_or("(brak)");
    }
}

// Pętla dostaje od razu limit minus zapas, potem czeka, aż najstarsze zapytanie wyjdzie z minuty (60 s
// od jego końca); okno ustawień dostaje zapas od razu i nigdy nie czeka.
TEST_F(Zegar_testu, PetlaCzekaIZostawiaZapasOknuKtoreNieCzeka) {
    const struct {
        int limit;
        int zapas;
    } przypadki[] = {{1, 0}, {3, 0}, {4, 1}, {10, 2}, {12, 3}, {60, 3}, {100, 3}};
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.limit);
        limit_zapytan::wyczysc();
        limit_zapytan::ustaw_limit(p.limit);
        EXPECT_EQ(limit_zapytan::zapas(p.limit), p.zapas);
        const auto poczatek = chwila();
        for (int i = 0; i < p.limit - p.zapas; ++i) {
            const auto zgoda = limit_zapytan::zajmij(Kto::petla);
            ASSERT_TRUE(ma_miejsce(zgoda)) << i;
            przesun(10ms);  // zapytanie trwa 10 ms
        }
        EXPECT_EQ(chwila() - poczatek, std::chrono::milliseconds(10 * (p.limit - p.zapas)));
        EXPECT_TRUE(zapisane_sny().empty());
        for (int i = 0; i < p.zapas; ++i) {
            EXPECT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::okno))) << i;
        }
        EXPECT_TRUE(std::holds_alternative<limit_zapytan::Pelny>(limit_zapytan::zajmij(Kto::okno)));
        EXPECT_TRUE(zapisane_sny().empty());

        // Następne miejsce pętli: gdy z minuty wyjdzie tyle zapytań, ile zajęło okno, i jeszcze jedno,
        // czyli 60 s po końcu zapytania numer zapas + 1 (co 10 ms od początku).
        ASSERT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::petla)));
        EXPECT_EQ(chwila() - poczatek, 60s + 10ms * (p.zapas + 1));
        EXPECT_FALSE(zapisane_sny().empty());
        sny.clear();
    }
}

// Trwające zapytanie zajmuje miejsce do swojego końca, a minuta liczy się od końca: długie zapytanie
// wypada z niej później niż krótkie, które zaczęło się po nim.
TEST_F(Zegar_testu, MinutaLiczySieOdKoncaZapytania) {
    limit_zapytan::ustaw_limit(2);  // zapas 0: pętla ma oba
    auto dlugie = limit_zapytan::zajmij(Kto::petla);
    ASSERT_TRUE(ma_miejsce(dlugie));
    {
        auto krotkie = limit_zapytan::zajmij(Kto::petla);
        ASSERT_TRUE(ma_miejsce(krotkie));
        przesun(1s);
    }  // krótkie kończy się po 1 s
    przesun(9s);
    std::get<limit_zapytan::Miejsce>(dlugie).reset();  // długie po 10 s
    const auto koniec_dlugiego = chwila();
    ASSERT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::petla)));
    EXPECT_EQ(chwila(), koniec_dlugiego - 9s + 60s);  // zwolniło je krótkie
    ASSERT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::petla)));
    EXPECT_EQ(chwila(), koniec_dlugiego + 60s);
}

// Pętla i okno na zmianę, zapytania różnej długości: dla każdego zapytania, w chwili jego początku,
// zapytań zakończonych w ostatnich 60 s lub trwających jest mniej niż limit. Tak widzi to usługa:
// każde zapytanie przyjmuje gdzieś między jego początkiem a końcem.
TEST_F(Zegar_testu, NigdyWiecejNizLimitWKolejnych60s) {
    for (const int limit : {10, 60, 100}) {
        SCOPED_TRACE(limit);
        limit_zapytan::wyczysc();
        limit_zapytan::ustaw_limit(limit);
        std::mt19937 los(limit);
        struct Przedzial {
            std::chrono::milliseconds od, do_;
        };
        std::vector<Przedzial> wyslane;
        for (int i = 0; i < 1500; ++i) {
            const Kto kto = los() % 5 == 0 ? Kto::okno : Kto::petla;
            limit_zapytan::Zgoda zgoda = limit_zapytan::zajmij(kto);
            if (!ma_miejsce(zgoda)) {
                // okno bez miejsca nie wysyła nic
                przesun(std::chrono::milliseconds(los() % 700));
                continue;
            }
            const auto od = chwila();
            przesun(std::chrono::milliseconds(20 + los() % 500));
            std::get<limit_zapytan::Miejsce>(zgoda).reset();
            wyslane.push_back({od, chwila()});
        }
        for (const Przedzial& p : wyslane) {
            const auto w_oknie = std::count_if(wyslane.begin(), wyslane.end(), [&](const Przedzial& q) {
                return q.od <= p.od && q.do_ + 60s > p.od;
            });
            ASSERT_LE(w_oknie, limit);
        }
        // Pętla wykorzystuje limit: w 1500 zapytaniach średnio blisko limitu minus zapas na minutę.
        const auto minut = std::chrono::duration<double>(wyslane.back().do_ - wyslane.front().od).count() / 60.0;
        EXPECT_GT(wyslane.size() / minut, 0.8 * (limit - limit_zapytan::zapas(limit)));
    }
}

// Przerwa po odmowie: 60 s, potem dwa razy dłużej przy każdej kolejnej, najwyżej 600 s; w przerwie nikt
// nic nie dostaje, także pętla, która właśnie czekała na miejsce. "SUCCESS" zapytania zajętego po odmowie
// wraca do 60 s.
TEST_F(Zegar_testu, PrzerwaPoOdmowieRosnieDo10MinutIWracaPoDobrejOdpowiedzi) {
    const std::chrono::seconds kolejne[] = {60s, 120s, 240s, 480s, 600s, 600s};
    for (const auto dlugosc : kolejne) {
        SCOPED_TRACE(dlugosc.count());
        const auto odmowa = chwila();
        limit_zapytan::odmowa("zablokowany");
        // Druga odmowa w tej samej przerwie (zapytanie, które trwało) jej nie wydłuża.
        limit_zapytan::odmowa("zablokowany");
        for (const Kto kto : {Kto::petla, Kto::okno}) {
            const auto zgoda = limit_zapytan::zajmij(kto);
            ASSERT_TRUE(std::holds_alternative<limit_zapytan::Przerwa>(zgoda));
            EXPECT_EQ(std::get<limit_zapytan::Przerwa>(zgoda).tekst, "zablokowany");
            EXPECT_EQ(std::get<limit_zapytan::Przerwa>(zgoda).koniec.time_since_epoch(), odmowa + dlugosc);
        }
        przesun(dlugosc - 1ms);
        EXPECT_TRUE(limit_zapytan::przerwa().has_value());
        przesun(1ms);
        EXPECT_FALSE(limit_zapytan::przerwa().has_value());
        EXPECT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::okno)));
    }
    const auto po_przerwie = limit_zapytan::zajmij(Kto::petla);
    ASSERT_TRUE(ma_miejsce(po_przerwie));
    limit_zapytan::dobra_odpowiedz(limit_zapytan::numer(std::get<limit_zapytan::Miejsce>(po_przerwie)));
    const auto odmowa = chwila();
    limit_zapytan::odmowa("znowu");
    ASSERT_TRUE(limit_zapytan::przerwa().has_value());
    EXPECT_EQ(limit_zapytan::przerwa()->koniec.time_since_epoch(), odmowa + 60s);
}

// Dwa wątki: pętla ma zapytanie w toku, gdy okno dostaje odmowę. "SUCCESS" tamtego zapytania przychodzi
// po odmowie, ale zajęło ono miejsce przed nią: przerwa trwa dalej, a następna odmowa trwa 120 s, nie 60.
// Dopiero "SUCCESS" zapytania zajętego po odmowie wraca do 60 s; "SUCCESS" zapytania sprzed odmowy, które
// skończyło się dopiero po przerwie, nie zmienia niczego.
TEST_F(Zegar_testu, DobraOdpowiedzSprzedOdmowyNieKonczyPrzerwyINieZerujePodwajania) {
    auto w_toku = limit_zapytan::zajmij(Kto::petla);
    auto dlugie = limit_zapytan::zajmij(Kto::petla);
    ASSERT_TRUE(ma_miejsce(w_toku) && ma_miejsce(dlugie));
    const auto numer_w_toku = limit_zapytan::numer(std::get<limit_zapytan::Miejsce>(w_toku));
    const auto numer_dlugiego = limit_zapytan::numer(std::get<limit_zapytan::Miejsce>(dlugie));
    EXPECT_LT(numer_w_toku, numer_dlugiego);

    const auto pierwsza = chwila();
    limit_zapytan::odmowa("zablokowany");  // odpowiedź na pobranie okna
    limit_zapytan::dobra_odpowiedz(numer_w_toku);
    ASSERT_TRUE(limit_zapytan::przerwa().has_value()) << "odpowiedź sprzed odmowy skończyła przerwę";
    EXPECT_EQ(limit_zapytan::przerwa()->koniec.time_since_epoch(), pierwsza + 60s);
    EXPECT_TRUE(std::holds_alternative<limit_zapytan::Przerwa>(limit_zapytan::zajmij(Kto::petla)));

    przesun(60s);
    limit_zapytan::dobra_odpowiedz(numer_dlugiego);  // skończyło się dopiero po przerwie
    auto proba = limit_zapytan::zajmij(Kto::petla);
    ASSERT_TRUE(ma_miejsce(proba));
    const auto druga = chwila();
    limit_zapytan::odmowa("zablokowany");
    ASSERT_TRUE(limit_zapytan::przerwa().has_value());
    EXPECT_EQ(limit_zapytan::przerwa()->koniec.time_since_epoch(), druga + 120s);

    przesun(120s);
    auto nowe = limit_zapytan::zajmij(Kto::okno);
    ASSERT_TRUE(ma_miejsce(nowe));
    limit_zapytan::dobra_odpowiedz(limit_zapytan::numer(std::get<limit_zapytan::Miejsce>(nowe)));
    const auto trzecia = chwila();
    limit_zapytan::odmowa("zablokowany");
    EXPECT_EQ(limit_zapytan::przerwa()->koniec.time_since_epoch(), trzecia + 60s);
}

// Ponowne wysłanie tego samego zapytania bierze własne miejsce, bez czekania: pętla w swojej części
// limitu (bez zapasu okna), okno do pełnego limitu, nikt w przerwie. Miejsce ponowienia liczy się
// w minucie i w zapytaniach cyklu jak każde.
TEST_F(Zegar_testu, MiejsceNaPonowienieBezCzekaniaWCzesciLimitu) {
    limit_zapytan::ustaw_limit(10);  // pętla 8, okno 10
    limit_zapytan::poczatek_cyklu();
    std::vector<limit_zapytan::Miejsce> miejsca;
    for (int i = 0; i < 7; ++i) {
        auto z = limit_zapytan::zajmij(Kto::petla);
        ASSERT_TRUE(ma_miejsce(z));
        miejsca.push_back(std::move(std::get<limit_zapytan::Miejsce>(z)));
    }
    EXPECT_TRUE(limit_zapytan::miejsce_na_ponowienie(Kto::petla, miejsca));
    EXPECT_FALSE(limit_zapytan::miejsce_na_ponowienie(Kto::petla, miejsca)) << "pętla zabrała zapas okna";
    EXPECT_EQ(miejsca.size(), 8u);
    EXPECT_TRUE(limit_zapytan::miejsce_na_ponowienie(Kto::okno, miejsca));
    EXPECT_TRUE(limit_zapytan::miejsce_na_ponowienie(Kto::okno, miejsca));
    EXPECT_FALSE(limit_zapytan::miejsce_na_ponowienie(Kto::okno, miejsca));
    EXPECT_TRUE(std::holds_alternative<limit_zapytan::Pelny>(limit_zapytan::zajmij(Kto::okno)));
    EXPECT_TRUE(zapisane_sny().empty());
    limit_zapytan::koniec_cyklu();
    EXPECT_EQ(limit_zapytan::ostatni_cykl()->zapytania, 8);

    miejsca.clear();
    przesun(60s);
    limit_zapytan::odmowa("zablokowany");
    EXPECT_FALSE(limit_zapytan::miejsce_na_ponowienie(Kto::okno, miejsca));
    EXPECT_FALSE(limit_zapytan::miejsce_na_ponowienie(Kto::petla, miejsca));
    EXPECT_TRUE(miejsca.empty());
}

// Pętla czekająca na miejsce, gdy w tym czasie zaczyna się przerwa: po przebudzeniu nie wysyła.
TEST_F(Zegar_testu, PrzerwaWCzasieCzekaniaPetli) {
    limit_zapytan::ustaw_limit(1);
    ASSERT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::petla)));
    czekanie::ustaw_usypiacz([this](std::chrono::milliseconds czas) {
        przesun(czas);
        limit_zapytan::odmowa("w czasie czekania");  // okno dostało odmowę, gdy pętla spała
    });
    EXPECT_TRUE(std::holds_alternative<limit_zapytan::Przerwa>(limit_zapytan::zajmij(Kto::petla)));
}

// Zapotrzebowanie cyklu i to, co z niego wynika dla odświeżania.
TEST_F(Zegar_testu, CyklLiczyZapytaniaPetliIPraceBezCzekania) {
    EXPECT_FALSE(limit_zapytan::ostatni_cykl().has_value());
    limit_zapytan::ustaw_limit(4);  // pętla ma 3 miejsca
    limit_zapytan::poczatek_cyklu();
    for (int i = 0; i < 5; ++i) {
        auto zgoda = limit_zapytan::zajmij(Kto::petla);
        ASSERT_TRUE(ma_miejsce(zgoda));
        przesun(100ms);
    }
    ASSERT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::okno)));  // okno nie liczy się do cyklu
    limit_zapytan::koniec_cyklu();
    const auto cykl = limit_zapytan::ostatni_cykl();
    ASSERT_TRUE(cykl.has_value());
    EXPECT_EQ(cykl->zapytania, 5);
    EXPECT_EQ(cykl->praca, 500ms);

    const struct {
        int zapytania;
        std::chrono::milliseconds praca;
        long long odczekanie;
        int limit;
        long long co_ile;
    } przypadki[] = {
        {12, 300ms, 5, 60, 13},     // 12 * 60 / 57 = 12,6 s zamiast 5
        {9, 300ms, 5, 60, 9},       // 9,5 s: najmniejsze konto z czterema kafelkami
        {9, 300ms, 5, 100, 6},      // 9 * 60 / 97 = 5,6 s: prawie co odczekanie
        {4, 300ms, 5, 60, 5},       // 5,3 s: limit nie przeszkadza
        {104, 4000ms, 5, 100, 64},  // duże konto: 104 * 60 / 97
        {12, 300ms, 30, 60, 30},
        {0, 0ms, 5, 10, 5},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(limit_zapytan::odswiezanie_co({p.zapytania, p.praca}, p.odczekanie, p.limit).count(), p.co_ile)
            << p.zapytania << " zapytań, limit " << p.limit;
    }
}

}  // namespace
