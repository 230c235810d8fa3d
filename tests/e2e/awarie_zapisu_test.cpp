// Awarie wokół pliku ustawień w całym programie pod Xvfb, wobec podróbki usługi: kill -9 w losowej chwili
// startu i w czasie powtarzanych zapisów (token wpisywany w oknie ustawień zapisuje się po każdym klawiszu).
// Po każdym przerwaniu plik przechodzi pragma integrity_check, ma jeden wiersz i 17 kolumn.
// Do tego katalog roboczy, który w czasie działania staje się tylko do odczytu (odczyty działają dalej),
// i pełny dysk (mały tmpfs) w czasie zapisu w oknie ustawień.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "config.h"
#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "program_e2e.h"

namespace {

using namespace program_e2e;
namespace fb = falszywy_baselinker;

constexpr int przerwan = 20;

// Stan pliku ustawień widziany osobnym połączeniem. Do zapisu, bo dziennik transakcji po przerwanym zapisie
// (hot journal) wycofuje dopiero połączenie, które może pisać; tak samo zrobi następny start programu.
struct Stan_pliku {
    bool jest = false;
    std::string integralnosc;  // wynik pragma integrity_check
    int tabel = 0;
    long long wierszy = -1;
    int kolumn = 0;

    std::string opis() const {
        return "plik " + std::string(jest ? "jest" : "nie istnieje") + ", integrity_check: " + integralnosc +
               ", tabel ustawienia: " + std::to_string(tabel) + ", wierszy: " + std::to_string(wierszy) +
               ", kolumn: " + std::to_string(kolumn);
    }
};

// Niepusty dziennik transakcji obok pliku: przerwanie trafiło w środek zapisu.
bool dziennik_transakcji(const std::filesystem::path& plik) {
    std::error_code e;
    const auto dziennik = plik.string() + "-journal";
    return std::filesystem::exists(dziennik, e) && std::filesystem::file_size(dziennik, e) > 0;
}

Stan_pliku stan_pliku(const std::filesystem::path& plik) {
    Stan_pliku s;
    s.jest = std::filesystem::exists(plik);
    sqlite3* db = nullptr;
    if (!s.jest || sqlite3_open_v2(plik.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return s;
    }
    auto jedna_wartosc = [&](const char* sql) {
        std::string wynik;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_text(st, 0)) {
            wynik = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
        return wynik;
    };
    s.integralnosc = jedna_wartosc("PRAGMA integrity_check");
    s.tabel = std::atoi(jedna_wartosc("SELECT count(*) FROM sqlite_master WHERE name = 'ustawienia'").c_str());
    if (s.tabel == 1) {
        s.wierszy = std::atoll(jedna_wartosc("SELECT count(*) FROM ustawienia").c_str());
        s.kolumn = std::atoi(jedna_wartosc("SELECT count(*) FROM pragma_table_info('ustawienia')").c_str());
    }
    sqlite3_close(db);
    return s;
}

bool plik_w_porzadku(const Stan_pliku& s) {
    return s.jest && s.integralnosc == "ok" && s.tabel == 1 && s.wierszy == 1 && s.kolumn == 17;
}

// "Opcje" na pasku menu, potem "Ustawienia", pierwsza pozycja rozwiniętego menu; okno ustawień albo nic.
std::optional<std::string> otworz_ustawienia(const Ekran& ekran, const Program& program, const std::string& okno) {
    const auto g = ekran.geometria(okno);
    const auto przed = ekran.okna_procesu(program.pid);
    if (!g || !ekran.klik(g->x + 22, g->y + 10)) {
        return std::nullopt;
    }
    const auto menu = ekran.czekaj_na_nowe_okno(program.pid, przed, 5s);
    const auto gm = menu ? ekran.geometria(*menu) : std::nullopt;
    if (!gm || !ekran.klik(gm->x + gm->szerokosc / 2, gm->y + 13)) {
        return std::nullopt;
    }
    return ekran.czekaj_na_okno(program.pid, "Ustawienia", 10s);
}

class Przerwania : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
        serwer.ustaw_obsluge([](const fb::Zapytanie& z) {
            if (z.metoda == "getOrderStatusList") {
                return fb::lista_statusow({{fb::liczba(101), fb::napis("Nowe")}, {fb::liczba(102), fb::napis("Stare")}});
            }
            return fb::strona_zamowien({});
        });
        const unsigned ziarno = std::random_device{}();
        losowe.seed(ziarno);
        std::printf("[ losowanie ] ziarno %u\n", ziarno);
    }

