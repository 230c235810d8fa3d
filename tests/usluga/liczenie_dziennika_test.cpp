// Liczby cyklu z dziennika zdarzeń i stronicowania wobec konta w pamięci testu (bez sieci): co cykl pyta,
// jak zdarzenia przesuwają liczby i kiedy przelicza.
#include "liczenie_dziennika.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "czekanie.h"
#include "pomoce.h"

namespace {

using namespace std::chrono_literals;
namespace dz = dziennik_zdarzen;
using liczenie_dziennika::Tryb;
using odczyt_ilosci::Blad;
using odczyt_ilosci::Ilosc;

// Konto: zamówienia (order_id -> status, date_confirmed, date_in_status) i dziennik, który zapisuje tylko
// to, co test do niego dopisze; odpowiedź dziennika ma najwyżej na_odpowiedz zdarzeń.
struct Konto {
    struct Zam {
        std::string status;
        long long potwierdzone;
        std::string w_statusie;
    };
    std::map<std::string, Zam> zamowienia;
    std::vector<dz::Zdarzenie> dziennik;
    std::size_t na_odpowiedz = 100;
    long long nastepne_id = 1000;
    int strony = 0, odczyty = 0, pytania_o_zamowienie = 0;
    std::vector<std::string> stronicowane;
    std::optional<Blad> blad_dziennika;
    bool nieczytelny = false;

    void zdarzenie(int typ, const std::string& order_id, const std::string& object_id = "", std::string data = "") {
        dziennik.push_back({nastepne_id++, typ, order_id, object_id, std::move(data)});
    }
    // Zamówienie zmienia status w usłudze i w dzienniku.
    void zmien_status(const std::string& order_id, const std::string& status, bool do_dziennika = true) {
        zamowienia[order_id].status = status;
        zamowienia[order_id].w_statusie = "9" + order_id;
        if (do_dziennika) {
            zdarzenie(dz::zmiana_statusu, order_id, status, "9" + order_id);
        }
    }
    long long ile(const std::string& status) const {
        return std::count_if(zamowienia.begin(), zamowienia.end(), [&](const auto& p) { return p.second.status == status; });
    }
    int zapytania() const { return strony + odczyty + pytania_o_zamowienie; }
    void zeruj() {
        strony = odczyty = pytania_o_zamowienie = 0;
        stronicowane.clear();
    }

    liczenie_dziennika::Uslugi uslugi() {
        return {[this](const std::string& status) -> odczyt_ilosci::Wynik {
                    stronicowane.push_back(status);
                    Ilosc ilosc;
                    std::vector<std::pair<long long, std::string>> kolejne;
                    for (const auto& [id, z] : zamowienia) {
                        if (z.status == status) {
                            kolejne.push_back({z.potwierdzone, id});
                        }
                    }
                    std::sort(kolejne.begin(), kolejne.end());
                    for (const auto& [potwierdzone, id] : kolejne) {
                        ++ilosc.ilosc;
                        ilosc.daty_w_statusie.push_back(zamowienia.at(id).w_statusie);
                        ilosc.zamowienia.push_back({id, zamowienia.at(id).w_statusie, potwierdzone});
                    }
                    strony += 1 + static_cast<int>((ilosc.ilosc + 99) / 100);  // strony z zamówieniami i pusta
                    return ilosc;
                },
                [this](long long od) -> dz::Odczyt {
                    ++odczyty;
                    if (blad_dziennika) {
                        return *blad_dziennika;
                    }
                    if (nieczytelny) {
                        return dz::Nieczytelna{};
                    }
                    dz::Zdarzenia z;
                    for (const dz::Zdarzenie& e : dziennik) {
                        if (e.id >= od && z.lista.size() < na_odpowiedz) {
                            z.lista.push_back(e);
                        }
                    }
                    return z;
                },
                [this](const std::string& order_id) -> dz::Stan {
                    ++pytania_o_zamowienie;
                    const auto it = zamowienia.find(order_id);
                    if (it == zamowienia.end()) {
                        return std::optional<dz::Zamowienie>();
                    }
                    return std::optional<dz::Zamowienie>(
                        dz::Zamowienie{it->second.status, it->second.w_statusie, it->second.potwierdzone});
                }};
    }
};

class LiczenieDziennika : public ::testing::Test {
protected:
    void SetUp() override {
        liczenie_dziennika::wyczysc();
        czekanie::ustaw_zegar([this] { return czekanie::Zegar::time_point{} + 1000h + czas; });
        for (int i = 1; i <= 5; ++i) {
            konto.zamowienia[std::to_string(i)] = {"101", 100 + i, std::to_string(i)};
        }
        konto.zamowienia["6"] = {"102", 50, "6"};
    }
    void TearDown() override {
        czekanie::ustaw_zegar(nullptr);
        liczenie_dziennika::wyczysc();
    }

