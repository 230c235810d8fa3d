/*
 * Starts and drives the outside processes that end-to-end tests need on Linux: a virtual X server
 * with a window manager, an optional sound server, a private session bus with mock services, a
 * nested Wayland compositor, the program under test and other background processes. Every child is
 * started by uruchom, which forks it into its own process group with a death signal and redirected
 * descriptors. zabij ends a group with SIGTERM and then SIGKILL. Ekran::srodowisko builds the
 * environment that its helpers, Kompozytor and Program hand to their children. Failures land in
 * blad and powod_pominiecia, and destructors kill processes and remove temporary directories.
 */
#include "program_e2e.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <QColor>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "falszywy_baselinker.h"
#include "pomoce.h"

// The process environment, which srodowisko_bez_sesji copies with some variables filtered out.
extern char** environ;

namespace program_e2e {
namespace {

// Program o tej nazwie jest w katalogach PATH (plik wykonywalny).
bool jest_w_sciezce(const std::string& program) {
    // Empty PATH entries are skipped here, while znajdz_program treats them as the current
    // directory.
    const char* path = std::getenv("PATH");
    std::stringstream katalogi(path ? path : "/usr/bin:/bin");
    std::string katalog;
    while (std::getline(katalogi, katalog, ':')) {
        if (!katalog.empty() && ::access((std::filesystem::path(katalog) / program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Proces testów nie potrzebuje prawdziwego ekranu: jego QApplication (wspólny main testów) ma działać
// także bez DISPLAY, również przy wyszukiwaniu testów przez CTest, które nie dostaje zmiennych testu.
// Ustawione przed main, bo QApplication powstaje na jego początku.
const bool platforma_offscreen = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // This runs during static initialisation, before main builds QApplication, and overwrite flag
    // 1 replaces any value the caller set.
    return true;
}();

// mkdtemp rewrites the trailing XXXXXX inside wzor's own buffer, so after success wzor names the
// new directory, created with mode 0700. On failure the empty path tells callers to stop.
std::filesystem::path nowy_katalog_tymczasowy(const char* przedrostek) {
    std::string wzor = (std::filesystem::temp_directory_path() / (std::string(przedrostek) + "-XXXXXX")).string();
    if (!::mkdtemp(wzor.data())) {
        return {};
    }
    return wzor;
}

bool zaczyna_sie(const std::string& tekst, const std::string& poczatek) {
    // compare with a count past the end of tekst still compares only what exists and returns
    // nonzero, so a text shorter than the prefix never matches.
    return tekst.compare(0, poczatek.size(), poczatek) == 0;
}

// Środowisko procesu testów bez zmiennych, które wskazywałyby obcy ekran, sesję albo serwer dźwięku.
std::vector<std::string> srodowisko_bez_sesji() {
    // Each entry ends in '=', so only that exact name is dropped: "DISPLAY=:0" is removed while
    // "DISPLAYX=1" is kept. Callers then append their own values for these names.
    static const char* pomijane[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=",
                                     "DBUS_SESSION_BUS_ADDRESS=", "PULSE_SERVER=", "XAUTHORITY=",
                                     "XDG_SESSION_TYPE=", "XDG_CONFIG_HOME="};
    std::vector<std::string> wynik;
    for (char** e = environ; e && *e; ++e) {
        const std::string zmienna(*e);
        bool pomin = false;
        for (const char* p : pomijane) {
            pomin = pomin || zaczyna_sie(zmienna, p);
        }
        if (!pomin) {
            wynik.push_back(zmienna);
        }
    }
    return wynik;
}

// Redirections for one child. An empty katalog leaves the working directory unchanged. uruchom
// duplicates the given descriptors, so the caller still owns and closes its own.
struct Przekierowania {
    std::optional<std::filesystem::path> katalog;
    int wyjscie = -1;                               // fd na standardowe wyjście; -1: /dev/null
    std::optional<std::filesystem::path> bledy;     // plik na standardowe wyjście błędów; brak: /dev/null
    int dodatkowy = -1;                             // fd przekazany dziecku jako 3
};

// Pełna ścieżka programu z PATH (szukana przed fork, bo po nim wolno tylko wywołania bezpieczne w sygnale).
std::string znajdz_program(const std::string& nazwa) {
    // A name containing '/' is used as given. A name not found in PATH is returned bare, so execve
    // fails in the child and it exits with 127.
    if (nazwa.find('/') != std::string::npos) {
        return nazwa;
    }
    const char* sciezka = std::getenv("PATH");
    std::istringstream katalogi(sciezka ? sciezka : "/usr/local/bin:/usr/bin:/bin");
    std::string katalog;
    while (std::getline(katalogi, katalog, ':')) {
        const std::string kandydat = (katalog.empty() ? std::string(".") : katalog) + "/" + nazwa;
        if (::access(kandydat.c_str(), X_OK) == 0) {
            return kandydat;
        }
    }
    return nazwa;
}

// Uruchamia proces we własnej grupie procesów (do zabicia razem z dziećmi); -1, gdy się nie dało.
// Proces dostaje SIGKILL, gdy proces testów zginie bez sprzątania (abort, przekroczony czas w CTest),
// więc Xvfb, openbox i program nie zostają po przerwanym teście.
pid_t uruchom(const std::vector<std::string>& argv, const std::vector<std::string>& env, const Przekierowania& p) {
    // Both argument arrays are built before fork because the child may not allocate. Their
    // pointers refer to the caller's strings, which stay alive in the child's copy of memory until
    // execve. The parent returns the pid at once, or -1 when fork fails, and never waits here.
    const std::string program = znajdz_program(argv.at(0));
    std::vector<char*> a;
    for (const auto& s : argv) {
        a.push_back(const_cast<char*>(s.c_str()));
    }
    a.push_back(nullptr);
    std::vector<char*> e;
    for (const auto& s : env) {
        e.push_back(const_cast<char*>(s.c_str()));
    }
    e.push_back(nullptr);
    const std::string bledy = p.bledy ? p.bledy->string() : std::string("/dev/null");
    const std::string katalog = p.katalog ? p.katalog->string() : std::string();
    // Recorded before fork for the check below: if the parent dies between fork and prctl, no
    // death signal will come, and getppid then differs.
    const pid_t rodzic = ::getpid();

    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    // Dziecko: tylko wywołania bezpieczne po fork w procesie wielowątkowym.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != rodzic) {
        ::_exit(127);
    }
    // The child inherits the test process's signal mask and ignored dispositions, and both survive
    // execve, so they are reset to defaults for these signals.
    sigset_t pusty;
    sigemptyset(&pusty);
    ::sigprocmask(SIG_SETMASK, &pusty, nullptr);
    struct sigaction domyslna {};
    domyslna.sa_handler = SIG_DFL;
    for (int sygnal : {SIGPIPE, SIGTERM, SIGINT, SIGCHLD, SIGHUP}) {
        ::sigaction(sygnal, &domyslna, nullptr);
    }
    // fd na miejscu docelowym; źródło zamykane, jeśli to nie jedno z przekierowanych.
    auto przenies = [](int zrodlo, int cel) {
        if (zrodlo < 0 || ::dup2(zrodlo, cel) < 0) {
            ::_exit(127);
        }
        if (zrodlo > 3) {
            ::close(zrodlo);
        }
    };
    if (p.dodatkowy >= 0) {
        // Najpierw na bok (powyżej 10), żeby przekierowania 0-2 go nie zamazały; dup2 zdejmuje FD_CLOEXEC.
        przenies(::fcntl(p.dodatkowy, F_DUPFD, 10), 3);
    }
    przenies(::open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
    // The caller's pipe end carries O_CLOEXEC, and dup2 onto 1 clears that flag on the copy, so
    // the child's standard output survives execve.
    przenies(p.wyjscie >= 0 ? ::fcntl(p.wyjscie, F_DUPFD_CLOEXEC, 10) : ::open("/dev/null", O_WRONLY | O_CLOEXEC), 1);
    // O_APPEND lets several writers share one log, as Proces_w_tle does when stdout and stderr go
    // to the same file.
    przenies(::open(bledy.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600), 2);
    if (p.katalog && ::chdir(katalog.c_str()) != 0) {
        ::_exit(127);
    }
    ::execve(program.c_str(), a.data(), e.data());
    ::_exit(127);
}

std::optional<int> poczekaj(pid_t pid, std::chrono::milliseconds limit);

// Kończy grupę procesów: najpierw SIGTERM (Xvfb sprząta wtedy gniazdo i blokadę ekranu), po chwili SIGKILL.
void zabij(pid_t& pid, std::chrono::milliseconds na_sprzatanie = 2s) {
    if (pid <= 0) {
        return;
    }
    ::kill(-pid, SIGTERM);
    if (!poczekaj(pid, na_sprzatanie)) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        int st = 0;
        ::waitpid(pid, &st, 0);
    }
    ::kill(-pid, SIGKILL);
    pid = -1;
}

int kod_z_statusu(int st) {
    // Shell-style exit codes: a normal exit gives its status, and a signal gives 128 plus its
    // number, so SIGKILL (9) gives 137 and SIGTERM (15) gives 143.
    if (WIFEXITED(st)) {
        return WEXITSTATUS(st);
    }
    if (WIFSIGNALED(st)) {
        return 128 + WTERMSIG(st);
    }
    return -1;
}

// Czeka na koniec procesu najwyżej limit; nic, gdy nadal żyje.
std::optional<int> poczekaj(pid_t pid, std::chrono::milliseconds limit) {
    // Polls with WNOHANG every 5 ms. A waitpid error, for example a pid that was already reaped,
    // counts as finished with -1 rather than as still running. A zero limit gives exactly one
    // check.
    const auto termin = Zegar::now() + limit;
    for (;;) {
        int st = 0;
        const pid_t r = ::waitpid(pid, &st, WNOHANG);
        if (r == pid) {
            return kod_z_statusu(st);
        }
        if (r < 0) {
            return -1;
        }
        if (Zegar::now() >= termin) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(5ms);
    }
}

// Czyta wszystko z fd do końca albo do terminu.
std::string czytaj_wszystko(int fd, Zegar::time_point termin) {
    std::string wynik;
    char bufor[4096];
    for (;;) {
        // A remainder under 1 ms truncates to 0 and ends the loop. A hang-up makes poll return and
        // read return 0, which also ends it.
        const auto zostalo = std::chrono::duration_cast<std::chrono::milliseconds>(termin - Zegar::now()).count();
        if (zostalo <= 0) {
            break;
        }
        pollfd pfd{fd, POLLIN, 0};
        const int r = ::poll(&pfd, 1, static_cast<int>(zostalo));
        if (r <= 0) {
            break;
        }
        const ssize_t n = ::read(fd, bufor, sizeof bufor);
        if (n <= 0) {
            break;
        }
        wynik.append(bufor, static_cast<size_t>(n));
    }
    return wynik;
}

Wynik_polecenia wykonaj_polecenie(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                  std::chrono::milliseconds limit) {
    // stdout goes through a pipe and stderr to /dev/null. Output is read until EOF or the
    // deadline, the child then gets whatever time is left, and on timeout its group is killed and
    // kod becomes -1.
    Wynik_polecenia wynik;
    int rura[2];
    if (::pipe2(rura, O_CLOEXEC) != 0) {
        return wynik;
    }
    Przekierowania p;
    p.wyjscie = rura[1];
    pid_t pid = uruchom(argv, env, p);
    ::close(rura[1]);
    // The parent's write end is closed right after fork, or read would never see EOF and every
    // call would run to its deadline.
    if (pid < 0) {
        ::close(rura[0]);
        return wynik;
    }
    const auto termin = Zegar::now() + limit;
    wynik.wyjscie = czytaj_wszystko(rura[0], termin);
    ::close(rura[0]);
    // A deadline already passed becomes 0 ms, which gives one non-blocking check before the kill.
    const auto zostalo = std::max(std::chrono::milliseconds(0),
                                  std::chrono::duration_cast<std::chrono::milliseconds>(termin - Zegar::now()));
    const std::optional<int> kod = poczekaj(pid, zostalo);
    if (kod) {
        wynik.kod = *kod;
    } else {
        zabij(pid);
        wynik.kod = -1;
    }
    return wynik;
}

// Splits on any whitespace. Callers use it for xdotool window ids and for Xvfb's display number.
std::vector<std::string> slowa(const std::string& tekst) {
    std::vector<std::string> wynik;
    std::istringstream strumien(tekst);
    std::string slowo;
    while (strumien >> slowo) {
        wynik.push_back(slowo);
    }
    return wynik;
}

// New windows take focus and focus does not follow the pointer, so focus does not depend on where
// clicks left the mouse. There is one desktop, Alt+F4 closes, and a 1-pixel drag threshold
// applies.
constexpr const char* konfiguracja_openboxa = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse><dragThreshold>1</dragThreshold></mouse>
</openbox_config>
)";

}  // namespace

double sekundy(Zegar::time_point od, Zegar::time_point do_) {
    // For example, a 1500 ms gap gives 1.5.
    return std::chrono::duration<double>(do_ - od).count();
}

// --- Ekran ---

Serwer_dzwieku::Serwer_dzwieku() {
    // Both tools must be present: pactl is the readiness probe below.
    for (const char* program : {"pulseaudio", "pactl"}) {
        if (!jest_w_sciezce(program)) {
            powod_pominiecia = std::string("pominięty: brak programu ") + program +
                               " (instaluj_zaleznosci.sh pomija pulseaudio, gdy usunąłby serwer dźwięku pulpitu)";
            blad = powod_pominiecia;
            return;
        }
    }
    katalog = nowy_katalog_tymczasowy("zelvano-pulse");
    if (katalog.empty()) {
        blad = "brak katalogu tymczasowego";
        return;
    }
    // HOME, runtime, config and state all point into the temporary directory, so the daemon does
    // not touch the desktop's own sound session.
    std::filesystem::create_directories(katalog / "run");
    std::vector<std::string> env = srodowisko_bez_sesji();
    env.push_back("HOME=" + katalog.string());
    env.push_back("XDG_RUNTIME_DIR=" + (katalog / "run").string());
    env.push_back("XDG_CONFIG_HOME=" + (katalog / "config").string());
    env.push_back("PULSE_RUNTIME_PATH=" + (katalog / "run").string());
    env.push_back("PULSE_STATE_PATH=" + (katalog / "stan").string());
    Przekierowania p;
    p.bledy = katalog / "pulse.log";
    const std::string gniazdo = (katalog / "run" / "pulse.sock").string();
    // --daemonize=no keeps the returned pid as the daemon itself, which zabij needs. The null sink
    // "cisza" gives playback a target, and the unix socket with anonymous authentication is the
    // one adres() reports.
    pid = uruchom({"pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--disable-shm=yes",
                   "--use-pid-file=no", "--system=no", "--disallow-module-loading", "--realtime=no",
                   "--high-priority=no", "--load=module-null-sink sink_name=cisza",
                   "--load=module-native-protocol-unix auth-anonymous=1 socket=" + gniazdo},
                  env, p);
    // A failed start short-circuits, so nothing is polled. Otherwise pactl info is retried every
    // 100 ms for up to 15 s.
    if (pid < 0 ||
        !pomoce::czekaj_z_petla_qt([&] { return wykonaj_polecenie({"pactl", "-s", adres(), "info"}, env, 2s).kod == 0; },
                                   15s, 100ms)) {
        blad = "pulseaudio nie jest gotowy";
    }
}

Serwer_dzwieku::~Serwer_dzwieku() {
    zabij(pid);
    // remove_all with an error code ignores failures during cleanup.
    if (!katalog.empty()) {
        std::error_code e;
        std::filesystem::remove_all(katalog, e);
    }
}

std::string Serwer_dzwieku::adres() const {
    // Must match the socket= argument given to the module at startup.
    return "unix:" + (katalog / "run" / "pulse.sock").string();
}

std::string Serwer_dzwieku::dziennik() const {
    std::ifstream plik(katalog / "pulse.log");
    return std::string(std::istreambuf_iterator<char>(plik), {});
}

Ekran::Ekran(bool dzwiek, const std::string& rozmiar) {
    (void)platforma_offscreen;
    // The runtime directory is restricted to its owner because XDG_RUNTIME_DIR is required to have
    // mode 0700.
    katalog = nowy_katalog_tymczasowy("zelvano-ekran");
    if (katalog.empty()) {
        blad = "nie ma katalogu tymczasowego";
        return;
    }
    std::filesystem::create_directories(katalog / "run");
    std::filesystem::permissions(katalog / "run", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(katalog / "config" / "openbox");

    // Xvfb sam wybiera wolny numer ekranu i podaje go przez fd 3.
    int rura[2];
    if (::pipe2(rura, O_CLOEXEC) != 0) {
        blad = "pipe";
        return;
    }
    Przekierowania p;
    p.bledy = katalog / "xvfb.log";
    p.dodatkowy = rura[1];
    pid_xvfb = uruchom({"Xvfb", "-displayfd", "3", "-screen", "0", rozmiar + "x24", "-nolisten", "tcp", "-noreset",
                        "-dpi", "96"},
                       srodowisko_bez_sesji(), p);
    ::close(rura[1]);
    if (pid_xvfb < 0) {
        ::close(rura[0]);
        blad = "Xvfb nie ruszył";
        return;
    }
    std::string numer;
    const auto termin = Zegar::now() + 15s;
    // Xvfb writes the display number followed by a newline, for example "99\n", which becomes
    // ":99". Reading happens in windows of at most 100 ms until a newline arrives or 15 s pass.
    while (numer.find('\n') == std::string::npos && Zegar::now() < termin) {
        const std::string kawalek = czytaj_wszystko(rura[0], std::min(termin, Zegar::now() + 100ms));
        numer += kawalek;
        // An empty window plus an exited Xvfb (a zero-time poczekaj returns a value) ends the wait
        // early. That check also reaps the process.
        if (kawalek.empty() && poczekaj(pid_xvfb, 0ms)) {
            break;
        }
    }
    ::close(rura[0]);
    const auto s = slowa(numer);
    if (s.empty()) {
        blad = "Xvfb nie podał numeru ekranu";
        return;
    }
    display = ":" + s[0];

    {
        // The inner block closes the stream, so the file is complete before openbox reads it.
        std::ofstream rc(katalog / "config" / "openbox" / "rc.xml");
        rc << konfiguracja_openboxa;
    }
    std::vector<std::string> env = srodowisko();
    env.push_back("HOME=" + katalog.string());
    env.push_back("XDG_CONFIG_HOME=" + (katalog / "config").string());
    env.push_back("XDG_CACHE_HOME=" + (katalog / "cache").string());
    Przekierowania po;
    po.bledy = katalog / "openbox.log";
    pid_openbox = uruchom({"openbox", "--config-file", (katalog / "config" / "openbox" / "rc.xml").string()}, env, po);
    if (pid_openbox < 0) {
        blad = "openbox nie ruszył";
        return;
    }
    // Menedżer okien gotowy, gdy wmctrl go widzi.
    if (!pomoce::czekaj_z_petla_qt([this] { return polecenie({"wmctrl", "-m"}, 2s).wyjscie.find("Openbox") != std::string::npos; },
                   15s, 100ms)) {
        blad = "openbox nie jest gotowy";
        return;
    }

    if (dzwiek) {
        serwer_dzwieku = std::make_unique<Serwer_dzwieku>();
        if (!serwer_dzwieku->gotowy()) {
            // The sound server's error and skip reason are copied, so callers look only at Ekran.
            blad = serwer_dzwieku->blad;
            powod_pominiecia = serwer_dzwieku->powod_pominiecia;
            return;
        }
    }
}

// The X connection is dropped under its lock first, while Xvfb still runs. Clients are then
// stopped before the server they use: the sound server, then openbox, then Xvfb.
Ekran::~Ekran() {
    {
        std::lock_guard<std::mutex> lock(blokada_x);
        polaczenie_x.reset();
    }
    serwer_dzwieku.reset();
    zabij(pid_openbox);
    zabij(pid_xvfb);
    if (!katalog.empty()) {
        std::error_code e;
        std::filesystem::remove_all(katalog, e);
    }
}

std::vector<std::string> Ekran::srodowisko() const {
    // Built afresh on each call from the filtered environment. Program removes entries by their
    // "NAME=" prefix, so these names are what an override must match.
    std::vector<std::string> env = srodowisko_bez_sesji();
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back("XDG_RUNTIME_DIR=" + (katalog / "run").string());
    // Własna konfiguracja: zapis okna ustawień pisze wpis startu po zalogowaniu, nie w katalogu domowym.
    env.push_back("XDG_CONFIG_HOME=" + (katalog / "config").string());
    // Szyna sesji, na której nikt nie słucha: bez niej libdbus uruchomiłby własną szynę dla ekranu
    // (dbus-launch --autolaunch), która przeżywa test. Test z szyną podaje własny adres.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (katalog / "brak-szyny").string());
    if (serwer_dzwieku) {
        env.push_back("PULSE_SERVER=" + serwer_dzwieku->adres());
    }
    return env;
}

Wynik_polecenia Ekran::polecenie(const std::vector<std::string>& argv, std::chrono::milliseconds limit) const {
    return wykonaj_polecenie(argv, srodowisko(), limit);
}

std::vector<std::string> Ekran::okna(const std::string& nazwa) const {
    // xdotool prints one decimal window id per line, and --name takes a pattern, not an exact
    // title.
    return slowa(polecenie({"xdotool", "search", "--onlyvisible", "--name", nazwa}).wyjscie);
}

std::vector<std::string> Ekran::okna_procesu(pid_t pid) const {
    return slowa(polecenie({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}).wyjscie);
}

std::string Ekran::nazwa_okna(const std::string& id) const {
    std::string n = polecenie({"xdotool", "getwindowname", id}).wyjscie;
    // xdotool ends the title with a newline, and callers compare titles exactly.
    while (!n.empty() && (n.back() == '\n' || n.back() == '\r')) {
        n.pop_back();
    }
    return n;
}

std::optional<std::string> Ekran::czekaj_na_okno(pid_t pid, const std::string& tytul,
                                                 std::chrono::milliseconds limit) const {
    std::optional<std::string> wynik;
    // Polls every 30 ms and returns the first window of the process whose title equals tytul
    // exactly, or nothing at the timeout.
    pomoce::czekaj_z_petla_qt(
        [&] {
            for (const auto& id : okna_procesu(pid)) {
                if (nazwa_okna(id) == tytul) {
                    wynik = id;
                    return true;
                }
            }
            return false;
        },
        limit, 30ms);
    return wynik;
}

std::optional<std::string> Ekran::czekaj_na_nowe_okno(pid_t pid, const std::vector<std::string>& przed,
                                                      std::chrono::milliseconds limit) const {
    std::optional<std::string> wynik;
    pomoce::czekaj_z_petla_qt(
        [&] {
            // With several new windows the last listed one wins: przed {"1","2"} and current
            // {"1","2","5","7"} give "7".
            for (const auto& id : okna_procesu(pid)) {
                if (std::find(przed.begin(), przed.end(), id) == przed.end()) {
                    wynik = id;
                }
            }
            return wynik.has_value();
        },
        limit, 30ms);
    return wynik;
}

std::optional<Geometria> Ekran::geometria(const std::string& id) const {
    // Parses xwininfo output and needs all four keys. atoi skips the spaces after a key, so "
    // Width: 640" gives 640. Fewer than four hits gives nothing.
    const Wynik_polecenia w = polecenie({"xwininfo", "-id", id});
    if (w.kod != 0) {
        return std::nullopt;
    }
    Geometria g;
    int znalezione = 0;
    std::istringstream strumien(w.wyjscie);
    std::string linia;
    auto wartosc = [&](const std::string& klucz, int& cel) {
        const auto poz = linia.find(klucz);
        if (poz != std::string::npos) {
            cel = std::atoi(linia.c_str() + poz + klucz.size());
            ++znalezione;
        }
    };
    while (std::getline(strumien, linia)) {
        wartosc("Absolute upper-left X:", g.x);
        wartosc("Absolute upper-left Y:", g.y);
        wartosc("Width:", g.szerokosc);
        wartosc("Height:", g.wysokosc);
    }
    return znalezione == 4 ? std::optional<Geometria>(g) : std::nullopt;
}

bool Ekran::klik(int x, int y) const {
    // A 0.15 s pause inside the same xdotool run lets the window see the pointer move before
    // button 1 is clicked.
    return polecenie({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "sleep", "0.15", "click", "1"})
               .kod == 0;
}

bool Ekran::aktywuj(const std::string& id) const {
    // --sync waits until the window is really active. The 5 s limit bounds that wait.
    return polecenie({"xdotool", "windowactivate", "--sync", id}, 5s).kod == 0;
}

bool Ekran::klawisz(const std::string& klawisze, const std::optional<std::string>& okno) const {
    if (okno && !aktywuj(*okno)) {
        return false;
    }
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "60"};
    // Each space-separated word is one key or combination, so "ctrl+s Return" sends two, 60 ms
    // apart.
    for (const auto& k : slowa(klawisze)) {
        argv.push_back(k);
    }
    return polecenie(argv, 30s).kod == 0;
}

bool Ekran::wpisz(const std::string& tekst, const std::optional<std::string>& okno) const {
    if (okno && !aktywuj(*okno)) {
        return false;
    }
    // The 40 ms per character explains the long 30 s limit for long texts.
    return polecenie({"xdotool", "type", "--delay", "40", tekst}, 30s).kod == 0;
}

bool Ekran::zamknij_przez_menedzera(const std::string& id) const {
    // -i reads the id as a number, and -c asks for a close the way the window manager does.
    return polecenie({"wmctrl", "-i", "-c", id}).kod == 0;
}

QImage Ekran::zrzut(const std::filesystem::path& plik) const {
    // ImageMagick's import captures the root window to a PNG. Conversion to RGB32 matches the
    // format of obraz. A failed capture gives a null image.
    if (polecenie({"import", "-window", "root", "png:" + plik.string()}, 15s).kod != 0) {
        return {};
    }
    return QImage(QString::fromStdString(plik.string())).convertToFormat(QImage::Format_RGB32);
}

QImage Ekran::zrzut() const {
    // Each call overwrites the same file in the display's temporary directory.
    return zrzut(katalog / "zrzut.png");
}

// Połączenie z serwerem X przez libxcb ładowaną w czasie działania: proces testów nie jest z nią linkowany
// i sam zostaje na platformie offscreen.
struct Ekran::Polaczenie_x {
    void* biblioteka = nullptr;
    xcb_connection_t* polaczenie = nullptr;
    xcb_window_t korzen = 0;
    decltype(&xcb_get_image) get_image = nullptr;
    decltype(&xcb_get_image_reply) get_image_reply = nullptr;
    decltype(&xcb_get_image_data) get_image_data = nullptr;
    decltype(&xcb_get_image_data_length) get_image_data_length = nullptr;
    decltype(&xcb_disconnect) disconnect = nullptr;

    ~Polaczenie_x() {
        if (polaczenie && disconnect) {
            disconnect(polaczenie);
        }
        if (biblioteka) {
            ::dlclose(biblioteka);
        }
    }
};

QImage Ekran::obraz(const Geometria& obszar) const {
    std::lock_guard<std::mutex> lock(blokada_x);
    if (!polaczenie_x) {
        // The connection is stored only after every step succeeds, so a failed attempt is retried
        // on the next call.
        auto p = std::make_shared<Polaczenie_x>();
        p->biblioteka = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!p->biblioteka) {
            return {};
        }
        auto symbol = [&](const char* nazwa) { return ::dlsym(p->biblioteka, nazwa); };
        auto connect = reinterpret_cast<decltype(&xcb_connect)>(symbol("xcb_connect"));
        auto has_error = reinterpret_cast<decltype(&xcb_connection_has_error)>(symbol("xcb_connection_has_error"));
        auto get_setup = reinterpret_cast<decltype(&xcb_get_setup)>(symbol("xcb_get_setup"));
        auto roots = reinterpret_cast<decltype(&xcb_setup_roots_iterator)>(symbol("xcb_setup_roots_iterator"));
        p->get_image = reinterpret_cast<decltype(&xcb_get_image)>(symbol("xcb_get_image"));
        p->get_image_reply = reinterpret_cast<decltype(&xcb_get_image_reply)>(symbol("xcb_get_image_reply"));
        p->get_image_data = reinterpret_cast<decltype(&xcb_get_image_data)>(symbol("xcb_get_image_data"));
        p->get_image_data_length =
            reinterpret_cast<decltype(&xcb_get_image_data_length)>(symbol("xcb_get_image_data_length"));
        p->disconnect = reinterpret_cast<decltype(&xcb_disconnect)>(symbol("xcb_disconnect"));
        if (!connect || !has_error || !get_setup || !roots || !p->get_image || !p->get_image_reply ||
            !p->get_image_data || !p->get_image_data_length || !p->disconnect) {
            return {};
        }
        p->polaczenie = connect(display.c_str(), nullptr);
        if (!p->polaczenie || has_error(p->polaczenie)) {
            return {};
        }
        // Only the first screen's root window is used.
        p->korzen = roots(get_setup(p->polaczenie)).data->root;
        polaczenie_x = p;
    }
    const Polaczenie_x& p = *polaczenie_x;
    // The request asks for a Z-pixmap with every plane (mask ~0u). The region is cast to the
    // 16-bit fields of the X protocol.
    const auto ciastko = p.get_image(p.polaczenie, XCB_IMAGE_FORMAT_Z_PIXMAP, p.korzen, static_cast<int16_t>(obszar.x),
                                     static_cast<int16_t>(obszar.y), static_cast<uint16_t>(obszar.szerokosc),
                                     static_cast<uint16_t>(obszar.wysokosc), ~0u);
    xcb_get_image_reply_t* odpowiedz = p.get_image_reply(p.polaczenie, ciastko, nullptr);
    if (!odpowiedz) {
        return {};
    }
    QImage wynik;
    // Ekran 24-bitowy: 32 bity na piksel, BGRX w kolejności bajtów maszyny, czyli QImage::Format_RGB32.
    const int dlugosc = p.get_image_data_length(odpowiedz);
    // For example, a 100×50 region needs at least 20000 bytes. Any other depth leaves the image
    // null.
    if (odpowiedz->depth == 24 && dlugosc >= obszar.szerokosc * obszar.wysokosc * 4) {
        // The QImage only wraps the reply's buffer, so copy() takes the pixels before that buffer
        // is released with free below.
        wynik = QImage(p.get_image_data(odpowiedz), obszar.szerokosc, obszar.wysokosc, obszar.szerokosc * 4,
                       QImage::Format_RGB32)
                    .copy();
    }
    std::free(odpowiedz);
    return wynik;
}

// --- Szyna sesji ---

namespace {

// Python systemu: moduł dbusmock jest w jego pakietach, nie w innych interpreterach z PATH.
constexpr const char* python_systemu = "/usr/bin/python3";

// @GNIAZDO@ is replaced with the socket path. EXTERNAL authentication relies on the socket's peer
// credentials. The policy lets any client own any name and eavesdrop, so each mock can claim the
// service name it imitates.
constexpr const char* konfiguracja_szyny = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@GNIAZDO@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// One mock service: its bus name, object path and interface, plus what dodaj installs on it.
struct Opis_zastepcy {
    const char* nazwa;
    const char* obiekt;
    const char* interfejs;
    // Metody: nazwa, sygnatura argumentów, sygnatura wyniku, kod w Pythonie (dbusmock AddMethod).
    std::vector<std::array<const char*, 4>> metody;
    // Własności interfejsu: nazwa i wartość początkowa jako argument dbus-send (dbusmock AddProperty).
    std::vector<std::array<const char*, 2>> wlasnosci = {};
};

Opis_zastepcy opis_zastepcy(Szyna_sesji::Usluga usluga) {
    // gnome and gnome_odmawia differ only in the code of Inhibit. An enum value outside the cases
    // yields an empty description.
    switch (usluga) {
        case Szyna_sesji::Usluga::portal:
            // Każda prośba dostaje własny obiekt Request; jego Close go usuwa, jak w portalu. Jak portal
            // w Debianie 12 pod GNOME odpowiada sukcesem, ale nie trzyma niczego u menedżera sesji.
            return {"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Inhibit",
                    {{"Inhibit", "sua{sv}", "o",
                      "ret = dbus.ObjectPath('/org/freedesktop/portal/desktop/request/1_1/zelvano%d' % len(objects)); "
                      "self.AddObject(ret, 'org.freedesktop.portal.Request', {}, "
                      "[('Close', '', '', 'self.RemoveObject(self.path)')])"}}};
        case Szyna_sesji::Usluga::gnome:
        case Szyna_sesji::Usluga::gnome_odmawia:
            // Jak gnome-session 43: prośba bez nazwy programu (tak ją przekazuje portal GNOME) to błąd; przyjęta
            // staje się obiektem Inhibitor z ciasteczkiem 7 na liście GetInhibitors, Uninhibit ją usuwa.
            return {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
                    {{"Inhibit", "susu", "u",
                      usluga == Szyna_sesji::Usluga::gnome_odmawia
                          ? "raise dbus.exceptions.DBusException('Inhibit refused', "
                            "name='org.gnome.SessionManager.GeneralError')"
                          : "if not args[0]:\n"
                            "    raise dbus.exceptions.DBusException('Application ID not specified', "
                            "name='org.gnome.SessionManager.GeneralError')\n"
                            "self.AddObject('/org/gnome/SessionManager/Inhibitor7', "
                            "'org.gnome.SessionManager.Inhibitor', {}, ["
                            "('GetAppId', '', 's', 'ret = %r' % args[0]), "
                            "('GetReason', '', 's', 'ret = %r' % args[2]), "
                            "('GetFlags', '', 'u', 'ret = dbus.UInt32(%d)' % args[3])])\n"
                            "ret = dbus.UInt32(7)"},
                     {"Uninhibit", "u", "",
                      "self.RemoveObject('/org/gnome/SessionManager/Inhibitor%d' % args[0])"},
                     {"GetInhibitors", "", "ao",
                      "ret = dbus.Array([dbus.ObjectPath(k) for k in objects "
                      "if k.startswith('/org/gnome/SessionManager/Inhibitor')], signature='o')"}}};
        case Szyna_sesji::Usluga::powloka:
            // Jak gnome-shell 43 tuż po zalogowaniu: przegląd okien otwarty, OverviewActive do odczytu i zapisu.
            return {"org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", {}, {{{"OverviewActive", "variant:boolean:true"}}}};
        case Szyna_sesji::Usluga::wygaszacz:
            return {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
                    {{"Inhibit", "ss", "u", "ret = dbus.UInt32(9)"}, {"UnInhibit", "u", "", ""}}};
    }
    return {};
}

}  // namespace

Szyna_sesji::Szyna_sesji() {
    // The system interpreter must be able to import dbusmock, because every mock and
    // trzymane_przez_gnome run on it.
    if (!jest_w_sciezce("dbus-daemon") || !jest_w_sciezce("dbus-send") ||
        wykonaj_polecenie({python_systemu, "-c", "import dbusmock"}, srodowisko_bez_sesji(), 10s).kod != 0) {
        powod_pominiecia = "pominięty: brak dbus-daemon, dbus-send albo python3-dbusmock";
        blad = powod_pominiecia;
        return;
    }
    katalog = nowy_katalog_tymczasowy("zelvano-szyna");
    if (katalog.empty()) {
        blad = "brak katalogu tymczasowego";
        return;
    }
    const std::string gniazdo = (katalog / "szyna").string();
    std::string konfiguracja = konfiguracja_szyny;
    // 9 is the length of "@GNIAZDO@".
    konfiguracja.replace(konfiguracja.find("@GNIAZDO@"), 9, gniazdo);
    std::ofstream(katalog / "szyna.conf") << konfiguracja;
    adres = "unix:path=" + gniazdo;
    Przekierowania p;
    p.bledy = katalog / "szyna.log";
    // --nofork keeps the returned pid as the daemon itself, so the destructor can kill it.
    pid_szyny = uruchom({"dbus-daemon", "--nofork", "--config-file=" + (katalog / "szyna.conf").string()},
                        srodowisko_bez_sesji(), p);
    std::vector<std::string> env = srodowisko_bez_sesji();
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + adres);
    // Ready once GetId gets an answer. It is tried every 50 ms for up to 15 s.
    if (pid_szyny < 0 ||
        !pomoce::czekaj_z_petla_qt(
            [&] {
                return wykonaj_polecenie({"dbus-send", "--session", "--dest=org.freedesktop.DBus", "--print-reply",
                                          "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"},
                                         env, 2s)
                           .kod == 0;
            },
            15s, 50ms)) {
        blad = "dbus-daemon nie jest gotowy";
    }
}

Szyna_sesji::~Szyna_sesji() {
    // The mocks are killed before the bus they are connected to.
    for (pid_t& pid : zastepcy) {
        zabij(pid);
    }
    zabij(pid_szyny);
    if (!katalog.empty()) {
        std::error_code e;
        std::filesystem::remove_all(katalog, e);
    }
}

bool Szyna_sesji::dodaj(Usluga usluga) {
    const Opis_zastepcy opis = opis_zastepcy(usluga);
    std::vector<std::string> env = srodowisko_bez_sesji();
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + adres);
    // N is the number of mocks started so far, which is the same index wywolania uses to find this
    // log.
    const std::string nazwa_dziennika = "wywolania-" + std::to_string(zastepcy.size()) + ".log";
    Przekierowania p;
    p.bledy = katalog / ("zastepca-" + std::to_string(zastepcy.size()) + ".log");
    const pid_t pid = uruchom({python_systemu, "-m", "dbusmock", "--session", "-l", (katalog / nazwa_dziennika).string(),
                               opis.nazwa, opis.obiekt, opis.interfejs},
                              env, p);
    if (pid < 0) {
        blad = std::string("zastępca ") + opis.nazwa + " nie ruszył";
        return false;
    }
    // The pid is stored before setup, so the destructor kills this mock even if a later step
    // fails.
    zastepcy.push_back(pid);
    const auto dodaj_metode = [&](const std::array<const char*, 4>& m) {
        // AddMethod fails until the mock has claimed its name, which is why the first call doubles
        // as the readiness probe below.
        return wykonaj_polecenie({"dbus-send", "--session", "--print-reply", std::string("--dest=") + opis.nazwa,
                                  opis.obiekt, "org.freedesktop.DBus.Mock.AddMethod",
                                  std::string("string:") + opis.interfejs, std::string("string:") + m[0],
                                  std::string("string:") + m[1], std::string("string:") + m[2],
                                  std::string("string:") + m[3]},
                                 env, 5s)
                   .kod == 0;
    };
    const auto dodaj_wlasnosc = [&](const std::array<const char*, 2>& w) {
        // The value is already a typed dbus-send argument, for example "variant:boolean:true".
        return wykonaj_polecenie({"dbus-send", "--session", "--print-reply", std::string("--dest=") + opis.nazwa,
                                  opis.obiekt, "org.freedesktop.DBus.Mock.AddProperty",
                                  std::string("string:") + opis.interfejs, std::string("string:") + w[0], w[1]},
                                 env, 5s)
                   .kod == 0;
    };
    // Zastępca gotowy, gdy przyjmuje pierwszą metodę (bez metod: pierwszą własność).
    const bool gotowy = pomoce::czekaj_z_petla_qt(
        [&] { return opis.metody.empty() ? dodaj_wlasnosc(opis.wlasnosci.front()) : dodaj_metode(opis.metody.front()); },
        15s, 100ms);
    if (!gotowy) {
        blad = std::string("zastępca ") + opis.nazwa + " nie przyjął metod";
        return false;
    }
    // Whatever the probe installed is skipped. powloka has no methods, so its probe used property
    // 0 and this loop starts at 1. gnome has methods and no properties, so this loop does nothing
    // and the one below starts at method 1.
    for (size_t i = opis.metody.empty() ? 1 : 0; i < opis.wlasnosci.size(); ++i) {
        if (!dodaj_wlasnosc(opis.wlasnosci[i])) {
            blad = std::string("zastępca ") + opis.nazwa + " nie przyjął własności " + opis.wlasnosci[i][0];
            return false;
        }
    }
    for (size_t i = 1; i < opis.metody.size(); ++i) {
        if (!dodaj_metode(opis.metody[i])) {
            blad = std::string("zastępca ") + opis.nazwa + " nie przyjął metody " + opis.metody[i][0];
            return false;
        }
    }
    return true;
}

