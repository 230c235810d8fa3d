// Jeden pulpit naraz w systemach POSIX: flock na pliku zelvano.pid katalogu użytkownika; plik otwarty
// w pulpicie trzyma blokadę, dopóki pulpit żyje, a w środku jest jego pid (pusty od zajęcia blokady do
// chwili, gdy pulpit zapisze go sam, jeszcze przed exec).
#include "blokada.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "blad_systemu.h"

namespace uruchamiacz {

std::variant<Blokada, Juz_dziala, std::string> zajmij(const std::filesystem::path& katalog) {
    const std::filesystem::path plik = katalog / nazwa_blokady;
    const int fd = ::open(plik.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return blad_systemu::opis("Nie można otworzyć " + plik.string(), errno);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Pid poprzedniego pulpitu przepada od razu: drugi start w czasie przygotowania katalogu (kopia
        // danych) czyta pusty plik, czyli "pid jeszcze nie zapisany", a nie pid, który mógł już dostać
        // inny proces.
        [[maybe_unused]] const int obciety = ::ftruncate(fd, 0);
        return Blokada{fd};
    }
    const int numer = errno;
    if (numer != EWOULDBLOCK) {
        ::close(fd);
        return blad_systemu::opis("Nie można zająć " + plik.string(), numer);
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

void zwolnij(Blokada blokada) {
    if (blokada.fd >= 0) {
        ::close(blokada.fd);
    }
}

}  // namespace uruchamiacz