    // Zwykły start w katalogu aż do okna głównego, potem zamknięcie jak przyciskiem na belce.
    void zwykly_start(const std::filesystem::path& katalog) {
        Program program(ekran, katalog, serwer.adres());
        const auto okno = program.czekaj_na_okno_glowne(15s);
        ASSERT_TRUE(okno) << program.bledy();
        ekran.zamknij_przez_menedzera(*okno);
        EXPECT_EQ(program.czekaj_na_koniec(5s), 0);
    }

    Ekran ekran;
    fb::Serwer serwer;
    std::mt19937 losowe;
};

// Świeży katalog, kill -9 w losowej chwili startu (tworzenie pliku, kolumny odczekanie, limit_zapytan
// i obie startu po zalogowaniu). Plik zostaje spójny: albo nic, albo cała tabela z wierszem; następny zwykły
// start dochodzi do jednego wiersza i 17 kolumn.
TEST_F(Przerwania, KillPodczasStartuZostawiaSpojnyPlik) {
    // Czas do końca kroków startu z plikiem (linia "Utworzono kolumne pelny_ekran_po_zalogowaniu") w zwykłym
    // starcie.
    std::chrono::milliseconds do_pliku{0};
    {
        pomoce::Katalog_roboczy katalog;
        Program program(ekran, katalog.sciezka, serwer.adres());
        ASSERT_TRUE(program.czekaj_na_linie("Utworzono kolumne pelny_ekran_po_zalogowaniu", 15s)) << wypisz(program.teksty());
        const auto linie = program.linie();
        for (const auto& l : linie) {
            if (l.tekst == "Utworzono kolumne pelny_ekran_po_zalogowaniu") {
                do_pliku = std::chrono::duration_cast<std::chrono::milliseconds>(l.czas - program.czas_startu);
            }
        }
    }
    std::printf("[ pomiar    ] start do pliku z 17 kolumnami: %lld ms\n", static_cast<long long>(do_pliku.count()));
    std::uniform_int_distribution<int> chwila(0, static_cast<int>(do_pliku.count() * 3 / 2) + 50);

    int z_plikiem = 0;
    int w_transakcji = 0;
    for (int i = 0; i < przerwan; ++i) {
        pomoce::Katalog_roboczy katalog;
        const auto plik = katalog.sciezka / "zelvano.db";
        const std::chrono::milliseconds po(chwila(losowe));
        {
            Program program(ekran, katalog.sciezka, serwer.adres());
            std::this_thread::sleep_for(po);
            ASSERT_EQ(::kill(program.pid, SIGKILL), 0);
            ASSERT_TRUE(program.czekaj_na_koniec(5s));
        }
        w_transakcji += dziennik_transakcji(plik);
        const Stan_pliku s = stan_pliku(plik);
        SCOPED_TRACE("przerwanie " + std::to_string(i + 1) + " po " + std::to_string(po.count()) + " ms: " + s.opis());
        if (s.jest && s.tabel == 1) {
            ++z_plikiem;
            EXPECT_EQ(s.integralnosc, "ok");
            EXPECT_EQ(s.wierszy, 1);
            EXPECT_TRUE(s.kolumn >= 13 && s.kolumn <= 17);
        } else if (s.jest) {
            // Plik założony, tabeli jeszcze nie ma: pusty albo bez śladu niedokończonej transakcji.
            EXPECT_TRUE(s.integralnosc == "ok" || std::filesystem::file_size(plik) == 0);
        }
        zwykly_start(katalog.sciezka);
        const Stan_pliku po_starcie = stan_pliku(plik);
        EXPECT_TRUE(plik_w_porzadku(po_starcie)) << "po zwykłym starcie: " << po_starcie.opis();
    }
    std::printf("[ pomiar    ] przerwań z gotową tabelą: %d z %d, w środku transakcji: %d\n", z_plikiem, przerwan,
                w_transakcji);
}

