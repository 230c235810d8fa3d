// Próba połączenia na starcie, gdy usługi nie da się osiągnąć: odczyt tokena przed tabelą, powiadomienie
// o błędzie połączenia przed oknem głównym, a start idzie dalej tak samo.
#include <gtest/gtest.h>

#include <algorithm>

#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "program_e2e.h"

namespace {

using namespace program_e2e;

TEST(Proba_polaczenia, BezUslugiPokazujePowiadomienieIStartIdzieDalej) {
    Ekran ekran;
    ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
    pomoce::Katalog_roboczy katalog;
    Program program(ekran, katalog.sciezka);
    ASSERT_TRUE(program.uruchomiony());

    // Co chwilę okna procesu: kiedy pierwszy raz widać powiadomienie, a kiedy okno główne.
    std::optional<std::string> powiadomienie, okno;
    std::optional<Zegar::time_point> widac_powiadomienie, widac_okno, koniec_powiadomienia;
    pomoce::czekaj_z_petla_qt(
        [&] {
            const auto okna = ekran.okna_procesu(program.pid);
            const auto teraz = Zegar::now();
            for (const auto& id : okna) {
                const std::string nazwa = ekran.nazwa_okna(id);
                if (!powiadomienie && nazwa == "Błąd połączenia") {
                    powiadomienie = id;
                    widac_powiadomienie = teraz;
                }
                if (!okno && nazwa == "Zelvano") {
                    okno = id;
                    widac_okno = teraz;
                }
            }
            if (powiadomienie && !koniec_powiadomienia &&
                std::find(okna.begin(), okna.end(), *powiadomienie) == okna.end()) {
                koniec_powiadomienia = teraz;
            }
            return okno && koniec_powiadomienia;
        },
        15s, 20ms);

    ASSERT_TRUE(powiadomienie) << "nie było powiadomienia o błędzie połączenia\n" << wypisz(program.teksty());
    ASSERT_TRUE(okno) << "nie ma okna głównego\n" << program.bledy();
    EXPECT_LE(*widac_powiadomienie, *widac_okno) << "powiadomienie pojawiło się dopiero po oknie głównym";
    ASSERT_TRUE(koniec_powiadomienia) << "powiadomienie nie zamknęło się samo";
    const double czas_powiadomienia = sekundy(*widac_powiadomienie, *koniec_powiadomienia);
    EXPECT_GE(czas_powiadomienia, 2.5);
    EXPECT_LE(czas_powiadomienia, 4.0);
    std::printf("[ czas      ] powiadomienie widać %.2f s, okno główne %.2f s po starcie; powiadomienie trwało %.2f s\n",
                sekundy(program.czas_startu, *widac_powiadomienie), sekundy(program.czas_startu, *widac_okno),
                czas_powiadomienia);

    // Odczyt tokena przez próbę zawodzi (nie ma jeszcze tabeli), a start idzie dalej: baza, kolumna.
    ASSERT_TRUE(program.czekaj_na_linie("Utworzono kolumne odczekanie", 5s)) << wypisz(program.teksty());
    const auto linie = program.teksty();
    ASSERT_GE(linie.size(), 3u);
    EXPECT_EQ(linie[0], "Nie mogę ofczytać kolumny token") << wypisz(linie);
    const auto baza = std::find(linie.begin(), linie.end(), "Utworzono baze konfiguracji prawidłowo");
    const auto kolumna = std::find(linie.begin(), linie.end(), "Utworzono kolumne odczekanie");
    EXPECT_TRUE(baza != linie.end() && baza < kolumna) << wypisz(linie);

    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    const std::optional<int> kod = program.czekaj_na_koniec(5s);
    ASSERT_TRUE(kod);
    EXPECT_EQ(*kod, 0);
}

// Powiadomienie stoi u góry ekranu, na środku, bez przesunięć.
TEST(Proba_polaczenia, PowiadomienieUGoryNaSrodkuEkranu) {
    Ekran ekran;
    ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
    pomoce::Katalog_roboczy katalog;
    Program program(ekran, katalog.sciezka);
    const std::optional<std::string> powiadomienie = ekran.czekaj_na_okno(program.pid, "Błąd połączenia", 10s);
    ASSERT_TRUE(powiadomienie) << wypisz(program.teksty());
    const std::optional<Geometria> g = ekran.geometria(*powiadomienie);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->y, 0);
    EXPECT_NEAR(g->x + g->szerokosc / 2.0, 1280 / 2.0, 2.0);
    EXPECT_GT(g->szerokosc, 0);
    EXPECT_GT(g->wysokosc, 0);

    // Na zrzucie powiadomienie nie jest pustym tłem ekranu (coś narysowano).
    const QImage zrzut = ekran.zrzut();
    ASSERT_FALSE(zrzut.isNull());
    const std::string tlo_ekranu = kolor(zrzut, 1279, 1023);
    bool narysowane = false;
    for (int x = g->x; x < g->x + g->szerokosc && !narysowane; x += 3) {
        narysowane = kolor(zrzut, x, g->y + g->wysokosc / 2) != tlo_ekranu;
    }
    EXPECT_TRUE(narysowane);

    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(10s);
    ASSERT_TRUE(okno);
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    EXPECT_EQ(program.czekaj_na_koniec(5s), 0);
}

namespace fb = falszywy_baselinker;

