// Odczyt pliku WAV wspólny dla odtwarzaczy obu systemów: format i próbki dobrych nagrań, odrzucenie plików,
// które nie są takim WAV-em, bez wychodzenia poza plik, i długość nagrania, od której zależy granica czasu
// odtwarzania.
#include "dzwiek_wav.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pliki_wav.h"
#include "pomoce.h"

namespace {

using namespace pliki_wav;
using namespace std::chrono_literals;

// Writes in binary mode, so no newline translation alters the bytes. The temporary stream is
// flushed and closed at the end of the statement, before wczytaj opens the file.
void zapisz(const std::string& sciezka, const std::string& bajty) {
    std::ofstream(sciezka, std::ios::binary) << bajty;
}

TEST(DzwiekWav, PlikPowiadomieniaTo600msMono16Bitow44100Hz) {
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    const std::optional<dzwiek_wav::Nagranie> noty = dzwiek_wav::wczytaj("data/noty.wav");
    ASSERT_TRUE(noty);
    EXPECT_EQ(noty->kanaly, 1);
    EXPECT_EQ(noty->czestotliwosc, 44100u);
    EXPECT_EQ(noty->bity, 16);
    // At 600 ms and 44100 Hz there are 26460 frames. A 16-bit mono frame is 2 bytes, so the data
    // holds 52920 bytes.
    EXPECT_EQ(noty->probki.size(), 26460u * 2);
    EXPECT_EQ(dzwiek_wav::ramka(*noty), 2u);
    EXPECT_EQ(dzwiek_wav::dlugosc(*noty), 600ms);
}

// Dobre nagrania: format z bloku "fmt ", próbki tylko z bloku "data" (bez bloków obok i bez niepełnej
// ostatniej ramki). Złe: nic.
TEST(DzwiekWav, FormatIProbkiAlboNicDlaZepsutegoPliku) {
    pomoce::Katalog_roboczy katalog;
    // 8-bit stereo uses 2-byte frames, so 2205 frames make 0.1 s at 22050 Hz. Every byte is the
    // 8-bit value 0x80.
    const std::string cisza8(2 * 2205, '\x80');
    // 16-bit mono uses 2-byte frames, so this is 1600 frames, or 0.1 s at 16000 Hz.
    const std::string cisza16(2 * 1600, '\0');
    // Holds the same four fields as Nagranie, compared one by one below.
    struct Oczekiwane {
        int kanaly;
        std::uint32_t czestotliwosc;
        int bity;
        std::string probki;
    };
    struct Przypadek {
        const char* opis;
        std::string bajty;
        // An empty value means wczytaj must return nothing for these bytes.
        std::optional<Oczekiwane> nagranie;
    };
    // Several failing cases below are prefixes of this valid file.
    const std::string dobry = wav({{"fmt ", {}, fmt(1, 2, 22050, 8)}, {"data", {}, cisza8}});
    // Cutting to 10 bytes stops inside the 12-byte RIFF header. 12 + 8 + 10 ends 10 bytes into the
    // fmt body. With 4-byte frames, 7 data bytes keep only "abcd", and 3 bytes are less than one
    // frame, so the file is rejected.
    const std::vector<Przypadek> przypadki = {
        {"8 bitów, stereo, 22050 Hz", dobry, Oczekiwane{2, 22050, 8, cisza8}},
        {"16 bitów, mono, 16000 Hz, blok LIST nieparzystej długości przed danymi",
         wav({{"fmt ", {}, fmt(1, 1, 16000, 16)}, {"LIST", 5, std::string("xxxxx\0", 6)}, {"data", {}, cisza16}}),
         Oczekiwane{1, 16000, 16, cisza16}},
        {"blok za danymi nie wchodzi do próbek",
         wav({{"fmt ", {}, fmt(1, 1, 8000, 16)}, {"data", {}, "abcd"}, {"LIST", {}, "zzzz"}}),
         Oczekiwane{1, 8000, 16, "abcd"}},
        {"niepełna ostatnia ramka odcięta", wav({{"fmt ", {}, fmt(1, 2, 8000, 16)}, {"data", {}, "abcdefg"}}),
         Oczekiwane{2, 8000, 16, "abcd"}},
        {"największa częstotliwość", wav({{"fmt ", {}, fmt(1, 1, 384000, 16)}, {"data", {}, cisza16}}),
         Oczekiwane{1, 384000, 16, cisza16}},
        {"tekst", "to nie jest plik WAV", std::nullopt},
        {"pusty", "", std::nullopt},
        {"ucięty nagłówek RIFF", dobry.substr(0, 10), std::nullopt},
        {"ucięty blok fmt", dobry.substr(0, 12 + 8 + 10), std::nullopt},
        {"blok fmt krótszy niż 16 bajtów",
         wav({{"fmt ", {}, fmt(1, 1, 8000, 8).substr(0, 14)}, {"data", {}, cisza8}}), std::nullopt},
        {"zmiennoprzecinkowy", wav({{"fmt ", {}, fmt(3, 1, 8000, 32)}, {"data", {}, cisza16}}), std::nullopt},
        {"24 bity", wav({{"fmt ", {}, fmt(1, 1, 8000, 24)}, {"data", {}, cisza16}}), std::nullopt},
        {"trzy kanały", wav({{"fmt ", {}, fmt(1, 3, 8000, 16)}, {"data", {}, cisza16}}), std::nullopt},
        {"częstotliwość 0", wav({{"fmt ", {}, fmt(1, 1, 0, 16)}, {"data", {}, cisza16}}), std::nullopt},
        {"częstotliwość ponad największą", wav({{"fmt ", {}, fmt(1, 1, 384001, 16)}, {"data", {}, cisza16}}),
         std::nullopt},
        {"dane przed blokiem fmt", wav({{"data", {}, cisza16}, {"fmt ", {}, fmt(1, 1, 8000, 16)}}), std::nullopt},
        {"bez bloku danych", wav({{"fmt ", {}, fmt(1, 1, 8000, 16)}}), std::nullopt},
        {"blok danych dłuższy niż plik", wav({{"fmt ", {}, fmt(1, 1, 8000, 16)}, {"data", 100000, cisza16}}),
         std::nullopt},
        {"rozmiar bloku 0xffffffff", wav({{"fmt ", {}, fmt(1, 1, 8000, 16)}, {"data", 0xffffffffu, cisza16}}),
         std::nullopt},
        {"dane krótsze niż jedna ramka", wav({{"fmt ", {}, fmt(1, 2, 8000, 16)}, {"data", {}, "abc"}}),
         std::nullopt},
    };
    // Every case overwrites the same proba.wav; ofstream truncates it, so no bytes are left over
    // from an earlier case.
    for (const Przypadek& p : przypadki) {
        zapisz("proba.wav", p.bajty);
        const std::optional<dzwiek_wav::Nagranie> n = dzwiek_wav::wczytaj("proba.wav");
        // ASSERT stops the test on a mismatch, so p.nagranie is dereferenced only when both sides
        // hold a value.
        ASSERT_EQ(n.has_value(), p.nagranie.has_value()) << p.opis;
        if (n) {
            EXPECT_EQ(n->kanaly, p.nagranie->kanaly) << p.opis;
            EXPECT_EQ(n->czestotliwosc, p.nagranie->czestotliwosc) << p.opis;
            EXPECT_EQ(n->bity, p.nagranie->bity) << p.opis;
            EXPECT_EQ(n->probki, p.nagranie->probki) << p.opis;
        }
    }
    // A directory with a .wav name must be rejected just as a missing path is.
    std::filesystem::create_directory("katalog.wav");
    EXPECT_FALSE(dzwiek_wav::wczytaj("nie-ma-takiego.wav"));
    EXPECT_FALSE(dzwiek_wav::wczytaj("katalog.wav"));
}

// Plik ponad 16 MiB nie jest czytany do końca, choćby był poprawny.
TEST(DzwiekWav, PlikWiekszyNiz16MiBOdrzucony) {
    pomoce::Katalog_roboczy katalog;
    const std::string granica(16 * 1024 * 1024 - 44, '\0');
    zapisz("duzy.wav", wav({{"fmt ", {}, fmt(1, 1, 8000, 16)}, {"data", {}, granica}}));
    EXPECT_TRUE(dzwiek_wav::wczytaj("duzy.wav"));
    zapisz("za-duzy.wav", wav({{"fmt ", {}, fmt(1, 1, 8000, 16)}, {"data", {}, granica + "ab"}}));
    EXPECT_FALSE(dzwiek_wav::wczytaj("za-duzy.wav"));
}

// Długość z liczby pełnych ramek i częstotliwości: od niej liczy się granica czasu odtwarzania.
TEST(DzwiekWav, DlugoscNagrania) {
    struct Przypadek {
        int kanaly;
        std::uint32_t czestotliwosc;
        int bity;
        std::size_t bajtow;
        std::chrono::microseconds dlugosc;
    };
    // 8000 one-byte frames at 8000 Hz give 1 s. 8000 bytes in 4-byte frames are 2000 frames, which
    // gives 250 ms. One frame at 44100 Hz lasts about 22.7 µs and is expected as 22 µs. The last
    // case checks that a full minute at the top rate comes out exact.
    for (const Przypadek& p : std::vector<Przypadek>{{1, 8000, 8, 8000, 1s},
                                                      {2, 8000, 16, 8000, 250ms},
                                                      {1, 44100, 16, 2, 22us},
                                                      {2, 384000, 16, 4 * 384000 * 60, 60s}}) {
        // Only the byte count matters here, so the samples are zeros and the fields are given in
        // Nagranie's order.
        dzwiek_wav::Nagranie n{p.kanaly, p.czestotliwosc, p.bity, std::string(p.bajtow, '\0')};
        EXPECT_EQ(dzwiek_wav::dlugosc(n), p.dlugosc) << p.kanaly << " kanały, " << p.czestotliwosc << " Hz, "
                                                    << p.bity << " bitów, " << p.bajtow << " bajtów";
    }
}

}  // namespace
