#pragma once
// Uruchamiacz: polecenie z menu pulpitu. Daje programowi to, czego oczekuje: katalog roboczy z plikiem
// ustawień i data/, czyli własny katalog użytkownika ($XDG_DATA_HOME/zelvano albo ~/.local/share/zelvano,
// prawa 0700) z data/ wskazującym na zainstalowane pliki. Pilnuje, żeby działał jeden pulpit na
// katalog: drugi start nie uruchamia drugiej pętli odświeżania (dwie podwoiłyby zużycie limitu
// zapytań), tylko wyciąga działające okno na wierzch. Wyjście programu trafia do dziennika w pliku.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace uruchamiacz {

// Odpowiedź na wiersz poleceń, po której uruchamiacz kończy się, nic nie uruchamiając ani nie tworząc.
struct Odpowiedz {
    int kod = 0;          // kod wyjścia uruchamiacza
    std::string wyjscie;  // na standardowe wyjście
    std::string bledy;    // na wyjście błędów
};
// Start pulpitu z wiersza poleceń.
struct Start {
    bool pelny_ekran = false;  // --pelny-ekran: okno pulpitu od razu na pełnym ekranie (start po zalogowaniu)
};
// Wiersz poleceń uruchamiacza (argumenty bez nazwy programu) jak w poleceniach Debiana: -h, --help: użycie
// na standardowe wyjście, kod 0; --version: "zelvano <wersja>", kod 0; nieznana opcja, opcja z argumentem
// (--help=x) albo argument niebędący opcją: komunikat z nazwą tej opcji i odesłaniem do --help na wyjście
// błędów, kod 2. Opcje po kolei: pierwsza z odpowiedzią albo błędem rozstrzyga, dalszych nie czyta;
// --pelny-ekran (także powtórzone) tylko zaznacza pełny ekran i czytanie idzie dalej. Długie opcje także
// skrócone (--vers, --p), krótkie razem (-hx), "--" kończy opcje. Start, gdy żadna opcja nie dała
// odpowiedzi ani błędu (także bez argumentów albo z samym "--").
std::variant<Odpowiedz, Start> wiersz_polecen(const std::vector<std::string>& argumenty, const std::string& wersja);

// Czy jest ekran, na którym pulpit może otworzyć okno: niepuste DISPLAY albo WAYLAND_DISPLAY (wartości
// zmiennych, nullptr dla nieustawionej).
bool jest_ekran(const char* display, const char* wayland_display);

// Czy pulpit i powiadomienia uruchamiacza mają iść przez XWayland (Qt z platformą xcb) zamiast wprost na
// Wayland: sesja Wayland z XWayland (niepuste WAYLAND_DISPLAY i DISPLAY), a platformy Qt nie wybrał sam
// użytkownik (QT_QPA_PLATFORM nieustawione albo puste). Tylko przez X11 program stawia powiadomienie
// w wybranym miejscu ekranu, a uruchamiacz znajduje okno pulpitu i wyciąga je na wierzch. Wartości
// zmiennych, nullptr dla nieustawionej.
bool przez_xwayland(const char* display, const char* wayland_display, const char* qt_qpa_platform);

// Pliki instalacji, szukane względem uruchamiacza <prefiks>/bin/zelvano: <prefiks>/lib/zelvano/zelvano
// i <prefiks>/share/zelvano (noty.wav, ikona.ico). Instalacja daje się więc przenieść w inne miejsce.
struct Instalacja {
    std::filesystem::path program;
    std::filesystem::path dane;
};
Instalacja instalacja_obok(const std::filesystem::path& uruchamiacz);

// $XDG_DATA_HOME/zelvano; gdy zmienna jest pusta albo nie jest ścieżką bezwzględną, $HOME/.local/share/zelvano.
// Nic, gdy nie ma też katalogu domowego.
std::optional<std::filesystem::path> katalog_uzytkownika(const char* xdg_data_home, const char* home);

// Tworzy katalog (brakujące nadrzędne też) z prawami 0700 i ustawia data/ jako dowiązanie do plików
// instalacji; dowiązanie wskazujące gdzie indziej (np. po przeniesieniu instalacji) i zwykły plik o nazwie
// data są wymieniane. Istniejący katalog, do którego mają prawa grupa albo inni, traci je (prawa właściciela
// zostają; gdy zawężenie się nie uda, nic poza tym); praw istniejących katalogów nadrzędnych ani własnego
// katalogu data/ użytkownika nie zmienia. Wywołania naraz (inne
// procesy, wątki) sobie nie przeszkadzają: data/ wskazujące na pliki instalacji jest sukcesem, także gdy
// ustawił je kto inny. Nic albo tekst błędu.
std::optional<std::string> przygotuj_katalog(const std::filesystem::path& katalog,
                                             const std::filesystem::path& dane);

// Plik blokady w katalogu użytkownika; trzyma go działający program, w środku jego pid.
inline constexpr const char* nazwa_blokady = "zelvano.pid";
// Dziennik w katalogu użytkownika (i starszy zelvano.log.1 obok).
inline constexpr const char* nazwa_dziennika = "zelvano.log";

