// Magazyn ustawień na prawdziwym pliku SQLite w pustym katalogu roboczym.
#include "config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#if !defined(_WIN32)
#include <sys/sysmacros.h>
#include <sys/wait.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "pomoce.h"

using config::Klucz;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Contains;

namespace {

class Magazyn : public ::testing::Test {
protected:
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;

    // Start programu: tabela z domyślnym wierszem i kolumna odczekanie.
    void przygotuj() {
        config::tworzenie_bazy();
        config::dodanie_kolejnych(Klucz::odczekanie, "5");
    }

    // Plik ustawień tylko dla właściciela (tryb 0600). Bez praw POSIX (Windows) tylko linia "pominięty"
    // z powodem: tam dostęp wyznacza katalog użytkownika.
    static void sprawdz_tylko_dla_wlasciciela() {
        if (const std::string powod = pomoce::powod_bez_praw_posix(); !powod.empty()) {
            std::printf("%s\n", powod.c_str());
            return;
        }
        struct stat st {};
        ASSERT_EQ(::stat("zelvano.db", &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }

    // Prawa pliku ustawień (tylko tam, gdzie są prawa POSIX).
    static int uprawnienia() {
        std::error_code e;
        const auto prawa = std::filesystem::status("zelvano.db", e).permissions();
        EXPECT_FALSE(e) << e.message();
        return static_cast<int>(prawa & std::filesystem::perms::mask);
    }

    // Dowiązanie nazwa -> cel; pusty napis albo powód pominięcia, gdy system dowiązań nie tworzy.
    static std::string dowiaz(const char* cel, const char* nazwa) {
        std::error_code e;
        std::filesystem::create_symlink(cel, nazwa, e);
        return e ? "pominięty: system nie tworzy dowiązań (" + e.message() + ")" : std::string();
    }
};

struct Wartosc_domyslna {
    Klucz klucz;
    const char* wartosc;
};

TEST_F(Magazyn, PierwszyStartTworzyPlikTylkoDlaWlascicielaZDomyslnymWierszem) {
    przygotuj();

    EXPECT_THAT(dziennik.linie(), ElementsAre("Utworzono baze konfiguracji prawidłowo", "Utworzono kolumne odczekanie"));
    sprawdz_tylko_dla_wlasciciela();
    const Wartosc_domyslna domyslne[] = {
        {Klucz::token, ""},           {Klucz::status_1, "NIEAKTYWNE"}, {Klucz::status_1_id, ""},
        {Klucz::status_sound_1, "TAK"}, {Klucz::status_2, "NIEAKTYWNE"}, {Klucz::status_2_id, ""},
        {Klucz::status_sound_2, "TAK"}, {Klucz::status_3, "NIEAKTYWNE"}, {Klucz::status_3_id, ""},
        {Klucz::status_sound_3, "TAK"}, {Klucz::status_4, "NIEAKTYWNE"}, {Klucz::status_4_id, ""},
        {Klucz::status_sound_4, "TAK"}, {Klucz::odczekanie, "5"},
    };
    for (const auto& d : domyslne) {
        EXPECT_EQ(config::odczyt_bazy(d.klucz), std::optional<std::string>(d.wartosc)) << config::nazwa(d.klucz);
    }
}

TEST_F(Magazyn, KluczeKafelkowSaNazwamiKolumn) {
    for (int n = 1; n <= 4; ++n) {
        const std::string numer = std::to_string(n);
        EXPECT_EQ(config::nazwa(config::klucz_status(n)), "status_" + numer);
        EXPECT_EQ(config::nazwa(config::klucz_status_id(n)), "status_" + numer + "_id");
        EXPECT_EQ(config::nazwa(config::klucz_status_sound(n)), "status_sound_" + numer);
    }
}

TEST_F(Magazyn, OdczytPrzedUtworzeniemTabeliZostawiaPustyPlik) {
    EXPECT_EQ(config::odczyt_bazy(Klucz::token), std::nullopt);
    EXPECT_THAT(dziennik.linie(), ElementsAre("Nie mogę ofczytać kolumny token"));
    sprawdz_tylko_dla_wlasciciela();

    przygotuj();
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_2), "NIEAKTYWNE");
}

TEST_F(Magazyn, DrugiStartNiczegoNieZmienia) {
    przygotuj();
    config::dodanie_pozycji(Klucz::odczekanie, "30");
    config::dodanie_pozycji(Klucz::status_3, "Wysłane ");
    dziennik.wyczysc();

    przygotuj();

    EXPECT_THAT(dziennik.linie(), ElementsAre("Baza już istnieje", "Kolumna odczekanie istnieje"));
    EXPECT_EQ(config::odczyt_bazy(Klucz::odczekanie), "30");
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_3), "Wysłane ");
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_sound_4), "TAK");
}

