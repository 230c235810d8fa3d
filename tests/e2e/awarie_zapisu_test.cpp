// Awarie wokół pliku ustawień w całym programie pod Xvfb, wobec podróbki usługi: kill -9 w losowej chwili
// startu i w czasie powtarzanych zapisów (token wpisywany w oknie ustawień zapisuje się po każdym klawiszu).
// Po każdym przerwaniu plik przechodzi pragma integrity_check, ma jeden wiersz i 14 kolumn.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>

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
    return s.jest && s.integralnosc == "ok" && s.tabel == 1 && s.wierszy == 1 && s.kolumn == 14;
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

// Świeży katalog, kill -9 w losowej chwili startu (tworzenie pliku, kolumna odczekanie). Plik zostaje spójny:
// albo nic, albo cała tabela z wierszem; następny zwykły start dochodzi do jednego wiersza i 14 kolumn.
TEST_F(Przerwania, KillPodczasStartuZostawiaSpojnyPlik) {
    // Czas do końca kroków startu z plikiem (linia "Utworzono kolumne odczekanie") w zwykłym starcie.
    std::chrono::milliseconds do_pliku{0};
    {
        pomoce::Katalog_roboczy katalog;
        Program program(ekran, katalog.sciezka, serwer.adres());
        ASSERT_TRUE(program.czekaj_na_linie("Utworzono kolumne odczekanie", 15s)) << wypisz(program.teksty());
        const auto linie = program.linie();
        for (const auto& l : linie) {
            if (l.tekst == "Utworzono kolumne odczekanie") {
                do_pliku = std::chrono::duration_cast<std::chrono::milliseconds>(l.czas - program.czas_startu);
            }
        }
    }
    std::printf("[ pomiar    ] start do pliku z 14 kolumnami: %lld ms\n", static_cast<long long>(do_pliku.count()));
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
            EXPECT_TRUE(s.kolumn == 13 || s.kolumn == 14);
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

// Okno ustawień, token wpisywany z klawiatury (zapis po każdym klawiszu), kill -9 w losowej chwili pisania.
TEST_F(Przerwania, KillPodczasPowtarzanychZapisowZostawiaSpojnyPlik) {
    pomoce::Katalog_roboczy katalog;
    const auto plik = katalog.sciezka / "zelvano.db";
    zwykly_start(katalog.sciezka);
    ASSERT_TRUE(plik_w_porzadku(stan_pliku(plik))) << stan_pliku(plik).opis();
    std::uniform_int_distribution<int> chwila(50, 1500);
    const std::string token = "przerwany-zapis-tokena-0123456789-abcdefghijklmnopqrstuvwxyz-0123456789";

    int z_zapisem = 0;
    int w_transakcji = 0;
    for (int i = 0; i < przerwan; ++i) {
        const std::chrono::milliseconds po(chwila(losowe));
        {
            Program program(ekran, katalog.sciezka, serwer.adres());
            const auto okno = program.czekaj_na_okno_glowne(15s);
            ASSERT_TRUE(okno) << program.bledy();
            const auto g = ekran.geometria(*okno);
            ASSERT_TRUE(g);
            // "Opcje" na pasku menu, potem "Ustawienia", pierwsza pozycja.
            const auto przed = ekran.okna_procesu(program.pid);
            ASSERT_TRUE(ekran.klik(g->x + 22, g->y + 10));
            std::optional<std::string> menu;
            czekaj_az(
                [&] {
                    for (const auto& id : ekran.okna_procesu(program.pid)) {
                        if (std::find(przed.begin(), przed.end(), id) == przed.end()) {
                            menu = id;
                        }
                    }
                    return menu.has_value();
                },
                5s, 30ms);
            ASSERT_TRUE(menu) << "menu Opcje się nie rozwinęło";
            const auto gm = ekran.geometria(*menu);
            ASSERT_TRUE(gm);
            ASSERT_TRUE(ekran.klik(gm->x + gm->szerokosc / 2, gm->y + 13));
            std::optional<std::string> dialog;
            czekaj_az(
                [&] {
                    for (const auto& id : ekran.okna_procesu(program.pid)) {
                        if (ekran.nazwa_okna(id) == "Ustawienia") {
                            dialog = id;
                        }
                    }
                    return dialog.has_value();
                },
                10s, 30ms);
            ASSERT_TRUE(dialog) << "okno Ustawienia się nie otworzyło\n" << wypisz(program.teksty());
            ASSERT_TRUE(ekran.aktywuj(*dialog));
            const size_t linii_przed = program.linie().size();
            std::thread pisanie([&] { ekran.wpisz(token, dialog); });
            std::this_thread::sleep_for(po);
            ::kill(program.pid, SIGKILL);
            pisanie.join();
            ASSERT_TRUE(program.czekaj_na_koniec(5s));
            const auto teksty = program.teksty();
            z_zapisem += std::count(teksty.begin() + static_cast<long>(std::min(linii_przed, teksty.size())),
                                    teksty.end(), std::string("token zapisany poprawnie")) > 0;
        }
        w_transakcji += dziennik_transakcji(plik);
        const Stan_pliku s = stan_pliku(plik);
        EXPECT_TRUE(plik_w_porzadku(s)) << "przerwanie " << i + 1 << " po " << po.count() << " ms: " << s.opis();
    }
    // Przerwania mają trafiać w zapisy, nie tylko przed nie.
    EXPECT_GE(z_zapisem, przerwan / 2) << "za mało przerwań po pierwszym zapisie tokena";
    std::printf("[ pomiar    ] przerwań po co najmniej jednym zapisie tokena: %d z %d, w środku transakcji: %d\n",
                z_zapisem, przerwan, w_transakcji);
}

}  // namespace
