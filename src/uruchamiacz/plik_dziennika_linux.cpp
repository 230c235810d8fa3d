// Pliki dziennika w systemach POSIX: open z O_APPEND i prawami 0600, rename, read z rury.
#include "plik_dziennika.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace plik_dziennika {

// O_APPEND makes every write land at the current end of the file. Mode 0600 applies only when the
// file is created, so an existing file keeps its permissions. With od_nowa the truncation happens
// before fstat, so rozmiar is 0. If fstat fails, rozmiar also stays 0 while the descriptor stays
// open.
Plik otworz(const std::filesystem::path& sciezka, bool od_nowa) {
    Plik plik;
    const int fd = ::open(sciezka.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (od_nowa ? O_TRUNC : 0), 0600);
    struct stat st {};
    if (fd >= 0) {
        plik.uchwyt = fd;
        if (::fstat(fd, &st) == 0) {
            plik.rozmiar = static_cast<std::uintmax_t>(st.st_size);
        }
    }
    return plik;
}

// A write may store only part of the data, so the loop drops the written prefix and goes again.
// EINTR is retried, and any other error or a 0 result returns false. Empty data on an open file
// gives true.
bool zapisz(const Plik& plik, std::string_view dane) {
    while (plik.uchwyt >= 0 && !dane.empty()) {
        const ssize_t n = ::write(static_cast<int>(plik.uchwyt), dane.data(), dane.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        dane.remove_prefix(static_cast<size_t>(n));
    }
    return plik.uchwyt >= 0;
}

void zamknij(Plik& plik) {
    if (plik.uchwyt >= 0) {
        ::close(static_cast<int>(plik.uchwyt));
        plik.uchwyt = -1;
    }
}

char ostatni_bajt(const std::filesystem::path& sciezka) {
    char ostatni = '\n';
    if (const int odczyt = ::open(sciezka.c_str(), O_RDONLY | O_CLOEXEC); odczyt >= 0) {
        struct stat st {};
        // pread at size-1 reads without moving the offset. A failed or short read sets the result
        // back to '\n'.
        if (::fstat(odczyt, &st) == 0 && st.st_size > 0 && ::pread(odczyt, &ostatni, 1, st.st_size - 1) != 1) {
            ostatni = '\n';
        }
        ::close(odczyt);
    }
    return ostatni;
}

bool przenies(const std::filesystem::path& z, const std::filesystem::path& na) {
    std::error_code blad;
    // The error_code overload reports failure through blad instead of throwing.
    std::filesystem::rename(z, na, blad);
    return !blad;
}

std::size_t czytaj(uruchamiacz::Wejscie wejscie, char* bufor, std::size_t rozmiar) {
    for (;;) {
        const ssize_t n = ::read(wejscie, bufor, rozmiar);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of pipe (0) and errors (-1) both map to 0; only EINTR is retried.
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

}  // namespace plik_dziennika