struct Blokada {
    int fd = -1;
};
struct Juz_dziala {
    pid_t pid = 0;  // 0, gdy program jeszcze nie zapisał swojego pid
};
// Zajmuje blokadę katalogu albo mówi, że pulpit już działa; tekst, gdy pliku blokady nie da się otworzyć.
std::variant<Blokada, Juz_dziala, std::string> zajmij(const std::filesystem::path& katalog);

// Start z menu: tworzy katalog jak przygotuj_katalog, zajmuje jego blokadę i dopiero pod nią ustawia data/,
// więc dwa starty naraz nie poprawiają dowiązania jednocześnie, a ten, który nie zajął blokady, data/ nie
// rusza (Juz_dziala). Tekst błędu, gdy katalogu albo blokady nie da się przygotować, albo gdy dowiązania nie
// da się ustawić (blokada jest wtedy zwolniona).
std::variant<Blokada, Juz_dziala, std::string> zajmij_katalog(const std::filesystem::path& katalog,
                                                             const std::filesystem::path& dane);

struct Uruchomiony {
    pid_t pid = -1;
    int wyjscie = -1;  // czytany koniec rury ze standardowym wyjściem i wyjściem błędów programu
};
// Uruchamia program w katalogu, z nazwą "zelvano" (od niej okno bierze swoją klasę WM_CLASS), tym samym
// środowiskiem i bez argumentów. Blokada przechodzi na program i trzyma się, dopóki on żyje; uruchamiacz
// zamyka swoją kopię. Program ignoruje SIGPIPE, więc przeżyje koniec czytającego dziennik.
std::variant<Uruchomiony, std::string> uruchom_program(const Instalacja& instalacja,
                                                       const std::filesystem::path& katalog, Blokada blokada);

// Czas od uruchomienia programu, w którym jego wyjście z kodem innym niż 0 znaczy, że pulpit nie ruszył
// (brak biblioteki, plik nie do wykonania, błąd zaraz na starcie).
inline constexpr std::chrono::milliseconds okno_startu{10000};

// Polski opis sygnału do dziennika i powiadomienia: "SIGSEGV (naruszenie ochrony pamięci)", dla sygnału
// bez opisu sama nazwa ("SIGUSR1"), dla nieznanego "numer N".
std::string opis_sygnalu(int sygnal);

// Sygnały, którymi sesja kończy programy (wylogowanie, zamknięcie systemu, zamknięty terminal, Ctrl+C):
// SIGTERM, SIGHUP, SIGINT.
bool sygnal_sesji(int sygnal);

// Od tej chwili sygnał sesji dla uruchamiacza nie kończy go, tylko idzie dalej do programu pid, a uruchamiacz
// czeka w doczekaj na jego koniec; ten koniec jest cichy. Sygnał ignorowany przez uruchamiacz (np. SIGHUP pod
// nohup) zostaje ignorowany. Raz na proces, po uruchom_program; w obsłudze sygnału tylko kill.
void przekazuj_sygnaly_sesji(pid_t pid);

struct Koniec {
    int kod = 0;  // kod wyjścia uruchamiacza: kod programu, 1 po sygnale spoza sesji, 0 po końcu od sesji
    // Treść powiadomienia "Błąd" z nazwą pliku dziennika: program wyszedł z kodem innym niż 0 w oknie
    // startu albo zginął od sygnału spoza sesji (kiedykolwiek). Nic, gdy skończył się zwyczajnie albo
    // skończyła go sesja (sygnał sesji dla programu albo przekazany przez uruchamiacz).
    std::optional<std::string> blad;
};
// Przepisuje wyjście programu z rury do dziennika (dziennik_plikowy) aż do jej końca, zamyka rurę i czeka
// na koniec programu. Śmierć od sygnału sesji, albo od jakiegokolwiek po sygnale sesji dla uruchamiacza,
// dopisuje do dziennika linię "Program zakończony przez sesję (SIGTERM)" (z nazwą sygnału, jak linia samego
// programu, który ma własną obsługę i kończy się kodem 0); śmierć od innego sygnału linię "Program
// zakończony sygnałem <opis>". okno: okno startu liczone od wywołania (testy podają krótsze).
Koniec doczekaj(const Uruchomiony& program, const std::filesystem::path& dziennik,
                std::chrono::milliseconds okno = okno_startu);

// Nieudane uruchomienie (tekst z uruchom_program): linia w dzienniku i treść powiadomienia "Błąd" z nazwą
// pliku dziennika.
std::string blad_uruchomienia(const std::string& blad, const std::filesystem::path& dziennik);

// Start bez ekranu (jest_ekran false): linia w dzienniku, że nie ma ekranu, i ta sama linia z nazwą pliku
// dziennika jako jednolinijkowy komunikat na wyjście błędów.
std::string brak_ekranu(const std::filesystem::path& dziennik);

}  // namespace uruchamiacz
