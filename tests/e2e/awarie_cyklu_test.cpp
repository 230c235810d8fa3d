// Awarie w czasie cykli odświeżania całego programu pod Xvfb, wobec podróbki usługi, z odczekaniem 1 s:
// plik ustawień zablokowany przez inny proces na 3 s i na 8 s, usługa wolniejsza niż limit czasu, zrywająca
// połączenia i wysyłająca odpowiedź 33 MiB. Nigdy zła liczba ani fałszywy alarm (mrugnięcie, dźwięk),
// a po ustąpieniu awarii najbliższy cykl jest dobry.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QColor>
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <regex>

#include "config.h"
#include "falszywy_baselinker.h"
#include "odczyt_ilosci.h"
#include "pomoce.h"
#include "program_e2e.h"
#include "zelvano.h"

namespace {

using namespace program_e2e;
namespace fb = falszywy_baselinker;

constexpr const char* token = "token-awarii";
// Kafelki liczą statusy 301..304; liczby stałe przez cały test, więc każdy alarm jest fałszywy.
const std::map<std::string, int> ilosci{{"301", 3}, {"302", 5}, {"303", 1}, {"304", 2}};
// Lista dat kafelka 1 w dzienniku po dobrym cyklu (date_in_status 1001..1003).
constexpr const char* dobra_lista = "[1001, 1002, 1003]";

enum class Awaria { brak, wolna, zerwana, za_duza };

// Podróbka konta: zamówienia 1..n w statusie, awaria dla zapytań kafelka 1 (status 301) na żądanie.
struct Konto {
    std::mutex blokada;
    Awaria awaria = Awaria::brak;
    int obsluzonych_awarii = 0;
    // Każde getOrders: id statusu i chwila.
    std::vector<std::pair<std::string, Zegar::time_point>> liczenia;

