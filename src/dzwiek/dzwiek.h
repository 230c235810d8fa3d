#pragma once
// Dźwięk powiadomienia: plik WAV odtwarzany raz do końca przez odtwarzacz systemu (odtwarzacz_dzwieku.h:
// w Linuksie serwer dźwięku PulseAudio albo PipeWire z jego protokołem, w Windows waveOut). Każde odtworzenie
// to osobne wyjście: w Linuksie osobne połączenie i strumień "Zelvano" w mikserze pulpitu, w Windows własne
// wyjście waveOut, w mikserze głośności pod opisem pliku programu.
#include <functional>
#include <string>

namespace dzwiek {

// Odtwarza plik WAV (PCM 8 albo 16 bitów, mono albo stereo, dowolna częstotliwość) do końca na wątku
// wywołującym, który czeka na koniec; nie uruchamia żadnego wątku. Zwraca true, gdy system odegrał całe
// nagranie. false bez odtwarzania, gdy pliku nie ma, nie jest takim WAV-em (ucięty nagłówek, inny format,
// blok danych dłuższy niż plik), gdy nie ma wyjścia dźwięku (od razu, bez uruchamiania serwera dźwięku)
// albo gdy wyjście nie przyjęło nagrania w kilka sekund lub nie skończyło grać w długości nagrania
// i kilku sekundach zapasu. Niczego nie zapisuje do dziennika.
bool odtworz(const std::string& sciezka);

// Uruchamia wątek dźwięku, który odtwarza plik jak odtworz i kończy się razem z dźwiękiem; nikt na niego
// nie czeka. Gdy nowego wątku nie da się uruchomić, dźwięku nie ma i nic więcej się nie dzieje.
void odtworz_w_tle(const std::string& sciezka);

// Dla testów: zastępuje odtwarzacz używany przez odtworz_w_tle. Pusta funkcja przywraca prawdziwy.
using Odtwarzacz = std::function<void(const std::string& sciezka)>;
void ustaw_odtwarzacz(Odtwarzacz odtwarzacz);

}  // namespace dzwiek