TEST_F(Magazyn, PlikBezKolumnyOdczekanie) {
    config::tworzenie_bazy();
    dziennik.wyczysc();

    EXPECT_EQ(config::odczyt_bazy(Klucz::odczekanie), std::nullopt);
    EXPECT_THAT(dziennik.linie(), ElementsAre("Nie mogę ofczytać kolumny odczekanie"));

    // Zapis przed uzupełnieniem kolumny sam ją dodaje; uzupełnienie potem jej nie rusza.
    dziennik.wyczysc();
    config::dodanie_pozycji(Klucz::odczekanie, "60");
    config::dodanie_kolejnych(Klucz::odczekanie, "5");
    EXPECT_THAT(dziennik.linie(),
                ElementsAre("Utworzono kolumne odczekanie", "Zapisano tresc 60", "Kolumna odczekanie istnieje"));
    EXPECT_EQ(config::odczyt_bazy(Klucz::odczekanie), "60");
}

TEST_F(Magazyn, UzupelnienieDodajeKolumneZWartosciaDomyslna) {
    config::tworzenie_bazy();
    config::dodanie_kolejnych(Klucz::odczekanie, "5");
    EXPECT_EQ(config::odczyt_bazy(Klucz::odczekanie), "5");
}

TEST_F(Magazyn, TekstyWracajaBajtWBajt) {
    przygotuj();
    const std::string teksty[] = {
        "Wysłane 'ekspres'",
        "cudzysłów \" i ukośnik \\",
        "'; DROP TABLE ustawienia; --",
        "zażółć gęślą jaźń ZAŻÓŁĆ",
        "",
        "dwie\nlinie\tz tabulatorem",
        "emoji 👍 i ?1 :a @b $c",
    };
    for (const auto& tekst : teksty) {
        dziennik.wyczysc();
        config::dodanie_pozycji(Klucz::status_1, tekst);
        // W dzienniku znak nowej linii jest widoczną ucieczką: jedna linia; zapisany tekst bez zmian.
        std::string w_linii;
        for (const char znak : tekst) {
            w_linii += znak == '\n' ? std::string("\\n") : std::string(1, znak);
        }
        EXPECT_THAT(dziennik.linie(), ElementsAre("Kolumna status_1 istnieje", "Zapisano tresc " + w_linii));
        EXPECT_EQ(config::odczyt_bazy(Klucz::status_1), tekst);
    }
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_2), "NIEAKTYWNE");
}

TEST_F(Magazyn, TokenNigdyNieTrafiaDoDziennika) {
    przygotuj();
    dziennik.wyczysc();
    const std::string token = "3003-1234-SEKRETNYTOKEN";

    config::dodanie_pozycji(Klucz::token, token);
    EXPECT_EQ(config::odczyt_bazy(Klucz::token), token);

    EXPECT_THAT(dziennik.linie(), ElementsAre("Kolumna token istnieje", "Zapisano tresc"));
    for (const auto& linia : dziennik.linie()) {
        EXPECT_THAT(linia, Not(HasSubstr("SEKRET")));
    }
}

// Każda operacja na pliku, który nie jest bazą, albo takim, którego nie da się otworzyć.
struct Zepsuty_plik {
    const char* opis;
    bool katalog_zamiast_pliku;
    std::vector<std::string> tworzenie, zapis, odczyt, uzupelnienie;
};

