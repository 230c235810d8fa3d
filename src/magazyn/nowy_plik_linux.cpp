// Nowy plik i zawężenie praw w Linuksie: open z O_EXCL i prawami 0600, prawa i właściciel z fstat na
// otwartym pliku (bez podążania za dowiązaniem).
#include "nowy_plik.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace nowy_plik {

bool utworz(const char* sciezka) {
    const int fd = ::open(sciezka, O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

Zawezenie tylko_dla_wlasciciela(const char* sciezka) {
    // Uchwyt samej ścieżki, bez pójścia za dowiązaniem: stat i zmiana praw dotyczą tego, co otwarte.
    const int fd = ::open(sciezka, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? Zawezenie::brak_pliku : Zawezenie::nie_da_sie;
    }
    struct stat st {};
    Zawezenie wynik = Zawezenie::nie_da_sie;
    if (::fstat(fd, &st) != 0) {
        wynik = Zawezenie::nie_da_sie;
    } else if (S_ISLNK(st.st_mode)) {
        // Celu dowiązania nie zmieniamy nigdy; przechodzi tylko taki, który już jest tylko nasz.
        struct stat cel {};
        if (::stat(sciezka, &cel) != 0) {
            wynik = errno == ENOENT ? Zawezenie::brak_pliku : Zawezenie::nie_da_sie;
        } else if (S_ISREG(cel.st_mode) && cel.st_uid == ::geteuid() && (cel.st_mode & 077) == 0) {
            wynik = Zawezenie::tylko_wlasciciel;
        } else {
            wynik = Zawezenie::nie_zwykly_plik;
        }
    } else if (!S_ISREG(st.st_mode)) {
        wynik = Zawezenie::nie_zwykly_plik;
    } else if (st.st_uid != ::geteuid()) {
        wynik = Zawezenie::cudzy_plik;
    } else if ((st.st_mode & 077) == 0) {
        wynik = Zawezenie::tylko_wlasciciel;
    } else {
        // Uchwyt O_PATH nie przyjmuje fchmod; jego ścieżka w /proc prowadzi dokładnie do otwartego pliku.
        const std::string przez_uchwyt = "/proc/self/fd/" + std::to_string(fd);
        wynik = ::chmod(przez_uchwyt.c_str(), st.st_mode & 07700) == 0 ? Zawezenie::tylko_wlasciciel
                                                                       : Zawezenie::nie_da_sie;
    }
    ::close(fd);
    return wynik;
}

bool dowiazanie_bez_celu(const char* sciezka) {
    struct stat st {};
    return ::lstat(sciezka, &st) == 0 && S_ISLNK(st.st_mode) && ::stat(sciezka, &st) != 0 && errno == ENOENT;
}

bool nie_zwykly_plik(const char* sciezka) {
    struct stat st {};
    return ::stat(sciezka, &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace nowy_plik
