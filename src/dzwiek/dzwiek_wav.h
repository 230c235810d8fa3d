#pragma once
// Plik WAV dźwięku powiadomienia: odczyt wspólny dla odtwarzaczy każdego systemu (odtwarzacz_dzwieku.h).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace dzwiek_wav {

// Nagranie PCM: 8 bitów bez znaku albo 16 bitów ze znakiem od najmłodszego bajtu, mono albo stereo.
struct Nagranie {
    int kanaly = 0;                   // 1 albo 2
    std::uint32_t czestotliwosc = 0;  // ramek na sekundę, od 1 do najwieksza_czestotliwosc
    int bity = 0;                     // 8 albo 16
    std::string probki;               // same pełne ramki bloku "data", co najmniej jedna
};

// Największa częstotliwość, którą przyjmuje każdy odtwarzacz (granica serwera PulseAudio).
inline constexpr std::uint32_t najwieksza_czestotliwosc = 384000;

// Bajtów na ramkę (wszystkie kanały jednej chwili) nagrania spełniającego opis Nagranie.
std::size_t ramka(const Nagranie& nagranie);

// Czas odtwarzania całego nagrania spełniającego opis Nagranie.
std::chrono::microseconds dlugosc(const Nagranie& nagranie);

// Plik RIFF/WAVE: format z bloku "fmt " i próbki z następującego po nim bloku "data" (bloki innych nazw,
// także nieparzystej długości z bajtem wyrównania, pomija). Nic, gdy pliku nie da się przeczytać (brak,
// katalog), jest większy niż 16 MiB, nie jest takim WAV-em (ucięty nagłówek, inny format albo częstotliwość
// spoza zakresu, bloku "data" brak albo stoi przed "fmt "), blok wychodzi poza plik albo danych nie ma ani
// na jedną ramkę. Niepełną ostatnią ramkę odcina.
std::optional<Nagranie> wczytaj(const std::string& sciezka);

}  // namespace dzwiek_wav