TEST_F(Magazyn, PlikKtoryNieJestBazaAlboSieNieOtwiera) {
    const Zepsuty_plik przypadki[] = {
        {"nie baza SQLite", false,
         {"Baza już istnieje"},
         {"Kolumna status_1 istnieje", "Problem z zapisaniem treści kolumny"},
         {"Nie mogę ofczytać kolumny status_1"},
         {"Kolumna odczekanie istnieje"}},
        {"katalog zamiast pliku", true,
         {config::nie_zwykly_plik_tekst},
         {"Tabela status_1 istnieje"},
         {"Nie mogę ofczytać kolumny status_1"},
         {"Błąd połączenia z bazą"}},
    };
    const std::string smieci(4096, 'x');
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        std::filesystem::remove_all("zelvano.db");
        if (p.katalog_zamiast_pliku) {
            std::filesystem::create_directory("zelvano.db");
        } else {
            std::ofstream("zelvano.db", std::ios::binary) << smieci;
        }
        auto po = [&](auto operacja) {
            dziennik.wyczysc();
            operacja();
            return dziennik.linie();
        };
        EXPECT_EQ(po([] { config::tworzenie_bazy(); }), p.tworzenie);
        EXPECT_EQ(po([] { config::dodanie_pozycji(Klucz::status_1, "x"); }), p.zapis);
        std::optional<std::string> odczytane{"nie odczytano"};
        EXPECT_EQ(po([&] { odczytane = config::odczyt_bazy(Klucz::status_1); }), p.odczyt);
        EXPECT_EQ(odczytane, std::nullopt);
        EXPECT_EQ(po([] { config::dodanie_kolejnych(Klucz::odczekanie, "5"); }), p.uzupelnienie);
        if (!p.katalog_zamiast_pliku) {
            // Cudzy plik zostaje nietknięty.
            std::ifstream plik("zelvano.db", std::ios::binary);
            const std::string zawartosc((std::istreambuf_iterator<char>(plik)), {});
            EXPECT_EQ(zawartosc, smieci);
        }
    }
}

TEST_F(Magazyn, ZapisNaJednymWatkuWidacWNastepnymOdczycieNaInnym) {
    przygotuj();
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_4), "NIEAKTYWNE");
    std::thread([] { config::dodanie_pozycji(Klucz::status_4, "Do wysyłki "); }).join();
    std::optional<std::string> odczytane;
    std::thread([&] { odczytane = config::odczyt_bazy(Klucz::status_4); }).join();
    EXPECT_EQ(odczytane, "Do wysyłki ");
}

TEST_F(Magazyn, BlokadaInnegoProcesuJestPrzeczekiwanaDoPieciuSekund) {
    przygotuj();
    config::dodanie_pozycji(Klucz::token, "abc");
    dziennik.wyczysc();
    using zegar = std::chrono::steady_clock;

    // Krótka blokada: odczyt czeka i się udaje.
    pomoce::Blokada_innego_procesu krotka(1.0);
    ASSERT_TRUE(krotka.zalozona);
    auto poczatek = zegar::now();
    EXPECT_EQ(config::odczyt_bazy(Klucz::token), "abc");
    EXPECT_GE(zegar::now() - poczatek, std::chrono::milliseconds(800));
    krotka.zakoncz();
    EXPECT_THAT(dziennik.linie(), ::testing::IsEmpty());

    // Blokada dłuższa niż 5 s: odczyt poddaje się po około 5 s z własną linią.
    pomoce::Blokada_innego_procesu dluga(7.0);
    ASSERT_TRUE(dluga.zalozona);
    poczatek = zegar::now();
    EXPECT_EQ(config::odczyt_bazy(Klucz::token), std::nullopt);
    const auto czas = zegar::now() - poczatek;
    EXPECT_GE(czas, std::chrono::milliseconds(4800));
    EXPECT_LT(czas, std::chrono::milliseconds(6900));
    EXPECT_THAT(dziennik.linie(), ElementsAre("Nie mogę ofczytać kolumny token"));
}

