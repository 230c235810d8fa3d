// Odtwarzacz dźwięku w Windows: waveOut (winmm), wyjście otwierane na wywołanie, koniec bufora ze zdarzenia
// (CALLBACK_EVENT) na wątku wywołującym.
#include "odtwarzacz_dzwieku.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <chrono>

namespace odtwarzacz_dzwieku {
namespace {

using zegar = std::chrono::steady_clock;

// Zapas ponad długość nagrania, zanim odtwarzanie uzna się za zawieszone.
constexpr std::chrono::milliseconds zapas_odtwarzania{5000};
// Najdłuższe jedno czekanie na zdarzenie wyjścia: granica czasu sprawdzana jest co najmniej tak często.
constexpr std::chrono::milliseconds najdluzsze_czekanie{1000};

// Znacznik końca bufora ustawia wątek sterownika: czytany zawsze z pamięci.
bool zagrany(const WAVEHDR& naglowek) {
    return (*static_cast<const volatile DWORD*>(&naglowek.dwFlags) & WHDR_DONE) != 0;
}

}  // namespace

// Własne wyjście waveOut na każde wywołanie (system miesza je z innymi); koniec bufora sygnalizuje
// zdarzenie. Nazwę w mikserze głośności Windows bierze z opisu pliku programu (zasób wersji).
bool zagraj(const dzwiek_wav::Nagranie& nagranie) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(nagranie.kanaly);
    format.nSamplesPerSec = nagranie.czestotliwosc;
    format.wBitsPerSample = static_cast<WORD>(nagranie.bity);
    format.nBlockAlign = static_cast<WORD>(dzwiek_wav::ramka(nagranie));
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;

    const HANDLE zdarzenie = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!zdarzenie) {
        return false;
    }
    HWAVEOUT wyjscie = nullptr;
    if (waveOutOpen(&wyjscie, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(zdarzenie), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR) {
        CloseHandle(zdarzenie);
        return false;
    }
    WAVEHDR naglowek{};
    naglowek.lpData = const_cast<char*>(nagranie.probki.data());
    naglowek.dwBufferLength = static_cast<DWORD>(nagranie.probki.size());
    bool wynik = false;
    if (waveOutPrepareHeader(wyjscie, &naglowek, sizeof naglowek) == MMSYSERR_NOERROR) {
        if (waveOutWrite(wyjscie, &naglowek, sizeof naglowek) == MMSYSERR_NOERROR) {
            const auto granica = zegar::now() + dzwiek_wav::dlugosc(nagranie) + zapas_odtwarzania;
            while (!zagrany(naglowek)) {
                const auto zostalo = std::chrono::duration_cast<std::chrono::milliseconds>(granica - zegar::now());
                if (zostalo.count() <= 0) {
                    break;
                }
                WaitForSingleObject(zdarzenie, static_cast<DWORD>(std::min(zostalo, najdluzsze_czekanie).count()));
            }
            wynik = zagrany(naglowek);
            // Po granicy czasu bufor wraca od razu, zanim zostanie zwolniony.
            waveOutReset(wyjscie);
        }
        waveOutUnprepareHeader(wyjscie, &naglowek, sizeof naglowek);
    }
    waveOutClose(wyjscie);
    CloseHandle(zdarzenie);
    return wynik;
}

}  // namespace odtwarzacz_dzwieku
