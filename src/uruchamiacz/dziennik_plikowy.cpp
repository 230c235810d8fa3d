#include "dziennik_plikowy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace dziennik_plikowy {
namespace {

struct Plik {
    std::filesystem::path sciezka;
    std::uintmax_t limit;
    int fd = -1;
    std::uintmax_t rozmiar = 0;

    void otworz(int dodatkowe) {
        fd = ::open(sciezka.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | dodatkowe, 0600);
        rozmiar = 0;
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0) {
            rozmiar = static_cast<std::uintmax_t>(st.st_size);
        }
    }

    // Obecny plik staje się starszym, zapis idzie od nowa.
    void zmien() {
        if (fd >= 0) {
            ::close(fd);
        }
        std::error_code blad;
        std::filesystem::rename(sciezka, plik_starszy(sciezka), blad);
        otworz(O_TRUNC);
    }

    void zapisz(std::string_view kawalek) {
        if (rozmiar > 0 && rozmiar + kawalek.size() > limit) {
            zmien();
        }
        // Rozmiar liczony także, gdy zapis się nie udał: limit ma działać i przy pełnym dysku.
        rozmiar += kawalek.size();
        while (fd >= 0 && !kawalek.empty()) {
            const ssize_t n = ::write(fd, kawalek.data(), kawalek.size());
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            kawalek.remove_prefix(static_cast<size_t>(n));
        }
    }

    // Linia (z końcem linii) albo jej kawałki po limit bajtów.
    void zapisz_linie(std::string_view linia) {
        while (linia.size() > limit) {
            zapisz(linia.substr(0, limit));
            linia.remove_prefix(limit);
        }
        if (!linia.empty()) {
            zapisz(linia);
        }
    }
};

}  // namespace

std::filesystem::path plik_starszy(const std::filesystem::path& plik) {
    std::filesystem::path wynik = plik;
    wynik += ".1";
    return wynik;
}

void przepisuj(int wejscie, const std::filesystem::path& plik, std::uintmax_t limit) {
    if (limit == 0) {
        limit = 1;
    }
    Plik cel{plik, limit};
    cel.otworz(0);
    std::string zaleglosc;
    char bufor[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(wejscie, bufor, sizeof bufor);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        zaleglosc.append(bufor, static_cast<size_t>(n));
        size_t poczatek = 0;
        for (size_t koniec; (koniec = zaleglosc.find('\n', poczatek)) != std::string::npos; poczatek = koniec + 1) {
            cel.zapisz_linie(std::string_view(zaleglosc).substr(poczatek, koniec + 1 - poczatek));
        }
        zaleglosc.erase(0, poczatek);
        // Niedokończona linia dłuższa od limitu nie czeka na swój koniec.
        if (zaleglosc.size() >= limit) {
            const size_t cale = zaleglosc.size() / limit * limit;
            cel.zapisz_linie(std::string_view(zaleglosc).substr(0, cale));
            zaleglosc.erase(0, cale);
        }
    }
    cel.zapisz_linie(zaleglosc);
    if (cel.fd >= 0) {
        ::close(cel.fd);
    }
}

void dopisz(const std::filesystem::path& plik, std::string_view linia, std::uintmax_t limit) {
    Plik cel{plik, limit == 0 ? 1 : limit};
    cel.otworz(0);
    // Niedokończona ostatnia linia (program zginął w jej środku) dostaje koniec, a dopisana linia jest osobno.
    if (const int odczyt = ::open(plik.c_str(), O_RDONLY | O_CLOEXEC); odczyt >= 0) {
        char ostatni = '\n';
        if (cel.rozmiar > 0 && ::pread(odczyt, &ostatni, 1, static_cast<off_t>(cel.rozmiar - 1)) == 1 &&
            ostatni != '\n') {
            cel.zapisz("\n");
        }
        ::close(odczyt);
    }
    std::string cala(linia);
    cala += '\n';
    cel.zapisz_linie(cala);
    if (cel.fd >= 0) {
        ::close(cel.fd);
    }
}

}  // namespace dziennik_plikowy
