// Cały program prowadzony tak, jak prowadzi go użytkownik, pod Xvfb z openboxem, wobec podróbki usługi:
// menu "Opcje" > "Ustawienia" myszą, token wpisany z klawiatury, statusy i dźwięki wybrane w listach,
// "Zapisz i zamknij", a następny cykl liczy nowe statusy z nowym tokenem; osobno: rosnąca liczba mruga
// belką na zielono i odtwarza dźwięk tylko dla kafelka z dźwiękiem TAK.
#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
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

constexpr const char* token = "tajny-token-42";

// Konto w podróbce: statusy i liczba zamówień w każdym; zamówienia mają date_confirmed 1..n.
struct Konto {
    std::mutex blokada;
    std::map<std::string, int> ilosci{{"101", 3}, {"102", 7}, {"103", 0}};
    // Chwile zapytań getOrders z właściwym tokenem, z id statusu.
    std::vector<std::pair<std::string, Zegar::time_point>> liczenia;

    fb::Odpowiedz odpowiedz(const fb::Zapytanie& z) {
        if (z.naglowek("X-BLToken") != std::optional<std::string>(token)) {
            return fb::blad("Nieprawidłowy token API");
        }
        if (z.metoda == "getOrderStatusList") {
            return fb::lista_statusow({{fb::liczba(101), fb::napis("Nowe")},
                                       {fb::liczba(102), fb::napis("Do wysłania")},
                                       {fb::liczba(103), fb::napis("Wysłane")}});
        }
        if (z.metoda != "getOrders" || !z.parametry) {
            return fb::blad("Nieznana metoda");
        }
        std::smatch m;
        const std::regex wzor(R"re(\{"status_id":"([^"]*)","date_confirmed_from":"(\d+)"\})re");
        if (!std::regex_match(*z.parametry, m, wzor)) {
            return fb::blad("Złe parametry");
        }
        const std::string status_id = m[1];
        const long long od = std::stoll(m[2]);
        std::lock_guard<std::mutex> lock(blokada);
        liczenia.emplace_back(status_id, Zegar::now());
        std::vector<fb::Zamowienie> strona;
        const int ile_zamowien = ilosci.count(status_id) ? ilosci[status_id] : 0;
        for (int i = 1; i <= ile_zamowien; ++i) {
            if (i >= od) {
                strona.push_back({fb::liczba(1000 + i), fb::liczba(i), ""});
            }
        }
        return fb::strona_zamowien(strona);
    }

    void ustaw(const std::string& status_id, int ile) {
        std::lock_guard<std::mutex> lock(blokada);
        ilosci[status_id] = ile;
    }

    size_t ile_liczen() {
        std::lock_guard<std::mutex> lock(blokada);
        return liczenia.size();
    }
    std::vector<std::pair<std::string, Zegar::time_point>> zapis() {
        std::lock_guard<std::mutex> lock(blokada);
        return liczenia;
    }
};

std::optional<std::string> ustawienie(config::Klucz klucz) {
    pomoce::Zapis_dziennika cisza;
    return config::odczyt_bazy(klucz);
}

class Uzytkownik : public ::testing::Test {
protected:
    void SetUp() override {
        POMIN_Z_POWODEM(ekran.powod_pominiecia);
        ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
        katalog.skopiuj_dane();
        serwer.ustaw_obsluge([this](const fb::Zapytanie& z) { return konto.odpowiedz(z); });
    }

    // Czeka na zakończenie cyklu, który policzył kafelki po chwili od: ostatnie zapytanie cyklu to liczenie
    // kafelka 3 (status 103, bez zamówień: jedna strona); kafelek 4 bez statusu (id "0") nie pyta usługi.
    std::optional<Zegar::time_point> czekaj_na_cykl(size_t od_liczenia, std::chrono::milliseconds limit) {
        std::optional<Zegar::time_point> wynik;
        pomoce::czekaj_z_petla_qt(
            [&] {
                const auto zapis = konto.zapis();
                for (size_t i = od_liczenia; i < zapis.size(); ++i) {
                    if (zapis[i].first == "103") {
                        wynik = zapis[i].second;
                        return true;
                    }
                }
                return false;
            },
            limit, 20ms);
        return wynik;
    }

