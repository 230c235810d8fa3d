// Limit zapytań na zastępczym zegarze: czas płynie tylko przez uśpienia i przez "trwanie" zapytań testu.
#include "czas_blokady.h"
#include "limit_zapytan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <variant>
#include <vector>

#include "czekanie.h"
#include "falszywy_baselinker.h"
#include "pomoce.h"

namespace {

using namespace std::chrono_literals;
using limit_zapytan::Kto;
namespace fb = falszywy_baselinker;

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
    // Usypiacz, który w pierwszym uśpieniu (jak zapis okna ustawień w czasie czekania pętli) ustawia limit.
    // Limit ustawia poza blokadą zegara testu, bo limit czyta zegar pod własną blokadą.
    std::function<void(std::chrono::milliseconds)> usypiacz_zmieniajacy_limit(int limit) {
        return [this, limit](std::chrono::milliseconds czas) {
            bool pierwszy;
            {
                std::lock_guard<std::mutex> lock(blokada);
                pierwszy = sny.empty();
                sny.push_back(czas);
                teraz += czas;
            }
            if (pierwszy) {
                limit_zapytan::ustaw_limit(limit);
            }
        };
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

// Zapytanie w miejscu: ponowne wysłanie idzie tylko z własnym miejscem, w części limitu pytającego, a wszystkie
// miejsca trwają do powrotu wysyłki i od niego liczą swoją minutę; numer to numer miejsca ostatniego wysłania.
TEST_F(Zegar_testu, ZapytanieWMiejscuPonawiaZWlasnymMiejscemIZwalniaPoOdpowiedzi) {
    for (const Kto kto : {Kto::petla, Kto::okno}) {
        SCOPED_TRACE(kto == Kto::petla ? "pętla" : "okno");
        limit_zapytan::wyczysc();
        limit_zapytan::ustaw_limit(4);  // pętla 3, okno 4
        const int wolno = kto == Kto::petla ? 3 : 4;
        auto zgoda = limit_zapytan::zajmij(kto);
        ASSERT_TRUE(ma_miejsce(zgoda));
        const limit_zapytan::Numer pierwszy = limit_zapytan::numer(std::get<limit_zapytan::Miejsce>(zgoda));
        std::vector<bool> zgody;
        std::vector<int> zajete;
        const limit_zapytan::Odpowiedz odpowiedz = limit_zapytan::w_miejscu(
            std::move(std::get<limit_zapytan::Miejsce>(zgoda)), kto,
            [&](const std::function<bool()>& ponowienie) -> std::optional<std::string> {
                zajete.push_back(limit_zapytan::zajete_w_minucie());
                for (int i = 0; i < 5; ++i) {
                    zgody.push_back(ponowienie());
                    zajete.push_back(limit_zapytan::zajete_w_minucie());
                }
                przesun(10s);  // odpowiedź trwa
                return "odpowiedź";
            });
        const auto koniec = chwila();
        std::vector<bool> oczekiwane_zgody(5, false);
        std::fill_n(oczekiwane_zgody.begin(), wolno - 1, true);
        EXPECT_EQ(zgody, oczekiwane_zgody);
        EXPECT_EQ(zajete.front(), 1);
        EXPECT_EQ(zajete.back(), wolno);
        EXPECT_EQ(odpowiedz.tresc, "odpowiedź");
        EXPECT_EQ(odpowiedz.numer, pierwszy + static_cast<limit_zapytan::Numer>(wolno - 1));
        EXPECT_EQ(limit_zapytan::zajete_w_minucie(), wolno) << "zwolnione, ale w minucie od końca odpowiedzi";
        przesun(60s - 1ms);
        EXPECT_EQ(limit_zapytan::zajete_w_minucie(), wolno);
        przesun(1ms);
        EXPECT_EQ(limit_zapytan::zajete_w_minucie(), 0) << "minuta liczy się od końca, nie od początku";
        EXPECT_EQ(chwila(), koniec + 60s);
    }

    // Bez odpowiedzi i w przerwie po odmowie: nic, bez ponowienia, a miejsce i tak zwolnione.
    limit_zapytan::wyczysc();
    auto zgoda = limit_zapytan::zajmij(Kto::okno);
    ASSERT_TRUE(ma_miejsce(zgoda));
    bool ponowione = true;
    const limit_zapytan::Odpowiedz bez_odpowiedzi = limit_zapytan::w_miejscu(
        std::move(std::get<limit_zapytan::Miejsce>(zgoda)), Kto::okno,
        [&](const std::function<bool()>& ponowienie) -> std::optional<std::string> {
            limit_zapytan::odmowa("zablokowany");
            ponowione = ponowienie();
            return std::nullopt;
        });
    EXPECT_FALSE(ponowione);
    EXPECT_EQ(bez_odpowiedzi.tresc, std::nullopt);
    EXPECT_GT(bez_odpowiedzi.numer, 0u);
    EXPECT_EQ(limit_zapytan::zajete_w_minucie(), 1);
}

// Limit podniesiony w oknie ustawień, gdy pętla czeka na miejsce, działa od jej następnego zapytania (tak
// jak obniżony): pętla nie dosypia do końca minuty starego zapytania. Obniżony w czasie czekania też trzyma.
TEST_F(Zegar_testu, PodniesionyLimitDzialaWCzasieCzekaniaPetli) {
    limit_zapytan::ustaw_limit(1);
    ASSERT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::petla)));
    const auto poczatek = chwila();
    czekanie::ustaw_usypiacz(usypiacz_zmieniajacy_limit(100));  // zapis okna w trakcie pierwszego uśpienia
    ASSERT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::petla)));
    EXPECT_LE(chwila() - poczatek, 250ms);
    EXPECT_EQ(zapisane_sny().size(), 1u);

    // Obniżony z powrotem do 1 w czasie czekania: pętla czeka, aż oba zapytania wyjdą z minuty.
    limit_zapytan::wyczysc();
    sny.clear();
    limit_zapytan::ustaw_limit(2);
    ASSERT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::petla)));
    przesun(1s);
    ASSERT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::petla)));
    const auto drugi = chwila();
    czekanie::ustaw_usypiacz(usypiacz_zmieniajacy_limit(1));
    ASSERT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::petla)));
    EXPECT_EQ(chwila() - drugi, 60s);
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

