// Uruchamiacz w Windows (pod Wine): folder użytkownika w danych lokalnych, data\ jako kopia instalacji
// aktualizowana przy nowej wersji (zelvano.db i pliki użytkownika nietknięte), nazwany muteks jednego pulpitu
// (także widziany z drugiego procesu i przechodzący na pulpit), start prawdziwego małego programu z rurą
// do dziennika i bez dziedziczenia innych uchwytów, kody awarii, ocena końca z oknem startu i koniec sesji.
#include "uruchamiacz.h"

#include <windows.h>
#include <shlobj.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dziennik_plikowy.h"
#include "okno.h"
#include "pomoce.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pomoce::zawartosc;
using uruchamiacz::Blokada;
using uruchamiacz::Juz_dziala;

std::string utf8(const fs::path& p) {
    const std::u8string t = p.u8string();
    return std::string(t.begin(), t.end());
}

void zapisz(const fs::path& plik, const std::string& tresc) {
    std::ofstream(plik, std::ios::binary) << tresc;
}

fs::path pomocnik() {
    wchar_t sciezka[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, sciezka, MAX_PATH);
    return fs::path(sciezka).parent_path() / "pomocnik_uruchamiacza.exe";
}

// Kod wyjścia pomocnika uruchomionego z argumentami (drugi proces), -1 gdy nie ruszył albo nie skończył się.
int uruchom_pomocnika(const std::wstring& argumenty) {
    std::wstring wiersz = L"\"" + pomocnik().wstring() + L"\" " + argumenty;
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION proces{};
    if (!CreateProcessW(nullptr, wiersz.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &proces)) {
        return -1;
    }
    DWORD kod = static_cast<DWORD>(-1);
    if (WaitForSingleObject(proces.hProcess, 60000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(proces.hProcess, &kod);
    }
    CloseHandle(proces.hThread);
    CloseHandle(proces.hProcess);
    return static_cast<int>(kod);
}

TEST(Uruchamiacz_windows, FolderUzytkownikaIPlikiInstalacji) {
    PWSTR lokalne = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &lokalne)));
    const fs::path oczekiwany = fs::path(lokalne) / "Zelvano";
    CoTaskMemFree(lokalne);
    EXPECT_EQ(uruchamiacz::katalog_uzytkownika(), oczekiwany);

    const auto i = uruchamiacz::instalacja_obok(L"C:\\Users\\Łucja\\AppData\\Local\\Programs\\Zelvano\\zelvano.exe");
    EXPECT_EQ(i.program, fs::path(L"C:\\Users\\Łucja\\AppData\\Local\\Programs\\Zelvano\\zelvano-pulpit.exe"));
    EXPECT_EQ(i.dane, fs::path(L"C:\\Users\\Łucja\\AppData\\Local\\Programs\\Zelvano\\data"));
    EXPECT_TRUE(uruchamiacz::jest_program(uruchamiacz::ten_program()));
    EXPECT_FALSE(uruchamiacz::jest_program(uruchamiacz::ten_program().parent_path()));
    EXPECT_FALSE(uruchamiacz::jest_program(uruchamiacz::ten_program().parent_path() / "nie-ma.exe"));
}

// Instalacja i folder użytkownika w katalogu tymczasowym, z polskimi znakami w ścieżce.
struct Dane_fixture : ::testing::Test {
    pomoce::Katalog_roboczy tmp;
    const fs::path instalacja = tmp.sciezka / L"Programy Żółć" / "data";
    const fs::path katalog = tmp.sciezka / L"Użytkownik" / "Zelvano";

    void SetUp() override {
        fs::create_directories(instalacja);
        zapisz(instalacja / "noty.wav", "RIFF dźwięk 1");
        zapisz(instalacja / "ikona.ico", "ikona 1");
    }
    std::vector<fs::path> pliki_danych() const {
        std::vector<fs::path> wynik;
        for (const auto& w : fs::directory_iterator(katalog / "data")) {
            wynik.push_back(w.path().filename());
        }
        std::sort(wynik.begin(), wynik.end());
        return wynik;
    }
};

