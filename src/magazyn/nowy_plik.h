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

// Wynik zawężenia praw pliku przed zapisem sekretu.
enum class Zawezenie {
    tylko_wlasciciel,  // plik jest (już albo teraz) tylko dla właściciela: sekret może do niego trafić
    brak_pliku,        // pliku nie ma (także dowiązanie bez celu)
    nie_zwykly_plik,   // dowiązanie do pliku, który mogą czytać inni, urządzenie, katalog, potok: praw nie ruszono
    cudzy_plik,        // plik innego użytkownika: jego właściciel czytałby sekret, praw nie ruszono
    nie_da_sie,        // zmiana praw zawiodła
};

// Zawęża prawa istniejącego pliku sciezka (UTF-8), który czytać mogą inni (0644 ze starszej wersji, 0666
// zrobiony ręcznie), do praw właściciela, zanim trafi do niego sekret; prawa właściciela zostają, jakie były.
// Zmienia tryb tylko zwykłego pliku wołającego użytkownika, który sama otworzyła (bez dowiązania po drodze),
// nigdy celu dowiązania ani urządzenia: dowiązanie przechodzi tylko do zwykłego pliku wołającego, który jest
// już tylko dla niego. W Linuksie przez uchwyt O_PATH, którego zamknięcie nie zdejmuje blokad fcntl procesu
// na pliku (SQLite). W Windows plik już jest tylko dla właściciela, bo leży w jego katalogu (dostęp wyznacza
// lista ACL, nie tryb), więc niczego się nie zmienia: zwykły plik na dysku daje tylko_wlasciciel, dowiązanie
// (punkt ponownej analizy), katalog i urządzenie nie_zwykly_plik.
Zawezenie tylko_dla_wlasciciela(const char* sciezka);

// true, gdy sciezka (UTF-8) to dowiązanie, którego cel nie istnieje: takiego pliku nikt nie utworzy przez
// otwarcie (SQLite), więc nic się w nim nie zapisze.
bool dowiazanie_bez_celu(const char* sciezka);

// true, gdy sciezka (UTF-8), także za dowiązaniem, istnieje, ale nie jest zwykłym plikiem (urządzenie,
// katalog, potok). Niczego nie otwiera do odczytu ani zapisu.
bool nie_zwykly_plik(const char* sciezka);

}  // namespace nowy_plik
