// Nowy plik w Windows: CreateFileW z CREATE_NEW (ścieżka z UTF-8 na UTF-16); prawa daje katalog
// użytkownika, więc zawężenie sprawdza tylko rodzaj pliku, otwartego bez pójścia za dowiązaniem
// (FILE_FLAG_OPEN_REPARSE_POINT).
#include "nowy_plik.h"

#include <windows.h>

#include <string>

namespace nowy_plik {
namespace {

// Ścieżka UTF-8 w UTF-16 interfejsu Windows; pusta, gdy to nie UTF-8.
std::wstring szerokie(const char* sciezka) {
    // Called first with a null buffer and length -1, this returns the UTF-16 length including the
    // terminating null. MB_ERR_INVALID_CHARS makes invalid UTF-8 yield 0, and every caller treats
    // the resulting empty string as failure.
    const int ile = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, sciezka, -1, nullptr, 0);
    if (ile <= 0) {
        return {};
    }
    std::wstring wynik(static_cast<std::size_t>(ile), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, sciezka, -1, wynik.data(), ile);
    // The buffer was sized with the terminator, so dropping it leaves only the path. For example,
    // "a.db" gives ile 5 and a string of length 4.
    wynik.pop_back();
    return wynik;
}

}  // namespace

bool utworz(const char* sciezka) {
    const std::wstring nazwa = szerokie(sciezka);
    if (nazwa.empty()) {
        return false;
    }
    // CREATE_NEW fails when anything already sits at the path, so no existing file, directory or
    // reparse point is opened. The handle closes at once, leaving an empty file.
    const HANDLE plik = CreateFileW(nazwa.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (plik == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(plik);
    return true;
}

Zawezenie tylko_dla_wlasciciela(const char* sciezka) {
    const std::wstring nazwa = szerokie(sciezka);
    if (nazwa.empty()) {
        return Zawezenie::nie_da_sie;
    }
    // Sama ścieżka, bez pójścia za dowiązaniem (punktem ponownej analizy): co otwarte, to sprawdzone.
    const HANDLE plik =
        CreateFileW(nazwa.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A missing file or missing directory on the path means brak_pliku. Any other failure, such as
    // access denied, gives nie_da_sie.
    if (plik == INVALID_HANDLE_VALUE) {
        const DWORD blad = GetLastError();
        return blad == ERROR_FILE_NOT_FOUND || blad == ERROR_PATH_NOT_FOUND ? Zawezenie::brak_pliku
                                                                             : Zawezenie::nie_da_sie;
    }
    // This starts as nie_da_sie so that a failed GetFileInformationByHandle keeps that result.
    Zawezenie wynik = Zawezenie::nie_da_sie;
    BY_HANDLE_FILE_INFORMATION informacje{};
    if (GetFileType(plik) != FILE_TYPE_DISK) {
        wynik = Zawezenie::nie_zwykly_plik;
    } else if (GetFileInformationByHandle(plik, &informacje)) {
        // The handle was opened without following links, so a symbolic link or junction shows the
        // reparse-point bit and is classified, not followed.
        const DWORD nie_zwykly = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;
        wynik = (informacje.dwFileAttributes & nie_zwykly) != 0 ? Zawezenie::nie_zwykly_plik
                                                                 : Zawezenie::tylko_wlasciciel;
    }
    CloseHandle(plik);
    return wynik;
}

bool dowiazanie_bez_celu(const char* sciezka) {
    const std::wstring nazwa = szerokie(sciezka);
    if (nazwa.empty()) {
        return false;
    }
    // These are the attributes of the link itself. A path with no attributes, or without the
    // reparse-point bit, is never reported as a dangling link.
    const DWORD atrybuty = GetFileAttributesW(nazwa.c_str());
    if (atrybuty == INVALID_FILE_ATTRIBUTES || (atrybuty & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return false;
    }
    // Otwarcie idzie za dowiązaniem: brak celu to brak pliku albo ścieżki.
    const HANDLE cel = CreateFileW(nazwa.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (cel != INVALID_HANDLE_VALUE) {
        CloseHandle(cel);
        return false;
    }
    const DWORD blad = GetLastError();
    // Other errors, such as access denied, return false because the target may still exist.
    return blad == ERROR_FILE_NOT_FOUND || blad == ERROR_PATH_NOT_FOUND;
}

bool nie_zwykly_plik(const char* sciezka) {
    const std::wstring nazwa = szerokie(sciezka);
    if (nazwa.empty()) {
        return false;
    }
    // Za dowiązaniem, bez prawa odczytu ani zapisu: tylko rodzaj pliku.
    const HANDLE plik = CreateFileW(nazwa.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (plik == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION informacje{};
    // This open follows links, so the mask omits the reparse-point bit. A link to a directory
    // counts, while a failed information call yields false.
    const bool nie_zwykly = GetFileType(plik) != FILE_TYPE_DISK ||
                            (GetFileInformationByHandle(plik, &informacje) &&
                             (informacje.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0);
    CloseHandle(plik);
    return nie_zwykly;
}

}  // namespace nowy_plik
