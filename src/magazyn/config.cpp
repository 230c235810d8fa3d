#include "config.h"

#include <sqlite3.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "dziennik.h"
#include "nowy_plik.h"

namespace config {
namespace {

constexpr const char* plik_bazy = "zelvano.db";
constexpr int czekanie_na_blokade_ms = 5000;

// Stałe teksty: klucze ustawień, czyli nazwy kolumn; bajt w bajt, bo takie kolumny mają pliki już
// zapisane u użytkowników.
constexpr std::array<std::string_view, 17> nazwy_kluczy = {
    "token",
    "status_1", "status_1_id", "status_sound_1",
    "status_2", "status_2_id", "status_sound_2",
    "status_3", "status_3_id", "status_sound_3",
    "status_4", "status_4_id", "status_sound_4",
    "odczekanie",
    "limit_zapytan",
    "uruchamiaj_po_zalogowaniu", "pelny_ekran_po_zalogowaniu",
};

std::string tekst(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    std::string wynik(a);
    wynik.append(b);
    wynik.append(c);
    return wynik;
}

// Połączenie na czas jednej operacji; zamknięcie z otwartą transakcją ją wycofuje.
struct Zamykacz {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Baza = std::unique_ptr<sqlite3, Zamykacz>;

// Chroni wyłączne utworzenie brakującego pliku aż do zamknięcia jego deskryptora (zob. otworz).
std::mutex tworzenie_pliku;

// Plik, którego nie ma, powstaje pusty i tylko dla właściciela (SQLite założyłby go według umask).
// Istniejącego pliku nie otwieramy nigdy poza SQLite: close() na jakimkolwiek deskryptorze pliku zdejmuje
// wszystkie blokady fcntl procesu na nim, także transakcji innego wątku. Wyłączne utworzenie (nowy_plik)
// dotyka tylko pliku, którego przed chwilą nie było, więc żadne połączenie go nie trzyma; pod blokadą,
// bo inny wątek, który zobaczy nowy plik, mógłby go otworzyć w SQLite przed naszym close().
// Plik bez prawa zapisu (cudzy, 0444, system plików tylko do odczytu) SQLite otwiera sam do odczytu,
// więc odczyty działają, a zawodzą tylko zapisy.
Baza otworz(int* kod = nullptr) {
    {
        const std::lock_guard<std::mutex> blokada(tworzenie_pliku);
        nowy_plik::utworz(plik_bazy);
    }
    sqlite3* surowe = nullptr;
    const int rc = sqlite3_open_v2(plik_bazy, &surowe, SQLITE_OPEN_READWRITE, nullptr);
    Baza db(surowe);
    if (kod) {
        *kod = rc;
    }
    if (rc != SQLITE_OK) {
        return nullptr;
    }
    sqlite3_busy_timeout(db.get(), czekanie_na_blokade_ms);
    // Nazwa w cudzysłowie ma być zawsze nazwą kolumny: bez tego SQLite czyta nieznaną kolumnę jako tekst.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    return db;
}

// Zamyka połączenie; false, gdy SQLite nie mógł go zamknąć.
bool zamknij(Baza& db) {
    sqlite3* surowe = db.release();
    if (sqlite3_close(surowe) == SQLITE_OK) {
        return true;
    }
    sqlite3_close_v2(surowe);
    return false;
}

struct Finalizator {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Polecenie = std::unique_ptr<sqlite3_stmt, Finalizator>;

Polecenie przygotuj(const Baza& db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &stmt, nullptr);
    Polecenie polecenie(stmt);
    return rc == SQLITE_OK ? std::move(polecenie) : nullptr;
}

// Pobiera wszystkie wiersze polecenia; true, gdy doszło do końca bez błędu.
bool do_konca(const Polecenie& polecenie) {
    int rc;
    while ((rc = sqlite3_step(polecenie.get())) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
}

// Jedno polecenie, z wartością podaną wyłącznie jako parametr wiązany.
bool wykonaj(const Baza& db, const std::string& sql, std::optional<std::string_view> parametr = std::nullopt) {
    Polecenie polecenie = przygotuj(db, sql);
    if (!polecenie) {
        return false;
    }
    // Pusty widok bywa bez wskaźnika, a wskaźnik pusty SQLite wiąże jako NULL, nie pusty tekst.
    if (parametr && sqlite3_bind_text(polecenie.get(), 1, parametr->empty() ? "" : parametr->data(),
                                      static_cast<int>(parametr->size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        return false;
    }
    return do_konca(polecenie);
}

// Wartość z pierwszego wiersza (pusta dla NULL); false, gdy zapytanie zawiodło albo nie ma wiersza.
bool odczytaj(const Baza& db, const std::string& sql, std::optional<std::string>& wartosc) {
    Polecenie polecenie = przygotuj(db, sql);
    if (!polecenie || sqlite3_step(polecenie.get()) != SQLITE_ROW) {
        return false;
    }
    if (sqlite3_column_type(polecenie.get(), 0) != SQLITE_NULL) {
        const auto* dane = reinterpret_cast<const char*>(sqlite3_column_text(polecenie.get(), 0));
        wartosc.emplace(dane, static_cast<size_t>(sqlite3_column_bytes(polecenie.get(), 0)));
    }
    return do_konca(polecenie);
}

// Problem z kodu błędu SQLite ostatniego kroku.
Problem problem_z_kodu(int kod) {
    switch (kod & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Problem::zajety;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return Problem::nieczytelny;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return Problem::uszkodzony;
        case SQLITE_READONLY:
            return Problem::tylko_do_odczytu;
        case SQLITE_FULL:
            return Problem::brak_miejsca;
        case SQLITE_ERROR:
        case SQLITE_OK:
        case SQLITE_DONE:
            return Problem::bez_ustawien;
        default:
            return Problem::inny;
    }
}

// Problem połączenia po nieudanym kroku; bez połączenia kod otwarcia.
Problem problem_bazy(const Baza& db, int kod_otwarcia) {
    return problem_z_kodu(db ? sqlite3_extended_errcode(db.get()) : kod_otwarcia);
}

// Odmowa zawężenia praw przed zapisem tokenu jako problem; nic, gdy token może trafić do pliku.
std::optional<Problem> problem_zawezenia() {
    switch (nowy_plik::tylko_dla_wlasciciela(plik_bazy)) {
        case nowy_plik::Zawezenie::tylko_wlasciciel:
            return std::nullopt;
        case nowy_plik::Zawezenie::brak_pliku:
            return Problem::nieczytelny;
        case nowy_plik::Zawezenie::nie_zwykly_plik:
            return Problem::nie_zwykly_plik;
        case nowy_plik::Zawezenie::cudzy_plik:
            return Problem::cudzy_plik;
        case nowy_plik::Zawezenie::nie_da_sie:
            break;
    }
    return Problem::inny;
}

std::string kolumna_sql(Klucz klucz) {
    return tekst("\"", nazwa(klucz), "\"");
}

std::string dodaj_kolumne_sql(Klucz klucz) {
    return tekst("ALTER TABLE ustawienia ADD COLUMN ", kolumna_sql(klucz), " text");
}

std::string ustaw_sql(Klucz klucz) {
    return tekst("UPDATE ustawienia SET ", kolumna_sql(klucz), " = ?1");
}

}  // namespace

std::string_view nazwa(Klucz klucz) {
    return nazwy_kluczy.at(static_cast<size_t>(klucz));
}

Klucz klucz_status(int n) {
    return static_cast<Klucz>(1 + 3 * (n - 1));
}

Klucz klucz_status_id(int n) {
    return static_cast<Klucz>(2 + 3 * (n - 1));
}

Klucz klucz_status_sound(int n) {
    return static_cast<Klucz>(3 + 3 * (n - 1));
}

std::string_view tekst_problemu(Problem problem) {
    switch (problem) {
        case Problem::zajety:
            return "Plik ustawień zelvano.db jest zajęty przez inny program";
        case Problem::nieczytelny:
            return "Nie mogę otworzyć pliku ustawień zelvano.db: brak praw do niego albo pliku nie ma";
        case Problem::uszkodzony:
            return "Plik ustawień zelvano.db jest uszkodzony albo nie jest plikiem ustawień";
        case Problem::tylko_do_odczytu:
            return "Plik ustawień zelvano.db jest tylko do odczytu";
        case Problem::brak_miejsca:
            return "Na dysku nie ma miejsca na zapis pliku ustawień zelvano.db";
        case Problem::bez_ustawien:
            return "W pliku ustawień zelvano.db brakuje tabeli, kolumny albo wiersza ustawień";
        case Problem::nie_zwykly_plik:
            return "Plik ustawień zelvano.db to dowiązanie albo urządzenie, a nie zwykły plik tylko dla Ciebie: "
                   "tokenu w nim nie zapisuję";
        case Problem::cudzy_plik:
            return "Plik ustawień zelvano.db należy do innego użytkownika: tokenu w nim nie zapisuję, bo ten "
                   "mógłby go odczytać";
        case Problem::inny:
            break;
    }
    return "Błąd odczytu albo zapisu pliku ustawień zelvano.db";
}

// Stałe teksty: tabela, wiersz domyślny i linie dziennika magazynu odtąd do końca pliku; bajt w bajt,
// z pisownią jak jest ("baze", "ofczytać"), bo czytelnicy dziennika szukają linii w tej postaci.
void tworzenie_bazy() {
    Baza db = otworz();
    const bool ok = db && wykonaj(db, "BEGIN") &&
                    wykonaj(db, "CREATE TABLE ustawienia (token text, status_1 text, status_1_id text, "
                                "status_sound_1 text, status_2 text, status_2_id text, status_sound_2 text, "
                                "status_3 text, status_3_id text, status_sound_3 text, status_4 text, "
                                "status_4_id text, status_sound_4 text)") &&
                    wykonaj(db, "INSERT INTO ustawienia VALUES ('', 'NIEAKTYWNE', '', 'TAK', 'NIEAKTYWNE', '', "
                                "'TAK', 'NIEAKTYWNE', '', 'TAK', 'NIEAKTYWNE', '', 'TAK')") &&
                    wykonaj(db, "COMMIT") && zamknij(db);
    // Tabela i jej wiersz powstają razem albo wcale. Start woła to raz, więc o dowiązaniu bez celu jedna
    // linia na start zamiast mylącego "Baza już istnieje".
    if (ok) {
        dziennik::wypisz("Utworzono baze konfiguracji prawidłowo");
    } else if (nowy_plik::dowiazanie_bez_celu(plik_bazy)) {
        dziennik::wypisz(dowiazanie_bez_celu_tekst);
    } else if (nowy_plik::nie_zwykly_plik(plik_bazy)) {
        dziennik::wypisz(nie_zwykly_plik_tekst);
    } else {
        dziennik::wypisz("Baza już istnieje");
    }
}

Zapis dodanie_pozycji(Klucz nazwa_kolumna, std::string_view tresc) {
    int kod_otwarcia = SQLITE_OK;
    Baza db = otworz(&kod_otwarcia);
    if (!db) {
        dziennik::wypisz(tekst("Tabela ", nazwa(nazwa_kolumna), " istnieje"));
        Zapis zapis;
        zapis.problem = problem_z_kodu(kod_otwarcia);
        return zapis;
    }
    if (wykonaj(db, dodaj_kolumne_sql(nazwa_kolumna))) {
        dziennik::wypisz(tekst("Utworzono kolumne ", nazwa(nazwa_kolumna)));
    } else {
        dziennik::wypisz(tekst("Kolumna ", nazwa(nazwa_kolumna), " istnieje"));
    }
    // Token nie trafia do pliku, który mogą czytać inni.
    Zapis zapis;
    if (nazwa_kolumna == Klucz::token) {
        zapis.problem = problem_zawezenia();
        if (zapis.problem) {
            dziennik::wypisz(tekst_problemu(*zapis.problem));
        }
    }
    const bool wolno = !zapis.problem;
    const bool wykonany = wolno && wykonaj(db, ustaw_sql(nazwa_kolumna), tresc);
    const int kod_bledu = sqlite3_errcode(db.get()) & 0xff;
    // Tabela bez wiersza przyjmuje UPDATE bez błędu, ale wartość nigdzie nie trafia: to też nieudany zapis.
    zapis.brak_wiersza = wykonany && sqlite3_changes(db.get()) == 0;
    const bool zmieniony = wykonany && !zapis.brak_wiersza;
    zapis.zapisany = zmieniony;
    zapis.plik_zajety = wolno && !wykonany && (kod_bledu == SQLITE_BUSY || kod_bledu == SQLITE_LOCKED);
    if (wolno && !zmieniony) {
        zapis.problem = zapis.brak_wiersza ? Problem::bez_ustawien : problem_z_kodu(kod_bledu);
    }
    if (zmieniony) {
        // Wartości tokena nie wypisujemy nigdy.
        dziennik::wypisz(nazwa_kolumna == Klucz::token ? std::string("Zapisano tresc")
                                                       : tekst("Zapisano tresc ", tresc));
    } else {
        dziennik::wypisz("Problem z zapisaniem treści kolumny");
    }
    if (!zamknij(db)) {
        dziennik::wypisz(tekst("Tabela ", nazwa(nazwa_kolumna), " istnieje"));
        zapis.zapisany = false;
        zapis.problem = zapis.problem.value_or(Problem::inny);
    }
    return zapis;
}

Zapis zapis_razem(const std::vector<Wartosc>& wartosci) {
    Zapis zapis;
    if (wartosci.empty()) {
        zapis.zapisany = true;
        return zapis;
    }
    int kod_otwarcia = SQLITE_OK;
    Baza db = otworz(&kod_otwarcia);
    const auto nie_zapisano = [&zapis](Problem problem) {
        zapis.problem = problem;
        zapis.plik_zajety = problem == Problem::zajety;
        dziennik::wypisz(tekst("Nie zapisano ustawień: ", tekst_problemu(problem)));
        return zapis;
    };
    if (!db) {
        return nie_zapisano(problem_z_kodu(kod_otwarcia));
    }
    for (const Wartosc& wartosc : wartosci) {
        if (wartosc.klucz == Klucz::token) {
            if (const std::optional<Problem> problem = problem_zawezenia()) {
                return nie_zapisano(*problem);
            }
            break;
        }
    }
    // Blokada zapisu od początku: transakcja nie utknie w połowie na blokadzie innego połączenia.
    if (!wykonaj(db, "BEGIN IMMEDIATE")) {
        return nie_zapisano(problem_bazy(db, kod_otwarcia));
    }
    for (const Wartosc& wartosc : wartosci) {
        ++zapis.wykonane;
        if (wykonaj(db, dodaj_kolumne_sql(wartosc.klucz))) {
            dziennik::wypisz(tekst("Utworzono kolumne ", nazwa(wartosc.klucz)));
        } else {
            dziennik::wypisz(tekst("Kolumna ", nazwa(wartosc.klucz), " istnieje"));
        }
        if (!wykonaj(db, ustaw_sql(wartosc.klucz), wartosc.tresc)) {
            dziennik::wypisz("Problem z zapisaniem treści kolumny");
            return nie_zapisano(problem_bazy(db, kod_otwarcia));
        }
        if (sqlite3_changes(db.get()) == 0) {
            dziennik::wypisz("Problem z zapisaniem treści kolumny");
            zapis.brak_wiersza = true;
            return nie_zapisano(Problem::bez_ustawien);
        }
        dziennik::wypisz(wartosc.klucz == Klucz::token ? std::string("Zapisano tresc")
                                                       : tekst("Zapisano tresc ", wartosc.tresc));
    }
    if (!wykonaj(db, "COMMIT")) {
        return nie_zapisano(problem_bazy(db, kod_otwarcia));
    }
    zamknij(db);
    zapis.zapisany = true;
    return zapis;
}

Odczyt odczyt(Klucz kolumna) {
    int kod_otwarcia = SQLITE_OK;
    Baza db = otworz(&kod_otwarcia);
    Odczyt wynik;
    if (db && odczytaj(db, tekst("SELECT ", kolumna_sql(kolumna), " FROM ustawienia"), wynik.wartosc) &&
        zamknij(db)) {
        return wynik;
    }
    wynik.problem = problem_bazy(db, kod_otwarcia);
    wynik.wartosc.reset();
    dziennik::wypisz(tekst("Nie mogę ofczytać kolumny ", nazwa(kolumna)));
    return wynik;
}

std::optional<std::string> odczyt_bazy(Klucz kolumna) {
    return odczyt(kolumna).wartosc;
}

void dodanie_kolejnych(Klucz nazwa_kolumna, std::string_view tresc) {
    Baza db = otworz();
    if (!db) {
        dziennik::wypisz("Błąd połączenia z bazą");
        return;
    }
    // Kolumna i jej wartość domyślna w jednej transakcji: przerwany start nie zostawia pustej kolumny.
    if (!wykonaj(db, "BEGIN") || !wykonaj(db, dodaj_kolumne_sql(nazwa_kolumna))) {
        dziennik::wypisz(tekst("Kolumna ", nazwa(nazwa_kolumna), " istnieje"));
        return;
    }
    // O utworzeniu mówimy dopiero po zatwierdzeniu; niezatwierdzona transakcja (np. blokada innego
    // procesu dłuższa niż 5 s) cofa się przy zamknięciu i kolumny nie ma.
    if (wykonaj(db, ustaw_sql(nazwa_kolumna), tresc) && wykonaj(db, "COMMIT")) {
        dziennik::wypisz(tekst("Utworzono kolumne ", nazwa(nazwa_kolumna)));
    } else {
        dziennik::wypisz("Błąd połączenia z bazą");
    }
    zamknij(db);
}

}  // namespace config
