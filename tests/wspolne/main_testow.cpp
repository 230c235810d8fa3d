// Wspólny main programów testów: aplikacja Qt z motywem i językiem programu, potem GoogleTest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "jezyk.h"
#include "motyw.h"
#include "pomoce.h"

// Wyciszenia zgłoszeń sanitizerów z bibliotek spoza programu: tests/sanitizery/*.supp, podawane przez CTest
// w opcjach sanitizera (tests/CMakeLists.txt), tak samo dla programów testów i dla programu pod Xvfb.

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    // Zapis okna ustawień pisze wpis startu po zalogowaniu w $XDG_CONFIG_HOME/autostart: na czas testów
    // własny katalog, nigdy konfiguracja tego, kto je uruchamia. Ustawione przed wątkami Qt i testów.
    const std::filesystem::path konfiguracja = pomoce::nowy_katalog_tymczasowy("zelvano-konfiguracja-");
    if (konfiguracja.empty()) {
        std::fprintf(stderr, "Nie można utworzyć katalogu konfiguracji testów\n");
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QString::fromStdU16String(konfiguracja.u16string())));
    // Testy rysują okna poza ekranem, także gdy CTest tylko pyta program o listę testów.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Pełny ekran w testach jednostek prosi sesję o czuwanie: nigdy tę, w której testy akurat idą (szyna,
    // pod którą nikt nie słucha). Testy czuwania mają własną szynę z zastępcami usług.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zelvano-testy-bez-szyny");
    QApplication aplikacja(argc, argv);
    pomoce::podstaw_czcionki_systemu();
    motyw::zastosuj(aplikacja);
    jezyk::zastosuj(aplikacja);
    const int wynik = RUN_ALL_TESTS();
    std::error_code blad;
    std::filesystem::remove_all(konfiguracja, blad);
    return wynik;
}
