#pragma once
// Uruchamiacz: polecenie z menu pulpitu (w Windows z menu Start). Daje programowi to, czego oczekuje:
// katalog roboczy z plikiem ustawień i data/, czyli własny katalog użytkownika ($XDG_DATA_HOME/zelvano albo
// ~/.local/share/zelvano z prawami 0700 i data/ wskazującym na zainstalowane pliki; w Windows
// %LOCALAPPDATA%\Zelvano z kopią zainstalowanych plików w data\). Pilnuje, żeby działał jeden pulpit na
// katalog: drugi start nie uruchamia drugiej pętli odświeżania (dwie podwoiłyby zużycie limitu
// zapytań), tylko wyciąga działające okno na wierzch. Wyjście programu trafia do dziennika w pliku. Tu część
// wspólna; to, co zależy od systemu, w jednostkach katalog, blokada, proces, otoczenie i okno.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "blokada.h"
#include "katalog.h"
#include "otoczenie.h"
#include "proces.h"
#include "uruchamiacz_systemu.h"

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

// Katalog użytkownika przygotowany do startu: utworzony jak utworz_katalog, z data/ jak przygotuj_dane. Linux:
// istniejący katalog, do którego mają prawa grupa albo inni, traci je (prawa właściciela zostają; gdy
// zawężenie się nie uda, nic poza tym); praw istniejących katalogów nadrzędnych ani własnego katalogu data/
// użytkownika nie zmienia; data/ wskazujące gdzie indziej (np. po przeniesieniu instalacji) i zwykły plik
// o nazwie data są wymieniane na dowiązanie. Wywołania naraz (inne procesy, wątki) sobie nie przeszkadzają:
// data/ wskazujące na pliki instalacji jest sukcesem, także gdy ustawił je kto inny. Nic albo tekst błędu.
std::optional<std::string> przygotuj_katalog(const std::filesystem::path& katalog,
                                             const std::filesystem::path& dane);

// Dziennik w katalogu użytkownika (i starszy zelvano.log.1 obok).
inline constexpr const char* nazwa_dziennika = "zelvano.log";

// Start z menu: tworzy katalog jak utworz_katalog, zajmuje jego blokadę i dopiero pod nią ustawia data/,
// więc dwa starty naraz nie poprawiają danych jednocześnie, a ten, który nie zajął blokady, data/ nie
// rusza (Juz_dziala). Tekst błędu, gdy katalogu albo blokady nie da się przygotować, albo gdy data/ nie
// da się ustawić (blokada jest wtedy zwolniona).
std::variant<Blokada, Juz_dziala, std::string> zajmij_katalog(const std::filesystem::path& katalog,
                                                             const std::filesystem::path& dane);

// Czas od uruchomienia programu, w którym jego wyjście z kodem innym niż 0 znaczy, że pulpit nie ruszył
// (brak biblioteki, plik nie do wykonania, błąd zaraz na starcie).
inline constexpr std::chrono::milliseconds okno_startu{10000};

struct Koniec {
    int kod = 0;  // kod wyjścia uruchamiacza: kod programu, 1 po sygnale spoza sesji, 0 po końcu od sesji
    // Treść powiadomienia "Błąd" z nazwą pliku dziennika: program wyszedł z kodem innym niż 0 w oknie
    // startu albo zginął od czegoś spoza sesji (sygnał, w Windows kod awarii albo kod inny niż 0 po oknie
    // startu, zob. kod_po_starcie_to_awaria; kiedykolwiek). Nic, gdy skończył
    // się zwyczajnie albo skończyła go sesja (sygnał sesji dla programu albo przekazany przez uruchamiacz,
    // w Windows Ctrl+C albo koniec sesji dla uruchamiacza).
    std::optional<std::string> blad;
};
// Przepisuje wyjście programu z rury do dziennika (dziennik_plikowy) aż do jej końca, zamyka rurę i czeka
// na koniec programu (czekaj_na_koniec). Koniec od sesji dopisuje do dziennika linię "Program zakończony
// przez sesję (SIGTERM)" (z nazwą prośby, jak linia samego programu, który ma własną obsługę i kończy się
// kodem 0); awaria linię "Program zakończony <opis>" ("sygnałem SIGSEGV (...)", "z kodem awarii 0xC0000005
// (...)", w Windows też "z kodem wyjścia 1" po oknie startu). okno: okno startu liczone od wywołania
// (testy podają krótsze).
Koniec doczekaj(const Uruchomiony& program, const std::filesystem::path& dziennik,
                std::chrono::milliseconds okno = okno_startu);

// Ocena końca programu, którą robi doczekaj: linia do dziennika (zob. doczekaj) i Koniec. w_oknie: program
// skończył się w oknie startu.
Koniec ocen_koniec(const Zakonczenie& zakonczenie, bool w_oknie, const std::filesystem::path& dziennik);

// Nieudane uruchomienie (tekst z uruchom_program): linia w dzienniku i treść powiadomienia "Błąd" z nazwą
// pliku dziennika.
std::string blad_uruchomienia(const std::string& blad, const std::filesystem::path& dziennik);

}  // namespace uruchamiacz
