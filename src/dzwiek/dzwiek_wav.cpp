/*
 * Reads a RIFF/WAVE file into a Nagranie by loading the whole file into memory and walking its
 * chunks from byte 12. The "fmt " chunk fills the format through format_wav, and the following
 * "data" chunk supplies only whole frames. ramka and dlugosc compute frame size and duration from
 * a Nagranie that wczytaj returned.
 */
#include "dzwiek_wav.h"

#include <algorithm>
#include <fstream>

namespace dzwiek_wav {
namespace {

// Większego pliku nie wczytuje się do pamięci (dzwonek ma ułamek sekundy).
constexpr std::size_t najwiekszy_plik = 16 * 1024 * 1024;

// Liczba bez znaku zapisana od najmłodszego bajtu; wywołujący sprawdził, że bajty są w napisie.
std::uint32_t liczba_le(const std::string& bajty, std::size_t od, int ile) {
    // Reads from the highest byte down, shifting left each step; bytes 0x44 0xAC 0x00 0x00 with
    // ile 4 give 0xAC44, which is 44100.
    std::uint32_t wynik = 0;
    for (int i = ile - 1; i >= 0; --i) {
        wynik = (wynik << 8) | static_cast<unsigned char>(bajty[od + static_cast<std::size_t>(i)]);
    }
    return wynik;
}

// Format z bloku "fmt " (tresc: jego bajty), bez próbek. Nic, gdy to nie PCM 8 albo 16 bitów, mono albo
// stereo, z częstotliwością w zakresie.
std::optional<Nagranie> format_wav(const std::string& bajty, std::size_t tresc, std::uint32_t rozmiar) {
    if (rozmiar < 16) {
        return std::nullopt;
    }
    const std::uint32_t kodowanie = liczba_le(bajty, tresc, 2);
    const std::uint32_t kanaly = liczba_le(bajty, tresc + 2, 2);
    const std::uint32_t czestotliwosc = liczba_le(bajty, tresc + 4, 4);
    const std::uint32_t wyrownanie = liczba_le(bajty, tresc + 12, 2);
    const std::uint32_t bity = liczba_le(bajty, tresc + 14, 2);
    // Block align must equal the bytes in one frame; stereo 16-bit gives 2*16/8 = 4.
    if (kodowanie != 1 || (kanaly != 1 && kanaly != 2) || (bity != 8 && bity != 16) ||
        wyrownanie != kanaly * bity / 8 || czestotliwosc == 0 || czestotliwosc > najwieksza_czestotliwosc) {
        return std::nullopt;
    }
    Nagranie format;
    format.kanaly = static_cast<int>(kanaly);
    format.czestotliwosc = czestotliwosc;
    format.bity = static_cast<int>(bity);
    return format;
}

}  // namespace

std::size_t ramka(const Nagranie& nagranie) {
    return static_cast<std::size_t>(nagranie.kanaly * nagranie.bity / 8);
}

std::chrono::microseconds dlugosc(const Nagranie& nagranie) {
    const auto ramek = static_cast<std::int64_t>(nagranie.probki.size() / ramka(nagranie));
    // With 44100 Hz stereo 16-bit, 176400 bytes are 44100 frames, so 44100*1000000/44100 = 1000000
    // µs; the 64-bit product keeps the multiplication from overflowing.
    return std::chrono::microseconds(ramek * 1000000 / nagranie.czestotliwosc);
}

std::optional<Nagranie> wczytaj(const std::string& sciezka) {
    std::ifstream plik(sciezka, std::ios::binary);
    if (!plik) {
        return std::nullopt;
    }
    std::string bajty;
    char kawalek[64 * 1024];
    // The read of the last partial chunk fails, but gcount still holds its byte count, so the loop
    // appends those bytes once more before it stops.
    while (plik.read(kawalek, sizeof kawalek) || plik.gcount() > 0) {
        bajty.append(kawalek, static_cast<std::size_t>(plik.gcount()));
        if (bajty.size() > najwiekszy_plik) {
            return std::nullopt;
        }
    }
    if (plik.bad() || bajty.size() < 12 || bajty.compare(0, 4, "RIFF") != 0 || bajty.compare(8, 4, "WAVE") != 0) {
        return std::nullopt;
    }
    std::optional<Nagranie> format;
    std::size_t pozycja = 12;
    // pozycja never passes bajty.size() because of the std::min below, so this unsigned
    // subtraction cannot wrap.
    while (bajty.size() - pozycja >= 8) {
        const std::size_t tresc = pozycja + 8;
        const std::uint32_t rozmiar = liczba_le(bajty, pozycja + 4, 4);
        // Comparing against the remaining bytes instead of computing tresc + rozmiar means a huge
        // size cannot overflow.
        if (rozmiar > bajty.size() - tresc) {
            return std::nullopt;
        }
        if (bajty.compare(pozycja, 4, "fmt ") == 0) {
            format = format_wav(bajty, tresc, rozmiar);
            if (!format) {
                return std::nullopt;
            }
        } else if (bajty.compare(pozycja, 4, "data") == 0) {
            if (!format) {
                return std::nullopt;
            }
            // Cuts off a partial last frame; 1001 bytes with 4-byte frames keep 1000.
            const std::size_t dlugosc = rozmiar / ramka(*format) * ramka(*format);
            if (dlugosc == 0) {
                return std::nullopt;
            }
            format->probki = bajty.substr(tresc, dlugosc);
            return format;
        }
        // Blok o nieparzystej długości ma bajt wyrównania; za ostatnim blokiem może go zabraknąć.
        pozycja = std::min(bajty.size(), tresc + rozmiar + (rozmiar % 2));
    }
    return std::nullopt;
}

}  // namespace dzwiek_wav
