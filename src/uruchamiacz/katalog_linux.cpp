// Katalog użytkownika w systemach POSIX: katalog XDG z prawami 0700, data/ jako dowiązanie do plików
// instalacji.
#include "katalog.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "blad_systemu.h"
#include "katalogi_linux.h"
#include "uruchamiacz_systemu.h"

namespace uruchamiacz {
namespace {

namespace fs = std::filesystem;

const char* katalog_domowy() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    const passwd* konto = ::getpwuid(::getuid());
    return konto ? konto->pw_dir : nullptr;
}

}  // namespace

Instalacja instalacja_obok(const fs::path& uruchamiacz) {
    const fs::path prefiks = uruchamiacz.parent_path().parent_path();
    return {prefiks / "lib" / "zelvano" / "zelvano", prefiks / "share" / "zelvano"};
}

fs::path ten_program() {
    std::error_code e;
    return fs::read_symlink("/proc/self/exe", e);
}

bool jest_program(const fs::path& program) {
    return ::access(program.c_str(), X_OK) == 0;
}

std::optional<fs::path> katalog_uzytkownika(const char* xdg_data_home, const char* home) {
    if (xdg_data_home && fs::path(xdg_data_home).is_absolute()) {
        return fs::path(xdg_data_home) / "zelvano";
    }
    if (home && fs::path(home).is_absolute()) {
        return fs::path(home) / ".local" / "share" / "zelvano";
    }
    return std::nullopt;
}

std::optional<fs::path> katalog_uzytkownika() {
    return katalog_uzytkownika(std::getenv("XDG_DATA_HOME"), katalog_domowy());
}

// Katalog i brakujące nadrzędne z prawami 0700 (jak katalogi XDG). Istniejący katalog programu, do którego
// zaglądać mogą grupa albo inni, traci ich prawa: leży w nim plik ustawień z tokenem. Gdy się nie da (katalog
// cudzy), start idzie dalej, bo sam plik ustawień zawęża swoje prawa przed zapisem tokenu.
std::optional<std::string> utworz_katalog(const fs::path& katalog) {
    if (std::optional<std::string> blad = katalogi::utworz_0700(katalog, "Nie można utworzyć katalogu")) {
        return blad;
    }
    struct stat st {};
    if (::stat(katalog.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
        ::chmod(katalog.c_str(), st.st_mode & 07700);
    }
    return std::nullopt;
}

std::optional<std::string> przygotuj_dane(const fs::path& katalog, const fs::path& dane) {
    const fs::path dowiazanie = katalog / "data";
    // Gotowe, gdy data/ wskazuje na pliki instalacji albo jest własnym katalogiem użytkownika (ten zostaje).
    // Zwykły plik o tej nazwie nie jest katalogiem danych: program nie znalazłby w nim dźwięku ani ikony,
    // więc jest wymieniany jak dowiązanie w złe miejsce.
    const auto gotowe = [&] {
        std::error_code e;
        const fs::file_status stan = fs::symlink_status(dowiazanie, e);
        return fs::is_symlink(stan) ? fs::read_symlink(dowiazanie, e) == dane : fs::is_directory(stan);
    };
    if (gotowe()) {
        return std::nullopt;
    }
    // Nowe dowiązanie obok i podmiana jednym rename: data/ nie znika ani na chwilę. Nazwa obok jest własna
    // dla procesu i wywołania, więc równoczesne przygotowania nie zabierają sobie nawzajem dowiązań.
    static std::atomic<unsigned> licznik{0};
    const fs::path nowe =
        katalog / (".data.nowe." + std::to_string(::getpid()) + "." + std::to_string(licznik.fetch_add(1)));
    std::error_code e;
    if (::symlink(dane.c_str(), nowe.c_str()) != 0) {
        const int numer = errno;
        return gotowe() ? std::nullopt
                        : std::optional(blad_systemu::opis("Nie można utworzyć dowiązania " + nowe.string(), numer));
    }
    if (::rename(nowe.c_str(), dowiazanie.c_str()) != 0) {
        const int numer = errno;
        fs::remove(nowe, e);
        // Kto inny mógł w tej chwili ustawić data/ (np. katalog w miejscu dowiązania przy starcie naraz).
        return gotowe() ? std::nullopt
                        : std::optional(
                              blad_systemu::opis("Nie można utworzyć dowiązania " + dowiazanie.string(), numer));
    }
    return std::nullopt;
}

}  // namespace uruchamiacz