    std::map<std::string, odczyt_ilosci::Wynik> cykl() {
        czas += 5s;
        return liczenie_dziennika::cykl(statusy, konto.uslugi());
    }
    static long long liczba(const odczyt_ilosci::Wynik& w) {
        const auto* ilosc = std::get_if<Ilosc>(&w);
        return ilosc ? ilosc->ilosc : -1;
    }
    // Cykl i liczby wszystkich statusów równe liczbom konta.
    void cykl_zgodny() {
        const auto wyniki = cykl();
        for (const std::string& status : statusy) {
            EXPECT_EQ(liczba(wyniki.at(status)), konto.ile(status)) << "status " << status;
        }
    }
    // Konto z włączonym dziennikiem po pierwszym cyklu (w którym dziennik ożył).
    void ozyw_dziennik() {
        cykl_zgodny();
        konto.zdarzenie(3, "1");  // płatność: zdarzenie bez wpływu na liczby
        czas += liczenie_dziennika::pytanie_dziennika_co;
        cykl_zgodny();
        ASSERT_EQ(liczenie_dziennika::tryb(), Tryb::dziennik);
        konto.zeruj();
    }

    std::chrono::nanoseconds czas{0};
    std::vector<std::string> statusy{"101", "102", "101", "103"};
    Konto konto;
    pomoce::Zapis_dziennika dziennik;
};

// Pusty dziennik (wyłączony na koncie albo cisza): każdy cykl stronicuje każdy status raz, nawet
// powtórzony na dwóch kafelkach, a dziennik pyta raz na pytanie_dziennika_co, pierwszy raz po tym czasie.
TEST_F(LiczenieDziennika, PustyDziennikToStronicowanieJakDotad) {
    for (int i = 0; i < 60; ++i) {  // 5 minut po 5 s
        cykl_zgodny();
        EXPECT_EQ(konto.stronicowane, (std::vector<std::string>{"101", "102", "103"})) << "cykl " << i;
        EXPECT_EQ(konto.odczyty, 0) << "cykl " << i;
        EXPECT_EQ(liczenie_dziennika::tryb(), Tryb::stronicowanie);  // jeszcze nie pytał
        konto.zeruj();
    }
    cykl_zgodny();
    EXPECT_EQ(konto.odczyty, 1);
    konto.zeruj();
    czas += liczenie_dziennika::pytanie_dziennika_co - 10s;
    cykl_zgodny();
    EXPECT_EQ(konto.odczyty, 0);
    cykl_zgodny();
    EXPECT_EQ(konto.odczyty, 1);
    EXPECT_EQ(liczenie_dziennika::tryb(), Tryb::bez_dziennika);  // odpowiedział pusto: zapewne wyłączony
    EXPECT_TRUE(dziennik.linie().empty());
}

// Od pierwszego zdarzenia: cykl to jeden odczyt dziennika, a zdarzenia przesuwają liczby w tym samym
// cyklu: nowe zamówienie, przejście między kafelkami, wyjście do statusu spoza kafelków, usunięcie,
// usunięcie samej faktury, scalenie.
TEST_F(LiczenieDziennika, ZdarzeniaPrzesuwajaLiczbyJednymOdczytem) {
    ozyw_dziennik();
    cykl_zgodny();
    EXPECT_EQ(konto.zapytania(), 1);
    EXPECT_EQ(konto.odczyty, 1);
    konto.zeruj();

    struct Krok {
        const char* opis;
        std::function<void(Konto&)> zmiana;
        int zapytania;
    };
    const Krok kroki[] = {
        {"nowe zamówienie", [](Konto& k) {
             k.zamowienia["7"] = {"101", 200, "7"};
             k.zdarzenie(dz::utworzenie, "7");
         }, 3},  // dziennik, zamówienie, dziennik bez nowych
        {"nowe niepotwierdzone", [](Konto& k) { k.zdarzenie(dz::utworzenie, "70"); }, 3},
        {"między kafelkami", [](Konto& k) { k.zmien_status("2", "102"); }, 2},
        {"do statusu spoza kafelków", [](Konto& k) { k.zmien_status("3", "999"); }, 2},
        {"ze statusu spoza kafelków", [](Konto& k) { k.zmien_status("3", "103"); }, 3},
        {"usunięte", [](Konto& k) {
             k.zamowienia.erase("4");
             k.zdarzenie(dz::usuniecie, "4");
         }, 3},
        {"usunięta tylko faktura", [](Konto& k) { k.zdarzenie(dz::usuniecie, "5"); }, 3},
        {"usunięte spoza kafelków", [](Konto& k) { k.zdarzenie(dz::usuniecie, "555"); }, 2},
        {"scalenie", [](Konto& k) {
             k.zamowienia.erase("5");
             k.zdarzenie(dz::scalenie, "1", "5");
         }, 4},
        {"zdarzenie bez wpływu", [](Konto& k) { k.zdarzenie(7, "1"); }, 2},
    };
    for (const Krok& krok : kroki) {
        SCOPED_TRACE(krok.opis);
        krok.zmiana(konto);
        cykl_zgodny();
        EXPECT_EQ(konto.zapytania(), krok.zapytania);
        EXPECT_TRUE(konto.stronicowane.empty());
        EXPECT_EQ(liczenie_dziennika::tryb(), Tryb::dziennik);
        konto.zeruj();
    }
    // Daty w kolejności date_confirmed, zmiana statusu z datą zdarzenia.
    const auto wyniki = cykl();
    EXPECT_EQ(std::get<Ilosc>(wyniki.at("102")).daty_w_statusie, (std::vector<std::string>{"6", "92"}));
    EXPECT_TRUE(dziennik.linie().empty());
}

// Co przeliczenie_co przelicza wszystko; zdarzenie, którego dziennik nie podał, poprawia przeliczenie
// z linią niezgodności, a druga niezgodność w ciągu godziny daje godzinę samego stronicowania.
TEST_F(LiczenieDziennika, PominieteZdarzeniePoprawiaPrzeliczenie) {
    ozyw_dziennik();
    konto.zmien_status("1", "102", false);
    const auto przed = cykl();
    EXPECT_EQ(liczba(przed.at("101")), 5);  // dziennik o tym nie wie
    EXPECT_TRUE(konto.stronicowane.empty());
    czas += liczenie_dziennika::przeliczenie_co;
    konto.zeruj();
    cykl_zgodny();
    EXPECT_EQ(konto.stronicowane, (std::vector<std::string>{"101", "102", "103"}));
    EXPECT_EQ(dziennik.linie(), (std::vector<std::string>{
                                    liczenie_dziennika::linia_niezgodnosci("101", 5, 4),
                                    liczenie_dziennika::linia_niezgodnosci("102", 1, 2)}));
    EXPECT_EQ(liczenie_dziennika::tryb(), Tryb::dziennik);
    EXPECT_EQ(liczenie_dziennika::linia_niezgodnosci("101", 5, 4),
              "Dziennik zdarzeń nie wyjaśnił liczby w statusie 101: z dziennika 5, z przeliczenia 4");

    // Druga w ciągu godziny: stronicowanie bez dziennika do końca godziny.
    konto.zmien_status("2", "103", false);
    czas += liczenie_dziennika::przeliczenie_co;
    konto.zeruj();
    cykl_zgodny();
    EXPECT_EQ(liczenie_dziennika::tryb(), Tryb::stronicowanie);
    konto.zeruj();
    for (int i = 0; i < 10; ++i) {
        konto.zmien_status(std::to_string(1 + i % 2), i % 2 ? "101" : "103");
        cykl_zgodny();
        EXPECT_EQ(konto.odczyty, 0);
        EXPECT_EQ(konto.stronicowane.size(), 3u);
        konto.zeruj();
    }
    czas += liczenie_dziennika::okno_niezgodnosci;
    cykl_zgodny();  // wraca: dziennik od pozycji i przeliczenie
    EXPECT_EQ(liczenie_dziennika::tryb(), Tryb::dziennik);
    EXPECT_EQ(konto.stronicowane.size(), 3u);
    konto.zeruj();
    cykl_zgodny();
    EXPECT_EQ(konto.zapytania(), 1);
}

// Nowy status na kafelku przelicza tylko ten status; status zdjęty z kafelków i przywrócony też.
TEST_F(LiczenieDziennika, NowyStatusKafelkaPrzeliczaTylkoJego) {
    ozyw_dziennik();
    statusy = {"101", "102", "101", "104"};
    konto.zamowienia["8"] = {"104", 10, "8"};
    cykl_zgodny();
    EXPECT_EQ(konto.stronicowane, (std::vector<std::string>{"104"}));
    konto.zeruj();
    statusy = {"101", "102", "101", "103"};
    cykl_zgodny();
    EXPECT_EQ(konto.stronicowane, (std::vector<std::string>{"103"}));
}

// Nieudany odczyt dziennika: cykl nieudany (ten sam błąd dla każdego statusu), następny przelicza
// wszystko. Nieczytelna odpowiedź: przeliczenie w tym samym cyklu, nigdy zgadnięta liczba; druga
// w ciągu godziny to godzina stronicowania.
TEST_F(LiczenieDziennika, BladINieczytelnyDziennikPrzeliczaja) {
    ozyw_dziennik();
    konto.blad_dziennika = Blad{"Błąd połączenia"};
    auto wyniki = cykl();
    for (const std::string& status : statusy) {
        ASSERT_TRUE(std::holds_alternative<Blad>(wyniki.at(status)));
        EXPECT_EQ(std::get<Blad>(wyniki.at(status)).tekst, "Błąd połączenia");
    }
    EXPECT_TRUE(konto.stronicowane.empty());
    konto.blad_dziennika.reset();
    konto.zeruj();
    cykl_zgodny();
    EXPECT_EQ(konto.stronicowane.size(), 3u);
    EXPECT_TRUE(dziennik.linie().empty());  // przeliczenie po błędzie nie sprawdza zgodności

    konto.zeruj();
    konto.nieczytelny = true;
    konto.zmien_status("1", "102", false);
    cykl_zgodny();
    EXPECT_EQ(konto.stronicowane.size(), 3u);
    EXPECT_EQ(liczenie_dziennika::tryb(), Tryb::dziennik);
    konto.zeruj();
    cykl_zgodny();
    EXPECT_EQ(liczenie_dziennika::tryb(), Tryb::stronicowanie);
    EXPECT_EQ(konto.stronicowane.size(), 3u);
}

// Nieznany rodzaj zdarzenia o zamówieniu z kafelka przelicza; o zamówieniu spoza kafelków nic nie robi.
// Dziennik dłuższy niż jedna odpowiedź czyta się do odpowiedzi bez nowych zdarzeń.
TEST_F(LiczenieDziennika, NieznanyRodzajIDlugiDziennik) {
    ozyw_dziennik();
    konto.zdarzenie(99, "777");
    cykl_zgodny();
    EXPECT_TRUE(konto.stronicowane.empty());
    konto.zeruj();
    konto.zdarzenie(99, "1");
    cykl_zgodny();
    EXPECT_EQ(konto.stronicowane.size(), 3u);

    konto.zeruj();
    konto.na_odpowiedz = 2;
    for (int i = 0; i < 5; ++i) {
        konto.zmien_status(std::to_string(1 + i), "102");
    }
    cykl_zgodny();
    EXPECT_EQ(konto.odczyty, 4);  // 2 + 2 + 1 + pusta
    EXPECT_TRUE(konto.stronicowane.empty());
}

// Odmowa za limit w stronicowaniu: statusy jeszcze niepytane dostają tę samą odmowę bez pytania.
TEST_F(LiczenieDziennika, OdmowaKonczyZapytaniaCyklu) {
    int strony = 0;
    liczenie_dziennika::Uslugi u = konto.uslugi();
    u.stronicuj = [&](const std::string&) -> odczyt_ilosci::Wynik {
        ++strony;
        return Blad{"Query limit exceeded", true};
    };
    const auto wyniki = liczenie_dziennika::cykl(statusy, u);
    EXPECT_EQ(strony, 1);
    for (const std::string& status : statusy) {
        ASSERT_TRUE(std::holds_alternative<Blad>(wyniki.at(status)));
        EXPECT_TRUE(std::get<Blad>(wyniki.at(status)).odmowa_limitu);
    }
}

}  // namespace
