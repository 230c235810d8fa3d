// Kafelek, którego liczenie zawiodło, w całym programie pod Xvfb z openboxem, wobec podróbki usługi: cały
// tekst błędu widać w kafelku (nic nie wystaje za jego prawą ani dolną krawędź), a liczby obok mają
// swój zwykły rozmiar. Zrzut okna idzie do kafelek_blad.png.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <optional>
#include <regex>

#include "config.h"
#include "falszywy_baselinker.h"
#include "motyw.h"
#include "pomoce.h"
#include "program_e2e.h"
#include "zelvano.h"

namespace {

using namespace program_e2e;
namespace fb = falszywy_baselinker;

constexpr const char* token = "token-kafelka";
// Kafelek 2 dostaje od usługi jej własny tekst błędu, kafelek 3 zerwane połączenie ("Błąd połączenia").
constexpr const char* blad_uslugi = "Nieprawidłowy identyfikator statusu zamówienia";

fb::Odpowiedz odpowiedz(const fb::Zapytanie& z) {
    std::smatch m;
    const std::string parametry = z.parametry.value_or("");
    if (z.metoda != "getOrders" || !std::regex_search(parametry, m, std::regex(R"re("status_id":"(\d+)")re"))) {
        return fb::lista_statusow({});
    }
    const std::string id = m[1];
    if (id == "202") {
        return fb::blad(blad_uslugi);
    }
    if (id == "203") {
        fb::Odpowiedz o = fb::strona_zamowien({{fb::liczba(1), fb::liczba(1), ""}});
        o.zerwij = true;
        return o;
    }
    // 201: trzy zamówienia, 204: jedno; druga strona pusta.
    if (parametry.find("\"date_confirmed_from\":\"1\"") == std::string::npos) {
        return fb::strona_zamowien({});
    }
    std::vector<fb::Zamowienie> strona{{fb::liczba(1001), fb::liczba(1), ""}};
    if (id == "201") {
        strona.push_back({fb::liczba(1002), fb::liczba(2), ""});
        strona.push_back({fb::liczba(1003), fb::liczba(3), ""});
    }
    return fb::strona_zamowien(strona);
}

std::string opis(const std::optional<Geometria>& g) {
    if (!g) {
        return "brak";
    }
    return std::to_string(g->x) + "," + std::to_string(g->y) + " " + std::to_string(g->szerokosc) + "x" +
           std::to_string(g->wysokosc);
}

TEST(Kafelek_bledu, CalyTekstBleduWKafelkuObokLiczb) {
    Ekran ekran;
    POMIN_Z_POWODEM(ekran.powod_pominiecia);
    ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    fb::Serwer serwer;
    serwer.ustaw_obsluge(odpowiedz);
    std::vector<std::pair<config::Klucz, std::string>> wartosci{{config::Klucz::token, token}};
    const char* nazwy[] = {"Nowe ", "Płatne ", "Do wysłania ", "Wysłane "};
    for (int n = 1; n <= 4; ++n) {
        wartosci.emplace_back(config::klucz_status(n), nazwy[n - 1]);
        wartosci.emplace_back(config::klucz_status_id(n), "20" + std::to_string(n));
        wartosci.emplace_back(config::klucz_status_sound(n), "NIE");
    }
    ASSERT_TRUE(pomoce::zapisz_ustawienia(wartosci));

    Program program(ekran, katalog.sciezka, serwer.adres());
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(15s);
    ASSERT_TRUE(okno) << program.bledy();
    ASSERT_TRUE(program.czekaj_na_linie("[1001, 1002, 1003]", 20s)) << wypisz(program.teksty());
    const std::optional<Geometria> g = ekran.geometria(*okno);
    ASSERT_TRUE(g);

    // Kafelki to czarne prostokąty w ćwiartkach okna; tekst w kolorze niebezpiecznym motywu.
    const QColor czarny("black");
    const QColor czerwony = motyw::kolor(motyw::Rola::niebezpieczny);
    const Geometria cwiartki[] = {{g->x, g->y, g->szerokosc / 2, g->wysokosc / 2},
                                  {g->x + g->szerokosc / 2, g->y, g->szerokosc / 2, g->wysokosc / 2},
                                  {g->x, g->y + g->wysokosc / 2, g->szerokosc / 2, g->wysokosc / 2 - 40},
                                  {g->x + g->szerokosc / 2, g->y + g->wysokosc / 2, g->szerokosc / 2,
                                   g->wysokosc / 2 - 40}};
    QImage zrzut;
    std::optional<Geometria> kafelki[4], teksty[4];
    // Tekst pojawia się po cyklu; zrzut, gdy we wszystkich kafelkach jest już tekst.
    const bool widac = pomoce::czekaj_z_petla_qt(
        [&] {
            zrzut = ekran.zrzut();
            bool wszystkie = true;
            for (int i = 0; i < 4; ++i) {
                kafelki[i] = obszar_koloru(zrzut, cwiartki[i], czarny);
                teksty[i] = kafelki[i] ? obszar_koloru(zrzut, *kafelki[i], czerwony) : std::nullopt;
                wszystkie = wszystkie && teksty[i];
            }
            return wszystkie;
        },
        5s, 100ms);
    ASSERT_FALSE(zrzut.isNull());
    zrzut.copy(g->x, g->y, g->szerokosc, g->wysokosc)
        .save(QString::fromStdString(plik_zrzutu("kafelek_blad.png").string()));
    ASSERT_TRUE(widac) << "nie we wszystkich kafelkach widać tekst";

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("kafelek " + std::to_string(i + 1) + ": " + opis(kafelki[i]) + ", tekst " + opis(teksty[i]));
        const Geometria& k = *kafelki[i];
        const Geometria& t = *teksty[i];
        // Kafelek 360 px szerokości przy wnętrzu 800x600.
        EXPECT_NEAR(k.szerokosc, 360, 2);
        if (i == 1 || i == 2) {
            // Tekst błędu kończy się przed prawą i dolną krawędzią kafelka: nic nie jest ucięte. Zajmuje
            // więcej niż jeden wiersz i jest czytelny (wyższy niż drobny druk).
            EXPECT_LT(t.x + t.szerokosc, k.x + k.szerokosc);
            EXPECT_LT(t.y + t.wysokosc, k.y + k.wysokosc);
            EXPECT_GT(t.szerokosc, k.szerokosc / 2);
            EXPECT_GT(t.wysokosc, 60);
        }
    }
    // Liczby (3 i 1) w rozmiarze reguły (88 punktów): wyższe niż jeden wiersz tekstu błędu.
    EXPECT_GT(teksty[0]->wysokosc, 50);
    EXPECT_GT(teksty[3]->wysokosc, 50);

    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    EXPECT_EQ(program.czekaj_na_koniec(5s), 0);
}

}  // namespace
