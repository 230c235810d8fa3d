// Pliki dziennika w Windows: CreateFileW z dzieleniem odczytu, zapisu i usuwania (czytelnik dziennika nie
// blokuje zmiany plików), MoveFileExW na miejsce starszego pliku, ReadFile z rury.
#include "plik_dziennika.h"

#include <windows.h>

#include <algorithm>

namespace plik_dziennika {
namespace {

// Plik keeps the HANDLE as an integer; this turns it back.
HANDLE uchwyt(const Plik& plik) {
    return reinterpret_cast<HANDLE>(plik.uchwyt);
}

}  // namespace

// OPEN_ALWAYS opens or creates the file, and CREATE_ALWAYS also empties an existing one. On
// failure uchwyt stays -1. If GetFileSizeEx fails, rozmiar stays 0, but the file is still returned
// open.
Plik otworz(const std::filesystem::path& sciezka, bool od_nowa) {
    Plik plik;
    const HANDLE h = CreateFileW(sciezka.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, od_nowa ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return plik;
    }
    LARGE_INTEGER rozmiar{};
    const LARGE_INTEGER zero{};
    if (GetFileSizeEx(h, &rozmiar)) {
        plik.rozmiar = static_cast<std::uintmax_t>(rozmiar.QuadPart);
    }
    // The position is moved to the end once, here; later writes continue from where the previous
    // write stopped.
    SetFilePointerEx(h, zero, nullptr, FILE_END);
    plik.uchwyt = reinterpret_cast<std::intptr_t>(h);
    return plik;
}

bool zapisz(const Plik& plik, std::string_view dane) {
    while (plik.uchwyt != -1 && !dane.empty()) {
        DWORD zapisane = 0;
        // WriteFile takes a DWORD count, so each call gets at most 2^30 bytes; 3 GiB of data needs
        // at least three calls. A call that writes 0 bytes ends with false, so the loop cannot
        // spin forever.
        const DWORD ile = static_cast<DWORD>(std::min<std::size_t>(dane.size(), 1u << 30));
        if (!WriteFile(uchwyt(plik), dane.data(), ile, &zapisane, nullptr) || zapisane == 0) {
            return false;
        }
        dane.remove_prefix(zapisane);
    }
    return plik.uchwyt != -1;
}

void zamknij(Plik& plik) {
    if (plik.uchwyt != -1) {
        CloseHandle(uchwyt(plik));
        plik.uchwyt = -1;
    }
}

char ostatni_bajt(const std::filesystem::path& sciezka) {
    char ostatni = '\n';
    // Opened with the same sharing as otworz, so the byte can be read while the log is open for
    // writing.
    const HANDLE h = CreateFileW(sciezka.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return ostatni;
    }
    LARGE_INTEGER rozmiar{};
    DWORD n = 0;
    if (GetFileSizeEx(h, &rozmiar) && rozmiar.QuadPart > 0) {
        LARGE_INTEGER miejsce{};
        miejsce.QuadPart = rozmiar.QuadPart - 1;
        // Seeks to size-1 and reads one byte. Any failure there sets the result back to '\n'.
        if (!SetFilePointerEx(h, miejsce, nullptr, FILE_BEGIN) || !ReadFile(h, &ostatni, 1, &n, nullptr) || n != 1) {
            ostatni = '\n';
        }
    }
    CloseHandle(h);
    return ostatni;
}

bool przenies(const std::filesystem::path& z, const std::filesystem::path& na) {
    // MOVEFILE_REPLACE_EXISTING lets an existing na be overwritten instead of failing.
    return MoveFileExW(z.c_str(), na.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::size_t czytaj(uruchamiacz::Wejscie wejscie, char* bufor, std::size_t rozmiar) {
    // Koniec rury (wszyscy piszący ją zamknęli) to ERROR_BROKEN_PIPE; pusty zapis piszącego daje 0 bajtów
    // bez błędu, a to jeszcze nie koniec.
    for (;;) {
        DWORD przeczytane = 0;
        // Any ReadFile failure, broken pipe included, returns 0. rozmiar is cast to DWORD.
        if (!ReadFile(static_cast<HANDLE>(wejscie), bufor, static_cast<DWORD>(rozmiar), &przeczytane, nullptr)) {
            return 0;
        }
        // A successful read of 0 bytes goes back into the loop.
        if (przeczytane > 0) {
            return przeczytane;
        }
    }
}

}  // namespace plik_dziennika