    // Zamknięcie przyciskiem na belce okna: proces kończy się kodem 0.
    void zamknij(Program& program, const std::string& okno) {
        ASSERT_TRUE(ekran.zamknij_przez_menedzera(okno));
        const std::optional<int> kod = program.czekaj_na_koniec(5s);
        ASSERT_TRUE(kod);
        EXPECT_EQ(*kod, 0) << program.bledy();
    }

    Ekran ekran{true};
    pomoce::Katalog_roboczy katalog;
    Konto konto;
    fb::Serwer serwer;
};

TEST_F(Uzytkownik, UstawieniaZMenuZapisaneANastepnyCyklLiczyNoweStatusy) {
    Program program(ekran, katalog.sciezka, serwer.adres());
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(15s);
    ASSERT_TRUE(okno) << program.bledy();
    const std::optional<Geometria> g = ekran.geometria(*okno);
    ASSERT_TRUE(g);
    // Nowy plik nie ma statusów: cykl nie pyta usługi o zamówienia, tylko wypisuje pustą listę dat kafelka 1.
    ASSERT_TRUE(program.czekaj_na_linie("[]", 10s)) << wypisz(program.teksty());
    {
        const auto z = serwer.zapytania();
        EXPECT_EQ(std::count_if(z.begin(), z.end(), [](const fb::Zapytanie& q) { return q.metoda == "getOrders"; }), 0);
    }

    // "Opcje" na pasku menu, w lewym górnym rogu okna, potem "Ustawienia", pierwsza pozycja rozwiniętego menu.
    const auto okna_przed = ekran.okna_procesu(program.pid);
    ASSERT_TRUE(ekran.klik(g->x + 22, g->y + 10));
    const std::optional<std::string> menu = ekran.czekaj_na_nowe_okno(program.pid, okna_przed, 5s);
    ASSERT_TRUE(menu) << "menu Opcje się nie rozwinęło";
    const std::optional<Geometria> gm = ekran.geometria(*menu);
    ASSERT_TRUE(gm);
    ASSERT_TRUE(ekran.klik(gm->x + gm->szerokosc / 2, gm->y + 13));
    const std::optional<std::string> dialog = ekran.czekaj_na_okno(program.pid, "Ustawienia", 10s);
    ASSERT_TRUE(dialog) << "okno Ustawienia się nie otworzyło\n" << wypisz(program.teksty());

    // Token z klawiatury; po każdym puszczonym klawiszu zapis, po przerwie w pisaniu nowa lista statusów.
    ASSERT_TRUE(ekran.aktywuj(*dialog));
    const size_t linii_przed = program.linie().size();
    ASSERT_TRUE(ekran.wpisz(token, dialog));
    ASSERT_TRUE(program.czekaj_na_linie("Wysłane 103", 10s, linii_przed)) << wypisz(program.teksty());
    // Zapis po ostatnim klawiszu mógł jeszcze nie dojść do pliku.
    pomoce::czekaj_z_petla_qt([&] { return ustawienie(config::Klucz::token) == token; }, 5s, 50ms);
    EXPECT_EQ(ustawienie(config::Klucz::token), token);
    EXPECT_GE(ile(program.teksty(), "token zapisany poprawnie"), static_cast<long long>(std::strlen(token)));
    for (const auto& linia : program.teksty()) {
        EXPECT_EQ(linia.find(token), std::string::npos) << "token w dzienniku: " << linia;
    }

    // Kafelek 1 myszą: klik w tekst listy statusu rozwija ją, lista zostaje rozwinięta, klik w "Nowe" wybiera.
    // Listę znajdujemy na obrazie okna: białe pola wzdłuż pionowej linii to od góry token, czas odświeżania,
    // limit zapytań, start po zalogowaniu, pełny ekran po zalogowaniu, status kafelka 1, jego dźwięk...
    const std::optional<Geometria> gd = ekran.geometria(*dialog);
    ASSERT_TRUE(gd);
    const QImage obraz_okna = ekran.obraz(*gd);
    ASSERT_FALSE(obraz_okna.isNull());
    const int x_pola = gd->szerokosc * 3 / 5;
    std::vector<std::pair<int, int>> biale_pola;
    for (int y = 0; y < obraz_okna.height(); ++y) {
        if (obraz_okna.pixel(x_pola, y) != qRgb(255, 255, 255)) {
            continue;
        }
        if (biale_pola.empty() || biale_pola.back().second != y - 1) {
            biale_pola.emplace_back(y, y);
        } else {
            biale_pola.back().second = y;
        }
    }
    ASSERT_GE(biale_pola.size(), 6u) << "nie widać pól okna ustawień";
    const int y_statusu_1 = (biale_pola[5].first + biale_pola[5].second) / 2;
    const auto okna_przed_lista = ekran.okna_procesu(program.pid);
    ASSERT_TRUE(ekran.klik(gd->x + x_pola, gd->y + y_statusu_1));
    const std::optional<std::string> lista = ekran.czekaj_na_nowe_okno(program.pid, okna_przed_lista, 5s);
    ASSERT_TRUE(lista) << "lista statusów kafelka 1 się nie rozwinęła";
    auto widoczna = [&](const std::string& id) {
        const auto o = ekran.okna_procesu(program.pid);
        return std::find(o.begin(), o.end(), id) != o.end();
    };
    std::this_thread::sleep_for(800ms);
    ASSERT_TRUE(widoczna(*lista)) << "lista zwinęła się po tym samym kliknięciu";
    const std::optional<Geometria> gl = ekran.geometria(*lista);
    ASSERT_TRUE(gl);
    // Pierwsza pozycja, "Nowe id>101", u góry listy.
    ASSERT_TRUE(ekran.klik(gl->x + gl->szerokosc / 2, gl->y + 10));
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return !widoczna(*lista); }, 3s)) << "lista nie zwinęła się po wyborze";

    // Dalej tabulatorem od listy kafelka 1: dźwięk TAK, kafelek 2 "Do wysłania", dźwięk NIE, kafelek 3
    // "Wysłane", dźwięk TAK, kafelek 4 zostaje NIEAKTYWNE.
    ASSERT_TRUE(ekran.klawisz("Tab Tab Down Down Tab Down Tab Down Down Down Tab Tab Tab"));
    std::this_thread::sleep_for(300ms);
    const QImage zrzut_ustawien = ekran.zrzut(plik_zrzutu("ustawienia.png"));
    EXPECT_FALSE(zrzut_ustawien.isNull());
    // "Zapisz", potem "Zapisz i zamknij", wciśnięty spacją.
    const size_t liczen_przed_zapisem = konto.ile_liczen();
    ASSERT_TRUE(ekran.klawisz("Tab Tab space"));

    ASSERT_TRUE(program.czekaj_na_linie("Błąd zapisu status 4", 5s, linii_przed)) << wypisz(program.teksty());
    for (const char* linia : {"status 1 zapisany poprawnie", "status 2 zapisany poprawnie",
                              "status 3 zapisany poprawnie"}) {
        EXPECT_TRUE(program.czekaj_na_linie(linia, 0ms, linii_przed)) << linia << "\n" << wypisz(program.teksty());
    }
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] {
            const auto o = ekran.okna_procesu(program.pid);
            return std::find(o.begin(), o.end(), *dialog) == o.end();
        },
        3s))
        << "okno ustawień nie zamknęło się";
    EXPECT_TRUE(ekran.czekaj_na_okno(program.pid, "Informacja", 3s)) << "brak powiadomienia o zapisie";
    EXPECT_EQ(ustawienie(config::Klucz::status_1), "Nowe ");
    EXPECT_EQ(ustawienie(config::Klucz::status_1_id), "101");
    EXPECT_EQ(ustawienie(config::Klucz::status_2), "Do wysłania ");
    EXPECT_EQ(ustawienie(config::Klucz::status_2_id), "102");
    EXPECT_EQ(ustawienie(config::Klucz::status_sound_2), "NIE");
    EXPECT_EQ(ustawienie(config::Klucz::status_3_id), "103");
    EXPECT_EQ(ustawienie(config::Klucz::status_sound_3), "TAK");
    EXPECT_EQ(ustawienie(config::Klucz::status_4), "NIEAKTYWNE");
    EXPECT_EQ(ustawienie(config::Klucz::status_4_id), "0");
    EXPECT_EQ(ustawienie(config::Klucz::odczekanie), "5");

    // Następny cykl: nowe statusy z nowym tokenem; lista dat kafelka 1 w dzienniku.
    const size_t linii_po_zapisie = program.linie().size();
    const std::optional<Zegar::time_point> cykl = czekaj_na_cykl(liczen_przed_zapisem, 15s);
    ASSERT_TRUE(cykl) << "po zapisie nie było cyklu z nowymi statusami";
    ASSERT_TRUE(program.czekaj_na_linie("[1001, 1002, 1003]", 5s, linii_po_zapisie)) << wypisz(program.teksty());
    {
        // Pierwszy cykl z nowym id kafelka 1 liczy po kolei nowe statusy trzech kafelków; kafelek 4
        // "NIEAKTYWNE" nie pyta usługi.
        const auto zapis = konto.zapis();
        std::vector<std::string> ids;
        for (size_t i = liczen_przed_zapisem; i < zapis.size() && ids.size() < 3; ++i) {
            // Status z zamówieniami to dwie strony: pełna i pusta.
            if ((ids.empty() && zapis[i].first == "101") || (!ids.empty() && zapis[i].first != ids.back())) {
                ids.push_back(zapis[i].first);
            }
        }
        EXPECT_EQ(ids, (std::vector<std::string>{"101", "102", "103"}));
        for (const auto& [id, kiedy] : zapis) {
            EXPECT_TRUE(id != "0" && !id.empty()) << "getOrders dla kafelka bez statusu: \"" << id << "\"";
        }
    }
    for (const auto& z : serwer.zapytania()) {
        if (z.metoda == "getOrders" && z.parametry && z.parametry->find("\"101\"") != std::string::npos) {
            EXPECT_EQ(z.naglowek("X-BLToken"), std::optional<std::string>(token));
        }
    }
    zamknij(program, *okno);
}

