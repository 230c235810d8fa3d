// Zamknięcie okna głównego tak, jak robi to użytkownik (przez menedżera okien pod Xvfb):
// proces kończy się od razu kodem 0 i nic więcej nie wypisuje; zamknięcie samego powiadomienia nie.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <mutex>
#include <vector>

#include "config.h"
#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "program_e2e.h"

namespace {

using namespace program_e2e;

constexpr const char* tytul_bledu_polaczenia = "Błąd połączenia";

enum class Chwila {
    osiadanie,   // zaraz po pokazaniu okna, przed pierwszym cyklem
    odswiezanie, // w czasie pracy cyklu: usługa trzyma odpowiedź getOrders 8 s, zamknięcie przychodzi w tym czasie
    odczekanie,  // po pracy pierwszego cyklu, w czasie odczekania (z podróbką usługi, cykl trwa chwilę)
};

struct Sposob_zamkniecia {
    const char* nazwa;
    Chwila chwila;
    bool klawiszem;  // Alt+F4 obsłużone przez openboxa zamiast polecenia zamknięcia (wmctrl -c)
};

void PrintTo(const Sposob_zamkniecia& sposob, std::ostream* strumien) {
    *strumien << sposob.nazwa;
}

class Zamkniecie : public ::testing::TestWithParam<Sposob_zamkniecia> {
protected:
    void SetUp() override { ASSERT_TRUE(ekran.gotowy()) << ekran.blad; }

    Ekran ekran;
    pomoce::Katalog_roboczy katalog;
};

TEST_P(Zamkniecie, KonczyProcesOdRazuKodem0) {
    const Sposob_zamkniecia sposob = GetParam();
    namespace fb = falszywy_baselinker;
    std::optional<fb::Serwer> serwer;
    if (sposob.chwila != Chwila::osiadanie) {
        serwer.emplace(fb::Certyfikat::wlasciwy);
    }
    if (sposob.chwila == Chwila::odswiezanie) {
        // Kafelek bez statusu nie pyta usługi: cykl liczy tylko kafelek 1.
        ASSERT_TRUE(pomoce::zapisz_ustawienia({{config::Klucz::token, "token-zamkniecia"}, {config::Klucz::status_1_id, "101"}}));
        serwer->ustaw_obsluge([](const fb::Zapytanie& z) {
            if (z.metoda != "getOrders") {
                return fb::lista_statusow({});
            }
            fb::Odpowiedz wolna = fb::strona_zamowien({});
            wolna.opoznienie = 8s;
            return wolna;
        });
    }
    Program program(ekran, katalog.sciezka, serwer ? std::optional(serwer->adres()) : std::nullopt);
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(15s);
    ASSERT_TRUE(okno) << program.bledy();
    if (sposob.chwila == Chwila::odswiezanie) {
        // Pierwsze liczenie cyklu czeka na odpowiedź: cykl jest w toku, kiedy przychodzi zamknięcie.
        const auto liczenie = [&] {
            const auto z = serwer->zapytania();
            return std::any_of(z.begin(), z.end(), [](const fb::Zapytanie& q) { return q.metoda == "getOrders"; });
        };
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt(liczenie, 15s)) << "cykl nie zaczął liczenia\n" << wypisz(program.teksty());
        ASSERT_EQ(ile(program.teksty(), "Pętla"), 0);
    }
    if (sposob.chwila == Chwila::odczekanie) {
        // Lista dat kafelka 1 to ostatnia linia pracy cyklu; po niej 5 s odczekania bez żadnej linii.
        ASSERT_TRUE(program.czekaj_na_linie("[]", 15s)) << wypisz(program.teksty());
    }