TEST_F(Dane_fixture, PierwszyStartKopiujeDaneANowaWersjaPodmieniaZmienionePliki) {
    ASSERT_EQ(uruchamiacz::przygotuj_katalog(katalog, instalacja), std::nullopt);
    EXPECT_EQ(zawartosc(katalog / "data" / "noty.wav"), "RIFF dźwięk 1");
    EXPECT_EQ(zawartosc(katalog / "data" / "ikona.ico"), "ikona 1");
    EXPECT_FALSE(fs::is_symlink(katalog / "data"));

    // Stan użytkownika: plik ustawień, dziennik, własny plik w data\.
    zapisz(katalog / "zelvano.db", "baza użytkownika");
    zapisz(katalog / "zelvano.log", "dziennik\n");
    zapisz(katalog / "data" / "wlasny.txt", "mój");
    // Czas zmiany z przeszłości, odczytany z powrotem (system plików zaokrągla go po swojemu).
    fs::last_write_time(katalog / "data" / "ikona.ico", fs::file_time_type::clock::now() - 24h);
    fs::last_write_time(katalog / "zelvano.db", fs::file_time_type::clock::now() - 24h);
    const auto czas_ikony = fs::last_write_time(katalog / "data" / "ikona.ico");
    const auto czas_bazy = fs::last_write_time(katalog / "zelvano.db");

    // Nowa wersja: dźwięk o tej samej długości, ale innej treści, i nowy plik danych; ikona bez zmian.
    zapisz(instalacja / "noty.wav", "RIFF dźwięk 2");
    zapisz(instalacja / "nowy.dat", "nowy");
    ASSERT_EQ(uruchamiacz::przygotuj_katalog(katalog, instalacja), std::nullopt);
    EXPECT_EQ(zawartosc(katalog / "data" / "noty.wav"), "RIFF dźwięk 2");
    EXPECT_EQ(zawartosc(katalog / "data" / "nowy.dat"), "nowy");
    EXPECT_EQ(fs::last_write_time(katalog / "data" / "ikona.ico"), czas_ikony) << "niezmieniony plik skopiowany";
    EXPECT_EQ(zawartosc(katalog / "zelvano.db"), "baza użytkownika");
    EXPECT_EQ(fs::last_write_time(katalog / "zelvano.db"), czas_bazy);
    EXPECT_EQ(zawartosc(katalog / "zelvano.log"), "dziennik\n");
    EXPECT_EQ(zawartosc(katalog / "data" / "wlasny.txt"), "mój");
    // Inna długość też; i nic po kopiowaniu obok nie zostaje.
    zapisz(instalacja / "ikona.ico", "ikona 2, dłuższa");
    ASSERT_EQ(uruchamiacz::przygotuj_katalog(katalog, instalacja), std::nullopt);
    EXPECT_EQ(zawartosc(katalog / "data" / "ikona.ico"), "ikona 2, dłuższa");
    EXPECT_EQ(pliki_danych(), (std::vector<fs::path>{"ikona.ico", "noty.wav", "nowy.dat", "wlasny.txt"}));
}

TEST_F(Dane_fixture, ZwyklyPlikDataWymienianyNaKatalogDanych) {
    fs::create_directories(katalog);
    zapisz(katalog / "data", "nie katalog");
    ASSERT_EQ(uruchamiacz::przygotuj_katalog(katalog, instalacja), std::nullopt);
    ASSERT_TRUE(fs::is_directory(katalog / "data"));
    EXPECT_EQ(pliki_danych(), (std::vector<fs::path>{"ikona.ico", "noty.wav"}));
}

TEST_F(Dane_fixture, KatalogNieDoUtworzeniaToTekstBledu) {
    zapisz(tmp.sciezka / "plik", "nie katalog");
    const auto blad = uruchamiacz::przygotuj_katalog(tmp.sciezka / "plik" / "Zelvano", instalacja);
    ASSERT_TRUE(blad);
    EXPECT_THAT(*blad, ::testing::StartsWith("Nie można utworzyć katalogu "));
}

