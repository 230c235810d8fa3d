// Jedna droga do pulpitu w Windows: proces poznaje swojego rodzica po pliku programu, a pulpit może
// działać tylko jako dziecko zelvano.exe z własnego folderu. Ten program testu uruchamia się sam jako
// dziecko (zmienna ZELVANO_TEST_DROGI mówi mu, co ma zrobić), także spod nazw zelvano.exe
// i zelvano-pulpit.exe w osobnym folderze (kopie tego pliku; biblioteki DLL z PATH, wtyczki Qt
// z QT_PLUGIN_PATH).
#include "droga_startu.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pomoce.h"

namespace {

namespace fs = std::filesystem;

fs::path ten_program() {
    wchar_t sciezka[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, sciezka, MAX_PATH);
    return sciezka;
}

std::wstring zmienna(const wchar_t* nazwa) {
    wchar_t wartosc[4096] = {};
    const DWORD n = GetEnvironmentVariableW(nazwa, wartosc, 4096);
    return n > 0 && n < 4096 ? std::wstring(wartosc, n) : std::wstring();
}

// Uruchamia program z tym przypadkiem testu i zadaniem w otoczeniu; kod wyjścia albo -1.
int uruchom(const fs::path& program, const std::wstring& zadanie) {
    SetEnvironmentVariableW(L"ZELVANO_TEST_DROGI", zadanie.c_str());
    std::wstring wiersz = L"\"" + program.wstring() + L"\" --gtest_filter=Droga_startu.*";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION proces{};
    const BOOL ruszyl =
        CreateProcessW(program.c_str(), wiersz.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &proces);
    SetEnvironmentVariableW(L"ZELVANO_TEST_DROGI", nullptr);
    if (!ruszyl) {
        return -1;
    }
    WaitForSingleObject(proces.hProcess, 60000);
    DWORD kod = static_cast<DWORD>(-1);
    GetExitCodeProcess(proces.hProcess, &kod);
    CloseHandle(proces.hThread);
    CloseHandle(proces.hProcess);
    return static_cast<int>(kod);
}

TEST(Droga_startu, PulpitTylkoJakoDzieckoUruchamiaczaZWlasnegoFolderu) {
    const std::wstring zadanie = zmienna(L"ZELVANO_TEST_DROGI");
    const fs::path wynik = zmienna(L"ZELVANO_TEST_WYNIK");
    // Dziecko: zapisuje, co widzi, i kończy się.
    if (zadanie == L"sprawdz") {
        std::ofstream(wynik) << droga_startu::uruchomiony_przez(zmienna(L"ZELVANO_TEST_RODZIC")) << " "
                             << droga_startu::moze_dzialac();
        return;
    }
    // Uruchamiacz na niby: jego dziecko to zelvano-pulpit.exe z tego samego folderu.
    if (zadanie == L"uruchamiacz") {
        SetEnvironmentVariableW(L"ZELVANO_TEST_RODZIC", ten_program().c_str());
        EXPECT_EQ(uruchom(ten_program().parent_path() / "zelvano-pulpit.exe", L"sprawdz"), 0);
        return;
    }
    if (!zadanie.empty()) {
        return;
    }

    pomoce::Katalog_roboczy katalog;
    const fs::path plik_wyniku = katalog.sciezka / "wynik";
    SetEnvironmentVariableW(L"ZELVANO_TEST_WYNIK", plik_wyniku.c_str());
    const auto odczyt = [&] {
        const std::string tekst = pomoce::zawartosc(plik_wyniku);
        fs::remove(plik_wyniku);
        return tekst;
    };

    // Ten program sam nie jest dzieckiem samego siebie.
    EXPECT_FALSE(droga_startu::uruchomiony_przez(ten_program()));

    // Dziecko tego programu zna rodzica, ale nie może działać: rodzic to nie zelvano.exe.
    SetEnvironmentVariableW(L"ZELVANO_TEST_RODZIC", ten_program().c_str());
    ASSERT_EQ(uruchom(ten_program(), L"sprawdz"), 0);
    EXPECT_EQ(odczyt(), "1 0");

    // zelvano.exe i zelvano-pulpit.exe w jednym folderze: pulpit, którego rodzicem jest ten zelvano.exe, może
    // działać. Biblioteki programu testu zostają obok niego, w PATH.
    const fs::path instalacja = katalog.sciezka / L"Programs" / L"Zelvano";
    fs::create_directories(instalacja);
    // Kopie, nie dowiązania twarde: Wine podaje dla procesu z dowiązania plik programu pod inną nazwą tego
    // samego pliku, a zelvano.exe i zelvano-pulpit.exe są w instalacji dwoma różnymi plikami.
    for (const wchar_t* nazwa : {L"zelvano.exe", L"zelvano-pulpit.exe"}) {
        fs::copy_file(ten_program(), instalacja / nazwa);
    }
    const std::wstring sciezki = zmienna(L"PATH");
    SetEnvironmentVariableW(L"PATH", (ten_program().parent_path().wstring() + L";" + sciezki).c_str());
    // Wtyczki Qt (platforma) też zostają obok programu testu (qt.conf mówi: obok programu).
    SetEnvironmentVariableW(L"QT_PLUGIN_PATH", ten_program().parent_path().c_str());
    ASSERT_EQ(uruchom(instalacja / "zelvano.exe", L"uruchamiacz"), 0);
    EXPECT_EQ(odczyt(), "1 1");

    // Pulpit uruchomiony wprost przez inny program (Eksplorator, wiersz poleceń): nie może.
    SetEnvironmentVariableW(L"ZELVANO_TEST_RODZIC", ten_program().c_str());
    ASSERT_EQ(uruchom(instalacja / "zelvano-pulpit.exe", L"sprawdz"), 0);
    EXPECT_EQ(odczyt(), "1 0");
    SetEnvironmentVariableW(L"PATH", sciezki.c_str());
    SetEnvironmentVariableW(L"QT_PLUGIN_PATH", nullptr);
}

}  // namespace
