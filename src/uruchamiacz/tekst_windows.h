#pragma once
// Teksty z Windows dla jednostek uruchamiacza: UTF-16 systemu na UTF-8 dziennika i powiadomień, opis
// błędu systemu z jego kodem. Tylko nagłówek, dla *_windows.cpp.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace uruchamiacz::tekst_windows {

inline std::string utf8(const std::wstring& tekst) {
    if (tekst.empty()) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, tekst.data(), static_cast<int>(tekst.size()), nullptr, 0, nullptr, nullptr);
    std::string wynik(static_cast<size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, tekst.data(), static_cast<int>(tekst.size()), wynik.data(), n, nullptr, nullptr);
    return wynik;
}

inline std::string utf8(const std::filesystem::path& sciezka) {
    return utf8(sciezka.wstring());
}

// "co: komunikat systemu (kod N)"; komunikat bez końcowych znaków końca linii.
inline std::string opis_bledu(const std::string& co, DWORD kod) {
    wchar_t* bufor = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, kod, 0, reinterpret_cast<wchar_t*>(&bufor), 0, nullptr);
    std::wstring komunikat(bufor ? bufor : L"", n);
    LocalFree(bufor);
    while (!komunikat.empty() && (komunikat.back() == L'\n' || komunikat.back() == L'\r' || komunikat.back() == L' ' ||
                                  komunikat.back() == L'.')) {
        komunikat.pop_back();
    }
    return co + ": " + (komunikat.empty() ? std::string("błąd systemu") : utf8(komunikat)) + " (kod " +
           std::to_string(kod) + ")";
}

}  // namespace uruchamiacz::tekst_windows