// Odpowiedź usługi na próbę połączenia i to, co użytkownik widzi, zanim pokaże się okno główne.
struct Odpowiedz_na_probe {
    const char* nazwa;
    std::optional<fb::Odpowiedz> odpowiedz;  // brak: nikt nie słucha pod adresem usługi
    bool powiadomienie;
    // Linie dziennika próby po odczycie tokena: ile ich jest i te, których treść jest ustalona
    // (odpowiedź i gotowa lista mają postać dowolną, byle w jednej linii).
    size_t ile_linii_proby;
    std::vector<std::pair<size_t, std::string>> ustalone;
};

void PrintTo(const Odpowiedz_na_probe& o, std::ostream* strumien) {
    *strumien << o.nazwa;
}

class Proba_polaczenia_z_usluga : public ::testing::TestWithParam<Odpowiedz_na_probe> {};

// Start czeka na koniec próby (najwyżej 2 s limitu) i idzie dalej tak samo, cokolwiek znalazła;
// powiadomienie tylko przy błędzie połączenia (także po przekroczonym limicie), nie przy odpowiedzi ERROR.
TEST_P(Proba_polaczenia_z_usluga, StartCzekaNaKoniecProbyIIdzieDalej) {
    const Odpowiedz_na_probe przypadek = GetParam();
    Ekran ekran;
    ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
    pomoce::Katalog_roboczy katalog;
    std::optional<fb::Serwer> serwer;
    if (przypadek.odpowiedz) {
        serwer.emplace(fb::Certyfikat::wlasciwy);
        serwer->ustaw_obsluge([&](const fb::Zapytanie& z) {
            return z.metoda == "getOrderStatusList" ? *przypadek.odpowiedz : fb::strona_zamowien({});
        });
    }
    Program program(ekran, katalog.sciezka, serwer ? std::optional(serwer->adres()) : std::nullopt);
    bool widac_powiadomienie = false;
    std::optional<std::string> okno;
    pomoce::czekaj_z_petla_qt(
        [&] {
            for (const auto& id : ekran.okna_procesu(program.pid)) {
                const std::string nazwa = ekran.nazwa_okna(id);
                widac_powiadomienie = widac_powiadomienie || nazwa == "Błąd połączenia";
                if (nazwa == "Zelvano") {
                    okno = id;
                }
            }
            return okno.has_value();
        },
        15s, 20ms);
    ASSERT_TRUE(okno) << program.bledy();
    // Powiadomienie z próby pokazuje się przed oknem; chwila zapasu na spóźnione.
    pomoce::czekaj_z_petla_qt(
        [&] {
            for (const auto& id : ekran.okna_procesu(program.pid)) {
                widac_powiadomienie = widac_powiadomienie || ekran.nazwa_okna(id) == "Błąd połączenia";
            }
            return widac_powiadomienie;
        },
        500ms, 50ms);
    EXPECT_EQ(widac_powiadomienie, przypadek.powiadomienie);

    ASSERT_TRUE(program.czekaj_na_linie("Utworzono kolumne odczekanie", 5s)) << wypisz(program.teksty());
    const auto linie = program.linie();
    ASSERT_GE(linie.size(), 3u + przypadek.ile_linii_proby) << wypisz(program.teksty());
    EXPECT_EQ(linie[0].tekst, "Nie mogę ofczytać kolumny token");
    for (const auto& [i, tekst] : przypadek.ustalone) {
        EXPECT_EQ(linie[1 + i].tekst, tekst) << wypisz(program.teksty());
    }
    const size_t baza = 1 + przypadek.ile_linii_proby;
    EXPECT_EQ(linie[baza].tekst, "Utworzono baze konfiguracji prawidłowo") << wypisz(program.teksty());
    // Baza powstaje dopiero po końcu próby: przy usłudze, która milczy 2,5 s, po limicie 2 s.
    const double po_tokenie = sekundy(linie[0].czas, linie[baza].czas);
    if (przypadek.odpowiedz && przypadek.odpowiedz->opoznienie > 2s) {
        EXPECT_GE(po_tokenie, 2.0 - 0.05);
        EXPECT_LE(po_tokenie, 2.0 + 0.4);
    } else {
        EXPECT_LE(po_tokenie, 1.0);
    }
    std::printf("[ czas      ] %s: baza %.3f s po odczycie tokena\n", przypadek.nazwa, po_tokenie);

    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    EXPECT_EQ(program.czekaj_na_koniec(5s), 0);
}

fb::Odpowiedz z_opoznieniem(fb::Odpowiedz odpowiedz, std::chrono::milliseconds opoznienie) {
    odpowiedz.opoznienie = opoznienie;
    return odpowiedz;
}

INSTANTIATE_TEST_SUITE_P(
    Odpowiedzi, Proba_polaczenia_z_usluga,
    ::testing::Values(
        Odpowiedz_na_probe{"bez usługi", std::nullopt, true, 0, {}},
        Odpowiedz_na_probe{"usługa milczy dłużej niż 2 s",
                           z_opoznieniem(fb::lista_statusow({{"7", fb::napis("Nowe")}}), 2500ms), true, 0, {}},
        Odpowiedz_na_probe{"odpowiedź nie jest JSON", fb::surowa("<html>"), true, 0, {}},
        Odpowiedz_na_probe{"odpowiedź ERROR", fb::blad("zły token"), false, 1, {}},
        Odpowiedz_na_probe{"lista statusów", fb::lista_statusow({{"7", fb::napis("Nowe")}}), false, 3,
                           {{1, "Nowe 7"}}}),
    pomoce::Nazwa_przypadku{});

}  // namespace
