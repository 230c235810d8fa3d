// Pomoce testów zależne od systemu, Windows: katalog tymczasowy, blokada pliku ustawień drugim połączeniem
// SQLite; katalogu tylko do odczytu ani pełnego dysku nie ma tu jak zrobić bez uprawnień administratora,
// a szczytu pamięci procesu nie da się wyzerować.
#include "pomoce.h"

#include <sqlite3.h>

#include <QFont>
#include <QGuiApplication>
#include <QString>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdlib>
#include <future>
#include <string>

namespace pomoce {

Inny_katalog::Inny_katalog(Rodzaj rodzaj, bool) : rodzaj(rodzaj), sciezka(std::filesystem::current_path()) {
    powod_pominiecia = "pominięty: w Windows bez przestrzeni montowań (katalog tylko do odczytu, pełny dysk)";
    blad = powod_pominiecia;
}

bool Inny_katalog::dokoncz() {
    return false;
}

void Inny_katalog::zwolnij() const {}

Inny_katalog::~Inny_katalog() = default;

Blokada_innego_procesu::Blokada_innego_procesu(double sekundy, bool wylaczna) {
    std::promise<bool> zablokowane;
    auto wynik = zablokowane.get_future();
    const auto katalog = std::filesystem::current_path();
    watek = std::thread([sekundy, wylaczna, katalog, zablokowane = std::move(zablokowane)]() mutable {
        sqlite3* db = nullptr;
        const std::u8string u8 = (katalog / "zelvano.db").u8string();
        const std::string plik(u8.begin(), u8.end());
        bool udane = sqlite3_open_v2(plik.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
        udane = udane && sqlite3_exec(db, wylaczna ? "BEGIN EXCLUSIVE" : "BEGIN; SELECT * FROM sqlite_master",
                                      nullptr, nullptr, nullptr) == SQLITE_OK;
        zablokowane.set_value(udane);
        if (udane) {
            std::this_thread::sleep_for(std::chrono::duration<double>(sekundy));
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    });
    zalozona = wynik.get();
}

Blokada_innego_procesu::~Blokada_innego_procesu() {
    zakoncz();
}

void Blokada_innego_procesu::zakoncz() {
    if (watek.joinable()) {
        watek.join();
    }
}

std::string powod_bez_praw_posix() {
    return "pominięty (prawa pliku): w Windows dostęp wyznacza lista ACL katalogu użytkownika, nie tryb pliku";
}

std::filesystem::path wpis_autostartu() {
    PWSTR folder = nullptr;
    std::filesystem::path wynik;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Startup, KF_FLAG_CREATE, nullptr, &folder))) {
        wynik = std::filesystem::path(folder) / L"Zelvano.lnk";
    }
    CoTaskMemFree(folder);
    return wynik;
}

std::string powod_bez_wpisu_desktop() {
    return "pominięty: w Windows start po zalogowaniu to skrót Zelvano.lnk, nie wpis .desktop "
           "(skrót sprawdza start_po_zalogowaniu_windows_test)";
}

std::string uwagi_do_wpisu(const std::filesystem::path&) {
    return "desktop-file-validate jest tylko w Linuksie";
}

std::string powod_bez_strefy_systemu() {
    return "pominięty: w Windows nie ma programu date z TZ=Europe/Warsaw, z którym test porównuje czas polski";
}

std::string powod_bez_python3() {
    return "pominięty: w Windows nie ma python3 dla drugiego procesu na pliku ustawień";
}

void podstaw_czcionki_systemu() {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        return;
    }
    HKEY klucz = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", 0,
                      KEY_READ, &klucz) != ERROR_SUCCESS) {
        return;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t nazwa[256];
        wchar_t wartosc[256];
        DWORD dlugosc_nazwy = 256;
        DWORD bajty = sizeof(wartosc);
        DWORD typ = 0;
        const LONG wynik = RegEnumValueW(klucz, i, nazwa, &dlugosc_nazwy, nullptr, &typ,
                                         reinterpret_cast<BYTE*>(wartosc), &bajty);
        if (wynik == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (wynik != ERROR_SUCCESS || typ != REG_SZ || bajty < sizeof(wchar_t)) {
            continue;
        }
        // Wartość z rejestru nie musi kończyć się zerem.
        const auto znaki = static_cast<qsizetype>(bajty / sizeof(wchar_t));
        QString cel = QString::fromWCharArray(wartosc, znaki);
        cel.truncate(cel.indexOf(QChar(0)) < 0 ? cel.size() : cel.indexOf(QChar(0)));
        // Nazwy w rodzaju "Arial,238" dotyczą jednego zestawu znaków: Qt podstawia całe rodziny.
        const QString zrodlo = QString::fromWCharArray(nazwa, static_cast<qsizetype>(dlugosc_nazwy));
        if (!cel.isEmpty() && !zrodlo.contains(QLatin1Char(','))) {
            QFont::insertSubstitution(zrodlo, cel.section(QLatin1Char(','), 0, 0));
        }
    }
    RegCloseKey(klucz);
}

Pamiec pamiec_procesu() {
    return {};
}

void wyzeruj_szczyt_pamieci() {}

void przygotuj_pomiar_pamieci() {}

std::string powod_bez_pomiaru_pamieci() {
    return "pominięty (pomiar pamięci): w Windows szczytu zbioru roboczego procesu nie da się wyzerować";
}

}  // namespace pomoce