std::string Szyna_sesji::wlasnosc(Usluga usluga, const std::string& nazwa) const {
    const Opis_zastepcy opis = opis_zastepcy(usluga);
    std::vector<std::string> env = srodowisko_bez_sesji();
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + adres);
    // The value is the last word of the --print-reply output, so "variant boolean true" gives
    // "true". A failed call gives an empty string.
    const Wynik_polecenia w = wykonaj_polecenie(
        {"dbus-send", "--session", "--print-reply", std::string("--dest=") + opis.nazwa, opis.obiekt,
         "org.freedesktop.DBus.Properties.Get", std::string("string:") + opis.interfejs, "string:" + nazwa},
        env, 5s);
    const std::vector<std::string> s = slowa(w.wyjscie);
    return w.kod == 0 && !s.empty() ? s.back() : std::string();
}

std::optional<std::vector<std::string>> Szyna_sesji::trzymane_przez_gnome() const {
    std::vector<std::string> env = srodowisko_bez_sesji();
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + adres);
    // Each inhibitor becomes one line "app id|reason|flags". A failed script, for example because
    // no GNOME mock was added, gives nothing, and no inhibitors give an empty list.
    const Wynik_polecenia w = wykonaj_polecenie(
        {python_systemu, "-c",
         "import dbus\n"
         "b = dbus.SessionBus()\n"
         "m = dbus.Interface(b.get_object('org.gnome.SessionManager', '/org/gnome/SessionManager'), "
         "'org.gnome.SessionManager')\n"
         "for p in m.GetInhibitors():\n"
         "    i = dbus.Interface(b.get_object('org.gnome.SessionManager', p), 'org.gnome.SessionManager.Inhibitor')\n"
         "    print('%s|%s|%d' % (i.GetAppId(), i.GetReason(), i.GetFlags()))\n"},
        env, 10s);
    if (w.kod != 0) {
        return std::nullopt;
    }
    std::vector<std::string> wynik;
    std::istringstream linie(w.wyjscie);
    for (std::string linia; std::getline(linie, linia);) {
        wynik.push_back(linia);
    }
    return wynik;
}