TEST(Uruchamiacz_windows, DrugaBlokadaMowiZeJuzDzialaTakzeWDrugimProcesie) {
    pomoce::Katalog_roboczy tmp;
    const fs::path katalog = tmp.sciezka / "a";
    const fs::path inny = tmp.sciezka / "b";
    fs::create_directories(katalog);
    fs::create_directories(inny);
    const std::wstring argument = L"zajmij \"" + katalog.wstring() + L"\"";

    EXPECT_EQ(uruchom_pomocnika(argument), 0) << "wolny katalog";
    auto pierwsza = uruchamiacz::zajmij(katalog);
    ASSERT_TRUE(std::holds_alternative<Blokada>(pierwsza)) << std::get<std::string>(pierwsza);
    EXPECT_TRUE(std::holds_alternative<Juz_dziala>(uruchamiacz::zajmij(katalog)));
    // Ta sama ścieżka inaczej zapisana to ten sam katalog.
    std::wstring wielkimi = katalog.wstring();
    CharUpperBuffW(wielkimi.data(), static_cast<DWORD>(wielkimi.size()));
    EXPECT_TRUE(std::holds_alternative<Juz_dziala>(uruchamiacz::zajmij(wielkimi + L"\\")));
    EXPECT_EQ(uruchom_pomocnika(argument), 1) << "drugi proces nie widzi zajętej blokady";
    // Inny katalog ma własną blokadę.
    auto w_innym = uruchamiacz::zajmij(inny);
    ASSERT_TRUE(std::holds_alternative<Blokada>(w_innym));
    uruchamiacz::zwolnij(std::get<Blokada>(w_innym));

    uruchamiacz::zwolnij(std::get<Blokada>(pierwsza));
    EXPECT_EQ(uruchom_pomocnika(argument), 0) << "zwolniona blokada nadal zajęta";
    auto znowu = uruchamiacz::zajmij(katalog);
    ASSERT_TRUE(std::holds_alternative<Blokada>(znowu));
    uruchamiacz::zwolnij(std::get<Blokada>(znowu));
}

// Folder użytkownika z plikiem "tryb" dla pomocnika w miejscu pulpitu.
struct Start_fixture : ::testing::Test {
    pomoce::Katalog_roboczy tmp;
    const fs::path katalog = tmp.sciezka / "Zelvano";
    const fs::path dziennik = katalog / uruchamiacz::nazwa_dziennika;
    const uruchamiacz::Instalacja instalacja{pomocnik(), tmp.sciezka / "data"};

    void SetUp() override { fs::create_directories(katalog); }

    uruchamiacz::Uruchomiony uruchom(const std::string& tryb) {
        zapisz(katalog / "tryb", tryb);
        auto blokada = uruchamiacz::zajmij(katalog);
        EXPECT_TRUE(std::holds_alternative<Blokada>(blokada));
        auto wynik = uruchamiacz::uruchom_program(instalacja, katalog, std::get<Blokada>(blokada));
        EXPECT_TRUE(std::holds_alternative<uruchamiacz::Uruchomiony>(wynik)) << std::get<std::string>(wynik);
        return std::get<uruchamiacz::Uruchomiony>(wynik);
    }
};

