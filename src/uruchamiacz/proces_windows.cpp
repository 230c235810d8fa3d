// Proces pulpitu w Windows: CreateProcessW z rurą na wyjście (dziedziczy tylko jej koniec do pisania),
// muteks blokady przekazany pulpitowi przez DuplicateHandle, kod wyjścia procesu, koniec sesji przez
// WM_ENDSESSION do ukrytego okna uruchamiacza.
#include "proces.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

#include "tekst_windows.h"

namespace uruchamiacz {
namespace {

namespace fs = std::filesystem;
using tekst_windows::opis_bledu;

// Nazwa końca sesji, który dostał uruchamiacz (nullptr: żadnego); ustawia go wątek okna końca sesji.
std::atomic<const char*> koniec_sesji{nullptr};

constexpr DWORD status_control_c_exit = 0xC000013A;

LRESULT CALLBACK obsluga_okna(HWND okno, UINT wiadomosc, WPARAM w, LPARAM l) {
    switch (wiadomosc) {
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // wParam FALSE: któryś program odmówił i sesja trwa dalej.
        if (w) {
            koniec_sesji.store("WM_ENDSESSION");
        }
        return 0;
    default:
        return DefWindowProcW(okno, wiadomosc, w, l);
    }
}

// Ukryte okno najwyższego poziomu na własnym wątku: tylko takie dostają WM_QUERYENDSESSION i WM_ENDSESSION
// (okna tylko do wiadomości ich nie dostają). Gdy go nie da się utworzyć (Wine bez ekranu), okno tylko do
// wiadomości, do którego koniec sesji da się wysłać wprost.
void okno_konca_sesji() {
    WNDCLASSW klasa{};
    klasa.lpfnWndProc = obsluga_okna;
    klasa.hInstance = GetModuleHandleW(nullptr);
    klasa.lpszClassName = nazwa_klasy_konca_sesji;
    RegisterClassW(&klasa);
    HWND okno = CreateWindowExW(0, klasa.lpszClassName, L"Zelvano: uruchamiacz", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                nullptr, klasa.hInstance, nullptr);
    if (!okno) {
        okno = CreateWindowExW(0, klasa.lpszClassName, L"Zelvano: uruchamiacz", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               klasa.hInstance, nullptr);
    }
    if (!okno) {
        return;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

HANDLE utworz_plik_pid(const fs::path& plik) {
    return CreateFileW(plik.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::variant<Uruchomiony, std::string> uruchom_program(const Instalacja& instalacja, const fs::path& katalog,
                                                       Blokada blokada) {
    SECURITY_ATTRIBUTES dziedziczony{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE czytany = nullptr, pisany = nullptr;
    if (!CreatePipe(&czytany, &pisany, &dziedziczony, 0)) {
        zwolnij(blokada);
        return opis_bledu("Nie można utworzyć rury", GetLastError());
    }
    SetHandleInformation(czytany, HANDLE_FLAG_INHERIT, 0);

    // Lista dziedziczonych uchwytów: tylko koniec rury do pisania, choćby inne uchwyty procesu były
    // dziedziczne.
    SIZE_T rozmiar_listy = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &rozmiar_listy);
    std::string pamiec_listy(rozmiar_listy, '\0');
    auto* lista = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(pamiec_listy.data());
    const bool z_lista = InitializeProcThreadAttributeList(lista, 1, 0, &rozmiar_listy) &&
                         UpdateProcThreadAttribute(lista, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &pisany, sizeof pisany,
                                                   nullptr, nullptr);
    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    start.StartupInfo.hStdInput = nullptr;
    start.StartupInfo.hStdOutput = pisany;
    start.StartupInfo.hStdError = pisany;
    start.lpAttributeList = z_lista ? lista : nullptr;

    std::wstring wiersz = L"\"" + instalacja.program.wstring() + L"\"";
    PROCESS_INFORMATION proces{};
    const BOOL ruszyl = CreateProcessW(instalacja.program.c_str(), wiersz.data(), nullptr, nullptr, TRUE,
                                       (z_lista ? EXTENDED_STARTUPINFO_PRESENT : 0) | CREATE_UNICODE_ENVIRONMENT |
                                           CREATE_SUSPENDED,
                                       nullptr, katalog.c_str(), &start.StartupInfo, &proces);
    const DWORD blad = GetLastError();
    if (z_lista) {
        DeleteProcThreadAttributeList(lista);
    }
    CloseHandle(pisany);
    if (!ruszyl) {
        CloseHandle(czytany);
        zwolnij(blokada);
        return opis_bledu("Nie można uruchomić programu " + tekst_windows::utf8(instalacja.program), blad);
    }
    // Muteks przechodzi na pulpit: jego uchwyt w pulpicie trzyma blokadę, dopóki pulpit żyje, także gdy
    // uruchamiacz zginie wcześniej. Gdy się nie da, uruchamiacz trzyma swój do końca procesu.
    HANDLE w_pulpicie = nullptr;
    if (DuplicateHandle(GetCurrentProcess(), blokada.mutex, proces.hProcess, &w_pulpicie, 0, FALSE,
                        DUPLICATE_SAME_ACCESS)) {
        zwolnij(blokada);
    }
    const HANDLE plik = utworz_plik_pid(katalog / nazwa_blokady);
    if (plik != INVALID_HANDLE_VALUE) {
        const std::string tekst = std::to_string(proces.dwProcessId) + "\n";
        DWORD zapisane = 0;
        WriteFile(plik, tekst.data(), static_cast<DWORD>(tekst.size()), &zapisane, nullptr);
        CloseHandle(plik);
    }
    // Pulpit rusza dopiero z pid w pliku (utworzony wstrzymany): drugi start nie przeczyta starego pidu.
    ResumeThread(proces.hThread);
    CloseHandle(proces.hThread);
    return Uruchomiony{static_cast<int>(proces.dwProcessId), proces.hProcess, czytany};
}

void zamknij_wyjscie(const Uruchomiony& program) {
    CloseHandle(program.wyjscie);
}

bool kod_awarii(std::uint32_t kod) {
    return (kod & 0x80000000u) != 0 && (kod & 0x20000000u) == 0 && kod != status_control_c_exit;
}

std::string opis_kodu_awarii(std::uint32_t kod) {
    // Stałe teksty: opisy kodów awarii w dzienniku i powiadomieniu "Błąd".
    static const std::map<std::uint32_t, const char*> opisy = {
        {0x80000002, "niewyrównany dostęp do danych"},
        {0x80000003, "punkt przerwania"},
        {0xC0000005, "naruszenie dostępu do pamięci"},
        {0xC0000006, "błąd odczytu strony pamięci"},
        {0xC0000008, "nieprawidłowy uchwyt"},
        {0xC0000017, "brak pamięci"},
        {0xC000001D, "niedozwolona instrukcja"},
        {0xC000007B, "nieprawidłowy plik programu albo biblioteki"},
        {0xC000008E, "dzielenie zmiennoprzecinkowe przez zero"},
        {0xC0000094, "dzielenie całkowite przez zero"},
        {0xC0000096, "instrukcja uprzywilejowana"},
        {0xC00000FD, "przepełnienie stosu"},
        {0xC0000135, "brak biblioteki DLL"},
        {0xC0000139, "brak funkcji w bibliotece DLL"},
        {0xC0000142, "nieudany start biblioteki DLL"},
        {0xC0000374, "uszkodzona sterta"},
        {0xC0000409, "przepełnienie bufora na stosie albo nagłe przerwanie programu"},
    };
    char szesnastkowo[16];
    std::snprintf(szesnastkowo, sizeof szesnastkowo, "0x%08X", static_cast<unsigned>(kod));
    std::string wynik = szesnastkowo;
    if (const auto opis = opisy.find(kod); opis != opisy.end()) {
        wynik += std::string(" (") + opis->second + ")";
    }
    return wynik;
}

void obsluguj_koniec_sesji(const Uruchomiony&) {
    // Odłączony od konsoli, z której go może uruchomiono (zob. przygotuj_proces): jej zamknięcie albo Ctrl+C
    // nie kończą już uruchamiacza w pół przepisywania dziennika, tak jak nie kończą pulpitu, który konsoli nie ma.
    FreeConsole();
    std::thread(okno_konca_sesji).detach();
}

Zakonczenie czekaj_na_koniec(const Uruchomiony& program) {
    WaitForSingleObject(program.proces, INFINITE);
    DWORD kod = 1;
    GetExitCodeProcess(program.proces, &kod);
    CloseHandle(program.proces);
    if (kod == status_control_c_exit) {
        return {Zakonczenie::Rodzaj::sesja, 0, "CTRL_C_EVENT"};
    }
    if (const char* sesja = koniec_sesji.load()) {
        if (kod == 0) {
            return {Zakonczenie::Rodzaj::wyjscie, 0, "", true};
        }
        return {Zakonczenie::Rodzaj::sesja, 0, sesja};
    }
    if (kod_awarii(kod)) {
        return {Zakonczenie::Rodzaj::awaria, 0, "z kodem awarii " + opis_kodu_awarii(kod)};
    }
    return {Zakonczenie::Rodzaj::wyjscie, static_cast<int>(kod), "", false};
}

}  // namespace uruchamiacz
