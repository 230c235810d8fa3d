/*
 * Qt-dependent test helpers built on podstawa: a mutex-guarded collector in place of on-screen
 * notifications, the settings file written through the config functions or raw SQLite, and polling
 * that keeps the Qt event loop running. czekaj_z_petla_qt is the shared waiting step:
 * na_osobnym_watku uses it so work on another thread can hand calls to the GUI thread while the
 * caller waits. The rest reads widget state, and the autostart directory from XDG_CONFIG_HOME,
 * which the test main sets.
 */
#include "pomoce.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

#include <sqlite3.h>

#include "dziennik.h"
#include "powiadomienie.h"

namespace pomoce {

Zapis_powiadomien::Zapis_powiadomien() {
    // The callback captures this and may run on any thread; the destructor must reset it before
    // the object goes away.
    powiadomienie::ustaw_pokazywacz([this](const QString& tytul, const QString& tresc) {
        std::lock_guard<std::mutex> lock(blokada);
        zebrane.emplace_back(tytul, tresc);
    });
}

Zapis_powiadomien::~Zapis_powiadomien() {
    powiadomienie::ustaw_pokazywacz(nullptr);
}

Zapis_powiadomien::Lista Zapis_powiadomien::lista() const {
    std::lock_guard<std::mutex> lock(blokada);
    return zebrane;
}

void Zapis_powiadomien::wyczysc() {
    std::lock_guard<std::mutex> lock(blokada);
    zebrane.clear();
}

Zapis_powiadomien::Lista Zapis_powiadomien::zabierz() {
    std::lock_guard<std::mutex> lock(blokada);
    // Reading and clearing under one lock means a notification arriving between them cannot be
    // lost, as it could be with lista followed by wyczysc.
    return std::exchange(zebrane, {});
}

bool zapisz_ustawienia(const std::vector<std::pair<config::Klucz, std::string>>& wartosci) {
    Zapis_dziennika cisza;
    config::tworzenie_bazy();
    config::dodanie_kolejnych(config::Klucz::odczekanie, "5");
    config::dodanie_kolejnych(config::Klucz::limit_zapytan, "60");
    config::dodanie_kolejnych(config::Klucz::uruchamiaj_po_zalogowaniu, "NIE");
    config::dodanie_kolejnych(config::Klucz::pelny_ekran_po_zalogowaniu, "NIE");
    bool zapisane = true;
    for (const auto& [klucz, wartosc] : wartosci) {
        // zapisane comes second, so every value is still attempted after one fails, and any
        // failure makes the result false.
        zapisane = config::dodanie_pozycji(klucz, wartosc) && zapisane;
    }
    return zapisane;
}

std::string plik_ustawien_z_sql(const char* sql) {
    std::filesystem::remove("zelvano.db");
    sqlite3* db = nullptr;
    std::string blad;
    if (sqlite3_open("zelvano.db", &db) != SQLITE_OK) {
        blad = sqlite3_errmsg(db);
    } else if (char* komunikat = nullptr; sqlite3_exec(db, sql, nullptr, nullptr, &komunikat) != SQLITE_OK) {
        blad = komunikat ? komunikat : "sqlite3_exec";
        sqlite3_free(komunikat);
    }
    // Closed on both paths, since sqlite3_open can hand back a handle even when it fails.
    sqlite3_close(db);
    return blad;
}

bool czekaj_z_petla_qt(const std::function<bool()>& warunek, std::chrono::milliseconds limit,
                       std::chrono::milliseconds krok) {
    const auto termin = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (warunek()) {
            return true;
        }
        const auto teraz = std::chrono::steady_clock::now();
        if (teraz >= termin) {
            return false;
        }
        // The wait is clipped to the time left and rounded up to whole milliseconds, at least 1:
        // with limit 25 ms and krok 10 ms the waits are 10, 10 and 5 ms, then the condition is
        // checked once more at the deadline.
        const auto chwila = std::min<std::chrono::steady_clock::duration>(krok, termin - teraz);
        const int ms = std::max(1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(chwila).count()));
        if (QCoreApplication::instance()) {
            QTest::qWait(ms);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
    }
}

bool na_osobnym_watku(const std::function<void()>& praca, std::chrono::milliseconds limit) {
    std::atomic<bool> koniec{false};
    std::thread watek([&] {
        praca();
        koniec = true;
    });
    const bool zdazyla = czekaj_z_petla_qt([&] { return koniec.load(); }, limit);
    // join runs even after the limit has passed, so late work still blocks the caller, and the
    // references captured above stay valid.
    watek.join();
    return zdazyla;
}

QStringList wybory(const QComboBox* lista) {
    QStringList wynik;
    for (int i = 0; i < lista->count(); ++i) {
        wynik.append(lista->itemText(i));
    }
    return wynik;
}

std::vector<Powiadomienie*> widoczne_powiadomienia() {
    std::vector<Powiadomienie*> wynik;
    for (QWidget* okno : QApplication::topLevelWidgets()) {
        auto* p = qobject_cast<Powiadomienie*>(okno);
        if (p && p->isVisible()) {
            wynik.push_back(p);
        }
    }
    return wynik;
}

std::filesystem::path katalog_autostartu() {
    const char* konfiguracja = std::getenv("XDG_CONFIG_HOME");
    return std::filesystem::path(konfiguracja ? konfiguracja : "") / "autostart";
}


}  // namespace pomoce
