// Cały program pod Xvfb z openboxem: pierwsze i kolejne uruchomienie (bez usługi na porcie, połączenia
// odrzucane od razu), zachowany czas odświeżania i rytm pętli (z podróbką usługi).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "config.h"
#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "program_e2e.h"

namespace {

using namespace program_e2e;

class Start : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ekran.gotowy()) << ekran.blad; }

    // Zamyka okno główne jak użytkownik i sprawdza kod wyjścia 0.
    void zamknij(Program& program, const std::string& okno) {
        ASSERT_TRUE(ekran.zamknij_przez_menedzera(okno));
        const std::optional<int> kod = program.czekaj_na_koniec(5s);
        ASSERT_TRUE(kod.has_value()) << "proces nie skończył się po zamknięciu okna";
        EXPECT_EQ(*kod, 0) << program.bledy();
    }

    Ekran ekran;
    pomoce::Katalog_roboczy katalog;
};

TEST_F(Start, PierwszyStartTworzyBazeDrugiJaZastaje) {
    {
        Program program(ekran, katalog.sciezka);
        ASSERT_TRUE(program.uruchomiony());
        ASSERT_TRUE(program.czekaj_na_linie("Utworzono kolumne odczekanie", 15s)) << wypisz(program.teksty());
        const std::optional<std::string> okno = program.czekaj_na_okno_glowne(10s);
        ASSERT_TRUE(okno) << "nie ma okna Zelvano\n" << program.bledy();
        EXPECT_EQ(ekran.nazwa_okna(*okno), "Zelvano");

        // Próba połączenia czyta token, zanim jest tabela; potem baza i kolumna odczekania.
        const std::vector<std::string> linie = program.teksty();
        const std::vector<std::string> oczekiwane = {"Nie mogę ofczytać kolumny token",
                                                     "Utworzono baze konfiguracji prawidłowo",
                                                     "Utworzono kolumne odczekanie"};
        ASSERT_GE(linie.size(), oczekiwane.size()) << wypisz(linie);
        EXPECT_EQ(std::vector<std::string>(linie.begin(), linie.begin() + 3), oczekiwane) << wypisz(linie);

        struct stat st {};
        ASSERT_EQ(::stat((katalog.sciezka / "zelvano.db").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        zamknij(program, *okno);
    }
    {
        Program program(ekran, katalog.sciezka);
        const std::optional<size_t> kolumna = program.czekaj_na_linie("Kolumna odczekanie istnieje", 15s);
        ASSERT_TRUE(kolumna) << wypisz(program.teksty());
        const std::vector<std::string> linie = program.teksty();
        const std::optional<size_t> baza = program.czekaj_na_linie("Baza już istnieje", 0ms);
        ASSERT_TRUE(baza) << wypisz(linie);
        EXPECT_LT(*baza, *kolumna);
        EXPECT_EQ(ile(linie, "Utworzono baze konfiguracji prawidłowo"), 0) << wypisz(linie);
        EXPECT_EQ(ile(linie, "Utworzono kolumne odczekanie"), 0) << wypisz(linie);
        const std::optional<std::string> okno = program.czekaj_na_okno_glowne(10s);
        ASSERT_TRUE(okno);
        zamknij(program, *okno);
    }
}

// Zapisany czas odświeżania "30" przetrwa start: start go nie nadpisuje, a pętla na niego czeka.
TEST_F(Start, ZapisanyCzasOdswiezaniaPrzetrwaStart) {
    ASSERT_TRUE(pomoce::zapisz_ustawienia({{config::Klucz::odczekanie, "30"}}));
    Program program(ekran, katalog.sciezka);
    ASSERT_TRUE(program.czekaj_na_linie("Kolumna odczekanie istnieje", 15s)) << wypisz(program.teksty());
    const auto start_gui = program.linie().back().czas;
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(10s);
    ASSERT_TRUE(okno) << program.bledy();
    {
        pomoce::Zapis_dziennika cisza;
        EXPECT_EQ(config::odczyt_bazy(config::Klucz::odczekanie), "30");
    }
    // Przy odczekaniu 5 pierwsza "Pętla" przyszłaby po ok. 7 s; przy 30 dopiero po ok. 32 s.
    std::this_thread::sleep_until(start_gui + 10s);
    EXPECT_EQ(ile(program.teksty(), "Pętla"), 0) << wypisz(program.teksty());
    {
        pomoce::Zapis_dziennika cisza;
        EXPECT_EQ(config::odczyt_bazy(config::Klucz::odczekanie), "30");
    }
    zamknij(program, *okno);
}

// Jedna "Pętla" na cykl, po odczekaniu: 2 s po starcie okna pierwszy cykl, po jego pracy 5 s czekania
// i "Pętla"; każdy następny cykl zaczyna się zaraz po niej. Podróbka usługi odpowiada od razu pustą stroną,
// a chwile zapytań getOrders pokazują, kiedy praca cyklu się zaczęła i skończyła (cztery kafelki ze
// statusami: 4 zapytania na cykl).
TEST_F(Start, JednaPetlaNaCyklPoOdczekaniu) {
    ASSERT_TRUE(pomoce::zapisz_ustawienia({{config::Klucz::token, "token-startu"},
                                           {config::Klucz::status_1_id, "101"},
                                           {config::Klucz::status_2_id, "102"},
                                           {config::Klucz::status_3_id, "103"},
                                           {config::Klucz::status_4_id, "104"}}));
    falszywy_baselinker::Serwer serwer;
    std::mutex blokada;
    std::vector<Zegar::time_point> zapytania_zamowien;
    serwer.ustaw_obsluge([&](const falszywy_baselinker::Zapytanie& z) {
        if (z.metoda == "getOrders") {
            std::lock_guard<std::mutex> lock(blokada);
            zapytania_zamowien.push_back(Zegar::now());
            return falszywy_baselinker::strona_zamowien({});
        }
        return falszywy_baselinker::lista_statusow({});
    });

    Program program(ekran, katalog.sciezka, serwer.adres());
    ASSERT_TRUE(program.czekaj_na_linie("Kolumna odczekanie istnieje", 15s)) << wypisz(program.teksty());
    // Zaraz po tej linii wątek startowy uruchamia okno: od tej chwili liczą się 2 s osiadania.
    const auto start_gui = program.linie().back().czas;
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(10s);
    ASSERT_TRUE(okno) << program.bledy();

    // Obserwacja do końca pracy trzeciego cyklu (ok. 12 s po starcie okna): do tej chwili dwie "Pętle".
    std::vector<Zegar::time_point> petle;
    std::vector<Zegar::time_point> zapytania;
    const bool trzy_cykle = pomoce::czekaj_z_petla_qt(
        [&] {
            petle.clear();
            for (const auto& l : program.linie()) {
                if (l.tekst == "Pętla") {
                    petle.push_back(l.czas);
                }
            }
            std::lock_guard<std::mutex> lock(blokada);
            zapytania = zapytania_zamowien;
            return zapytania.size() >= 3 * 4u && petle.size() >= 2;
        },
        30s, 20ms);
    zamknij(program, *okno);

    // Cykle: 2 s, ok. 7 s i ok. 12 s po starcie okna; przed końcem pracy trzeciego dwa pełne odczekania.
    ASSERT_TRUE(trzy_cykle) << "zapytań getOrders: " << zapytania.size() << "\n" << wypisz(program.teksty());
    ASSERT_EQ(petle.size(), 2u) << wypisz(program.teksty());
    const double pierwszy_cykl = sekundy(start_gui, zapytania[0]);
    EXPECT_GE(pierwszy_cykl, 2.0 - 0.05);
    // Górne granice z zapasem na obciążoną maszynę (oba rdzenie zajęte); każdy błąd, który mają złapać
    // (drugie odczekanie, odczekanie na kafelek), to co najmniej 5 s więcej.
    EXPECT_LE(pierwszy_cykl, 2.0 + 2.0);
    for (size_t k = 0; k < petle.size(); ++k) {
        const auto koniec_pracy = zapytania[4 * k + 3];
        const auto nastepny_cykl = zapytania[4 * k + 4];
        const double czekanie = sekundy(koniec_pracy, petle[k]);
        EXPECT_GE(czekanie, 5.0 - 0.05) << "cykl " << k + 1;
        EXPECT_LE(czekanie, 5.0 + 1.5) << "cykl " << k + 1;
        // "Pętla" kończy cykl: następny zaczyna się zaraz po niej. Chwila linii to chwila, w której test ją
        // przeczytał, więc może przyjść tuż po pierwszym zapytaniu następnego cyklu.
        EXPECT_GE(sekundy(petle[k], nastepny_cykl), -0.2) << "cykl " << k + 1;
        EXPECT_LE(sekundy(petle[k], nastepny_cykl), 1.5) << "cykl " << k + 1;
        std::printf("[ czas      ] cykl %zu: praca od %.3f s do %.3f s po starcie okna, Pętla %.3f s po pracy\n", k + 1,
                    sekundy(start_gui, zapytania[4 * k]), sekundy(start_gui, koniec_pracy), czekanie);
    }
}

// Pierwszy start: nowy plik nie ma statusów (cztery puste id), więc cykle nie pytają usługi o zamówienia,
// a lista dat kafelka 1 jest pusta. Gdy użytkownik wybierze jeden status, a pozostałe kafelki zapisze
// jako "NIEAKTYWNE" (id "0"), cykl pyta tylko o ten jeden.
TEST_F(Start, KafelkiBezStatusuNiePytajaUslugi) {
    namespace fb = falszywy_baselinker;
    fb::Serwer serwer;
    std::mutex blokada;
    std::vector<std::string> parametry_zamowien;  // pole parameters każdego getOrders, po kolei
    std::vector<std::string> metody;
    serwer.ustaw_obsluge([&](const fb::Zapytanie& z) {
        std::lock_guard<std::mutex> lock(blokada);
        metody.push_back(z.metoda.value_or(""));
        if (z.metoda == "getOrders") {
            parametry_zamowien.push_back(z.parametry.value_or(""));
            // Status 101 ma 150 zamówień, każde w innej sekundzie: dwie pełne strony i pusta.
            std::vector<fb::Zamowienie> strona;
            if (z.parametry && z.parametry->find("\"status_id\":\"101\"") != std::string::npos) {
                const auto od = z.parametry->find("\"date_confirmed_from\":\"");
                const long long od_s = std::stoll(z.parametry->substr(od + 23));
                for (long long t = std::max(od_s, 1700000001LL); t <= 1700000150 && strona.size() < 100; ++t) {
                    strona.push_back({fb::liczba(t - 1700000000), fb::liczba(t), "\"order_id\":" + std::to_string(t)});
                }
            }
            return fb::strona_zamowien(strona);
        }
        return fb::lista_statusow({});
    });
    const auto zamowien = [&] {
        std::lock_guard<std::mutex> lock(blokada);
        return parametry_zamowien.size();
    };

    Program program(ekran, katalog.sciezka, serwer.adres());
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(15s);
    ASSERT_TRUE(okno) << program.bledy();
    // Dwa pełne cykle z nowym plikiem: dwie "Pętle", po każdej pracy linia dat "[]".
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return ile(program.teksty(), "Pętla") >= 2; }, 30s))
        << wypisz(program.teksty());
    // Trzeci cykl bez zapytań mógł już wypisać swoją linię tuż po drugiej "Pętli".
    EXPECT_GE(ile(program.teksty(), "[]"), 2) << wypisz(program.teksty());
    EXPECT_EQ(zamowien(), 0u) << "domyślny plik: getOrders w dwóch cyklach";
    {
        std::lock_guard<std::mutex> lock(blokada);
        std::printf("[ zapytania ] nowy plik, dwa cykle: %zu getOrders, wszystkich zapytań %zu\n",
                    parametry_zamowien.size(), metody.size());
    }

    // Jeden kafelek ze statusem, trzy "NIEAKTYWNE": zapis jak z okna ustawień, w trakcie pracy programu.
    {
        pomoce::Zapis_dziennika cisza;
        ASSERT_TRUE(config::dodanie_pozycji(config::Klucz::token, "token-startu"));
        ASSERT_TRUE(config::dodanie_pozycji(config::Klucz::status_1_id, "101"));
        for (int n = 2; n <= 4; ++n) {
            ASSERT_TRUE(config::dodanie_pozycji(config::klucz_status_id(n), "0"));
        }
    }
    const long long petli = ile(program.teksty(), "Pętla");
    // Dwie "Pętle" po zapisie: co najmniej dwa pełne cykle z nowymi id.
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return ile(program.teksty(), "Pętla") >= petli + 3; }, 40s))
        << wypisz(program.teksty());
    zamknij(program, *okno);
    std::vector<std::string> cykli;
    {
        std::lock_guard<std::mutex> lock(blokada);
        cykli = parametry_zamowien;
    }
    // Id kafelków czytane są po kolei, a stare i nowe id kafelków 2-4 ("" i "0") są oba bez statusu: każde
    // zapytanie to strona statusu 101, po trzy na cykl (od 1, od ostatniej sekundy pełnej strony, pusta).
    // Ostatni cykl mógł się zacząć tuż przed zamknięciem.
    const std::vector<std::string> jeden_cykl = {
        R"({"status_id":"101","date_confirmed_from":"1"})",
        R"({"status_id":"101","date_confirmed_from":"1700000100"})",
        R"({"status_id":"101","date_confirmed_from":"1700000151"})",
    };
    ASSERT_GE(cykli.size(), 2 * jeden_cykl.size()) << wypisz(program.teksty());
    for (size_t i = 0; i < cykli.size(); ++i) {
        EXPECT_EQ(cykli[i], jeden_cykl[i % 3]) << "zapytanie " << i;
    }
    std::printf("[ zapytania ] jeden kafelek ze statusem (150 zamówień): %zu getOrders w %lld cyklach po zapisie\n",
                cykli.size(), static_cast<long long>(ile(program.teksty(), "Pętla") - petli));
}