// Okno ustawień, token wpisywany z klawiatury (zapis po każdym klawiszu), kill -9 w losowej chwili pisania po
// pierwszym zapisie tokena: przerwania trafiają w ciąg zapisów, także gdy na zajętej maszynie pisanie rusza
// później.
TEST_F(Przerwania, KillPodczasPowtarzanychZapisowZostawiaSpojnyPlik) {
    pomoce::Katalog_roboczy katalog;
    const auto plik = katalog.sciezka / "zelvano.db";
    zwykly_start(katalog.sciezka);
    ASSERT_TRUE(plik_w_porzadku(stan_pliku(plik))) << stan_pliku(plik).opis();
    std::uniform_int_distribution<int> chwila(0, 1000);
    const std::string token = "przerwany-zapis-tokena-0123456789-abcdefghijklmnopqrstuvwxyz-0123456789";

    long zapisow = 0;
    int w_transakcji = 0;
    for (int i = 0; i < przerwan; ++i) {
        const std::chrono::milliseconds po(chwila(losowe));
        {
            Program program(ekran, katalog.sciezka, serwer.adres());
            const auto okno = program.czekaj_na_okno_glowne(15s);
            ASSERT_TRUE(okno) << program.bledy();
            const auto dialog = otworz_ustawienia(ekran, program, *okno);
            ASSERT_TRUE(dialog) << "okno Ustawienia się nie otworzyło\n" << wypisz(program.teksty());
            ASSERT_TRUE(ekran.aktywuj(*dialog));
            const size_t linii_przed = program.linie().size();
            std::thread pisanie([&] { ekran.wpisz(token, dialog); });
            const auto pierwszy_zapis = program.czekaj_na_linie("token zapisany poprawnie", 30s, linii_przed);
            if (pierwszy_zapis) {
                std::this_thread::sleep_for(po);
            }
            ::kill(program.pid, SIGKILL);
            pisanie.join();
            ASSERT_TRUE(program.czekaj_na_koniec(5s));
            ASSERT_TRUE(pierwszy_zapis) << "pisanie tokena nic nie zapisało\n" << wypisz(program.teksty());
            const auto teksty = program.teksty();
            zapisow += std::count(teksty.begin() + static_cast<long>(std::min(linii_przed, teksty.size())),
                                  teksty.end(), std::string("token zapisany poprawnie"));
        }
        w_transakcji += dziennik_transakcji(plik);
        const Stan_pliku s = stan_pliku(plik);
        EXPECT_TRUE(plik_w_porzadku(s)) << "przerwanie " << i + 1 << " po " << po.count() << " ms: " << s.opis();
    }
    std::printf("[ pomiar    ] zapisów tokena przed przerwaniami: %ld w %d przerwaniach, w środku transakcji: %d\n",
                zapisow, przerwan, w_transakcji);
}