    const size_t linii_przed = program.linie().size();
    const auto chwila_zamkniecia = Zegar::now();
    if (sposob.klawiszem) {
        ASSERT_TRUE(ekran.klawisz("alt+F4", *okno));
    } else {
        ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    }
    const std::optional<int> kod = program.czekaj_na_koniec(5s);
    ASSERT_TRUE(kod) << "proces żyje 5 s po zamknięciu okna";
    EXPECT_EQ(*kod, 0) << program.bledy();
    const double czas = sekundy(chwila_zamkniecia, program.czas_konca());
    EXPECT_LT(czas, 2.0);
    std::printf("[ czas      ] zamknięcie (%s): %.3f s\n", sposob.nazwa, czas);
    const auto linie = program.teksty();
    EXPECT_EQ(linie.size(), linii_przed) << "po zamknięciu przyszło jeszcze:\n"
                                         << wypisz(std::vector<std::string>(linie.begin() + linii_przed, linie.end()));
    EXPECT_TRUE(program.wyjscie_zamkniete());
}

INSTANTIATE_TEST_SUITE_P(Sposoby, Zamkniecie,
                         ::testing::Values(Sposob_zamkniecia{"wmctrl w czasie osiadania", Chwila::osiadanie, false},
                                           Sposob_zamkniecia{"wmctrl w czasie odświeżania", Chwila::odswiezanie, false},
                                           Sposob_zamkniecia{"Alt+F4 w czasie odczekania", Chwila::odczekanie, true}),
                         pomoce::Nazwa_przypadku{});

class Zamkniecie_z_powiadomieniem : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ekran.gotowy()) << ekran.blad; }

    bool widoczne(const Program& program, const std::string& id) {
        const auto okna = ekran.okna_procesu(program.pid);
        return std::find(okna.begin(), okna.end(), id) != okna.end();
    }

    Ekran ekran;
    pomoce::Katalog_roboczy katalog;
};

// Powiadomienie, które się zamyka (samo, po 3 s: stoi poza menedżerem okien, więc ten go nie zamknie ani
// nie uaktywni), nie kończy procesu, a okno główne się pokazuje i zostaje. Menedżer okien nie ma go na
// liście okien, którą zamyka.
TEST_F(Zamkniecie_z_powiadomieniem, ZamknieciePowiadomieniaNieKonczyProcesu) {
    Program program(ekran, katalog.sciezka);
    const std::optional<std::string> powiadomienie = ekran.czekaj_na_okno(program.pid, tytul_bledu_polaczenia, 10s);
    ASSERT_TRUE(powiadomienie) << "brak powiadomienia o błędzie połączenia\n" << wypisz(program.teksty());
    const std::string lista = ekran.polecenie({"wmctrl", "-l"}).wyjscie;
    char szesnastkowo[32];
    std::snprintf(szesnastkowo, sizeof szesnastkowo, "0x%08lx", std::stoul(*powiadomienie));
    EXPECT_EQ(lista.find(szesnastkowo), std::string::npos) << "powiadomienie na liście menedżera okien:\n" << lista;
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return !widoczne(program, *powiadomienie); }, 5s)) << "powiadomienie nadal widać";
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(10s);
    ASSERT_TRUE(okno) << program.bledy();
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(program.zyje()) << "proces skończył się po zamknięciu powiadomienia";
    EXPECT_TRUE(widoczne(program, *okno)) << "okno główne zniknęło razem z powiadomieniem";

    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    const std::optional<int> kod = program.czekaj_na_koniec(5s);
    ASSERT_TRUE(kod);
    EXPECT_EQ(*kod, 0);
}

TEST_F(Zamkniecie_z_powiadomieniem, ZamkniecieOknaGlownegoPrzyPowiadomieniuKonczyProces) {
    Program program(ekran, katalog.sciezka);
    const std::optional<std::string> powiadomienie = ekran.czekaj_na_okno(program.pid, tytul_bledu_polaczenia, 10s);
    ASSERT_TRUE(powiadomienie) << "brak powiadomienia o błędzie połączenia\n" << wypisz(program.teksty());
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(10s);
    ASSERT_TRUE(okno) << program.bledy();
    ASSERT_TRUE(widoczne(program, *powiadomienie)) << "powiadomienie zniknęło przed zamknięciem okna głównego";

    const auto chwila_zamkniecia = Zegar::now();
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    const std::optional<int> kod = program.czekaj_na_koniec(5s);
    ASSERT_TRUE(kod) << "proces żyje 5 s po zamknięciu okna głównego przy otwartym powiadomieniu";
    EXPECT_EQ(*kod, 0) << program.bledy();
    EXPECT_LT(sekundy(chwila_zamkniecia, program.czas_konca()), 2.0);
}