// Plik ustawień, którego nie da się otworzyć (katalog w miejscu pliku), albo taki, który inny proces (tu
// proces testu) trzyma zablokowany od startu, aż pierwszy odczyt programu podda się po swoich 5 s czekania:
// program i tak otwiera pulpit i wchodzi w pętlę odświeżania. Blokada puszcza po linii programu, nie po
// stałym czasie, bo na zajętej maszynie sam start do pierwszego odczytu trwa kilka sekund.
TEST_F(Start, PulpitIPetlaMimoNiedostepnegoPliku) {
    struct Przypadek {
        const char* opis;
        bool katalog_zamiast_pliku;
        std::vector<std::string> linie_startu;
    };
    const Przypadek przypadki[] = {
        {"katalog w miejscu pliku", true,
         {"Nie mogę ofczytać kolumny token", config::nie_zwykly_plik_tekst, "Błąd połączenia z bazą"}},
        {"blokada innego procesu do pierwszego nieudanego odczytu", false,
         {"Nie mogę ofczytać kolumny token", "Baza już istnieje", "Kolumna odczekanie istnieje"}},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        std::filesystem::remove_all(katalog.sciezka / "zelvano.db");
        sqlite3* blokada = nullptr;
        if (p.katalog_zamiast_pliku) {
            std::filesystem::create_directory(katalog.sciezka / "zelvano.db");
        } else {
            ASSERT_TRUE(pomoce::zapisz_ustawienia());
            ASSERT_EQ(sqlite3_open_v2((katalog.sciezka / "zelvano.db").c_str(), &blokada, SQLITE_OPEN_READWRITE, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(blokada, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(blokada);
        }
        Program program(ekran, katalog.sciezka);
        if (blokada) {
            const bool poddal_sie = program.czekaj_na_linie("Nie mogę ofczytać kolumny token", 60s).has_value();
            sqlite3_exec(blokada, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(blokada);
            ASSERT_TRUE(poddal_sie) << wypisz(program.teksty());
        }
        const std::optional<std::string> okno = program.czekaj_na_okno_glowne(30s);
        ASSERT_TRUE(okno) << "nie ma okna Zelvano\n" << wypisz(program.teksty()) << program.bledy();
        ASSERT_TRUE(program.czekaj_na_linie("Pętla", 40s)) << wypisz(program.teksty());
        const std::vector<std::string> linie = program.teksty();
        ASSERT_GE(linie.size(), p.linie_startu.size());
        EXPECT_EQ(std::vector<std::string>(linie.begin(), linie.begin() + 3), p.linie_startu) << wypisz(linie);
        zamknij(program, *okno);
    }
}

}  // namespace
