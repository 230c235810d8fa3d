// Jedna droga do pulpitu w Windows: pulpit działa tylko jako dziecko uruchamiacza zelvano.exe z własnego
// folderu (proces nadrzędny z migawki procesów, jego plik z QueryFullProcessImageNameW), a jego okno ma
// AppUserModelID uruchamiacza i polecenie ponownego uruchomienia, które przypięcie do paska zadań zapisuje.
#include "droga_startu.h"

#include <windows.h>
#include <propkey.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <QWidget>
#include <cwchar>
#include <optional>
#include <string>
#include <system_error>

#include "protokol.h"

namespace droga_startu {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* nazwa_uruchamiacza = L"zelvano.exe";

std::optional<DWORD> rodzic() {
    const HANDLE migawka = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (migawka == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::optional<DWORD> wynik;
    PROCESSENTRY32W wpis{};
    wpis.dwSize = sizeof wpis;
    for (BOOL jest = Process32FirstW(migawka, &wpis); jest; jest = Process32NextW(migawka, &wpis)) {
        if (wpis.th32ProcessID == GetCurrentProcessId()) {
            wynik = wpis.th32ParentProcessID;
            break;
        }
    }
    CloseHandle(migawka);
    return wynik;
}

std::optional<fs::path> plik_procesu(DWORD pid) {
    const HANDLE proces = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!proces) {
        return std::nullopt;
    }
    std::wstring sciezka(32768, L'\0');
    DWORD rozmiar = static_cast<DWORD>(sciezka.size());
    const BOOL jest = QueryFullProcessImageNameW(proces, 0, sciezka.data(), &rozmiar);
    CloseHandle(proces);
    if (!jest) {
        return std::nullopt;
    }
    sciezka.resize(rozmiar);
    return fs::path(sciezka);
}

std::optional<fs::path> ten_program() {
    std::wstring sciezka(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, sciezka.data(), static_cast<DWORD>(sciezka.size()));
    if (n == 0 || n >= sciezka.size()) {
        return std::nullopt;
    }
    sciezka.resize(n);
    return fs::path(sciezka);
}

// Tekst właściwości okna (VT_LPWSTR w pamięci COM, zwalniany przez PropVariantClear).
void ustaw_tekst(IPropertyStore* wlasciwosci, const PROPERTYKEY& klucz, const std::wstring& tekst) {
    PROPVARIANT wartosc;
    PropVariantInit(&wartosc);
    const size_t bajty = (tekst.size() + 1) * sizeof(wchar_t);
    auto* kopia = static_cast<wchar_t*>(CoTaskMemAlloc(bajty));
    if (!kopia) {
        return;
    }
    std::wmemcpy(kopia, tekst.c_str(), tekst.size() + 1);
    wartosc.vt = VT_LPWSTR;
    wartosc.pwszVal = kopia;
    wlasciwosci->SetValue(klucz, wartosc);
    PropVariantClear(&wartosc);
}

}  // namespace

bool uruchomiony_przez(const fs::path& program) {
    const std::optional<DWORD> pid = rodzic();
    if (!pid) {
        return false;
    }
    const std::optional<fs::path> plik = plik_procesu(*pid);
    std::error_code blad;
    return plik && fs::equivalent(*plik, program, blad) && !blad;
}

bool moze_dzialac() {
    const std::optional<fs::path> program = ten_program();
    const std::optional<DWORD> pid = rodzic();
    if (!program || !pid) {
        return true;
    }
    const std::optional<fs::path> plik = plik_procesu(*pid);
    if (!plik) {
        // Rodzic już się skończył albo nie da się go otworzyć: uruchamiacz czeka na pulpit do końca, więc
        // to nie on, ale pewności nie ma.
        return true;
    }
    std::error_code blad;
    return fs::equivalent(*plik, program->parent_path() / nazwa_uruchamiacza, blad) && !blad;
}

void przedstaw_okno(QWidget* okno) {
    SetCurrentProcessExplicitAppUserModelID(protokol::id_aplikacji);
    const std::optional<fs::path> program = ten_program();
    if (!okno || !program) {
        return;
    }
    IPropertyStore* wlasciwosci = nullptr;
    if (FAILED(SHGetPropertyStoreForWindow(reinterpret_cast<HWND>(okno->winId()), IID_IPropertyStore,
                                           reinterpret_cast<void**>(&wlasciwosci))) ||
        !wlasciwosci) {
        return;
    }
    const fs::path uruchamiacz = program->parent_path() / nazwa_uruchamiacza;
    // Polecenie i nazwa przed identyfikatorem: pasek zadań czyta je, gdy okno dostaje identyfikator.
    ustaw_tekst(wlasciwosci, PKEY_AppUserModel_RelaunchCommand, L"\"" + uruchamiacz.wstring() + L"\"");
    ustaw_tekst(wlasciwosci, PKEY_AppUserModel_RelaunchDisplayNameResource, L"Zelvano");
    ustaw_tekst(wlasciwosci, PKEY_AppUserModel_RelaunchIconResource, uruchamiacz.wstring() + L",0");
    ustaw_tekst(wlasciwosci, PKEY_AppUserModel_ID, protokol::id_aplikacji);
    wlasciwosci->Commit();
    wlasciwosci->Release();
}

}  // namespace droga_startu
