// Start po zalogowaniu w Windows: skrót Zelvano.lnk w folderze Autostart użytkownika (FOLDERID_Startup),
// zapisany przez IShellLinkW i IPersistFile; wskazuje uruchamiacz zelvano.exe z folderu pulpitu (z opcją
// --pelny-ekran, gdy start ma być na pełnym ekranie: pulpit nie ma wiersza poleceń, pełny ekran włącza
// uruchamiacz). Własny skrót program poznaje po opisie. Przełącznik „Aplikacji autostartu” Menedżera zadań
// (i Ustawień) nie rusza skrótu, tylko zapisuje w rejestrze użytkownika wartość binarną o nazwie skrótu
// (klucz StartupApproved\StartupFolder): pierwszy bajt 0x02 albo 0x06 to włączony, 0x03 albo 0x07 wyłączony;
// brak wartości to włączony.
#include "start_po_zalogowaniu.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace start_po_zalogowaniu {
namespace {

namespace fs = std::filesystem;

// Stałe teksty skrótu i linii dziennika startu po zalogowaniu (te same co wpisu XDG, gdzie się da): skrót
// czyta powłoka, a linie czytelnicy dziennika.
constexpr const wchar_t* nazwa_skrotu = L"Zelvano.lnk";
// Po tym opisie program poznaje własny skrót: tylko taki usuwa.
constexpr const wchar_t* znacznik = L"Zelvano: start po zalogowaniu";
constexpr const wchar_t* nazwa_uruchamiacza = L"zelvano.exe";
constexpr const wchar_t* klucz_zgody =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";
// Do pokazania w nawiasie przy "NIE" w oknie ustawień.
constexpr const char* gdzie_wylaczony = "wyłączone w Menedżerze zadań";

std::string utf8(const fs::path& sciezka) {
    const std::u8string tekst = sciezka.u8string();
    return std::string(tekst.begin(), tekst.end());
}

std::string z_kodem(const std::string& co, long kod) {
    char liczba[16];
    std::snprintf(liczba, sizeof liczba, "0x%08lx", static_cast<unsigned long>(kod));
    return co + " (kod " + liczba + ")";
}

// COM na wątku wywołującym na czas jednego ustawienia; wątek GUI Qt ma go już włączonego (OLE).
struct Com {
    HRESULT stan = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ~Com() {
        if (SUCCEEDED(stan)) {
            CoUninitialize();
        }
    }
    bool gotowy() const { return SUCCEEDED(stan) || stan == RPC_E_CHANGED_MODE; }
};

template <typename T>
struct Wskaznik {
    T* p = nullptr;
    ~Wskaznik() {
        if (p) {
            p->Release();
        }
    }
};

std::optional<fs::path> katalog_autostartu() {
    PWSTR sciezka = nullptr;
    const HRESULT kod = SHGetKnownFolderPath(FOLDERID_Startup, KF_FLAG_CREATE, nullptr, &sciezka);
    std::optional<fs::path> wynik;
    if (SUCCEEDED(kod) && sciezka) {
        wynik = fs::path(sciezka);
    }
    CoTaskMemFree(sciezka);
    return wynik;
}

std::optional<fs::path> ten_program() {
    std::wstring sciezka(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, sciezka.data(), static_cast<DWORD>(sciezka.size()));
        if (n == 0) {
            return std::nullopt;
        }
        if (n < sciezka.size()) {
            sciezka.resize(n);
            return fs::path(sciezka);
        }
        sciezka.resize(sciezka.size() * 2);
    }
}

