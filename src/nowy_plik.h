#pragma once
// Wyłączne utworzenie nowego pliku tylko dla właściciela, jedno na system, ta sama umowa wszędzie: w Linuksie
// open z O_EXCL i prawami 0600, w Windows CreateFile z CREATE_NEW (domyślne uprawnienia katalogu: katalog
// użytkownika i tak nie wpuszcza innych). CMake wybiera jednostkę.

namespace nowy_plik {

// Tworzy pusty plik o ścieżce sciezka (UTF-8), tylko gdy go nie ma: istniejącego pliku, katalogu ani
// dowiązania nie otwiera ani nie zmienia. W Linuksie prawa 0600 (umask może je tylko zawęzić). Uchwyt zamyka
// przed powrotem. true, gdy plik powstał teraz; false, gdy już był albo nie dało się go utworzyć (brak katalogu,
// brak prawa zapisu).
bool utworz(const char* sciezka);

}  // namespace nowy_plik