// Inny proces (python3 z modułem sqlite3) próbuje od razu, bez czekania, wziąć blokadę zapisu zelvano.db
// w katalogu roboczym i ją oddaje; wypisuje "wzięta" albo kod błędu SQLite i jego opis.
std::string proba_zapisu_innego_procesu() {
    FILE* proces = ::popen("python3 -c \"import sqlite3\n"
                           "c=sqlite3.connect('zelvano.db',timeout=0,isolation_level=None)\n"
                           "try:\n"
                           "    c.execute('BEGIN IMMEDIATE')\n"
                           "    c.execute('ROLLBACK')\n"
                           "    print('wzięta')\n"
                           "except sqlite3.OperationalError as e:\n"
                           "    print(getattr(e,'sqlite_errorname','?'),e)\" 2>&1",
                           "r");
    if (!proces) {
        return "popen zawiódł";
    }
    std::string wynik;
    char bufor[256];
    while (std::fgets(bufor, sizeof bufor, proces)) {
        wynik += bufor;
    }
    ::pclose(proces);
    while (!wynik.empty() && wynik.back() == '\n') {
        wynik.pop_back();
    }
    return wynik;
}

// Transakcja zapisu jednego połączenia w procesie trwa, a inny wątek w tym czasie czyta przez magazyn: blokady tej transakcji zostają, więc inny proces nie dostaje blokady zapisu w jej środku.
TEST_F(Magazyn, OperacjeMagazynuNieZdejmujaBlokadCudzejTransakcjiWProcesie) {
    POMIN_Z_POWODEM(pomoce::powod_bez_python3());
    przygotuj();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2("zelvano.db", &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE ustawienia SET status_1 = 'w transakcji'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(proba_zapisu_innego_procesu(), "SQLITE_BUSY database is locked");

    std::optional<std::string> odczytane;
    std::thread([&] { odczytane = config::odczyt_bazy(Klucz::status_2); }).join();
    EXPECT_EQ(odczytane, "NIEAKTYWNE");
    EXPECT_EQ(proba_zapisu_innego_procesu(), "SQLITE_BUSY database is locked") << "po odczycie na innym wątku";

    EXPECT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_1), "w transakcji");
    EXPECT_EQ(proba_zapisu_innego_procesu(), "wzięta");
}

// Czytający proces trzyma plik dłużej niż 5 s: kolumna z wartością domyślną nie może zostać zatwierdzona,
// więc nie ma linii o jej utworzeniu, tylko linia błędu; kolumna nie powstaje, a następny start ją dodaje.
TEST_F(Magazyn, UzupelnienieBezZatwierdzeniaNieMowiOUtworzeniu) {
    config::tworzenie_bazy();
    dziennik.wyczysc();
    {
        pomoce::Blokada_innego_procesu czytajacy(7.0, false);
        ASSERT_TRUE(czytajacy.zalozona);
        config::dodanie_kolejnych(Klucz::odczekanie, "5");
        EXPECT_THAT(dziennik.linie(), ElementsAre("Błąd połączenia z bazą"));
    }
    dziennik.wyczysc();
    EXPECT_EQ(config::odczyt_bazy(Klucz::odczekanie), std::nullopt);
    config::dodanie_kolejnych(Klucz::odczekanie, "5");
    EXPECT_THAT(dziennik.linie(), ElementsAre("Nie mogę ofczytać kolumny odczekanie", "Utworzono kolumne odczekanie"));
    EXPECT_EQ(config::odczyt_bazy(Klucz::odczekanie), "5");
}