// Cały skrót do pliku obok, potem jedną zamianą na miejsce: sesja widzi stary skrót albo nowy, nigdy urwany.
// Plik obok nie kończy się na .lnk, więc Autostart go nie uruchamia.
std::optional<std::string> zapisz_skrot(const fs::path& plik, const fs::path& program, bool pelny_ekran) {
    Wskaznik<IShellLinkW> skrot;
    HRESULT kod = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&skrot.p));
    if (FAILED(kod)) {
        return z_kodem("nie można utworzyć skrótu", kod);
    }
    skrot.p->SetPath(program.c_str());
    skrot.p->SetArguments(pelny_ekran ? L"--pelny-ekran" : L"");
    skrot.p->SetWorkingDirectory(program.parent_path().c_str());
    skrot.p->SetDescription(znacznik);
    skrot.p->SetIconLocation(program.c_str(), 0);
    Wskaznik<IPersistFile> zapis;
    kod = skrot.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&zapis.p));
    if (FAILED(kod)) {
        return z_kodem("nie można zapisać skrótu", kod);
    }
    const fs::path obok = plik.parent_path() / (L"." + plik.filename().wstring() + L"." +
                                                std::to_wstring(GetCurrentProcessId()) + L".tmp");
    kod = zapis.p->Save(obok.c_str(), TRUE);
    if (FAILED(kod)) {
        DeleteFileW(obok.c_str());
        return z_kodem("nie można zapisać pliku " + utf8(obok), kod);
    }
    if (!MoveFileExW(obok.c_str(), plik.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD blad = GetLastError();
        DeleteFileW(obok.c_str());
        return z_kodem("nie można zapisać pliku " + utf8(plik), static_cast<long>(blad));
    }
    return std::nullopt;
}

bool wlasny_skrot(const fs::path& plik) {
    Wskaznik<IShellLinkW> skrot;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&skrot.p)))) {
        return false;
    }
    Wskaznik<IPersistFile> odczyt;
    if (FAILED(skrot.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&odczyt.p))) ||
        FAILED(odczyt.p->Load(plik.c_str(), STGM_READ))) {
        return false;
    }
    wchar_t opis[INFOTIPSIZE] = {};
    return SUCCEEDED(skrot.p->GetDescription(opis, INFOTIPSIZE)) && std::wstring(opis) == znacznik;
}

// Czy Menedżer zadań wyłączył skrót (wartość o nazwie skrótu z pierwszym bajtem 0x03 albo 0x07).
bool wylaczony_w_rejestrze() {
    std::string dane(64, '\0');
    for (;;) {
        DWORD rozmiar = static_cast<DWORD>(dane.size());
        const LSTATUS kod = RegGetValueW(HKEY_CURRENT_USER, klucz_zgody, nazwa_skrotu, RRF_RT_REG_BINARY, nullptr,
                                         dane.data(), &rozmiar);
        if (kod == ERROR_MORE_DATA) {
            dane.resize(rozmiar);
            continue;
        }
        if (kod != ERROR_SUCCESS || rozmiar == 0) {
            return false;
        }
        return dane[0] == 0x03 || dane[0] == 0x07;
    }
}

// Zdejmuje wyłączenie Menedżera zadań: bez wartości skrót jest włączony. Nic albo kod błędu.
std::optional<long> zdejmij_wylaczenie() {
    HKEY klucz = nullptr;
    LSTATUS kod = RegOpenKeyExW(HKEY_CURRENT_USER, klucz_zgody, 0, KEY_SET_VALUE, &klucz);
    if (kod == ERROR_SUCCESS) {
        kod = RegDeleteValueW(klucz, nazwa_skrotu);
        RegCloseKey(klucz);
    }
    if (kod != ERROR_SUCCESS && kod != ERROR_FILE_NOT_FOUND) {
        return static_cast<long>(kod);
    }
    return std::nullopt;
}

// Zapis skrótu; nic albo opis błędu.
std::optional<std::string> zapisz(const fs::path& plik, bool pelny_ekran) {
    const std::optional<fs::path> program = ten_program();
    // Uruchamiacz leży w folderze pulpitu (zob. src/CMakeLists.txt).
    return program ? zapisz_skrot(plik, program->parent_path() / nazwa_uruchamiacza, pelny_ekran)
                   : std::optional<std::string>("nie można ustalić ścieżki programu");
}