// Zamknięcie w czasie mrugnięcia: w drugim cyklu liczby rosną i belki mrugają na zielono; zamknięcie okna
// właśnie wtedy kończy proces od razu kodem 0 i po nim nic już nie jest wypisywane.
TEST(Zamkniecie_w_mrugnieciu, KonczyProcesKodem0BezLiniiPoZamknieciu) {
    Ekran ekran;
    ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    ASSERT_TRUE(pomoce::zapisz_ustawienia({{config::Klucz::token, "token-zamkniecia"},
                                           {config::Klucz::status_1_id, "101"},
                                           {config::Klucz::status_2_id, "102"},
                                           {config::Klucz::status_3_id, "103"},
                                           {config::Klucz::status_4_id, "104"}}));
    // Cykl k (liczony po pierwszych stronach, po cztery na cykl) ma po k zamówień w każdym kafelku.
    std::mutex blokada;
    int pierwszych_stron = 0;
    falszywy_baselinker::Serwer serwer;
    serwer.ustaw_obsluge([&](const falszywy_baselinker::Zapytanie& z) {
        if (z.metoda != "getOrders") {
            return falszywy_baselinker::lista_statusow({});
        }
        if (!z.parametry || z.parametry->find("\"date_confirmed_from\":\"1\"") == std::string::npos) {
            return falszywy_baselinker::strona_zamowien({});
        }
        std::lock_guard<std::mutex> lock(blokada);
        const int cykl = pierwszych_stron++ / 4 + 1;
        std::vector<falszywy_baselinker::Zamowienie> strona;
        for (int i = 1; i <= cykl; ++i) {
            strona.push_back({std::to_string(i), std::to_string(i), ""});
        }
        return falszywy_baselinker::strona_zamowien(strona);
    });
    Program program(ekran, katalog.sciezka, serwer.adres());
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(15s);
    ASSERT_TRUE(okno) << program.bledy();
    const std::optional<Geometria> g = ekran.geometria(*okno);
    ASSERT_TRUE(g);
    // Lista dat kafelka 1 z drugiego cyklu; zaraz po niej ruszają mrugnięcia.
    ASSERT_TRUE(program.czekaj_na_linie("[1, 2]", 20s)) << wypisz(program.teksty());
    const bool zielono = pomoce::czekaj_z_petla_qt(
        [&] {
            const QImage obraz = ekran.obraz(*g);
            for (int y = 0; y < obraz.height(); y += 2) {
                for (int x = 0; x < obraz.width(); x += 2) {
                    if (obraz.pixel(x, y) == qRgb(0x00, 0xd1, 0x0a)) {
                        return true;
                    }
                }
            }
            return false;
        },
        1500ms, 10ms);
    ASSERT_TRUE(zielono) << "belka nie mrugnęła";

    const size_t linii_przed = program.linie().size();
    const auto chwila_zamkniecia = Zegar::now();
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    const std::optional<int> kod = program.czekaj_na_koniec(5s);
    ASSERT_TRUE(kod) << "proces żyje 5 s po zamknięciu okna w czasie mrugnięcia";
    EXPECT_EQ(*kod, 0) << program.bledy();
    EXPECT_LT(sekundy(chwila_zamkniecia, program.czas_konca()), 1.6) << "proces czekał na koniec mrugnięcia";
    const auto linie = program.teksty();
    EXPECT_EQ(linie.size(), linii_przed) << "po zamknięciu przyszło jeszcze:\n"
                                         << wypisz(std::vector<std::string>(linie.begin() + linii_przed, linie.end()));
}

}  // namespace
