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

// Zawęża prawa istniejącego pliku sciezka (UTF-8), który czytać mogą inni (0644 ze starszej wersji, 0666
// zrobiony ręcznie), do praw właściciela, zanim trafi do niego sekret; prawa właściciela zostają, jakie były.
// Ścieżką, nie deskryptorem: zamknięcie deskryptora zdjęłoby blokady fcntl procesu na pliku (SQLite).
// Dowiązanie prowadzi do pliku, w którym sekret się znajdzie, więc zawężany jest jego cel. W Windows plik
// już jest tylko dla właściciela, bo leży w jego katalogu (dostęp wyznacza lista ACL, nie tryb): true bez
// zmian. false, gdy pliku nie ma albo nie da się go zawęzić.
bool tylko_dla_wlasciciela(const char* sciezka);

// true, gdy sciezka (UTF-8) to dowiązanie, którego cel nie istnieje: takiego pliku nikt nie utworzy przez
// otwarcie (SQLite), więc nic się w nim nie zapisze.
bool dowiazanie_bez_celu(const char* sciezka);

}  // namespace nowy_plik