// Katalog roboczy na własnym montowaniu (pomoce::Inny_katalog) w prywatnej przestrzeni montowań wątku
// głównego testu: widzą je tylko test i procesy, które uruchamia (program). Montowanie zaczyna test, bo bez
// uprawnień do przestrzeni montowań test jest pomijany; kończy się (tylko do odczytu, zapełnienie) w czasie
// działania programu.
class Dysk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
        serwer.ustaw_obsluge([](const fb::Zapytanie& z) {
            if (z.metoda == "getOrderStatusList") {
                return fb::lista_statusow({{fb::liczba(301), fb::napis("Nowe")}});
            }
            // Status 301: zamówienia 1..3 (lista dat kafelka 1 "[1001, 1002, 1003]"), pozostałe puste.
            std::vector<fb::Zamowienie> strona;
            const std::string p = z.parametry.value_or("");
            for (int i = 1; i <= 3 && p == R"({"status_id":"301","date_confirmed_from":"1"})"; ++i) {
                strona.push_back({fb::liczba(1000 + i), fb::liczba(i), ""});
            }
            return fb::strona_zamowien(strona);
        });
    }

    void TearDown() override {
        if (program && okno && program->zyje()) {
            ekran.zamknij_przez_menedzera(*okno);
            EXPECT_EQ(program->czekaj_na_koniec(5s), 0);
        }
        program.reset();
        montowanie.reset();
    }

    // Ustawienia kafelków (301 i trzy inne), odczekanie 1 s, bez dźwięku; start programu do pierwszego dobrego cyklu.
    void uruchom() {
        std::vector<std::pair<config::Klucz, std::string>> wartosci{{config::Klucz::odczekanie, "1"},
                                                                    {config::Klucz::token, "token-dysku"}};
        for (int n = 1; n <= 4; ++n) {
            wartosci.emplace_back(config::klucz_status_id(n), "30" + std::to_string(n));
            wartosci.emplace_back(config::klucz_status_sound(n), "NIE");
        }
        ASSERT_TRUE(pomoce::zapisz_ustawienia(wartosci));
        program.emplace(ekran, katalog.sciezka, serwer.adres());
        okno = program->czekaj_na_okno_glowne(15s);
        ASSERT_TRUE(okno) << program->bledy();
        ASSERT_TRUE(program->czekaj_na_linie(dobra_lista, 15s)) << wypisz(program->teksty());
    }

    static constexpr const char* dobra_lista = "[1001, 1002, 1003]";

    Ekran ekran;
    pomoce::Katalog_roboczy katalog;
    fb::Serwer serwer;
    std::optional<pomoce::Inny_katalog> montowanie;
    std::optional<Program> program;
    std::optional<std::string> okno;
};

// Katalog roboczy staje się tylko do odczytu w czasie działania: kolejne cykle czytają ustawienia jak dotąd
// (dobre liczby, odczekanie 1 s z pliku, a nie zastępcze), bez linii o nieudanym odczycie.
TEST_F(Dysk, KatalogTylkoDoOdczytuOdczytyDzialajaDalej) {
    montowanie.emplace(pomoce::Inny_katalog::Rodzaj::tylko_do_odczytu, false);
    POMIN_Z_POWODEM(montowanie->powod_pominiecia);
    ASSERT_TRUE(montowanie->gotowe()) << montowanie->blad;
    uruchom();
    // Jądro odmawia (EBUSY), dopóki ktoś ma na tym montowaniu plik otwarty do zapisu: program otwiera
    // zelvano.db do odczytu i zapisu przy każdym odczycie ustawień, więc próba trafia między jego odczyty.
    ASSERT_TRUE(montowanie->dokoncz()) << montowanie->blad;
    // Tylko do odczytu także dla roota.
    const int fd = ::open((katalog.sciezka / "proba").c_str(), O_WRONLY | O_CREAT, 0600);
    EXPECT_LT(fd, 0);
    EXPECT_EQ(errno, EROFS);
    if (fd >= 0) {
        ::close(fd);
    }
    const size_t od = program->linie().size();
    std::optional<size_t> poprzedni;
    for (int cykl = 0; cykl < 3; ++cykl) {
        const auto poczatek = program->czekaj_na_linie("Pętla", 10s, poprzedni ? *poprzedni + 1 : od);
        ASSERT_TRUE(poczatek) << wypisz(program->teksty());
        const auto lista = program->czekaj_na_linie(dobra_lista, 5s, *poczatek);
        ASSERT_TRUE(lista) << "cykl " << cykl + 1 << " po zmianie na tylko do odczytu bez dobrej liczby\n"
                           << wypisz(program->teksty());
        if (poprzedni) {
            const auto linie = program->linie();
            // Odczekanie z pliku (1 s), nie zastępcze 5 s po nieudanym odczycie: od ostatniej linii pracy
            // poprzedniego cyklu do początku tego, bez samej pracy cyklu, która na zajętej maszynie się wlecze.
            EXPECT_LT(sekundy(linie[*poczatek - 1].czas, linie[*poczatek].czas), 3.5);
        }
        poprzedni = poczatek;
    }
    const auto teksty = program->teksty();
    for (size_t i = od; i < teksty.size(); ++i) {
        EXPECT_EQ(teksty[i].rfind("Nie mogę ofczytać", 0), std::string::npos) << teksty[i];
    }
}

