#pragma once
// Odtwarzacz systemowy dźwięku powiadomienia, jeden na system, ta sama umowa wszędzie: w Linuksie serwer
// dźwięku PulseAudio (albo PipeWire z jego protokołem), w Windows waveOut. CMake wybiera jednostkę.
#include "dzwiek_wav.h"

namespace odtwarzacz_dzwieku {

// Gra nagranie (spełniające opis dzwiek_wav::Nagranie) raz do końca na wątku wywołującym, który czeka na
// koniec; nie uruchamia żadnego wątku, który by go przeżył. Każde wywołanie to osobny strumień programu
// "Zelvano" (gdzie system pozwala nazwać strumień), więc dwa wywołania z dwóch wątków grają naraz.
// true, gdy system odegrał całe nagranie. false, gdy nie ma wyjścia dźwięku (od razu, bez uruchamiania
// serwera dźwięku), gdy wyjście nie przyjęło nagrania w kilka sekund albo nie skończyło grać w długości
// nagrania i kilku sekundach zapasu. Niczego nie zapisuje do dziennika.
bool zagraj(const dzwiek_wav::Nagranie& nagranie);

}  // namespace odtwarzacz_dzwieku