// Plik, którego proces nie może zapisać (katalog zamontowany tylko do odczytu): odczyty dają zapisane
// wartości, każdy zapis kończy się własną linią błędu i mówi wołającemu, że nic nie zapisał.
TEST_F(Magazyn, PlikTylkoDoOdczytuCzytaSieAZapisyZawodza) {
    // Plik jeszcze bez kolumny odczekanie: jej uzupełnienie też musi zawieść.
    config::tworzenie_bazy();
    ASSERT_TRUE(config::dodanie_pozycji(Klucz::token, "abc"));
    ASSERT_TRUE(config::dodanie_pozycji(Klucz::status_2, "Wysłane "));
    ASSERT_TRUE(config::dodanie_pozycji(Klucz::status_2_id, "19"));
    pomoce::Inny_katalog tylko_odczyt(pomoce::Inny_katalog::Rodzaj::tylko_do_odczytu);
    POMIN_Z_POWODEM(tylko_odczyt.powod_pominiecia);
    ASSERT_TRUE(tylko_odczyt.gotowe()) << tylko_odczyt.blad;
    dziennik.wyczysc();

    EXPECT_EQ(config::odczyt_bazy(Klucz::token), "abc");
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_2), "Wysłane ");
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_2_id), "19");
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_sound_4), "TAK");
    EXPECT_THAT(dziennik.linie(), ::testing::IsEmpty());

    struct Zapis {
        std::function<void()> operacja;
        std::vector<std::string> linie;
    };
    const Zapis zapisy[] = {
        {[] { EXPECT_FALSE(config::dodanie_pozycji(Klucz::status_2, "Nowe ")); },
         {"Kolumna status_2 istnieje", "Problem z zapisaniem treści kolumny"}},
        {[] { EXPECT_FALSE(config::dodanie_pozycji(Klucz::odczekanie, "30")); },
         {"Kolumna odczekanie istnieje", "Problem z zapisaniem treści kolumny"}},
        {[] { config::tworzenie_bazy(); }, {"Baza już istnieje"}},
        {[] { config::dodanie_kolejnych(Klucz::odczekanie, "5"); }, {"Kolumna odczekanie istnieje"}},
    };
    for (const Zapis& z : zapisy) {
        dziennik.wyczysc();
        z.operacja();
        EXPECT_EQ(dziennik.linie(), z.linie);
    }
    dziennik.wyczysc();
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_2), "Wysłane ");
    EXPECT_EQ(config::odczyt_bazy(Klucz::odczekanie), std::nullopt);
}

// Pełny dysk: odczyty działają, zapis nie ma miejsca na dziennik transakcji.
TEST_F(Magazyn, PelnyDyskCzytaSieAZapisZawodzi) {
    przygotuj();
    ASSERT_TRUE(config::dodanie_pozycji(Klucz::status_1, "Nowe "));
    pomoce::Inny_katalog pelny(pomoce::Inny_katalog::Rodzaj::pelny_dysk);
    POMIN_Z_POWODEM(pelny.powod_pominiecia);
    ASSERT_TRUE(pelny.gotowe()) << pelny.blad;
    dziennik.wyczysc();
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_1), "Nowe ");
    EXPECT_FALSE(config::dodanie_pozycji(Klucz::status_1, "Wysłane "));
    EXPECT_THAT(dziennik.linie(), ElementsAre("Kolumna status_1 istnieje", "Problem z zapisaniem treści kolumny"));
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_1), "Nowe ");
}