// Pełny dysk w czasie zapisu w oknie ustawień: "Zapisz i zamknij" pokazuje powiadomienie o nieudanym zapisie
// i zostawia okno otwarte; po zwolnieniu miejsca ten sam przycisk zapisuje i zamyka okno.
TEST_F(Dysk, PelnyDyskPodczasZapisuOknoZostajeZPowiadomieniem) {
    montowanie.emplace(pomoce::Inny_katalog::Rodzaj::pelny_dysk, false);
    POMIN_Z_POWODEM(montowanie->powod_pominiecia);
    ASSERT_TRUE(montowanie->gotowe()) << montowanie->blad;
    uruchom();
    const auto dialog = otworz_ustawienia(ekran, *program, *okno);
    ASSERT_TRUE(dialog) << "okno Ustawienia się nie otworzyło\n" << wypisz(program->teksty());
    // Zapełnienie tmpfs do ostatniego bajtu.
    ASSERT_TRUE(montowanie->dokoncz()) << montowanie->blad;
    const size_t od = program->linie().size();
    // Od pola tokena dwa pola wstecz (przed nim jest "Anuluj", przed nim "Zapisz i zamknij") i spacja: nie
    // zależy od tego, ile wierszy ma okno nad przyciskami.
    ASSERT_TRUE(ekran.aktywuj(*dialog));
    ASSERT_TRUE(ekran.klawisz("shift+Tab shift+Tab space", *dialog));
    const auto blad = ekran.czekaj_na_okno(program->pid, "Błąd zapisu", 5s);
    EXPECT_TRUE(blad) << "brak powiadomienia o nieudanym zapisie\n" << wypisz(program->teksty());
    EXPECT_TRUE(program->czekaj_na_linie(
        "Nie zapisano ustawień: " + std::string(config::tekst_problemu(config::Problem::brak_miejsca)), 0ms, od))
        << wypisz(program->teksty());
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(ekran.czekaj_na_okno(program->pid, "Informacja", 0ms)) << "powiadomienie o zapisie, którego nie było";
    const auto okna = ekran.okna_procesu(program->pid);
    EXPECT_NE(std::find(okna.begin(), okna.end(), *dialog), okna.end()) << "okno ustawień zamknęło się mimo błędu";

    // Miejsce wraca: ten sam przycisk (fokus na nim został) zapisuje i zamyka okno.
    montowanie->zwolnij();
    ASSERT_TRUE(ekran.aktywuj(*dialog));
    ASSERT_TRUE(ekran.klawisz("space", *dialog));
    EXPECT_TRUE(ekran.czekaj_na_okno(program->pid, "Informacja", 5s)) << "brak powiadomienia o zapisie po zwolnieniu miejsca";
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] {
            const auto o = ekran.okna_procesu(program->pid);
            return std::find(o.begin(), o.end(), *dialog) == o.end();
        },
        5s))
        << "okno ustawień nie zamknęło się po udanym zapisie";
    const Stan_pliku s = stan_pliku(katalog.sciezka / "zelvano.db");
    EXPECT_TRUE(plik_w_porzadku(s)) << s.opis();
}

}  // namespace