TEST_F(Start_fixture, ProgramTrzymaBlokadeDoKoncaPiszeDoRuryINieDziedziczyInnychUchwytow) {
    // Dziedziczny uchwyt uruchamiacza (plik "znacznik"): program nie może go dostać.
    SECURITY_ATTRIBUTES dziedziczny{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE znacznik = CreateFileW((katalog / "znacznik").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        &dziedziczny, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(znacznik, INVALID_HANDLE_VALUE);
    const auto program = uruchom("pisz " + std::to_string(reinterpret_cast<uintptr_t>(znacznik)));

    // Uruchamiacz oddał swój uchwyt muteksu: blokadę trzyma sam program, a w pliku jest jego pid.
    auto w_trakcie = uruchamiacz::zajmij(katalog);
    ASSERT_TRUE(std::holds_alternative<Juz_dziala>(w_trakcie));
    EXPECT_EQ(std::get<Juz_dziala>(w_trakcie).pid, program.pid);

    zapisz(katalog / "koniec", "");
    const uruchamiacz::Koniec koniec = uruchamiacz::doczekaj(program, dziennik);
    EXPECT_EQ(koniec.kod, 0);
    EXPECT_EQ(koniec.blad, std::nullopt);
    EXPECT_EQ(zawartosc(dziennik), utf8(katalog) + "\nna-bledy\nnieodziedziczony\npo\n");
    CloseHandle(znacznik);
    auto po_koncu = uruchamiacz::zajmij(katalog);
    ASSERT_TRUE(std::holds_alternative<Blokada>(po_koncu)) << "blokada przeżyła program";
    uruchamiacz::zwolnij(std::get<Blokada>(po_koncu));
}

TEST_F(Start_fixture, BrakProgramuToTekstBleduIZwolnionaBlokada) {
    auto blokada = uruchamiacz::zajmij(katalog);
    ASSERT_TRUE(std::holds_alternative<Blokada>(blokada));
    const uruchamiacz::Instalacja bez_programu{tmp.sciezka / "zelvano-pulpit.exe", tmp.sciezka / "data"};
    auto wynik = uruchamiacz::uruchom_program(bez_programu, katalog, std::get<Blokada>(blokada));
    ASSERT_TRUE(std::holds_alternative<std::string>(wynik));
    EXPECT_THAT(std::get<std::string>(wynik), ::testing::StartsWith("Nie można uruchomić programu "));
    auto znowu = uruchamiacz::zajmij(katalog);
    ASSERT_TRUE(std::holds_alternative<Blokada>(znowu));
    uruchamiacz::zwolnij(std::get<Blokada>(znowu));
}

// Prawdziwy koniec programu: kod w oknie startu i po nim, awaria (kod 0xC0000005) kiedykolwiek.
TEST_F(Start_fixture, KoniecProgramuZKodemAlboAwariaDajeBladZNazwaDziennika) {
    struct Przypadek {
        const char* tryb;
        std::chrono::milliseconds okno;
        int kod;
        std::optional<std::string> powiadomienie;  // bez ". Szczegóły w pliku <dziennik>"
        std::string dziennik;
    };
    const std::string awaria = "Program zakończony z kodem awarii 0xC0000005 (naruszenie dostępu do pamięci)";
    const Przypadek przypadki[] = {
        {"kod 0", uruchamiacz::okno_startu, 0, std::nullopt, ""},
        {"kod 3", uruchamiacz::okno_startu, 3, "Program nie uruchomił się (kod wyjścia 3)", ""},
        // Po oknie startu też: pulpit sam kończy się tylko kodem 0, więc inny kod to koniec z zewnątrz.
        {"kod 3", 0ms, 3, "Program zakończony z kodem wyjścia 3", "Program zakończony z kodem wyjścia 3\n"},
        {"awaria", uruchamiacz::okno_startu, 1, awaria, "start\n" + awaria + "\n"},
        {"awaria", 0ms, 1, awaria, "start\n" + awaria + "\n"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.tryb) + (p.okno == 0ms ? " po oknie startu" : " w oknie startu"));
        fs::remove(dziennik);
        const uruchamiacz::Koniec koniec = uruchamiacz::doczekaj(uruchom(p.tryb), dziennik, p.okno);
        EXPECT_EQ(koniec.kod, p.kod);
        if (p.powiadomienie) {
            EXPECT_EQ(koniec.blad, *p.powiadomienie + ". Szczegóły w pliku " + utf8(dziennik));
        } else {
            EXPECT_EQ(koniec.blad, std::nullopt);
        }
        const std::string zapisany = fs::exists(dziennik) ? zawartosc(dziennik) : "";
        if (std::string(p.tryb) == "awaria") {
            // Wine dopisuje do wyjścia błędów programu raport swojego debuggera (Windows tego nie robi): między
            // wyjściem programu a linią uruchamiacza może być więcej.
            EXPECT_THAT(zapisany, ::testing::StartsWith("start"));
            EXPECT_THAT(zapisany, ::testing::EndsWith("\n" + awaria + "\n"));
        } else {
            EXPECT_EQ(zapisany, p.dziennik);
        }
    }
}

// Pulpit zakończony z zewnątrz po starcie (taskkill /F, "Zakończ zadanie": TerminateProcess z kodem 1):
// linia w dzienniku i powiadomienie "Błąd" z kodem, jak sygnał w Linuksie.
TEST_F(Start_fixture, ZakonczonyZZewnatrzPoStarciePowiadomienieZKodem) {
    fs::remove(dziennik);
    const uruchamiacz::Uruchomiony program = uruchom("czekaj");
    ASSERT_TRUE(TerminateProcess(static_cast<HANDLE>(program.proces), 1)) << GetLastError();
    const uruchamiacz::Koniec koniec = uruchamiacz::doczekaj(program, dziennik, 0ms);
    EXPECT_EQ(koniec.kod, 1);
    EXPECT_EQ(koniec.blad, "Program zakończony z kodem wyjścia 1. Szczegóły w pliku " + utf8(dziennik));
    EXPECT_THAT(zawartosc(dziennik), ::testing::EndsWith("Program zakończony z kodem wyjścia 1\n"));
}

TEST(Uruchamiacz_windows, KodyAwariiIIchOpisy) {
    struct Przypadek {
        std::uint32_t kod;
        bool awaria;
        std::string opis;
    };
    const Przypadek przypadki[] = {
        {0xC0000005, true, "0xC0000005 (naruszenie dostępu do pamięci)"},
        {0xC00000FD, true, "0xC00000FD (przepełnienie stosu)"},
        {0xC0000409, true, "0xC0000409 (przepełnienie bufora na stosie albo nagłe przerwanie programu)"},
        {0xC0000135, true, "0xC0000135 (brak biblioteki DLL)"},
        {0xC000001D, true, "0xC000001D (niedozwolona instrukcja)"},
        {0xC0000094, true, "0xC0000094 (dzielenie całkowite przez zero)"},
        {0xC0000374, true, "0xC0000374 (uszkodzona sterta)"},
        {0x80000003, true, "0x80000003 (punkt przerwania)"},
        {0xC0001234, true, "0xC0001234"},
        // Ctrl+C to koniec od sesji, nie awaria; kody z bitem programów (exit(-1)) i zwykłe kody też nie.
        {0xC000013A, false, "0xC000013A"},
        {0xFFFFFFFF, false, "0xFFFFFFFF"},
        {0xE06D7363, false, "0xE06D7363"},
        {1, false, "0x00000001"},
        {0, false, "0x00000000"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        EXPECT_EQ(uruchamiacz::kod_awarii(p.kod), p.awaria);
        EXPECT_EQ(uruchamiacz::opis_kodu_awarii(p.kod), p.opis);
    }
}

// Ocena końca bez procesu: okno startu, awaria, koniec od sesji.
TEST(Uruchamiacz_windows, OcenaKoncaZOknemStartu) {
    pomoce::Katalog_roboczy tmp;
    const fs::path dziennik = tmp.sciezka / L"Zażółć" / uruchamiacz::nazwa_dziennika;
    fs::create_directories(dziennik.parent_path());
    using R = uruchamiacz::Zakonczenie::Rodzaj;
    struct Przypadek {
        uruchamiacz::Zakonczenie zakonczenie;
        bool w_oknie;
        int kod;
        std::optional<std::string> powiadomienie;
        std::string linia;
    };
    const Przypadek przypadki[] = {
        {{R::wyjscie, 0, "", false}, true, 0, std::nullopt, ""},
        {{R::wyjscie, 2, "", false}, true, 2, "Program nie uruchomił się (kod wyjścia 2)", ""},
        {{R::wyjscie, 2, "", false}, false, 2, "Program zakończony z kodem wyjścia 2",
         "Program zakończony z kodem wyjścia 2\n"},
        {{R::wyjscie, 2, "", true}, false, 2, std::nullopt, ""},
        {{R::wyjscie, 2, "", true}, true, 2, std::nullopt, ""},
        {{R::awaria, 0, "z kodem awarii 0xC00000FD (przepełnienie stosu)", false}, false, 1,
         "Program zakończony z kodem awarii 0xC00000FD (przepełnienie stosu)",
         "Program zakończony z kodem awarii 0xC00000FD (przepełnienie stosu)\n"},
        {{R::sesja, 0, "WM_ENDSESSION", false}, true, 0, std::nullopt,
         "Program zakończony przez sesję (WM_ENDSESSION)\n"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.linia + std::to_string(p.kod));
        fs::remove(dziennik);
        const uruchamiacz::Koniec koniec = uruchamiacz::ocen_koniec(p.zakonczenie, p.w_oknie, dziennik);
        EXPECT_EQ(koniec.kod, p.kod);
        EXPECT_EQ(koniec.blad, p.powiadomienie ? std::optional(*p.powiadomienie + ". Szczegóły w pliku " + utf8(dziennik))
                                               : std::nullopt);
        EXPECT_EQ(fs::exists(dziennik) ? zawartosc(dziennik) : "", p.linia);
    }
}

// Drugi start wyciąga okno pulpitu na wierzch (także zminimalizowane), --pelny-ekran prosi pulpit o pełny ekran
// i patrzy, czy okno pokryło monitor; bez okna procesu (albo z przerwaniem) nie czeka dłużej, niż mu kazano.
TEST_F(Start_fixture, OknoPulpituNaWierzchINaPelnyEkran) {
    const std::atomic<bool> bez_przerwy{false};
    EXPECT_FALSE(okno::podnies(0));
    EXPECT_FALSE(okno::pelny_ekran(0, 1s, bez_przerwy));
    const auto poczatek = std::chrono::steady_clock::now();
    EXPECT_FALSE(okno::pelny_ekran(static_cast<pid_t>(GetCurrentProcessId()), 300ms, bez_przerwy));
    EXPECT_LT(std::chrono::steady_clock::now() - poczatek, 2s);
    const std::atomic<bool> przerwane{true};
    EXPECT_FALSE(okno::pelny_ekran(static_cast<pid_t>(GetCurrentProcessId()), 30s, przerwane));

    const HWND proba = CreateWindowExW(0, L"STATIC", L"proba", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    if (!proba) {
        GTEST_SKIP() << "pominięty: Wine bez ekranu (DISPLAY) nie tworzy okien najwyższego poziomu";
    }
    DestroyWindow(proba);
    const auto program = uruchom("okno");
    HWND okno_pulpitu = nullptr;
    for (int proba_okna = 0; proba_okna < 250 && !okno_pulpitu; ++proba_okna) {
        okno_pulpitu = FindWindowW(L"ZelvanoPomocnikOkna", L"Zelvano");
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(okno_pulpitu, nullptr);
    for (int proba_okna = 0; proba_okna < 250 && !IsIconic(okno_pulpitu); ++proba_okna) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(okno::podnies(program.pid));
    EXPECT_FALSE(IsIconic(okno_pulpitu)) << "zminimalizowane okno nie wróciło";
    EXPECT_EQ(GetForegroundWindow(), okno_pulpitu);
    EXPECT_TRUE(okno::pelny_ekran(program.pid, 5s, bez_przerwy));
    EXPECT_EQ(GetWindowLongW(okno_pulpitu, GWL_STYLE) & WS_CAPTION, 0);
    // Okno już na pełnym ekranie zostaje na nim.
    EXPECT_TRUE(okno::pelny_ekran(program.pid, 5s, bez_przerwy));
    zapisz(katalog / "koniec", "");
    EXPECT_EQ(uruchamiacz::doczekaj(program, dziennik).kod, 0);
    EXPECT_EQ(zawartosc(dziennik), "okno\n");
}

// Wylogowanie: WM_ENDSESSION do ukrytego okna uruchamiacza; koniec programu z kodem innym niż 0 jest wtedy cichy.
// Najpierw WM_ENDSESSION z FALSE (ktoś odmówił, sesja trwa): ten sam koniec daje jeszcze powiadomienie.
TEST_F(Start_fixture, KoniecSesjiDlaUruchamiaczaJestCichy) {
    const auto pierwszy = uruchom("kod 5");
    uruchamiacz::obsluguj_koniec_sesji(pierwszy);
    HWND okno = nullptr;
    for (int proba = 0; proba < 100 && !okno; ++proba) {
        okno = FindWindowW(uruchamiacz::nazwa_klasy_konca_sesji, nullptr);
        if (!okno) {
            okno = FindWindowExW(HWND_MESSAGE, nullptr, uruchamiacz::nazwa_klasy_konca_sesji, nullptr);
        }
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(okno, nullptr) << "brak okna końca sesji";
    EXPECT_EQ(SendMessageW(okno, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(okno, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    const uruchamiacz::Koniec przed = uruchamiacz::doczekaj(pierwszy, dziennik);
    EXPECT_EQ(przed.kod, 5);
    EXPECT_TRUE(przed.blad);

    SendMessageW(okno, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    fs::remove(dziennik);
    const uruchamiacz::Koniec po = uruchamiacz::doczekaj(uruchom("kod 5"), dziennik);
    EXPECT_EQ(po.kod, 0);
    EXPECT_EQ(po.blad, std::nullopt);
    EXPECT_EQ(zawartosc(dziennik), "Program zakończony przez sesję (WM_ENDSESSION)\n");
}

// Cały uruchamiacz zelvano.exe w udawanej instalacji (pomocnik jako zelvano-pulpit.exe, biblioteki i wtyczka
// offscreen obok), w prawdziwym folderze użytkownika prefiksu Wine: pierwszy start kopiuje dane i uruchamia
// pulpit, drugi mówi "Zelvano już działa" i kończy się kodem 0, pulpit, który nie ruszył, daje kod i "Błąd"
// z nazwą dziennika.
struct Polecenie_zelvano : ::testing::Test {
    pomoce::Katalog_roboczy tmp;
    const fs::path instalacja = tmp.sciezka / "Programs" / "Zelvano";
    fs::path folder;

    void SetUp() override {
        const auto katalog = uruchamiacz::katalog_uzytkownika();
        ASSERT_TRUE(katalog);
        folder = *katalog;
        std::error_code e;
        fs::remove_all(folder, e);
        const fs::path program = uruchamiacz::ten_program().parent_path();
        fs::create_directories(instalacja / "platforms");
        for (const auto& wpis : fs::directory_iterator(program)) {
            if (wpis.path().extension() == ".dll" || wpis.path().filename() == "qt.conf") {
                fs::copy_file(wpis.path(), instalacja / wpis.path().filename());
            }
        }
        fs::copy_file(program / "platforms" / "qoffscreen.dll", instalacja / "platforms" / "qoffscreen.dll");
        fs::copy_file(program / "zelvano.exe", instalacja / "zelvano.exe");
        fs::copy_file(pomocnik(), instalacja / "zelvano-pulpit.exe");
        fs::create_directories(instalacja / "data");
        zapisz(instalacja / "data" / "noty.wav", "dźwięk");
        zapisz(instalacja / "data" / "ikona.ico", "ikona");
    }
    void TearDown() override {
        std::error_code e;
        fs::remove_all(folder, e);
    }

    struct Uruchomienie {
        HANDLE proces = nullptr;
        fs::path bledy;
        // Kod wyjścia (-1: nie skończył się w 60 s) i wyjście błędów.
        std::pair<int, std::string> wynik() const {
            DWORD kod = static_cast<DWORD>(-1);
            if (WaitForSingleObject(proces, 60000) == WAIT_OBJECT_0) {
                GetExitCodeProcess(proces, &kod);
            } else {
                TerminateProcess(proces, 1);
            }
            CloseHandle(proces);
            return {static_cast<int>(kod), zawartosc(bledy)};
        }
    };
    Uruchomienie uruchom(const std::string& nazwa) const {
        SECURITY_ATTRIBUTES dziedziczny{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        Uruchomienie u{nullptr, tmp.sciezka / (nazwa + ".bledy")};
        const HANDLE bledy = CreateFileW(u.bledy.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &dziedziczny, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        std::wstring wiersz = L"\"" + (instalacja / "zelvano.exe").wstring() + L"\"";
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdOutput = bledy;
        start.hStdError = bledy;
        PROCESS_INFORMATION proces{};
        EXPECT_TRUE(CreateProcessW(nullptr, wiersz.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &proces));
        CloseHandle(bledy);
        CloseHandle(proces.hThread);
        u.proces = proces.hProcess;
        return u;
    }
};

TEST_F(Polecenie_zelvano, PierwszyStartUruchamiaPulpitDrugiMowiZeJuzDziala) {
    fs::create_directories(folder);
    zapisz(folder / "tryb", "czekaj");
    zapisz(folder / "zelvano.db", "baza");
    const Uruchomienie pierwszy = uruchom("pierwszy");
    for (int proba = 0; proba < 1500 && !fs::exists(folder / "zelvano.log"); ++proba) {
        std::this_thread::sleep_for(20ms);
    }
    for (int proba = 0; proba < 500 && zawartosc(folder / "zelvano.log") != "pulpit\n"; ++proba) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(zawartosc(folder / "zelvano.log"), "pulpit\n");
    EXPECT_EQ(zawartosc(folder / "data" / "noty.wav"), "dźwięk");
    EXPECT_EQ(zawartosc(folder / "data" / "ikona.ico"), "ikona");
    EXPECT_EQ(zawartosc(folder / "zelvano.db"), "baza");

    const auto [kod_drugiego, bledy_drugiego] = uruchom("drugi").wynik();
    EXPECT_EQ(kod_drugiego, 0);
    // Wyjście błędów w UTF-8, w trybie tekstowym Windows (koniec linii \r\n).
    EXPECT_EQ(bledy_drugiego, "Zelvano już działa\r\n");

    zapisz(folder / "koniec", "");
    const auto [kod, bledy] = pierwszy.wynik();
    EXPECT_EQ(kod, 0);
    EXPECT_EQ(bledy, "");

    fs::remove(folder / "koniec");
    zapisz(folder / "tryb", "kod 3");
    const auto [kod_bledu, bledy_bledu] = uruchom("trzeci").wynik();
    EXPECT_EQ(kod_bledu, 3);
    EXPECT_EQ(bledy_bledu, "Program nie uruchomił się (kod wyjścia 3). Szczegóły w pliku " +
                               utf8(folder / "zelvano.log") + "\r\n");
}

// Dziennik z rury Windows: szybki piszący, mały limit; na dysku najwyżej dwa pliki po limit bajtów, z samymi
// całymi liniami, najnowszymi; linia dopisana po urwanej dostaje własny wiersz.
TEST(Uruchamiacz_windows, DziennikZRuryZZmianaPlikowPrzyLimicie) {
    pomoce::Katalog_roboczy tmp;
    const fs::path plik = tmp.sciezka / "zelvano.log";
    HANDLE czytany = nullptr, pisany = nullptr;
    ASSERT_TRUE(CreatePipe(&czytany, &pisany, nullptr, 0));
    // Pełne pliki po 20 linii; ostatni niepełny, więc urwana linia i dopisana mieszczą się w nim.
    constexpr int linii = 1990;
    constexpr std::uintmax_t limit = 1000;
    std::thread piszacy([pisany] {
        for (int i = 0; i < linii; ++i) {
            std::string linia = "linia " + std::to_string(i) + " ";
            linia.resize(49, 'x');
            linia += '\n';
            DWORD n = 0;
            WriteFile(pisany, linia.data(), static_cast<DWORD>(linia.size()), &n, nullptr);
        }
        DWORD n = 0;
        WriteFile(pisany, "urwana", 6, &n, nullptr);
        CloseHandle(pisany);
    });
    dziennik_plikowy::przepisuj(czytany, plik, limit);
    piszacy.join();
    CloseHandle(czytany);
    dziennik_plikowy::dopisz(plik, "Program zakończony", limit);

    const std::string nowszy = zawartosc(plik);
    const std::string starszy = zawartosc(dziennik_plikowy::plik_starszy(plik));
    EXPECT_LE(nowszy.size(), limit);
    EXPECT_LE(starszy.size(), limit);
    EXPECT_GT(starszy.size(), limit - 50) << "starszy plik nie był pełny";
    EXPECT_THAT(nowszy, ::testing::EndsWith("linia 1989 " + std::string(38, 'x') + "\nurwana\nProgram zakończony\n"));
    // Starszy plik to całe linie tuż przed nowszym.
    ASSERT_FALSE(starszy.empty());
    EXPECT_EQ(starszy.back(), '\n');
    const size_t pierwsza_nowsza = std::stoul(nowszy.substr(6));
    EXPECT_THAT(starszy, ::testing::EndsWith("linia " + std::to_string(pierwsza_nowsza - 1) + " " +
                                             std::string(49 - 7 - std::to_string(pierwsza_nowsza - 1).size(), 'x') + "\n"));
    std::vector<fs::path> pliki;
    for (const auto& w : fs::directory_iterator(tmp.sciezka)) {
        pliki.push_back(w.path().filename());
    }
    std::sort(pliki.begin(), pliki.end());
    EXPECT_EQ(pliki, (std::vector<fs::path>{"zelvano.log", "zelvano.log.1"}));
}

// Starszy plik dziennika otwarty przez kogoś bez dzielenia usuwania (np. przeglądarka dziennika): jego
// miejsca nie da się zająć (MoveFileExW zawodzi), więc obecny dziennik nie jest obcinany, tylko rośnie
// dalej; po zamknięciu starszego następna linia ponad limit zmienia pliki jak zwykle.
TEST(Uruchamiacz_windows, ZajetyStarszyDziennikNieObcinaObecnego) {
    pomoce::Katalog_roboczy tmp;
    const fs::path plik = tmp.sciezka / "zelvano.log";
    const fs::path starszy = dziennik_plikowy::plik_starszy(plik);
    zapisz(starszy, "najstarsze\n");
    const HANDLE trzymany = CreateFileW(starszy.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(trzymany, INVALID_HANDLE_VALUE);
    const std::string a(70, 'a'), b(70, 'b');
    dziennik_plikowy::dopisz(plik, a, 100);
    dziennik_plikowy::dopisz(plik, b, 100);
    EXPECT_EQ(zawartosc(plik), a + "\n" + b + "\n");
    CloseHandle(trzymany);
    EXPECT_EQ(zawartosc(starszy), "najstarsze\n");

    dziennik_plikowy::dopisz(plik, "c", 100);
    EXPECT_EQ(zawartosc(starszy), a + "\n" + b + "\n");
    EXPECT_EQ(zawartosc(plik), "c\n");
}

// Zajęcie blokady czyści pid poprzedniego pulpitu z zelvano.pid: drugi start w czasie przygotowania folderu
// (przed startem pulpitu) widzi "pid jeszcze nie zapisany", nie cudzy pid.
TEST(Uruchamiacz_windows, DrugiStartPrzedStartemPulpituNieCzytaStaregoPidu) {
    pomoce::Katalog_roboczy tmp;
    zapisz(tmp.sciezka / uruchamiacz::nazwa_blokady, "12345\n");
    auto pierwsza = uruchamiacz::zajmij(tmp.sciezka);
    ASSERT_TRUE(std::holds_alternative<Blokada>(pierwsza));
    auto w_czasie_kopii = uruchamiacz::zajmij(tmp.sciezka);
    ASSERT_TRUE(std::holds_alternative<Juz_dziala>(w_czasie_kopii));
    EXPECT_EQ(std::get<Juz_dziala>(w_czasie_kopii).pid, 0);
    uruchamiacz::zwolnij(std::get<Blokada>(pierwsza));
}

}  // namespace