TEST_F(Magazyn, ZapisMowiCzyWartoscZostalaZapisana) {
    // Bez tabeli, z tabelą, z tabelą bez wiersza.
    EXPECT_FALSE(config::dodanie_pozycji(Klucz::status_1, "a"));
    przygotuj();
    EXPECT_TRUE(config::dodanie_pozycji(Klucz::status_1, "b"));
    EXPECT_TRUE(config::dodanie_pozycji(Klucz::token, ""));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("zelvano.db", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM ustawienia", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    dziennik.wyczysc();
    // UPDATE bez wiersza nie jest błędem polecenia, ale nic nie zapisuje: linia błędu, nie "Zapisano tresc".
    const config::Zapis bez_wiersza = config::dodanie_pozycji(Klucz::status_1, "c");
    EXPECT_FALSE(bez_wiersza.zapisany);
    EXPECT_TRUE(bez_wiersza.brak_wiersza);
    EXPECT_FALSE(bez_wiersza.plik_zajety);
    EXPECT_THAT(dziennik.linie(), ElementsAre("Kolumna status_1 istnieje", "Problem z zapisaniem treści kolumny"));
    dziennik.wyczysc();
    EXPECT_FALSE(config::dodanie_pozycji(Klucz::token, "tajny"));
    EXPECT_THAT(dziennik.linie(), ElementsAre("Kolumna token istnieje", "Problem z zapisaniem treści kolumny"));
}

// Plik ze starszej wersji (0644) albo zrobiony ręcznie (0666, 0640) traci prawa grupy i innych, zanim trafi
// do niego token; prawa właściciela zostają. Zapis innego klucza praw nie rusza.
TEST_F(Magazyn, ZapisTokenuZawezaPrawaPlikuDoWlasciciela) {
    POMIN_Z_POWODEM(pomoce::powod_bez_praw_posix());
    struct Przypadek {
        int przed;
        int po_innym_kluczu;
        int po_tokenie;
    };
    const Przypadek przypadki[] = {
        {0644, 0644, 0600},
        {0666, 0666, 0600},
        {0640, 0640, 0600},
        {0604, 0604, 0600},
        {0600, 0600, 0600},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.przed);
        std::remove("zelvano.db");
        przygotuj();
        std::error_code e;
        std::filesystem::permissions("zelvano.db", static_cast<std::filesystem::perms>(p.przed), e);
        ASSERT_FALSE(e) << e.message();
        EXPECT_TRUE(config::dodanie_pozycji(Klucz::status_1, "Nowe "));
        EXPECT_EQ(uprawnienia(), p.po_innym_kluczu);
        EXPECT_TRUE(config::dodanie_pozycji(Klucz::token, "tajny"));
        EXPECT_EQ(uprawnienia(), p.po_tokenie);
        EXPECT_EQ(config::odczyt_bazy(Klucz::token), "tajny");
    }
}

// Dowiązanie zelvano.db do pliku, którego nie ma: start mówi o tym jedną własną linią zamiast "Baza już
// istnieje", a zapis i odczyt zawodzą swoimi liniami (dowiązanie zostaje, celu nikt nie tworzy).
TEST_F(Magazyn, DowiazanieBezCeluMowiOTymNaStarcie) {
    POMIN_Z_POWODEM(dowiaz("gdzie-indziej/zelvano.db", "zelvano.db"));
    config::tworzenie_bazy();
    EXPECT_THAT(dziennik.linie(), ElementsAre(config::dowiazanie_bez_celu_tekst));
    dziennik.wyczysc();
    EXPECT_FALSE(config::dodanie_pozycji(Klucz::status_1, "Nowe "));
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_1), std::nullopt);
    EXPECT_THAT(dziennik.linie(), ElementsAre("Tabela status_1 istnieje", "Nie mogę ofczytać kolumny status_1"));
    EXPECT_TRUE(std::filesystem::is_symlink("zelvano.db"));
    // Dowiązanie do istniejącego pliku działa jak plik.
    std::remove("zelvano.db");
    std::ofstream("cel.db").close();
    ASSERT_EQ(dowiaz("cel.db", "zelvano.db"), "");
    dziennik.wyczysc();
    config::tworzenie_bazy();
    EXPECT_THAT(dziennik.linie(), ElementsAre("Utworzono baze konfiguracji prawidłowo"));
}

