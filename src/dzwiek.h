#pragma once
// Dźwięk powiadomienia: plik WAV odtwarzany raz do końca.
#include <functional>
#include <string>

namespace dzwiek {

// Odtwarza plik do końca; wątek wywołujący czeka na koniec. false, gdy się nie dało (brak pliku, brak wyjścia audio).
bool odtworz(const std::string& sciezka);

// Uruchamia wątek dźwięku, na który nikt nie czeka.
void odtworz_w_tle(const std::string& sciezka);

// Dla testów: zastępuje odtwarzacz używany przez odtworz_w_tle. Pusta funkcja przywraca prawdziwy.
using Odtwarzacz = std::function<void(const std::string& sciezka)>;
void ustaw_odtwarzacz(Odtwarzacz odtwarzacz);

}  // namespace dzwiek