    fb::Odpowiedz odpowiedz(const fb::Zapytanie& z) {
        if (z.metoda == "getOrderStatusList") {
            return fb::lista_statusow({{fb::liczba(301), fb::napis("Nowe")}, {fb::liczba(302), fb::napis("Płatne")}});
        }
        std::smatch m;
        const std::string parametry = z.parametry.value_or("");
        if (z.metoda != "getOrders" || z.naglowek("X-BLToken") != std::optional<std::string>(token) ||
            !std::regex_match(parametry, m, std::regex(R"re(\{"status_id":"([^"]*)","date_confirmed_from":"(\d+)"\})re"))) {
            return fb::blad("Nieprawidłowe zapytanie");
        }
        const std::string id = m[1];
        const long long od = std::stoll(m[2]);
        std::lock_guard<std::mutex> lock(blokada);
        liczenia.emplace_back(id, Zegar::now());
        if (id == "301" && awaria != Awaria::brak) {
            ++obsluzonych_awarii;
            switch (awaria) {
                case Awaria::wolna: {
                    fb::Odpowiedz o = fb::strona_zamowien({});
                    o.opoznienie = odczyt_ilosci::limit_czasu_getorders + 1000ms;
                    return o;
                }
                case Awaria::zerwana: {
                    fb::Odpowiedz o = fb::strona_zamowien({{fb::liczba(1001), fb::liczba(1), ""}});
                    o.zerwij = true;
                    return o;
                }
                case Awaria::za_duza:
                    // Pusta strona, gdyby ją przyjąć, dałaby 0 pod "OK": za długa nie może być przyjęta.
                    return fb::surowa(R"({"status":"SUCCESS","orders":[]})" + std::string(33u << 20, ' '));
                case Awaria::brak: break;
            }
        }
        // Usługa na id, którego konto nie zna (np. pusty), odpowiada innym zbiorem: tu pustym.
        const auto it = ilosci.find(id);
        std::vector<fb::Zamowienie> strona;
        for (int i = static_cast<int>(std::max(1LL, od)); it != ilosci.end() && i <= it->second; ++i) {
            strona.push_back({fb::liczba(1000 + i), fb::liczba(i), ""});
        }
        return fb::strona_zamowien(strona);
    }

    void ustaw(Awaria a) {
        std::lock_guard<std::mutex> lock(blokada);
        awaria = a;
        obsluzonych_awarii = 0;
    }
    int awarii() {
        std::lock_guard<std::mutex> lock(blokada);
        return obsluzonych_awarii;
    }
    std::vector<std::pair<std::string, Zegar::time_point>> zapis() {
        std::lock_guard<std::mutex> lock(blokada);
        return liczenia;
    }
};

// Patrzy na alarmy przez cały czas życia: zielone mrugnięcie w oknie (zrzut co ~50 ms) i strumień dźwięku.
struct Straznik_alarmow {
    Straznik_alarmow(const Ekran& e, const Geometria& okno) : ekran(e), obszar(okno) {
        watek = std::thread([this] {
            const std::string gniazdo = ekran.serwer_dzwieku->adres();
            const QRgb zielony = QColor(zelvano::kolor_mrugniecia).rgb();
            while (!koniec) {
                const auto w = ekran.polecenie({"pactl", "-s", gniazdo, "list", "short", "sink-inputs"}, 2s);
                if (std::count(w.wyjscie.begin(), w.wyjscie.end(), '\n') > 0) {
                    ++dzwiekow;
                }
                const QImage obraz = ekran.obraz(obszar);
                bool mrugniecie = false;
                for (int y = 0; y < obraz.height() && !mrugniecie; y += 2) {
                    for (int x = 0; x < obraz.width() && !mrugniecie; x += 2) {
                        mrugniecie = QColor(obraz.pixel(x, y)).rgb() == zielony;
                    }
                }
                mrugniec += mrugniecie;
                probek += !obraz.isNull();
                std::this_thread::sleep_for(30ms);
            }
        });
    }
    ~Straznik_alarmow() { zatrzymaj(); }
    void zatrzymaj() {
        koniec = true;
        if (watek.joinable()) {
            watek.join();
        }
    }

    const Ekran& ekran;
    Geometria obszar;
    std::atomic<bool> koniec{false};
    std::atomic<int> dzwiekow{0};
    std::atomic<int> mrugniec{0};
    std::atomic<int> probek{0};
    std::thread watek;
};

class Awarie_cyklu : public ::testing::Test {
protected:
    void SetUp() override {
        POMIN_Z_POWODEM(ekran.powod_pominiecia);
        ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
        katalog.skopiuj_dane();
        std::vector<std::pair<config::Klucz, std::string>> wartosci{{config::Klucz::odczekanie, "1"},
                                                                    {config::Klucz::token, token}};
        for (int n = 1; n <= 4; ++n) {
            wartosci.emplace_back(config::klucz_status(n), "Status 30" + std::to_string(n));
            wartosci.emplace_back(config::klucz_status_id(n), "30" + std::to_string(n));
            wartosci.emplace_back(config::klucz_status_sound(n), "TAK");
        }
        ASSERT_TRUE(pomoce::zapisz_ustawienia(wartosci));
        serwer.ustaw_obsluge([this](const fb::Zapytanie& z) { return konto.odpowiedz(z); });
        program.emplace(ekran, katalog.sciezka, serwer.adres());
        okno = program->czekaj_na_okno_glowne(15s);
        ASSERT_TRUE(okno) << program->bledy();
        const auto g = ekran.geometria(*okno);
        ASSERT_TRUE(g);
        // Pierwszy dobry cykl, potem jeszcze jeden: pulpit ma liczby, od teraz alarm byłby fałszywy.
        const auto pierwszy = program->czekaj_na_linie(dobra_lista, 15s);
        ASSERT_TRUE(pierwszy) << wypisz(program->teksty());
        ASSERT_TRUE(program->czekaj_na_linie(dobra_lista, 10s, *pierwszy + 1)) << wypisz(program->teksty());
        std::this_thread::sleep_for(300ms);
        straznik.emplace(ekran, *g);
    }

    void TearDown() override {
        if (straznik) {
            // Strażnik patrzy co najmniej przez cały test i jeszcze tyle, żeby zrobić kilkanaście próbek: na
            // zajętej maszynie jedna próbka (pactl i zrzut ekranu) trwa dłużej niż zwykle.
            pomoce::czekaj_z_petla_qt([this] { return straznik->probek.load() > 10; }, 60s);
            straznik->zatrzymaj();
            EXPECT_EQ(straznik->dzwiekow.load(), 0) << "fałszywy alarm: dźwięk";
            EXPECT_EQ(straznik->mrugniec.load(), 0) << "fałszywy alarm: mrugnięcie belki";
            EXPECT_GT(straznik->probek.load(), 10) << "strażnik alarmów nie widział okna";
        }
        for (const auto& [id, chwila] : konto.zapis()) {
            EXPECT_TRUE(ilosci.count(id)) << "getOrders z id spoza ustawień: \"" << id << "\"";
        }
        if (program && okno && program->zyje()) {
            ekran.zamknij_przez_menedzera(*okno);
            EXPECT_EQ(program->czekaj_na_koniec(5s), 0);
        }
    }

    // Indeks linii "Pętla" (koniec odczekania, początek cyklu) po linii od.
    std::optional<size_t> czekaj_na_poczatek_cyklu(size_t od, std::chrono::milliseconds limit) {
        return program->czekaj_na_linie("Pętla", limit, od);
    }

    // Po ustąpieniu awarii w chwili koniec_awarii: cykl, który się wtedy toczył, może jeszcze się nie udać,
    // ale pierwszy cykl rozpoczęty po nim jest dobry i kończy się w czasie jednego odczekania i jednego cyklu.
    void pierwszy_cykl_po_awarii_dobry(Zegar::time_point koniec_awarii, size_t linia_konca_awarii) {
        const auto poczatek = czekaj_na_poczatek_cyklu(linia_konca_awarii, 30s);
        ASSERT_TRUE(poczatek) << "po awarii nie było cyklu\n" << wypisz(program->teksty());
        const auto lista = program->czekaj_na_linie(dobra_lista, 10s, *poczatek);
        ASSERT_TRUE(lista) << "po awarii nie było dobrego cyklu\n" << wypisz(program->teksty());
        const auto linie = program->linie();
        for (size_t i = *poczatek + 1; i < *lista; ++i) {
            EXPECT_NE(linie[i].tekst, "Pętla") << "pierwszy cykl po awarii się nie udał\n" << wypisz(program->teksty());
        }
        const double po = sekundy(linie[*poczatek].czas, linie[*lista].czas);
        EXPECT_LT(po, 3.0) << "dobry cykl trwał " << po << " s";
        std::printf("[ pomiar    ] od ustąpienia awarii do dobrego cyklu: %.2f s (cykl %.2f s)\n",
                    sekundy(koniec_awarii, linie[*lista].czas), po);
    }

    // Awaria zapytań kafelka 1 od początku cyklu do chwili, gdy kafelek 1 się skończył (pierwsze zapytanie
    // kafelka 2 po awarii); ten cykl się nie udaje, następny ma być dobry. Awaria zaczyna się po liście dat
    // poprzedniego cyklu (wszystkie jego liczenia są już za nim), więc obejmuje całe liczenie kafelka 1.
    void awaria_uslugi(Awaria awaria) {
        const auto lista = program->czekaj_na_linie(dobra_lista, 10s, program->linie().size());
        ASSERT_TRUE(lista) << wypisz(program->teksty());
        const size_t liczen_przed = konto.zapis().size();
        konto.ustaw(awaria);
        const auto poczatek = czekaj_na_poczatek_cyklu(*lista, 10s);
        ASSERT_TRUE(poczatek) << wypisz(program->teksty());
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt(
            [&] {
                const auto z = konto.zapis();
                return konto.awarii() > 0 &&
                       std::any_of(z.begin() + static_cast<long>(liczen_przed), z.end(),
                                   [](const auto& p) { return p.first == "302"; });
            },
            30s, 10ms))
            << "kafelek 1 nie skończył się w czasie awarii";
        konto.ustaw(Awaria::brak);
        const auto koniec_awarii = Zegar::now();
        const size_t linia_konca = program->linie().size();
        // Cykl z awarią nie dał listy dat kafelka 1.
        const auto teksty = program->teksty();
        EXPECT_EQ(std::count(teksty.begin() + static_cast<long>(*poczatek), teksty.end(), std::string(dobra_lista)), 0)
            << "cykl z awarią wyglądał na udany\n" << wypisz(teksty);
        EXPECT_EQ(std::count(teksty.begin() + static_cast<long>(*poczatek), teksty.end(), std::string("[]")), 0)
            << "zła liczba 0 pod OK\n" << wypisz(teksty);
        pierwszy_cykl_po_awarii_dobry(koniec_awarii, linia_konca);
    }

    // Inny proces trzyma plik ustawień zablokowany (BEGIN EXCLUSIVE) przez czas, od chwili w odczekaniu przed
    // cyklem, więc blokada obejmuje pierwszy odczyt cyklu: id kafelka 1. Odczekanie wydłużone do 3 s: blokada
    // zaczyna się 1 s po liście dat poprzedniego cyklu (jego ostatnie odczyty, nazwy i odczekanie, są już za
    // nim także na obciążonej maszynie), a 2 s przed początkiem cyklu. Oddaje indeks linii "Pętla", od której
    // zaczął się ten cykl.
    size_t blokada_pliku(std::chrono::milliseconds czas) {
        {
            pomoce::Zapis_dziennika cisza;
            EXPECT_TRUE(config::dodanie_pozycji(config::Klucz::odczekanie, "3"));
        }
        // Lista dat po zapisie: odczekanie tego cyklu czytane jest po niej, więc już 3 s.
        const auto lista = program->czekaj_na_linie(dobra_lista, 10s, program->linie().size());
        EXPECT_TRUE(lista) << wypisz(program->teksty());
        std::this_thread::sleep_for(1s);
        EXPECT_FALSE(program->czekaj_na_linie("Pętla", 0ms, lista.value_or(0))) << "cykl zaczął się przed blokadą";
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2((katalog.sciezka / "zelvano.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        const auto od_blokady = Zegar::now();
        // Cykl zaczyna się po odczekaniu 3 s od listy, bez zajętej maszyny około 2 s po założeniu blokady.
        // Czas blokady liczy się od niego, więc późniejszy początek niczego nie psuje: limit 10 s.
        const auto poczatek = czekaj_na_poczatek_cyklu(lista.value_or(0), 10s);
        EXPECT_TRUE(poczatek) << "nie było cyklu pod blokadą";
        // Blokada trwa czas od początku cyklu, a nie od jej założenia: na zajętej maszynie cykl zaczyna się
        // później po założeniu, a odczyty czekają na plik od początku cyklu.
        std::this_thread::sleep_until((poczatek ? program->linie()[*poczatek].czas : od_blokady) + czas);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        const auto koniec_awarii = Zegar::now();
        const size_t linia_konca = program->linie().size();
        const auto teksty = program->teksty();
        EXPECT_EQ(std::count(teksty.begin() + static_cast<long>(poczatek.value_or(0)), teksty.end(), std::string("[]")), 0)
            << "zła liczba 0 pod OK\n" << wypisz(teksty);
        pierwszy_cykl_po_awarii_dobry(koniec_awarii, linia_konca);
        return poczatek.value_or(0);
    }

    // Czy cykl zaczęty linią "Pętla" o indeksie poczatek dał dobrą listę dat przed następnym cyklem.
    bool cykl_dobry(size_t poczatek) {
        const auto teksty = program->teksty();
        for (size_t i = poczatek + 1; i < teksty.size() && teksty[i] != "Pętla"; ++i) {
            if (teksty[i] == dobra_lista) {
                return true;
            }
        }
        return false;
    }

    Ekran ekran{true};
    pomoce::Katalog_roboczy katalog;
    Konto konto;
    fb::Serwer serwer;
    std::optional<Program> program;
    std::optional<std::string> okno;
    std::optional<Straznik_alarmow> straznik;
};

// Awarie usługi w czasie liczenia kafelka 1: ten cykl się nie udaje bez fałszywego alarmu, następny jest dobry.
struct Przypadek_awarii {
    const char* nazwa;
    Awaria awaria;
};

class Awaria_uslugi : public Awarie_cyklu, public ::testing::WithParamInterface<Przypadek_awarii> {};

TEST_P(Awaria_uslugi, CyklSieNieUdajeANastepnyJestDobry) {
    awaria_uslugi(GetParam().awaria);
}

INSTANTIATE_TEST_SUITE_P(Awarie_cyklu, Awaria_uslugi,
                         ::testing::Values(Przypadek_awarii{"Usługa wolniejsza niż limit czasu", Awaria::wolna},
                                           Przypadek_awarii{"Usługa zrywa połączenia", Awaria::zerwana},
                                           Przypadek_awarii{"Odpowiedź większa niż limit", Awaria::za_duza}),
                         pomoce::Nazwa_przypadku{});

// Krócej niż czekanie na blokadę (5 s): odczyty czekają i się udają, cykl tylko się opóźnia.
TEST_F(Awarie_cyklu, PlikUstawienZablokowany3s) {
    const size_t poczatek = blokada_pliku(3s);
    EXPECT_TRUE(cykl_dobry(poczatek)) << "cykl pod blokadą 3 s się nie udał\n" << wypisz(program->teksty());
}

// Dłużej niż czekanie na blokadę (5 s): odczyt id kafelka 1 się nie udaje. Licznik nic nie wysyła i kończy
// jak po błędzie połączenia, więc cykl się nie udaje zamiast pokazać obcą liczbę pod "OK", a następny cykl,
// już dobry, nie podnosi alarmu (poprzedni tekst kafelka nie był liczbą).
TEST_F(Awarie_cyklu, PlikUstawienZablokowany8s) {
    const size_t poczatek = blokada_pliku(8s);
    EXPECT_FALSE(cykl_dobry(poczatek)) << "cykl pod blokadą 8 s wyglądał na udany\n" << wypisz(program->teksty());
}

}  // namespace