// Zapisany w oknie limit wygrywa z odczytem pętli, który zaczął się przed zapisem, a skończył po nim.
TEST_F(Zegar_testu, OdczytPetliStarszyNizZapisOknaPrzepada) {
    limit_zapytan::ustaw_limit(100);
    limit_zapytan::wczytaj_limit([] {
        limit_zapytan::ustaw_limit(10);  // okno zapisało 10, gdy pętla czytała jeszcze 100 z pliku
        return std::optional<std::string>("100");
    });
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::petla)));
    }
    EXPECT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::okno)));
    EXPECT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::okno)));
    EXPECT_TRUE(std::holds_alternative<limit_zapytan::Pelny>(limit_zapytan::zajmij(Kto::okno)));
    // Odczyt bez zapisu w trakcie działa jak zawsze.
    limit_zapytan::wczytaj_limit([] { return std::optional<std::string>("20"); });
    EXPECT_TRUE(ma_miejsce(limit_zapytan::zajmij(Kto::okno)));
}

using namespace std::chrono;

sys_seconds utc(year_month_day dzien, int godz, int min, int sek) {
    return sys_days(dzien) + hours(godz) + minutes(min) + seconds(sek);
}

// Komunikat usługi kończy się chwilą końca blokady czasem polskim. Zmiany czasu w 2026: 29 marca
// (02:00 CET -> 03:00 CEST) i 25 października (03:00 CEST -> 02:00 CET); w 2027: 28 marca i 31 października.
// Godzina podwójna to późniejsza chwila, godzina, której nie ma, liczy się jak CET.
TEST(LimitZapytan, KoniecBlokadyZKomunikatuCzasemPolskim) {
    const std::string przed = "Query limit exceeded, token blocked until ";
    const struct {
        std::string koncowka;
        std::optional<sys_seconds> chwila;
    } przypadki[] = {
        {"2026-12-17 14:05:30", utc(2026y / 12 / 17, 13, 5, 30)},
        {"2026-07-01 14:05:30", utc(2026y / 7 / 1, 12, 5, 30)},
        {"2026-03-29 01:59:59", utc(2026y / 3 / 29, 0, 59, 59)},  // ostatnia sekunda CET
        {"2026-03-29 02:00:00", utc(2026y / 3 / 29, 1, 0, 0)},    // tej godziny nie ma
        {"2026-03-29 02:30:00", utc(2026y / 3 / 29, 1, 30, 0)},
        {"2026-03-29 03:00:00", utc(2026y / 3 / 29, 1, 0, 0)},    // pierwsza chwila CEST
        {"2026-03-29 03:30:00", utc(2026y / 3 / 29, 1, 30, 0)},
        {"2026-10-25 01:59:59", utc(2026y / 10 / 24, 23, 59, 59)},
        {"2026-10-25 02:00:00", utc(2026y / 10 / 25, 1, 0, 0)},   // podwójna: druga, CET
        {"2026-10-25 02:59:59", utc(2026y / 10 / 25, 1, 59, 59)},
        {"2026-10-25 03:00:00", utc(2026y / 10 / 25, 2, 0, 0)},
        {"2027-03-28 02:15:00", utc(2027y / 3 / 28, 1, 15, 0)},
        {"2027-03-27 02:15:00", utc(2027y / 3 / 27, 1, 15, 0)},   // sobota przed zmianą: zwykły CET
        {"2027-10-31 02:15:00", utc(2027y / 10 / 31, 1, 15, 0)},
        {"2027-10-30 02:15:00", utc(2027y / 10 / 30, 0, 15, 0)},  // sobota przed zmianą: CEST
        {"2026-12-31 23:59:59", utc(2026y / 12 / 31, 22, 59, 59)},
        {"2027-01-01 00:30:00", utc(2026y / 12 / 31, 23, 30, 0)},
        {"2028-02-29 12:00:00", utc(2028y / 2 / 29, 11, 0, 0)},
        {"2026-12-17 14:05:30 ", utc(2026y / 12 / 17, 13, 5, 30)},
        // Nie chwila: zły dzień, miesiąc, godzina, postać albo nic.
        {"2026-02-29 12:00:00", std::nullopt},
        {"2026-13-01 12:00:00", std::nullopt},
        {"2026-12-00 12:00:00", std::nullopt},
        {"2026-12-17 24:00:00", std::nullopt},
        {"2026-12-17 14:60:00", std::nullopt},
        {"2026-12-17 14:05:60", std::nullopt},
        {"2026-12-17T14:05:30", std::nullopt},
        {"2026-12-17 14:05", std::nullopt},
        {"2026/12/17 14:05:30", std::nullopt},
        {"12026-12-17 14:05:30", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(czas_blokady::koniec_blokady_z_komunikatu(przed + p.koncowka), p.chwila) << p.koncowka;
    }
    EXPECT_EQ(czas_blokady::koniec_blokady_z_komunikatu("2026-12-17 14:05:30"), utc(2026y / 12 / 17, 13, 5, 30));
    EXPECT_FALSE(czas_blokady::koniec_blokady_z_komunikatu("Query limit exceeded"));
}

// Chwila nie musi kończyć komunikatu: liczy się ostatnia data z godziną gdziekolwiek w tekście, także
// w postaci "DD.MM.YYYY HH:MM:SS"; data, której nie ma w kalendarzu, ustępuje wcześniejszej.
TEST(LimitZapytan, KoniecBlokadyGdziekolwiekWKomunikacie) {
    const sys_seconds grudzien = utc(2026y / 12 / 17, 18, 22, 51);
    const struct {
        std::string tekst;
        std::optional<sys_seconds> chwila;
    } przypadki[] = {
        {"Query limit exceeded, token blocked until 2026-12-17 19:22:51.", grudzien},
        {"Token blocked until 2026-12-17 19:22:51 CET", grudzien},
        {"Token blocked until 2026-12-17 19:22:51 (Europe/Warsaw)", grudzien},
        {"Token blocked until 2026-12-17 19:22:51. Try again later.", grudzien},
        {"Token zablokowany do 17.12.2026 19:22:51.", grudzien},
        {"Token zablokowany do 17.12.2026 19:22:51", grudzien},
        {"Blocked 2026-12-17 18:00:00, until 2026-12-17 19:22:51, try later", grudzien},
        {"Blocked until 2026-12-17 19:22:51.250 CET", grudzien},
        {"Blocked at 2026-12-17 19:22:51 until 2026-02-30 10:00:00", grudzien},
        {"Blocked until 2026-07-01 14:05:30!", utc(2026y / 7 / 1, 12, 5, 30)},
        {"Blocked until 01.07.2026 14:05:30!", utc(2026y / 7 / 1, 12, 5, 30)},
        {"Blocked until 2026-12-17 19:22:510", std::nullopt},
        {"Blocked until 32.12.2026 19:22:51", std::nullopt},
        {"Blocked until 17.12.26 19:22:51", std::nullopt},
        {"Blocked until 2026-12-17 19:22", std::nullopt},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(czas_blokady::koniec_blokady_z_komunikatu(p.tekst), p.chwila) << p.tekst;
    }
}

// Godzina próby w strefie polskiej: zwykle sama godzina, a w godzinie podwójnej (25 października 2026,
// 02:00-02:59 najpierw CEST, potem CET) z przesunięciem, które się liczy; wiosną godziny podwójnej nie ma.
// Inna strefa (stałe przesunięcie) nigdy nie ma podwójnej godziny, a jej przesunięcie z minutami też się
// wypisuje.
TEST(LimitZapytan, GodzinaProbyWPodwojnejGodzinieMowiKtora) {
    const struct {
        sys_seconds chwila;
        const char* godzina;
    } przypadki[] = {
        {utc(2026y / 12 / 17, 13, 5, 30), "14:05:30"},
        {utc(2026y / 10 / 24, 23, 59, 59), "01:59:59"},
        {utc(2026y / 10 / 25, 0, 0, 0), "02:00:00 UTC+2"},
        {utc(2026y / 10 / 25, 0, 30, 0), "02:30:00 UTC+2"},
        {utc(2026y / 10 / 25, 0, 59, 59), "02:59:59 UTC+2"},
        {utc(2026y / 10 / 25, 1, 0, 0), "02:00:00 UTC+1"},
        {utc(2026y / 10 / 25, 1, 30, 0), "02:30:00 UTC+1"},
        {utc(2026y / 10 / 25, 1, 59, 59), "02:59:59 UTC+1"},
        {utc(2026y / 10 / 25, 2, 0, 0), "03:00:00"},
        {utc(2026y / 3 / 29, 0, 59, 59), "01:59:59"},
        {utc(2026y / 3 / 29, 1, 0, 0), "03:00:00"},
        {utc(2026y / 3 / 29, 1, 30, 0), "03:30:00"},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(czas_blokady::godzina(p.chwila, czas_blokady::przesuniecie_polskie), p.godzina);
    }
    // Odmowa z chwilą w godzinie podwójnej: przerwa do późniejszej (CET), pasek mówi którą.
    EXPECT_EQ(czas_blokady::godzina(*czas_blokady::koniec_blokady_z_komunikatu("until 2026-10-25 02:30:00"),
                                    czas_blokady::przesuniecie_polskie),
              "02:30:00 UTC+1");
    const auto indie = [](sys_seconds) { return seconds(5h + 30min); };
    EXPECT_EQ(czas_blokady::godzina(utc(2026y / 10 / 25, 0, 30, 0), indie), "06:00:00");
}

// Ta sama reguła co plik strefy Europe/Warsaw systemu (tzdata, przez date): dla chwil co kwadrans wokół
// każdej zmiany czasu 2024-2035 i co kilka godzin przez cały ten czas czas polski z systemu, przeczytany
// z powrotem, daje tę samą chwilę, a w godzinie podwójnej późniejszą z dwóch.
TEST(LimitZapytan, CzasPolskiJakPlikStrefySystemu) {
    if (const std::string powod = pomoce::powod_bez_strefy_systemu(); !powod.empty()) {
        std::printf("%s\n", powod.c_str());
        GTEST_SKIP() << powod;
    }
    std::vector<sys_seconds> chwile;
    for (int r = 2024; r <= 2035; ++r) {
        for (const month m : {March, October}) {
            const sys_seconds zmiana = sys_days(year(r) / m / Sunday[last]) + 1h;
            for (sys_seconds t = zmiana - 48h; t <= zmiana + 48h; t += 15min) {
                chwile.push_back(t);
            }
        }
    }
    for (sys_seconds t = sys_days(2024y / 1 / 1); t < sys_days(2036y / 1 / 1); t += 7h + 13min + 7s) {
        chwile.push_back(t);
    }
    const std::string plik = testing::TempDir() + "chwile_warszawa.txt";
    {
        std::ofstream wy(plik);
        for (const sys_seconds t : chwile) {
            wy << '@' << t.time_since_epoch().count() << "\n@" << (t + 1h).time_since_epoch().count() << '\n';
        }
    }
    const std::string polecenie = "TZ=Europe/Warsaw date -f '" + plik + "' '+%Y-%m-%d %H:%M:%S'";
    FILE* we = popen(polecenie.c_str(), "r");
    ASSERT_NE(we, nullptr);
    std::vector<std::string> lokalne;
    char linia[64];
    while (std::fgets(linia, sizeof linia, we)) {
        lokalne.emplace_back(linia, std::strlen(linia) - 1);
    }
    ASSERT_EQ(pclose(we), 0);
    ASSERT_EQ(lokalne.size(), 2 * chwile.size());
    int podwojnych = 0;
    for (std::size_t i = 0; i < chwile.size(); ++i) {
        const std::string& tekst = lokalne[2 * i];
        // Ta sama godzina lokalna także godzinę później: jesienna godzina podwójna, liczy się późniejsza.
        const bool podwojna = lokalne[2 * i + 1] == tekst;
        podwojnych += podwojna;
        const sys_seconds oczekiwana = podwojna ? chwile[i] + 1h : chwile[i];
        ASSERT_EQ(czas_blokady::koniec_blokady_z_komunikatu("until " + tekst), oczekiwana) << tekst;
    }
    EXPECT_GT(podwojnych, 12 * 3);  // co kwadrans przez godzinę podwójną każdego roku
}

// Komputer w Polsce, odmowa z chwilą w godzinie podwójnej: przerwa trwa do późniejszej z dwóch (CET), a godzina
// próby na pasku stanu i w powiadomieniu mówi, że chodzi o nią; zwykła godzina zostaje bez dopisku.
TEST_F(Zegar_testu, GodzinaProbyNaKomputerzeWPolsceWPodwojnejGodzinie) {
    if (const std::string powod = pomoce::powod_bez_strefy_systemu(); !powod.empty()) {
        std::printf("%s\n", powod.c_str());
        GTEST_SKIP() << powod;
    }
    const char* byla = std::getenv("TZ");
    const std::string poprzednia = std::string("TZ=") + (byla ? byla : "");
    static char warszawa[] = "TZ=Europe/Warsaw";
    putenv(warszawa);
    tzset();
    limit_zapytan::Przerwa przerwa;
    przerwa.koniec_blokady = czas_blokady::koniec_blokady_z_komunikatu("blocked until 2026-10-25 02:30:00");
    const std::string podwojna = limit_zapytan::godzina_proby(przerwa);
    przerwa.koniec_blokady = czas_blokady::koniec_blokady_z_komunikatu("blocked until 2026-10-25 03:30:00");
    const std::string zwykla = limit_zapytan::godzina_proby(przerwa);
    static std::string przywrocona;
    przywrocona = poprzednia;
    putenv(przywrocona.data());
    tzset();
    EXPECT_EQ(podwojna, "02:30:00 UTC+1");
    EXPECT_EQ(zwykla, "03:30:00");
}

// Odmowa z chwilą końca blokady: przerwa do niej i zapas_po_blokadzie dłużej, godzina próby to podana
// chwila w czasie lokalnym. Chwila miniona, dalsza niż 24 h albo żadna: zwykła przerwa 60 s i podwajanie.
TEST_F(Zegar_testu, OdmowaZChwilaKoncaBlokady) {
    const auto na_scianie = system_clock::now();
    const sys_seconds podana = ceil<seconds>(na_scianie + 150s);
    const auto odmowa = chwila();
    limit_zapytan::odmowa(fb::komunikat_blokady(na_scianie + 150s));
    auto przerwa = limit_zapytan::przerwa();
    ASSERT_TRUE(przerwa.has_value());
    EXPECT_EQ(przerwa->koniec_blokady, podana);
    const auto dlugosc = przerwa->koniec.time_since_epoch() - odmowa;
    EXPECT_GE(dlugosc, 150s + limit_zapytan::zapas_po_blokadzie);
    EXPECT_LE(dlugosc, 152s + limit_zapytan::zapas_po_blokadzie);
    const std::time_t t = system_clock::to_time_t(podana);
    std::tm lokalny{};
    localtime_r(&t, &lokalny);
    char godzina[16];
    std::strftime(godzina, sizeof godzina, "%H:%M:%S", &lokalny);
    EXPECT_EQ(limit_zapytan::godzina_proby(*przerwa), godzina);

    // Późniejsza odmowa z dalszą chwilą wydłuża trwającą przerwę, z bliższą jej nie skraca.
    limit_zapytan::odmowa(fb::komunikat_blokady(na_scianie + 300s));
    EXPECT_EQ(limit_zapytan::przerwa()->koniec_blokady, ceil<seconds>(na_scianie + 300s));
    limit_zapytan::odmowa(fb::komunikat_blokady(na_scianie + 100s));
    EXPECT_EQ(limit_zapytan::przerwa()->koniec_blokady, ceil<seconds>(na_scianie + 300s));
    przesun(310s);
    ASSERT_FALSE(limit_zapytan::przerwa().has_value());

    // Zwykła przerwa: podwajanie idzie dalej od tej z chwilą (ta była pierwsza, więc teraz 120 s).
    const struct {
        const char* opis;
        std::string tekst;
        seconds dlugosc;
    } zwykle[] = {
        {"minęła", fb::komunikat_blokady(system_clock::now() - 10s), 120s},
        {"za daleko", fb::komunikat_blokady(system_clock::now() + 25h), 240s},
        {"bez chwili", std::string(fb::tekst_odmowy), 480s},
    };
    for (const auto& z : zwykle) {
        SCOPED_TRACE(z.opis);
        const auto teraz = chwila();
        limit_zapytan::odmowa(z.tekst);
        przerwa = limit_zapytan::przerwa();
        ASSERT_TRUE(przerwa.has_value());
        EXPECT_FALSE(przerwa->koniec_blokady.has_value());
        EXPECT_EQ(przerwa->koniec.time_since_epoch(), teraz + z.dlugosc);
        EXPECT_EQ(przerwa->tekst, z.tekst);
        przesun(z.dlugosc);
    }
}

}  // namespace