std::variant<Zrobione, Blad> wlacz(const fs::path& katalog, bool pelny_ekran, bool wbrew_wylaczeniu) {
    const fs::path plik = katalog / nazwa_skrotu;
    if (const std::optional<std::string> blad = zapisz(plik, pelny_ekran)) {
        return Blad{"Nie udało się włączyć startu po zalogowaniu: " + *blad};
    }
    std::string opis = pelny_ekran ? "Start po zalogowaniu włączony, na pełnym ekranie" : "Start po zalogowaniu włączony";
    if (wylaczony_w_rejestrze()) {
        if (!wbrew_wylaczeniu) {
            return Zrobione{"Start po zalogowaniu wyłączony w Menedżerze zadań, skrót zapisany: " + utf8(plik)};
        }
        if (const std::optional<long> kod = zdejmij_wylaczenie()) {
            return Blad{"Nie udało się włączyć startu po zalogowaniu: " +
                        z_kodem(std::string("nie można zdjąć wyłączenia w Menedżerze zadań"), *kod)};
        }
        opis += " (zdjęto wyłączenie w Menedżerze zadań)";
    }
    return Zrobione{opis + ": " + utf8(plik)};
}

std::variant<Zrobione, Blad> wylacz(const fs::path& katalog) {
    const fs::path plik = katalog / nazwa_skrotu;
    if (GetFileAttributesW(plik.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD blad = GetLastError();
        if (blad == ERROR_FILE_NOT_FOUND || blad == ERROR_PATH_NOT_FOUND) {
            return Zrobione{"Start po zalogowaniu wyłączony, bez wpisu: " + utf8(plik)};
        }
        return Blad{"Nie udało się wyłączyć startu po zalogowaniu: " +
                    z_kodem("nie można odczytać " + utf8(plik), static_cast<long>(blad))};
    }
    if (!wlasny_skrot(plik)) {
        return Zrobione{"Start po zalogowaniu: wpis " + utf8(plik) + " nie pochodzi z Zelvano, zostaje bez zmian"};
    }
    if (!DeleteFileW(plik.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
        return Blad{"Nie udało się wyłączyć startu po zalogowaniu: " +
                    z_kodem("nie można usunąć " + utf8(plik), static_cast<long>(GetLastError()))};
    }
    return Zrobione{"Start po zalogowaniu wyłączony, usunięto wpis: " + utf8(plik)};
}

}  // namespace

std::variant<Zrobione, Blad> ustaw(const Ustawienie& ustawienie) {
    const Com com;
    if (!com.gotowy()) {
        return Blad{z_kodem("Nie udało się ustawić startu po zalogowaniu: COM niedostępny", com.stan)};
    }
    const std::optional<fs::path> katalog = katalog_autostartu();
    if (!katalog) {
        return Blad{"Nie udało się ustawić startu po zalogowaniu: nie można ustalić folderu Autostart"};
    }
    return ustawienie.wlaczony ? wlacz(*katalog, ustawienie.pelny_ekran, ustawienie.wbrew_wylaczeniu)
                               : wylacz(*katalog);
}

std::optional<std::string> wylaczony_w_systemie() {
    if (!wylaczony_w_rejestrze()) {
        return std::nullopt;
    }
    return gdzie_wylaczony;
}

std::optional<std::variant<Zrobione, Blad>> przywroc(const std::function<std::optional<Ustawienie>()>& odczyt) {
    const std::optional<Ustawienie> odczytane = odczyt();
    if (!odczytane || !odczytane->wlaczony || wylaczony_w_rejestrze()) {
        return std::nullopt;
    }
    const Ustawienie& ustawienie = *odczytane;
    const Com com;
    if (!com.gotowy()) {
        return Blad{z_kodem("Nie udało się przywrócić startu po zalogowaniu: COM niedostępny", com.stan)};
    }
    const std::optional<fs::path> katalog = katalog_autostartu();
    if (!katalog) {
        return Blad{"Nie udało się przywrócić startu po zalogowaniu: nie można ustalić folderu Autostart"};
    }
    const fs::path plik = *katalog / nazwa_skrotu;
    if (GetFileAttributesW(plik.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    if (const std::optional<std::string> blad = zapisz(plik, ustawienie.pelny_ekran)) {
        return Blad{"Nie udało się przywrócić startu po zalogowaniu: " + *blad};
    }
    return Zrobione{std::string(ustawienie.pelny_ekran ? "Start po zalogowaniu przywrócony, na pełnym ekranie: "
                                                       : "Start po zalogowaniu przywrócony: ") +
                    utf8(plik)};
}

}  // namespace start_po_zalogowaniu
