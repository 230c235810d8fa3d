// Katalog użytkownika w Windows: %LOCALAPPDATA%\Zelvano (FOLDERID_LocalAppData), data\ jako kopia plików
// instalacji. Pulpit czyta dane względem swojego katalogu roboczego; kopia, a nie dowiązanie, bo dowiązania
// w Windows wymagają uprawnień albo trybu dewelopera.
#include "katalog.h"

#include <windows.h>
#include <shlobj.h>

#include <array>
#include <fstream>
#include <vector>

#include "tekst_windows.h"

namespace uruchamiacz {
namespace {

namespace fs = std::filesystem;
using tekst_windows::opis_bledu;
using tekst_windows::utf8;

// Czy dwa pliki mają tę samą treść (oba do przeczytania); pliki danych są małe, więc porównanie całości.
bool te_same(const fs::path& a, const fs::path& b) {
    std::error_code e;
    // Sizes are compared first, so files of different size are never read. A missing or unreadable
    // file sets e and counts as different, which leads to a copy.
    if (!fs::is_regular_file(b, e) || fs::file_size(a, e) != fs::file_size(b, e) || e) {
        return false;
    }
    std::ifstream pa(a, std::ios::binary), pb(b, std::ios::binary);
    std::array<char, 64 * 1024> ba{}, bb{};
    while (pa && pb) {
        pa.read(ba.data(), ba.size());
        pb.read(bb.data(), bb.size());
        // Both streams read same-sized blocks, so when the files are the same size, a different
        // gcount or any differing byte means the content differs.
        if (pa.gcount() != pb.gcount() || !std::equal(ba.begin(), ba.begin() + pa.gcount(), bb.begin())) {
            return false;
        }
    }
    // Returns true only when both streams reached end of file; a read error that stopped a stream
    // early counts as different.
    return pa.eof() && pb.eof();
}

// Kopia pod nazwą obok, potem jedną zamianą na miejsce: pulpit nigdy nie widzi urwanego pliku.
std::optional<std::string> skopiuj(const fs::path& z, const fs::path& na) {
    // The temporary name sits in the same folder, so data\noty.wav gets data\.noty.wav.nowy.
    // MoveFileExW then puts it in place over the old file.
    const fs::path obok = na.parent_path() / (L"." + na.filename().wstring() + L".nowy");
    if (!CopyFileW(z.c_str(), obok.c_str(), FALSE)) {
        return opis_bledu("Nie można skopiować " + utf8(z) + " do " + utf8(na), GetLastError());
    }
    if (!MoveFileExW(obok.c_str(), na.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD kod = GetLastError();
        DeleteFileW(obok.c_str());
        return opis_bledu("Nie można skopiować " + utf8(z) + " do " + utf8(na), kod);
    }
    return std::nullopt;
}

}  // namespace

Instalacja instalacja_obok(const fs::path& uruchamiacz) {
    const fs::path folder = uruchamiacz.parent_path();
    return {folder / "zelvano-pulpit.exe", folder / "data"};
}

fs::path ten_program() {
    std::wstring sciezka(MAX_PATH, L'\0');
    for (;;) {
        // When the path is cut short, GetModuleFileNameW returns the full buffer size. So n equal
        // to the size means the buffer doubles and the call is tried again: 260, then 520, and so
        // on.
        const DWORD n = GetModuleFileNameW(nullptr, sciezka.data(), static_cast<DWORD>(sciezka.size()));
        if (n == 0) {
            return {};
        }
        if (n < sciezka.size()) {
            sciezka.resize(n);
            return fs::path(sciezka);
        }
        sciezka.resize(sciezka.size() * 2);
    }
}

bool jest_program(const fs::path& program) {
    const DWORD atrybuty = GetFileAttributesW(program.c_str());
    return atrybuty != INVALID_FILE_ATTRIBUTES && !(atrybuty & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<fs::path> katalog_uzytkownika() {
    PWSTR sciezka = nullptr;
    const HRESULT kod = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &sciezka);
    std::optional<fs::path> wynik;
    if (SUCCEEDED(kod) && sciezka && *sciezka) {
        wynik = fs::path(sciezka) / "Zelvano";
    }
    CoTaskMemFree(sciezka);
    return wynik;
}

std::optional<std::string> utworz_katalog(const fs::path& katalog) {
    fs::path biezacy;
    for (const auto& czesc : katalog) {
        biezacy /= czesc;
        if (biezacy == biezacy.root_name() || biezacy == biezacy.root_path()) {
            continue;
        }
        if (!CreateDirectoryW(biezacy.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            return opis_bledu("Nie można utworzyć katalogu " + utf8(biezacy), GetLastError());
        }
    }
    // ERROR_ALREADY_EXISTS also covers a plain file with the same name, so this check confirms the
    // path is a directory.
    const DWORD atrybuty = GetFileAttributesW(katalog.c_str());
    if (atrybuty == INVALID_FILE_ATTRIBUTES || !(atrybuty & FILE_ATTRIBUTE_DIRECTORY)) {
        return "Nie można utworzyć katalogu " + utf8(katalog);
    }
    return std::nullopt;
}

std::optional<std::string> przygotuj_dane(const fs::path& katalog, const fs::path& dane) {
    const fs::path cel = katalog / "data";
    std::error_code e;
    // A data entry that isn't a directory is removed first, so a real folder can take its place.
    if (fs::exists(fs::symlink_status(cel, e)) && !fs::is_directory(cel, e)) {
        fs::remove(cel, e);
    }
    if (!CreateDirectoryW(cel.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        return opis_bledu("Nie można utworzyć katalogu " + utf8(cel), GetLastError());
    }
    if (!fs::is_directory(dane, e)) {
        // Bez danych instalacji pulpit i tak rusza (bez dźwięku i ikony), jak z dowiązaniem w Linuksie.
        return std::nullopt;
    }
    // Only regular files at the top level are mirrored. Copies with identical content are skipped,
    // so a repeated start copies nothing.
    for (const auto& wpis : fs::directory_iterator(dane, e)) {
        if (!wpis.is_regular_file(e)) {
            continue;
        }
        const fs::path kopia = cel / wpis.path().filename();
        if (te_same(wpis.path(), kopia)) {
            continue;
        }
        if (auto blad = skopiuj(wpis.path(), kopia)) {
            return blad;
        }
    }
    // An error left in e by the listing or by an entry check is reported as unreadable
    // installation data.
    if (e) {
        return "Nie można odczytać danych instalacji " + utf8(dane);
    }
    return std::nullopt;
}

}  // namespace uruchamiacz