std::vector<std::string> Szyna_sesji::wywolania() const {
    // Each log line starts with a timestamp and a space. Lines without a space are skipped.
    // stable_sort keeps equal timestamps in mock index order and then in line order. Only the text
    // after the timestamp is returned.
    std::vector<std::pair<double, std::string>> wszystkie;
    for (size_t i = 0; i < zastepcy.size(); ++i) {
        std::ifstream plik(katalog / ("wywolania-" + std::to_string(i) + ".log"));
        std::string linia;
        while (std::getline(plik, linia)) {
            const auto spacja = linia.find(' ');
            if (spacja != std::string::npos) {
                wszystkie.emplace_back(std::atof(linia.substr(0, spacja).c_str()), linia.substr(spacja + 1));
            }
        }
    }
    std::stable_sort(wszystkie.begin(), wszystkie.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> wynik;
    for (const auto& w : wszystkie) {
        wynik.push_back(w.second);
    }
    return wynik;
}

// --- Kompozytor ---

Kompozytor::Kompozytor(const Ekran& e, int liczba_wyjsc, bool xwayland, int szerokosc, int wysokosc, bool kiosk)
    : ekran(e) {
    // Weston runs with the X11 backend, so its outputs are windows on Ekran's X display, and it
    // gets Ekran's environment for DISPLAY and XDG_RUNTIME_DIR.
    if (!jest_w_sciezce("weston") || (xwayland && !jest_w_sciezce("Xwayland"))) {
        powod_pominiecia = "pominięty: brak westona albo Xwayland (pakiety weston, xwayland)";
        blad = powod_pominiecia;
        return;
    }
    // The pid and a time value mod 1000000 keep socket names distinct between runs sharing one
    // runtime directory.
    gniazdo = "wayland-zelvano-" + std::to_string(::getpid()) + "-" +
              std::to_string(Zegar::now().time_since_epoch().count() % 1000000);
    std::vector<std::string> argv = {"weston", "--backend=x11-backend.so",
                                     std::string("--shell=") + (kiosk ? "kiosk-shell.so" : "desktop-shell.so"),
                                     "--output-count=" + std::to_string(liczba_wyjsc), "--width=" + std::to_string(szerokosc),
                                     "--height=" + std::to_string(wysokosc), "--socket=" + gniazdo, "--idle-time=0",
                                     "--log=" + (ekran.katalog / (gniazdo + ".log")).string()};
    if (xwayland) {
        argv.push_back("--xwayland");
    }
    Przekierowania p;
    p.bledy = ekran.katalog / (gniazdo + ".bledy");
    pid = uruchom(argv, ekran.srodowisko(), p);
    if (pid < 0) {
        blad = "weston nie ruszył";
        return;
    }
    const auto dziennik = [&] {
        std::ifstream plik(ekran.katalog / (gniazdo + ".log"));
        return std::string(std::istreambuf_iterator<char>(plik), {});
    };
    const bool gotowe = pomoce::czekaj_z_petla_qt(
        [&] {
            // The socket appears in Ekran's run directory, which is XDG_RUNTIME_DIR for weston.
            // Readiness also needs at least liczba_wyjsc output windows and, with Xwayland, the
            // log line naming its display. It is polled every 100 ms for up to 20 s.
            if (!std::filesystem::exists(ekran.katalog / "run" / gniazdo) ||
                static_cast<int>(wyjscia().size()) < liczba_wyjsc) {
                return false;
            }
            if (!xwayland) {
                return true;
            }
            const std::string d = dziennik();
            const auto poz = d.find("xserver listening on display ");
            if (poz == std::string::npos) {
                return false;
            }
            // 29 is the length of "xserver listening on display ". The first word after it, for
            // example ":1", is the Xwayland display.
            display_xwayland = slowa(d.substr(poz + 29)).at(0);
            return true;
        },
        20s, 100ms);
    if (!gotowe) {
        blad = "weston nie jest gotowy: " + dziennik();
        return;
    }
    // Menedżer okien ekranu kładzie okna wyjść jedno na drugim; wyjścia stają obok siebie, od screen0.
    std::vector<std::pair<std::string, std::string>> okna;
    for (const auto& id : slowa(ekran.polecenie({"xdotool", "search", "--class", "Weston Compositor"}).wyjscie)) {
        okna.emplace_back(ekran.nazwa_okna(id), id);
    }
    std::sort(okna.begin(), okna.end());
    for (size_t i = 0; i < okna.size(); ++i) {
        // Sorted by title, windows are placed left to right at x = i·(szerokosc+20), y = 30, so
        // with width 800 the second one goes to x 820.
        ekran.polecenie({"xdotool", "windowmove", "--sync", okna[i].second, std::to_string(static_cast<int>(i) * (szerokosc + 20)),
                         "30"});
    }
}

Kompozytor::~Kompozytor() {
    zabij(pid);
}

std::vector<std::string> Kompozytor::srodowisko_wayland() const {
    // These are meant as dodatkowe_srodowisko for Program. The empty DISPLAY= replaces Ekran's
    // display, so the child has no X server to fall back to.
    return {"WAYLAND_DISPLAY=" + gniazdo, "QT_QPA_PLATFORM=wayland", "DISPLAY="};
}

std::vector<std::string> Kompozytor::srodowisko_xwayland() const {
    return {"DISPLAY=" + display_xwayland, "QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=" + gniazdo};
}

std::vector<Geometria> Kompozytor::wyjscia() const {
    // Okna wyjść po nazwie ("Weston Compositor - screen0", "... - screen1"...), czyli w kolejności wyjść.
    std::vector<std::pair<std::string, Geometria>> okna;
    for (const auto& id : slowa(ekran.polecenie({"xdotool", "search", "--class", "Weston Compositor"}).wyjscie)) {
        if (const auto g = ekran.geometria(id)) {
            okna.emplace_back(ekran.nazwa_okna(id), *g);
        }
    }
    std::sort(okna.begin(), okna.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Geometria> wynik;
    for (const auto& o : okna) {
        wynik.push_back(o.second);
    }
    return wynik;
}

Wynik_polecenia Kompozytor::polecenie_xwayland(const std::vector<std::string>& argv,
                                               std::chrono::milliseconds limit) const {
    // Commands here reach the Xwayland display instead of Ekran's X server.
    std::vector<std::string> env = srodowisko_bez_sesji();
    env.push_back("DISPLAY=" + display_xwayland);
    env.push_back("XDG_RUNTIME_DIR=" + (ekran.katalog / "run").string());
    return wykonaj_polecenie(argv, env, limit);
}

// --- Program ---

Program::Program(const Ekran& e, const std::filesystem::path& katalog_roboczy,
                 const std::optional<std::string>& adres_uslugi, const std::vector<std::string>& dodatkowe_srodowisko)
    : ekran(e) {
    // Without a given address, a Bez_uslugi object is created and held as a member, so its address
    // stays valid while the program runs. The address is written to adres_uslugi in the working
    // directory.
    std::string adres;
    if (adres_uslugi) {
        adres = *adres_uslugi;
    } else {
        bez_uslugi = std::make_unique<falszywy_baselinker::Bez_uslugi>();
        adres = bez_uslugi->adres();
    }
    std::ofstream(katalog_roboczy / "adres_uslugi") << adres << '\n';
    // The time count in the name keeps stderr logs of several Program objects on one display
    // apart.
    plik_bledow = ekran.katalog / ("bledy-" + std::to_string(Zegar::now().time_since_epoch().count()) + ".log");
    int rura[2];
    if (::pipe2(rura, O_CLOEXEC) != 0) {
        return;
    }
    Przekierowania p;
    p.katalog = katalog_roboczy;
    p.wyjscie = rura[1];
    p.bledy = plik_bledow;
    // Taken just before fork, so timings measured from it include process start-up.
    czas_startu = Zegar::now();
    // Dodatkowa zmienna zastępuje tę samą zmienną ekranu (getenv bierze pierwszą).
    std::vector<std::string> srodowisko;
    for (const std::string& zmienna : ekran.srodowisko()) {
        // The name keeps its '=', so an extra "DISPLAY=" drops Ekran's "DISPLAY=:99" but leaves
        // other names starting with DISPLAY alone.
        const std::string nazwa = zmienna.substr(0, zmienna.find('=') + 1);
        if (std::none_of(dodatkowe_srodowisko.begin(), dodatkowe_srodowisko.end(),
                         [&](const std::string& d) { return zaczyna_sie(d, nazwa); })) {
            srodowisko.push_back(zmienna);
        }
    }
    srodowisko.insert(srodowisko.end(), dodatkowe_srodowisko.begin(), dodatkowe_srodowisko.end());
    pid = uruchom({ZELVANO_PROGRAM_E2E}, srodowisko, p);
    ::close(rura[1]);
    if (pid < 0) {
        ::close(rura[0]);
        return;
    }
    // The reader thread owns the read end and closes it when output ends.
    czytelnik = std::thread([this, fd = rura[0]] { czytaj(fd); });
}

Program::~Program() {
    // A process already waited for has status set and is not killed again. The reader is joined
    // after the kill, once the pipe has closed.
    if (pid > 0 && !status) {
        zabij(pid);
    }
    if (czytelnik.joinable()) {
        czytelnik.join();
    }
}

// Lines are split on '\n', and every line of one read chunk gets that chunk's read time. EINTR is
// retried. On EOF or an error, an unterminated tail becomes the last line, koniec_wyjscia is set
// and waiters wake.
void Program::czytaj(int fd) {
    std::string reszta;
    char bufor[4096];
    for (;;) {
        const ssize_t n = ::read(fd, bufor, sizeof bufor);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        const auto teraz = Zegar::now();
        reszta.append(bufor, static_cast<size_t>(n));
        size_t poz;
        std::lock_guard<std::mutex> lock(blokada);
        while ((poz = reszta.find('\n')) != std::string::npos) {
            zebrane.push_back({reszta.substr(0, poz), teraz});
            reszta.erase(0, poz + 1);
        }
        zmiana.notify_all();
    }
    ::close(fd);
    std::lock_guard<std::mutex> lock(blokada);
    if (!reszta.empty()) {
        zebrane.push_back({reszta, Zegar::now()});
    }
    koniec_wyjscia = true;
    zmiana.notify_all();
}

std::vector<Linia> Program::linie() const {
    // A copy is returned so that callers iterate without holding the lock.
    std::lock_guard<std::mutex> lock(blokada);
    return zebrane;
}

std::vector<std::string> Program::teksty() const {
    std::vector<std::string> wynik;
    for (const auto& l : linie()) {
        wynik.push_back(l.tekst);
    }
    return wynik;
}

std::optional<size_t> Program::czekaj_na_linie(const std::string& tekst, std::chrono::milliseconds limit,
                                               size_t od) const {
    // Returns the index of the first line equal to tekst at or after od. Closed output ends the
    // wait early, and that case, like a timeout, returns nothing. Passing a previous index plus
    // one finds the next occurrence.
    std::unique_lock<std::mutex> lock(blokada);
    std::optional<size_t> wynik;
    zmiana.wait_for(lock, limit, [&] {
        for (size_t i = od; i < zebrane.size(); ++i) {
            if (zebrane[i].tekst == tekst) {
                wynik = i;
                return true;
            }
        }
        return koniec_wyjscia;
    });
    return wynik;
}

bool Program::wyjscie_zamkniete() const {
    std::lock_guard<std::mutex> lock(blokada);
    return koniec_wyjscia;
}

std::optional<std::string> Program::czekaj_na_okno_glowne(std::chrono::milliseconds limit) const {
    // Waits for a window of this very process with the main window's title.
    return ekran.czekaj_na_okno(pid, "Zelvano", limit);
}


std::optional<int> Program::czekaj_na_koniec(std::chrono::milliseconds limit) {
    // A status seen before is returned again. After a timeout the group is killed and status stays
    // empty, but zabij sets pid to -1, so later calls return nothing at once.
    if (status) {
        return status;
    }
    if (pid <= 0) {
        return std::nullopt;
    }
    status = poczekaj(pid, limit);
    if (!status) {
        zabij(pid);
        return std::nullopt;
    }
    koniec = Zegar::now();
    // Wyjście zamyka się razem z procesem; czytelnik kończy się sam.
    if (czytelnik.joinable()) {
        czytelnik.join();
    }
    return status;
}

// WNOHANG: a finished process records its status and end time, and 0 means still running. A
// waitpid error also reports not alive, without setting status.
bool Program::zyje() {
    if (status || pid <= 0) {
        return false;
    }
    int st = 0;
    const pid_t r = ::waitpid(pid, &st, WNOHANG);
    if (r == pid) {
        status = kod_z_statusu(st);
        koniec = Zegar::now();
        return false;
    }
    return r == 0;
}

std::string Program::bledy() const {
    // Reads the whole stderr log as it stands.
    std::ifstream plik(plik_bledow);
    std::stringstream s;
    s << plik.rdbuf();
    return s.str();
}

Proces_w_tle::Proces_w_tle(const std::vector<std::string>& argv, const std::vector<std::string>& srodowisko,
                           const std::filesystem::path& plik_wyjscia) {
    // The same file receives stdout through this descriptor and stderr through its path, both with
    // O_APPEND. If the open fails, stdout goes to /dev/null instead.
    const int wyjscie = ::open(plik_wyjscia.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    Przekierowania p;
    p.wyjscie = wyjscie;
    p.bledy = plik_wyjscia;
    pid = uruchom(argv, srodowisko, p);
    // The child holds its own copy after fork, so the parent's descriptor is closed.
    if (wyjscie >= 0) {
        ::close(wyjscie);
    }
}

Proces_w_tle::~Proces_w_tle() {
    if (pid > 0 && !status) {
        zabij(pid);
    }
}

// Unlike Program, a timeout here kills nothing. The destructor does that later.
std::optional<int> Proces_w_tle::czekaj_na_koniec(std::chrono::milliseconds limit) {
    if (!status && pid > 0) {
        status = poczekaj(pid, limit);
    }
    return status;
}

std::string wypisz(const std::vector<std::string>& linie) {
    std::string wynik;
    for (const auto& l : linie) {
        // Each line is indented two spaces and ends with a newline, for use in failure messages.
        wynik += "  " + l + "\n";
    }
    return wynik;
}

long long ile(const std::vector<std::string>& linie, const std::string& tekst) {
    // Counts exact whole-line matches only.
    return std::count(linie.begin(), linie.end(), tekst);
}

// --- zrzuty i kolory ---

std::filesystem::path plik_zrzutu(const std::string& nazwa) {
    // Only the exact value "1" sends files into the source tree's docs directory. Any other value,
    // or none, uses the temporary directory.
    const char* zrzuty = std::getenv("ZELVANO_ZRZUTY");
    if (zrzuty && std::string(zrzuty) == "1") {
        return pomoce::katalog_zrodel() / "docs" / nazwa;
    }
    return std::filesystem::temp_directory_path() / ("zelvano-e2e-" + nazwa);
}

std::string kolor(const QImage& obraz, int x, int y) {
    if (!obraz.valid(x, y)) {
        return {};
    }
    // Gives "#rrggbb" in lower case, or an empty string for a point outside the image.
    return QColor(obraz.pixel(x, y)).name().toStdString();
}

std::optional<Geometria> obszar_koloru(const QImage& obraz, const Geometria& w, const QColor& szukany) {
    // Returns the bounding box of pixels inside w whose colour equals szukany exactly: matches at
    // (10,5) and (12,8) give {10,5,3,4}. x1 still at -1 means nothing matched.
    int x0 = w.x + w.szerokosc, y0 = w.y + w.wysokosc, x1 = -1, y1 = -1;
    for (int y = w.y; y < w.y + w.wysokosc; ++y) {
        for (int x = w.x; x < w.x + w.szerokosc; ++x) {
            if (obraz.valid(x, y) && QColor(obraz.pixel(x, y)).rgb() == szukany.rgb()) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        return std::nullopt;
    }
    return Geometria{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace program_e2e