#if !defined(_WIN32)
// Zapis tokenu zmienia prawa tylko zwykłego pliku, który program sam otworzył, nigdy celu dowiązania ani
// urządzenia, i mówi, dlaczego odmówił; start mówi prawdę o pliku, który nie jest zwykłym plikiem. Root
// (CI) może zmienić prawa każdego pliku, więc tylko on pokazuje, że program tego nie robi; urządzenie
// powstaje przez mknod (jak /dev/null: znakowe 1:3), cudzy plik należy do nobody.
TEST_F(Magazyn, ZapisTokenuNieRuszaPrawCeluDowiazaniaUrzadzeniaAniCudzegoPliku) {
    POMIN_Z_POWODEM(pomoce::powod_bez_praw_posix());
    if (::geteuid() != 0) {
        GTEST_SKIP() << "pominięty: bez roota prawa cudzego pliku i urządzenia i tak się nie zmienią";
    }
    struct Przypadek {
        const char* opis;
        const char* cel;  // plik, którego prawa sprawdzamy; nullptr: sam zelvano.db
        int prawa;
        const char* linia_startu;
        config::Problem problem;
    };
    const Przypadek przypadki[] = {
        {"dowiązanie do urządzenia", "urzadzenie", 0666, config::nie_zwykly_plik_tekst,
         config::Problem::nie_zwykly_plik},
        {"dowiązanie do pliku dla wszystkich", "cel.db", 0644, "Utworzono baze konfiguracji prawidłowo",
         config::Problem::nie_zwykly_plik},
        {"plik innego użytkownika", nullptr, 0666, "Utworzono baze konfiguracji prawidłowo",
         config::Problem::cudzy_plik},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        for (const char* plik : {"zelvano.db", "urzadzenie", "cel.db"}) {
            std::remove(plik);
        }
        const char* sprawdzany = p.cel ? p.cel : "zelvano.db";
        if (std::string_view(sprawdzany) == "urzadzenie") {
            ASSERT_EQ(::mknod("urzadzenie", S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
        } else {
            std::ofstream(sprawdzany).close();
        }
        ASSERT_EQ(::chmod(sprawdzany, static_cast<mode_t>(p.prawa)), 0);
        if (p.cel) {
            ASSERT_EQ(dowiaz(p.cel, "zelvano.db"), "");
        } else {
            ASSERT_EQ(::chown("zelvano.db", 65534, 65534), 0) << std::strerror(errno);
        }
        dziennik.wyczysc();
        config::tworzenie_bazy();
        EXPECT_THAT(dziennik.linie(), ElementsAre(p.linia_startu));

        dziennik.wyczysc();
        const config::Zapis zapis = config::dodanie_pozycji(Klucz::token, "tajny");
        EXPECT_FALSE(zapis);
        EXPECT_EQ(zapis.problem, p.problem);
        EXPECT_THAT(dziennik.linie(), Contains(std::string(config::tekst_problemu(p.problem))));
        const config::Zapis razem = config::zapis_razem({{Klucz::status_1, "Nowe "}, {Klucz::token, "tajny"}});
        EXPECT_FALSE(razem);
        EXPECT_EQ(razem.problem, p.problem);
        struct stat st {};
        ASSERT_EQ(::stat(sprawdzany, &st), 0);
        EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(p.prawa));
        EXPECT_NE(config::odczyt_bazy(Klucz::token), "tajny");
        EXPECT_NE(config::odczyt_bazy(Klucz::status_1), "Nowe ");
    }
}
// Plik, którego użytkownik nie może czytać (0600 roota, odczyt jako nobody w procesie potomnym): odczyt
// i zapis mówią, że pliku nie da się otworzyć, nie że jest zajęty ani uszkodzony.
TEST_F(Magazyn, NieczytelnyDlaUzytkownikaPlikMowiDlaczego) {
    POMIN_Z_POWODEM(pomoce::powod_bez_praw_posix());
    if (::geteuid() != 0) {
        GTEST_SKIP() << "pominięty: bez roota nie ma drugiego użytkownika, któremu plik jest nieczytelny";
    }
    przygotuj();
    ASSERT_EQ(::chmod(".", 0755), 0);
    std::fflush(nullptr);
    const pid_t dziecko = ::fork();
    ASSERT_GE(dziecko, 0);
    if (dziecko == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        const config::Odczyt odczyt = config::odczyt(Klucz::status_1);
        const config::Zapis zapis = config::zapis_razem({{Klucz::status_1, "Nowe "}});
        ::_exit(odczyt.problem == config::Problem::nieczytelny && zapis.problem == config::Problem::nieczytelny ? 0
                                                                                                                 : 1);
    }
    int stan = 0;
    ASSERT_EQ(::waitpid(dziecko, &stan, 0), dziecko);
    ASSERT_TRUE(WIFEXITED(stan));
    EXPECT_EQ(WEXITSTATUS(stan), 0);
    EXPECT_EQ(config::odczyt_bazy(Klucz::status_1), "NIEAKTYWNE");
}
#endif


}  // namespace
