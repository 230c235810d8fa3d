#include "uruchamiacz.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dziennik_plikowy.h"
#include "sygnaly_sesji.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

extern char** environ;

namespace uruchamiacz {
namespace {

namespace fs = std::filesystem;

std::string opis_bledu(const std::string& co, int numer) {
    return co + ": " + std::strerror(numer);
}

// Katalog i brakujące nadrzędne z prawami 0700 (jak katalogi XDG). Istniejący katalog programu, do którego
// zaglądać mogą grupa albo inni, traci ich prawa: leży w nim plik ustawień z tokenem. Gdy się nie da (katalog
// cudzy), start idzie dalej, bo sam plik ustawień zawęża swoje prawa przed zapisem tokenu.
bool utworz_katalogi(const fs::path& katalog, std::string& blad) {
    fs::path biezacy;
    for (const auto& czesc : katalog) {
        biezacy /= czesc;
        if (::mkdir(biezacy.c_str(), 0700) != 0 && errno != EEXIST) {
            blad = opis_bledu("Nie można utworzyć katalogu " + biezacy.string(), errno);
            return false;
        }
    }
    struct stat st {};
    if (::stat(katalog.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        blad = "Nie można utworzyć katalogu " + katalog.string();
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        ::chmod(katalog.c_str(), st.st_mode & 07700);
    }
    return true;
}

// Program, do którego idą sygnały sesji odebrane przez uruchamiacz, i ostatni taki sygnał (0: żadnego);
// zmienne bez blokad, więc wolno ich używać w obsłudze sygnału.
std::atomic<pid_t> program_sesji{0};
std::atomic<int> sygnal_od_sesji{0};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

void przekaz_sygnal(int sygnal) {
    const int zachowany = errno;
    sygnal_od_sesji.store(sygnal);
    if (const pid_t pid = program_sesji.load(); pid > 0) {
        ::kill(pid, sygnal);
    }
    errno = zachowany;
}

std::string dopisek_dziennika(const fs::path& dziennik) {
    return ". Szczegóły w pliku " + dziennik.string();
}

// Teksty wiersza poleceń: użycie (--help) i odesłanie do niego po błędzie.
constexpr const char* uzycie =
    "Użycie: zelvano [OPCJA]\n"
    "Pulpit liczb zamówień BaseLinkera w czterech wybranych statusach.\n"
    "\n"
    "Bez opcji uruchamia pulpit w katalogu użytkownika $XDG_DATA_HOME/zelvano\n"
    "(zwykle ~/.local/share/zelvano), a gdy pulpit już działa, wyciąga jego okno\n"
    "na wierzch. Wyjście pulpitu trafia tylko do dziennika zelvano.log w tym\n"
    "katalogu, także przy starcie z terminala. Bez ekranu (puste DISPLAY\n"
    "i WAYLAND_DISPLAY) polecenie mówi o tym w jednej linii i kończy się kodem 1.\n"
    "\n"
    "      --pelny-ekran  okno pulpitu od razu na pełnym ekranie (tak uruchamia\n"
    "                     go start po zalogowaniu z pełnym ekranem w ustawieniach);\n"
    "                     gdy pulpit już działa, wyciąga jego okno na wierzch\n"
    "                     i włącza pełny ekran\n"
    "  -h, --help         pokazuje tę pomoc i kończy\n"
    "      --version      pokazuje wersję i kończy\n"
    "\n"
    "Więcej: man zelvano\n";

Odpowiedz blad_wiersza(const std::string& tresc) {
    return {2, "", "zelvano: " + tresc + "\nWięcej informacji: zelvano --help\n"};
}

}  // namespace

std::variant<Odpowiedz, Start> wiersz_polecen(const std::vector<std::string>& argumenty, const std::string& wersja) {
    const Odpowiedz pomoc{0, uzycie, ""};
    const Odpowiedz wersja_programu{0, "zelvano " + wersja + "\n", ""};
    Start start;
    bool opcje = true;
    for (const std::string& argument : argumenty) {
        if (opcje && argument == "--") {
            opcje = false;
        } else if (opcje && argument.rfind("--", 0) == 0) {
            const std::string nazwa = argument.substr(2, argument.find('=') - 2);
            // Skrót długiej opcji: niepusty początek jej nazwy (wszystkie zaczynają się inną literą).
            const auto pasuje = [&](const std::string& pelna) {
                return !nazwa.empty() && pelna.rfind(nazwa, 0) == 0;
            };
            const char* pelna = pasuje("help")          ? "help"
                                : pasuje("version")     ? "version"
                                : pasuje("pelny-ekran") ? "pelny-ekran"
                                                        : nullptr;
            if (!pelna) {
                return blad_wiersza("nieznana opcja „" + argument + "”");
            }
            if (argument.find('=') != std::string::npos) {
                return blad_wiersza(std::string("opcja „--") + pelna + "” nie przyjmuje argumentu");
            }
            if (pelna == std::string("pelny-ekran")) {
                start.pelny_ekran = true;
                continue;
            }
            return pelna == std::string("help") ? pomoc : wersja_programu;
        } else if (opcje && argument.size() > 1 && argument[0] == '-') {
            // Krótkie opcje razem: pierwsza decyduje, tak jak w getopt.
            if (argument[1] == 'h') {
                return pomoc;
            }
            return blad_wiersza("nieznana opcja „-" + argument.substr(1, 1) + "”");
        } else {
            return blad_wiersza("zbędny argument „" + argument + "”");
        }
    }
    return start;
}

bool jest_ekran(const char* display, const char* wayland_display) {
    return (display && *display) || (wayland_display && *wayland_display);
}

bool przez_xwayland(const char* display, const char* wayland_display, const char* qt_qpa_platform) {
    const auto niepusta = [](const char* z) { return z && *z; };
    return niepusta(display) && niepusta(wayland_display) && !niepusta(qt_qpa_platform);
}

Instalacja instalacja_obok(const fs::path& uruchamiacz) {
    const fs::path prefiks = uruchamiacz.parent_path().parent_path();
    return {prefiks / "lib" / "zelvano" / "zelvano", prefiks / "share" / "zelvano"};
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

std::optional<std::string> przygotuj_katalog(const fs::path& katalog, const fs::path& dane) {
    std::string blad;
    if (!utworz_katalogi(katalog, blad)) {
        return blad;
    }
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
        return gotowe() ? std::nullopt : std::optional(opis_bledu("Nie można utworzyć dowiązania " + nowe.string(), numer));
    }
    if (::rename(nowe.c_str(), dowiazanie.c_str()) != 0) {
        const int numer = errno;
        fs::remove(nowe, e);
        // Kto inny mógł w tej chwili ustawić data/ (np. katalog w miejscu dowiązania przy starcie naraz).
        return gotowe() ? std::nullopt
                        : std::optional(opis_bledu("Nie można utworzyć dowiązania " + dowiazanie.string(), numer));
    }
    return std::nullopt;
}

std::variant<Blokada, Juz_dziala, std::string> zajmij(const fs::path& katalog) {
    const fs::path plik = katalog / nazwa_blokady;
    const int fd = ::open(plik.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return opis_bledu("Nie można otworzyć " + plik.string(), errno);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return Blokada{fd};
    }
    const int numer = errno;
    if (numer != EWOULDBLOCK) {
        ::close(fd);
        return opis_bledu("Nie można zająć " + plik.string(), numer);
    }
    char tekst[32] = {};
    const ssize_t n = ::pread(fd, tekst, sizeof tekst - 1, 0);
    ::close(fd);
    Juz_dziala wynik;
    if (n > 0) {
        wynik.pid = static_cast<pid_t>(std::strtol(tekst, nullptr, 10));
    }
    return wynik;
}

std::variant<Blokada, Juz_dziala, std::string> zajmij_katalog(const fs::path& katalog, const fs::path& dane) {
    std::string blad;
    if (!utworz_katalogi(katalog, blad)) {
        return blad;
    }
    auto zajecie = zajmij(katalog);
    if (const auto* blokada = std::get_if<Blokada>(&zajecie)) {
        if (auto blad_dowiazania = przygotuj_katalog(katalog, dane)) {
            ::close(blokada->fd);
            return *blad_dowiazania;
        }
    }
    return zajecie;
}

std::variant<Uruchomiony, std::string> uruchom_program(const Instalacja& instalacja, const fs::path& katalog,
                                                       Blokada blokada) {
    int rura[2];
    if (::pipe2(rura, O_CLOEXEC) != 0) {
        ::close(blokada.fd);
        return opis_bledu("Nie można utworzyć rury", errno);
    }
    // Wszystko przygotowane przed fork: po nim w dziecku tylko wywołania bezpieczne w sygnale.
    const std::string program = instalacja.program.string();
    const std::string miejsce = katalog.string();
    char nazwa[] = "zelvano";
    char* argv[] = {nazwa, nullptr};
    const char nie_ruszyl[] = "Nie można uruchomić programu\n";

    const pid_t pid = ::fork();
    if (pid < 0) {
        const int numer = errno;
        ::close(rura[0]);
        ::close(rura[1]);
        ::close(blokada.fd);
        return opis_bledu("Nie można uruchomić programu", numer);
    }
    if (pid == 0) {
        // Blokada zostaje otwarta po exec (bez FD_CLOEXEC); rura na standardowe wyjście i błędy.
        ::fcntl(blokada.fd, F_SETFD, 0);
        ::dup2(rura[1], STDOUT_FILENO);
        ::dup2(rura[1], STDERR_FILENO);
        ::signal(SIGPIPE, SIG_IGN);
        if (::chdir(miejsce.c_str()) == 0) {
            ::execve(program.c_str(), argv, environ);
        }
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, nie_ruszyl, sizeof nie_ruszyl - 1);
        ::_exit(127);
    }
    ::close(rura[1]);
    const std::string tekst = std::to_string(pid) + "\n";
    if (::ftruncate(blokada.fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = ::pwrite(blokada.fd, tekst.data(), tekst.size(), 0);
    }
    ::close(blokada.fd);
    return Uruchomiony{pid, rura[0]};
}

std::string opis_sygnalu(int sygnal) {
    static const std::map<int, const char*> opisy = {
        {SIGHUP, "zerwanie połączenia"},
        {SIGINT, "przerwanie z klawiatury"},
        {SIGQUIT, "wyjście z klawiatury"},
        {SIGILL, "niedozwolona instrukcja"},
        {SIGTRAP, "pułapka"},
        {SIGABRT, "przerwanie programu"},
        {SIGBUS, "błąd szyny"},
        {SIGFPE, "błąd arytmetyczny"},
        {SIGKILL, "zabicie"},
        {SIGSEGV, "naruszenie ochrony pamięci"},
        {SIGPIPE, "zerwany potok"},
        {SIGALRM, "budzik"},
        {SIGTERM, "prośba o zakończenie"},
        {SIGXCPU, "przekroczony limit czasu procesora"},
        {SIGXFSZ, "przekroczony limit rozmiaru pliku"},
        {SIGSYS, "niedozwolone wywołanie systemowe"},
    };
    const char* skrot = ::sigabbrev_np(sygnal);
    if (!skrot) {
        return "numer " + std::to_string(sygnal);
    }
    std::string wynik = std::string("SIG") + skrot;
    if (const auto opis = opisy.find(sygnal); opis != opisy.end()) {
        wynik += std::string(" (") + opis->second + ")";
    }
    return wynik;
}

bool sygnal_sesji(int sygnal) {
    return sygnaly_sesji::jest_sygnalem_sesji(sygnal);
}

void przekazuj_sygnaly_sesji(pid_t pid) {
    program_sesji.store(pid);
    sygnaly_sesji::obsluguj(przekaz_sygnal);
}

Koniec doczekaj(const Uruchomiony& program, const fs::path& dziennik, std::chrono::milliseconds okno) {
    const auto poczatek = std::chrono::steady_clock::now();
    dziennik_plikowy::przepisuj(program.wyjscie, dziennik);
    ::close(program.wyjscie);
    int stan = 0;
    while (::waitpid(program.pid, &stan, 0) < 0 && errno == EINTR) {
    }
    const bool w_oknie = std::chrono::steady_clock::now() - poczatek < okno;
    const bool od_sesji = sygnal_od_sesji.load() != 0;
    if (WIFSIGNALED(stan) && (od_sesji || sygnal_sesji(WTERMSIG(stan)))) {
        const char* skrot = ::sigabbrev_np(WTERMSIG(stan));
        // Stałe teksty: linia o końcu od sesji; bajt w bajt jak linia samego programu (src/zelvano.cpp).
        dziennik_plikowy::dopisz(dziennik, std::string("Program zakończony przez sesję (SIG") + (skrot ? skrot : "?") + ")");
        return {0, std::nullopt};
    }
    if (WIFSIGNALED(stan)) {
        const std::string linia = "Program zakończony sygnałem " + opis_sygnalu(WTERMSIG(stan));
        dziennik_plikowy::dopisz(dziennik, linia);
        return {1, linia + dopisek_dziennika(dziennik)};
    }
    const int kod = WIFEXITED(stan) ? WEXITSTATUS(stan) : 1;
    if (kod != 0 && w_oknie && !od_sesji) {
        return {kod, "Program nie uruchomił się (kod wyjścia " + std::to_string(kod) + ")" +
                         dopisek_dziennika(dziennik)};
    }
    return {kod, std::nullopt};
}

std::string blad_uruchomienia(const std::string& blad, const fs::path& dziennik) {
    dziennik_plikowy::dopisz(dziennik, blad);
    return blad + dopisek_dziennika(dziennik);
}

std::string brak_ekranu(const fs::path& dziennik) {
    return blad_uruchomienia("Brak ekranu (puste DISPLAY i WAYLAND_DISPLAY): Zelvano działa tylko w sesji graficznej",
                             dziennik);
}

}  // namespace uruchamiacz
