// Proces pulpitu w systemach POSIX: fork i execve z rurą na wyjście, blokada przekazana przez deskryptor,
// waitpid, sygnały sesji przekazywane pulpitowi.
#include "proces.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>

#include "blad_systemu.h"
#include "sygnaly_sesji_linux.h"

extern char** environ;

namespace uruchamiacz {
namespace {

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

}  // namespace

std::variant<Uruchomiony, std::string> uruchom_program(const Instalacja& instalacja, const std::filesystem::path& katalog,
                                                       Blokada blokada) {
    int rura[2];
    if (::pipe2(rura, O_CLOEXEC) != 0) {
        ::close(blokada.fd);
        return blad_systemu::opis("Nie można utworzyć rury", errno);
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
        return blad_systemu::opis("Nie można uruchomić programu", numer);
    }
    if (pid == 0) {
        // Pid w pliku blokady, zanim program ruszy: drugi start nigdy nie widzi w nim cudzego pidu. Cyfry
        // bez alokacji (po fork tylko wywołania bezpieczne w sygnale).
        char cyfry[24];
        std::size_t ile = sizeof cyfry;
        cyfry[--ile] = '\n';
        unsigned long wartosc = static_cast<unsigned long>(::getpid());
        do {
            cyfry[--ile] = static_cast<char>('0' + wartosc % 10);
            wartosc /= 10;
        } while (wartosc > 0);
        [[maybe_unused]] const ssize_t zapisane = ::pwrite(blokada.fd, cyfry + ile, sizeof cyfry - ile, 0);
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
    // Ten sam pid jeszcze raz stąd: jest w pliku także, gdy ta funkcja wraca, zanim proces potomny do niego
    // dojdzie (plik jest pusty od zajęcia blokady, a oba zapisy są te same).
    const std::string tekst = std::to_string(pid) + "\n";
    [[maybe_unused]] const ssize_t n = ::pwrite(blokada.fd, tekst.data(), tekst.size(), 0);
    ::close(blokada.fd);
    return Uruchomiony{pid, rura[0]};
}

void zamknij_wyjscie(const Uruchomiony& program) {
    ::close(program.wyjscie);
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

void obsluguj_koniec_sesji(const Uruchomiony& program) {
    przekazuj_sygnaly_sesji(program.pid);
}

Zakonczenie czekaj_na_koniec(const Uruchomiony& program) {
    int stan = 0;
    while (::waitpid(program.pid, &stan, 0) < 0 && errno == EINTR) {
    }
    const bool od_sesji = sygnal_od_sesji.load() != 0;
    if (WIFSIGNALED(stan) && (od_sesji || sygnal_sesji(WTERMSIG(stan)))) {
        const char* skrot = ::sigabbrev_np(WTERMSIG(stan));
        return {Zakonczenie::Rodzaj::sesja, 0, std::string("SIG") + (skrot ? skrot : "?")};
    }
    if (WIFSIGNALED(stan)) {
        return {Zakonczenie::Rodzaj::awaria, 0, "sygnałem " + opis_sygnalu(WTERMSIG(stan))};
    }
    return {Zakonczenie::Rodzaj::wyjscie, WIFEXITED(stan) ? WEXITSTATUS(stan) : 1, "", od_sesji};
}

}  // namespace uruchamiacz
