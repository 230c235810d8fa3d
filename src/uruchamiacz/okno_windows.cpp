// Okno pulpitu w Windows, widziane z uruchamiacza: okno najwyższego poziomu procesu (EnumWindows), na
// wierzch przez SetForegroundWindow (uruchamiacz, właśnie uruchomiony przez użytkownika, ma do tego prawo
// i oddaje je pulpitowi przez AllowSetForegroundWindow), z przywróceniem zminimalizowanego. Pełny ekran
// w Windows nie jest stanem okna, który menedżer okien nadaje z zewnątrz: robi go Qt w pulpicie, więc
// uruchamiacz prosi o niego wiadomością okna (prosba_pelnego_ekranu) i patrzy, czy okno pokryło cały
// monitor bez ramki.
#include "okno.h"

#include <windows.h>

#include <thread>

#include "protokol.h"

namespace okno {
namespace {

using namespace std::chrono_literals;

struct Szukanie {
    DWORD pid = 0;
    HWND glowne = nullptr;
    HWND pierwsze = nullptr;
};

BOOL CALLBACK sprawdz(HWND okno, LPARAM dane) {
    auto* szukanie = reinterpret_cast<Szukanie*>(dane);
    DWORD pid = 0;
    GetWindowThreadProcessId(okno, &pid);
    if (pid != szukanie->pid || !IsWindowVisible(okno)) {
        return TRUE;
    }
    wchar_t tytul[16] = {};
    GetWindowTextW(okno, tytul, 16);
    if (std::wstring(tytul) == L"Zelvano") {
        szukanie->glowne = okno;
        return FALSE;
    }
    if (!szukanie->pierwsze) {
        szukanie->pierwsze = okno;
    }
    return TRUE;
}

// Okno główne procesu; bez niego (gdy wolno) pierwsze widoczne okno procesu.
HWND znajdz(pid_t pid, bool tylko_glowne) {
    Szukanie szukanie{static_cast<DWORD>(pid)};
    EnumWindows(sprawdz, reinterpret_cast<LPARAM>(&szukanie));
    return szukanie.glowne ? szukanie.glowne : tylko_glowne ? nullptr : szukanie.pierwsze;
}

// Pełny ekran, jak go robi Qt: okno bez paska tytułu, pokrywające cały monitor.
bool na_pelnym_ekranie(HWND okno) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT prostokat{};
    if (!GetMonitorInfoW(MonitorFromWindow(okno, MONITOR_DEFAULTTONEAREST), &monitor) ||
        !GetWindowRect(okno, &prostokat)) {
        return false;
    }
    return (GetWindowLongW(okno, GWL_STYLE) & WS_CAPTION) != WS_CAPTION && prostokat.left == monitor.rcMonitor.left &&
           prostokat.top == monitor.rcMonitor.top && prostokat.right == monitor.rcMonitor.right &&
           prostokat.bottom == monitor.rcMonitor.bottom;
}

}  // namespace

bool podnies(pid_t pid) {
    if (pid <= 0) {
        return false;
    }
    const HWND okno = znajdz(pid, false);
    if (!okno) {
        return false;
    }
    AllowSetForegroundWindow(static_cast<DWORD>(pid));
    if (IsIconic(okno)) {
        ShowWindow(okno, SW_RESTORE);
    }
    const auto koniec = std::chrono::steady_clock::now() + 2s;
    for (;;) {
        SetForegroundWindow(okno);
        BringWindowToTop(okno);
        if (GetForegroundWindow() == okno) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= koniec) {
            return false;
        }
        std::this_thread::sleep_for(100ms);
    }
}

bool pelny_ekran(pid_t pid, std::chrono::milliseconds czekanie, const std::atomic<bool>& przerwij) {
    if (pid <= 0) {
        return false;
    }
    const auto do_kiedy = std::chrono::steady_clock::now() + czekanie;
    HWND okno = nullptr;
    while (!(okno = znajdz(pid, true))) {
        if (przerwij || std::chrono::steady_clock::now() >= do_kiedy) {
            return false;
        }
        std::this_thread::sleep_for(100ms);
    }
    const UINT prosba = RegisterWindowMessageW(protokol::wiadomosc_pelnego_ekranu);
    const auto koniec = std::chrono::steady_clock::now() + 2s;
    for (;;) {
        if (na_pelnym_ekranie(okno)) {
            return true;
        }
        if (prosba == 0 || przerwij || std::chrono::steady_clock::now() >= koniec || !IsWindow(okno)) {
            return false;
        }
        PostMessageW(okno, prosba, 0, 0);
        std::this_thread::sleep_for(100ms);
    }
}

}  // namespace okno