// Ustawienia jak po zapisie z okna: kafelek 1 "Nowe" z dźwiękiem TAK, kafelek 2 "Do wysłania" z NIE,
// kafelek 3 "Wysłane" z TAK, kafelek 4 nieaktywny.
TEST_F(Uzytkownik, WzrostMrugaBelkaAGraJedenDzwiekDlaFlagiTak) {
    ASSERT_TRUE(pomoce::zapisz_ustawienia({{config::Klucz::token, token},
                                           {config::Klucz::status_1, "Nowe "},
                                           {config::Klucz::status_1_id, "101"},
                                           {config::Klucz::status_sound_1, "TAK"},
                                           {config::Klucz::status_2, "Do wysłania "},
                                           {config::Klucz::status_2_id, "102"},
                                           {config::Klucz::status_sound_2, "NIE"},
                                           {config::Klucz::status_3, "Wysłane "},
                                           {config::Klucz::status_3_id, "103"},
                                           {config::Klucz::status_sound_3, "TAK"},
                                           {config::Klucz::status_4, "NIEAKTYWNE"},
                                           {config::Klucz::status_4_id, "0"}}));
    Program program(ekran, katalog.sciezka, serwer.adres());
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(15s);
    ASSERT_TRUE(okno) << program.bledy();
    const std::optional<Geometria> g = ekran.geometria(*okno);
    ASSERT_TRUE(g);
    ASSERT_TRUE(czekaj_na_cykl(0, 15s)) << wypisz(program.teksty());

    // Belki żółte w obu górnych kafelkach; liczby w kolorze ostrzegawczym motywu, gdy tylko się pokażą.
    const Geometria lewa{g->x, g->y, g->szerokosc / 2, g->wysokosc / 2};
    const Geometria prawa{g->x + g->szerokosc / 2, g->y, g->szerokosc / 2, g->wysokosc / 2};
    QImage pulpit;
    std::optional<Geometria> belka_1, belka_2;
    const bool liczby = pomoce::czekaj_z_petla_qt(
        [&] {
            pulpit = ekran.zrzut();
            belka_1 = obszar_koloru(pulpit, lewa, QColor(zelvano::kolor_belki));
            belka_2 = obszar_koloru(pulpit, prawa, QColor(zelvano::kolor_belki));
            return obszar_koloru(pulpit, lewa, motyw::kolor(motyw::Rola::niebezpieczny)).has_value();
        },
        5s, 100ms);
    ASSERT_FALSE(pulpit.isNull());
    pulpit.save(QString::fromStdString(plik_zrzutu("pulpit.png").string()));
    EXPECT_TRUE(liczby) << "nie widać liczby kafelka 1";
    ASSERT_TRUE(belka_1) << "nie widać żółtej belki kafelka 1";
    ASSERT_TRUE(belka_2) << "nie widać żółtej belki kafelka 2";
    EXPECT_FALSE(obszar_koloru(pulpit, *g, QColor(zelvano::kolor_mrugniecia))) << "mrugnięcie bez wzrostu";

    // Wzrost: kafelek 1 z 3 na 5 (dźwięk TAK), kafelek 2 z 7 na 9 (dźwięk NIE). Belki mrugają na zielono.
    const Geometria pas{belka_1->x, belka_1->y, belka_2->x + belka_2->szerokosc - belka_1->x, belka_1->wysokosc};
    const int srodek = g->x + g->szerokosc / 2;
    konto.ustaw("101", 5);
    konto.ustaw("102", 9);
    const size_t liczen_przed_wzrostem = konto.ile_liczen();
    const std::optional<Zegar::time_point> cykl_wzrostu = czekaj_na_cykl(liczen_przed_wzrostem, 12s);
    ASSERT_TRUE(cykl_wzrostu) << "nie było cyklu po wzroście";

    std::atomic<bool> koniec_sluchania{false};
    std::atomic<int> najwiecej_strumieni{0};
    std::string opis_strumienia;  // ostatni niepusty opis strumieni; czytany po join
    std::thread sluchacz([&] {
        const std::string gniazdo = ekran.serwer_dzwieku->adres();
        while (!koniec_sluchania) {
            const auto w = ekran.polecenie({"pactl", "-s", gniazdo, "list", "sink-inputs"}, 2s);
            int strumieni = 0;
            for (auto poz = w.wyjscie.find("Sink Input #"); poz != std::string::npos;
                 poz = w.wyjscie.find("Sink Input #", poz + 1)) {
                ++strumieni;
            }
            if (strumieni > 0) {
                opis_strumienia = w.wyjscie;
            }
            najwiecej_strumieni = std::max(najwiecej_strumieni.load(), strumieni);
            std::this_thread::sleep_for(30ms);
        }
    });
    bool zielony_1 = false, zielony_2 = false;
    int probek = 0;
    const auto koniec_probek = *cykl_wzrostu + 2500ms;
    while (Zegar::now() < koniec_probek) {
        const QImage obraz = ekran.obraz(pas);
        if (obraz.isNull()) {
            std::this_thread::sleep_for(20ms);
            continue;
        }
        ++probek;
        const QColor zielony(zelvano::kolor_mrugniecia);
        for (int y = 0; y < obraz.height(); ++y) {
            for (int x = 0; x < obraz.width(); ++x) {
                if (QColor(obraz.pixel(x, y)).rgb() == zielony.rgb()) {
                    (pas.x + x < srodek ? zielony_1 : zielony_2) = true;
                }
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(300ms);
    koniec_sluchania = true;
    sluchacz.join();
    EXPECT_TRUE(zielony_1) << "belka kafelka 1 nie mrugnęła (próbek: " << probek << ")";
    EXPECT_TRUE(zielony_2) << "belka kafelka 2 nie mrugnęła (próbek: " << probek << ")";
    // Jeden dźwięk: kafelek 1 ma TAK, kafelek 2 NIE (oba rosną w tym samym cyklu, dźwięki grałyby naraz).
    EXPECT_EQ(najwiecej_strumieni.load(), 1) << "dźwięk nie zagrał albo zagrał też dla flagi NIE";
    // W mikserze pulpitu strumień ma nazwę i ikonę programu.
    EXPECT_NE(opis_strumienia.find("application.name = \"Zelvano\""), std::string::npos) << opis_strumienia;
    EXPECT_NE(opis_strumienia.find("application.icon_name = \"zelvano\""), std::string::npos) << opis_strumienia;
    std::printf("[ pomiar    ] próbek paska belek w czasie mrugnięcia: %d, strumieni dźwięku naraz: %d\n", probek,
                najwiecej_strumieni.load());

    // Po mrugnięciu belki znów żółte, bez zieleni.
    QImage po;
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] {
            po = ekran.zrzut();
            return !obszar_koloru(po, *g, QColor(zelvano::kolor_mrugniecia));
        },
        3s, 100ms))
        << "belka została zielona";
    EXPECT_TRUE(obszar_koloru(po, lewa, QColor(zelvano::kolor_belki)));

    zamknij(program, *okno);
}

}  // namespace
