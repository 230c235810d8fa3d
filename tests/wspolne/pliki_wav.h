#pragma once
// Pliki WAV do testów dźwięku: dowolne pola nagłówka i bloki, także zepsute.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pliki_wav {

// Plik WAV z podanych pól nagłówka; bloki po kolei, każdy z nazwą, rozmiarem z nagłówka i treścią.
struct Blok {
    std::string nazwa;
    std::optional<std::uint32_t> rozmiar;  // nic: długość treści
    std::string tresc;
};

inline std::string le(std::uint32_t liczba, int bajtow) {
    std::string wynik;
    for (int i = 0; i < bajtow; ++i) {
        wynik += static_cast<char>((liczba >> (8 * i)) & 0xff);
    }
    return wynik;
}

inline std::string fmt(int kodowanie, int kanaly, std::uint32_t czestotliwosc, int bity) {
    const int ramka = kanaly * bity / 8;
    return le(kodowanie, 2) + le(kanaly, 2) + le(czestotliwosc, 4) + le(czestotliwosc * ramka, 4) + le(ramka, 2) +
           le(bity, 2);
}

inline std::string wav(const std::vector<Blok>& bloki) {
    std::string tresc = "WAVE";
    for (const Blok& b : bloki) {
        tresc += b.nazwa + le(b.rozmiar.value_or(static_cast<std::uint32_t>(b.tresc.size())), 4) + b.tresc;
    }
    return "RIFF" + le(static_cast<std::uint32_t>(tresc.size()), 4) + tresc;
}

}  // namespace pliki_wav
