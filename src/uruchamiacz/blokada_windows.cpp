// Jeden pulpit naraz w Windows: nazwany muteks w przestrzeni nazw sesji (Local\), z identyfikatorem (SID)
// użytkownika i skrótem ścieżki katalogu w nazwie, więc inne sesje i inni użytkownicy tej samej sesji (runas)
// mają własne. Liczy się samo istnienie muteksu: trwa, dopóki ktoś trzyma do niego uchwyt (uruchamiacz,
// potem pulpit, do którego uchwyt przechodzi), a kończy się razem z ostatnim z nich, także po awarii.
// Pid pulpitu, którego muteks nie niesie, leży w pliku zelvano.pid katalogu.
#include "blokada.h"

#include <windows.h>
#include <sddl.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "tekst_windows.h"

namespace uruchamiacz {
namespace {

namespace fs = std::filesystem;

std::optional<std::wstring> sid_uzytkownika() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return std::nullopt;
    }
    DWORD rozmiar = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &rozmiar);
    std::string bufor(rozmiar, '\0');
    std::optional<std::wstring> wynik;
    LPWSTR tekst = nullptr;
    if (rozmiar > 0 && GetTokenInformation(token, TokenUser, bufor.data(), rozmiar, &rozmiar) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(bufor.data())->User.Sid, &tekst)) {
        wynik = tekst;
        LocalFree(tekst);
    }
    CloseHandle(token);
    return wynik;
}

// Skrót FNV-1a ścieżki bezwzględnej małymi literami (system plików Windows nie rozróżnia wielkości liter).
std::wstring skrot_katalogu(const fs::path& katalog) {
    std::error_code e;
    std::wstring tekst = fs::absolute(katalog, e).lexically_normal().wstring();
    while (tekst.size() > 3 && (tekst.back() == L'\\' || tekst.back() == L'/')) {
        tekst.pop_back();
    }
    if (!tekst.empty()) {
        CharLowerBuffW(tekst.data(), static_cast<DWORD>(tekst.size()));
    }
    std::uint64_t skrot = 14695981039346656037ull;
    for (const wchar_t znak : tekst) {
        skrot = (skrot ^ static_cast<std::uint16_t>(znak)) * 1099511628211ull;
    }
    wchar_t szesnastkowo[17];
    swprintf(szesnastkowo, 17, L"%016llx", static_cast<unsigned long long>(skrot));
    return szesnastkowo;
}

pid_t pid_z_pliku(const fs::path& plik) {
    const HANDLE h = CreateFileW(plik.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return 0;
    }
    char tekst[32] = {};
    DWORD n = 0;
    ReadFile(h, tekst, sizeof tekst - 1, &n, nullptr);
    CloseHandle(h);
    return static_cast<pid_t>(std::strtol(tekst, nullptr, 10));
}

}  // namespace

std::variant<Blokada, Juz_dziala, std::string> zajmij(const fs::path& katalog) {
    const std::optional<std::wstring> sid = sid_uzytkownika();
    if (!sid) {
        return tekst_windows::opis_bledu("Nie można ustalić użytkownika dla blokady", GetLastError());
    }
    const std::wstring nazwa = L"Local\\Zelvano-" + *sid + L"-" + skrot_katalogu(katalog);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, nazwa.c_str());
    const DWORD blad = GetLastError();
    if (mutex && blad != ERROR_ALREADY_EXISTS) {
        // Pid poprzedniego pulpitu przepada od razu: drugi start w czasie przygotowania folderu czyta brak
        // pliku, czyli "pid jeszcze nie zapisany", a nie pid, który mógł już dostać inny proces.
        DeleteFileW((katalog / nazwa_blokady).c_str());
        return Blokada{mutex};
    }
    if (mutex) {
        CloseHandle(mutex);
    }
    // Muteks istnieje (u innego procesu albo z wcześniejszego wywołania); odmowa dostępu też znaczy, że istnieje.
    if (mutex || blad == ERROR_ACCESS_DENIED) {
        return Juz_dziala{pid_z_pliku(katalog / nazwa_blokady)};
    }
    return tekst_windows::opis_bledu("Nie można zająć blokady " + tekst_windows::utf8(nazwa), blad);
}

void zwolnij(Blokada blokada) {
    if (blokada.mutex) {
        CloseHandle(blokada.mutex);
    }
}

}  // namespace uruchamiacz
