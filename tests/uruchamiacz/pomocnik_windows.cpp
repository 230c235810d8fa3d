// Mały program do testów uruchamiacza w Windows. Z argumentami "zajmij <katalog>": próbuje zająć blokadę
// katalogu z drugiego procesu (kod 0: zajęta, 1: pulpit już działa, 2: błąd). Bez argumentów udaje pulpit
// uruchomiony przez uruchamiacz: robi to, co każe plik "tryb" w katalogu roboczym:
//   pisz <uchwyt>  wypisuje katalog roboczy na standardowe wyjście, "na-bledy" na wyjście błędów, czy uchwyt
//                  o tym numerze jest w procesie plikiem "znacznik" z katalogu roboczego
//                  ("odziedziczony"/"nieodziedziczony"), czeka na plik
//                  "koniec", wypisuje "po" i wychodzi z kodem 0;
//   kod <N>        wychodzi od razu z kodem N;
//   czekaj         wypisuje "pulpit", czeka na plik "koniec" i wychodzi z kodem 0;
//   awaria         wypisuje "start" bez końca linii i pisze pod adres 0 (naruszenie dostępu do pamięci);
//   okno           pokazuje zminimalizowane okno "Zelvano", które na prośbę o pełny ekran robi to co Qt
//                  (styl bez ramki, cały monitor), wypisuje "okno" i czeka na plik "koniec".
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

#include "blokada.h"
#include "protokol.h"

namespace {

void pisz(DWORD ktore, const std::string& tekst) {
    DWORD n = 0;
    WriteFile(GetStdHandle(ktore), tekst.data(), static_cast<DWORD>(tekst.size()), &n, nullptr);
}

std::string utf8(const std::filesystem::path& p) {
    const std::u8string t = p.u8string();
    return std::string(t.begin(), t.end());
}

UINT prosba = 0;

LRESULT CALLBACK obsluga_okna(HWND okno, UINT wiadomosc, WPARAM w, LPARAM l) {
    if (wiadomosc == prosba && prosba != 0) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(okno, MONITOR_DEFAULTTONEAREST), &monitor);
        SetWindowLongW(okno, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
        const RECT& r = monitor.rcMonitor;
        SetWindowPos(okno, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED);
        return 0;
    }
    return DefWindowProcW(okno, wiadomosc, w, l);
}

int pokaz_okno() {
    prosba = RegisterWindowMessageW(protokol::wiadomosc_pelnego_ekranu);
    WNDCLASSW klasa{};
    klasa.lpfnWndProc = obsluga_okna;
    klasa.hInstance = GetModuleHandleW(nullptr);
    klasa.lpszClassName = L"ZelvanoPomocnikOkna";
    RegisterClassW(&klasa);
    const HWND okno = CreateWindowExW(0, klasa.lpszClassName, L"Zelvano", WS_OVERLAPPEDWINDOW, 100, 100, 400, 300,
                                      nullptr, nullptr, klasa.hInstance, nullptr);
    if (!okno) {
        return 98;
    }
    ShowWindow(okno, SW_SHOWMINNOACTIVE);
    pisz(STD_OUTPUT_HANDLE, "okno\n");
    while (!std::filesystem::exists("koniec")) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "zajmij") {
        auto wynik = uruchamiacz::zajmij(std::filesystem::u8path(argv[2]));
        if (std::holds_alternative<uruchamiacz::Blokada>(wynik)) {
            uruchamiacz::zwolnij(std::get<uruchamiacz::Blokada>(wynik));
            return 0;
        }
        return std::holds_alternative<uruchamiacz::Juz_dziala>(wynik) ? 1 : 2;
    }
    std::ifstream plik("tryb");
    std::string tryb;
    plik >> tryb;
    if (tryb == "pisz") {
        unsigned long long uchwyt = 0;
        plik >> uchwyt;
        // Sam numer mógłby się trafić innemu uchwytowi programu: liczy się plik, na który wskazuje.
        wchar_t sciezka[MAX_PATH] = {};
        const DWORD n = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(uchwyt)), sciezka,
                                                  MAX_PATH, FILE_NAME_NORMALIZED);
        const bool jest = n > 0 && n < MAX_PATH && std::filesystem::path(sciezka).filename() == "znacznik";
        pisz(STD_OUTPUT_HANDLE, utf8(std::filesystem::current_path()) + "\n");
        pisz(STD_ERROR_HANDLE, "na-bledy\n");
        pisz(STD_OUTPUT_HANDLE, jest ? "odziedziczony\n" : "nieodziedziczony\n");
        while (!std::filesystem::exists("koniec")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pisz(STD_OUTPUT_HANDLE, "po\n");
        return 0;
    }
    if (tryb == "czekaj") {
        pisz(STD_OUTPUT_HANDLE, "pulpit\n");
        while (!std::filesystem::exists("koniec")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }
    if (tryb == "kod") {
        int kod = 0;
        plik >> kod;
        return kod;
    }
    if (tryb == "awaria") {
        pisz(STD_OUTPUT_HANDLE, "start");
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        // Adres z pamięci, więc kompilator nie zamieni zapisu na pułapkę (inny kod awarii).
        static volatile int* volatile adres = nullptr;
        *adres = 1;
        return 0;
    }
    if (tryb == "okno") {
        return pokaz_okno();
    }
    return 99;
}
