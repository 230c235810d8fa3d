#pragma once
// Uruchamiacz: polecenie z menu pulpitu. Daje programowi to, czego oczekuje: katalog roboczy z plikiem
// ustawień i data/, czyli własny katalog użytkownika ($XDG_DATA_HOME/zelvano albo ~/.local/share/zelvano,
// prawa 0700) z data/ wskazującym na zainstalowane pliki. Pilnuje, żeby działał jeden pulpit na
// katalog: drugi start nie uruchamia drugiej pętli odświeżania (dwie podwoiłyby zużycie limitu
// zapytań), tylko wyciąga działające okno na wierzch. Wyjście programu trafia do dziennika w pliku.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace uruchamiacz {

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
// instalacji; dowiązanie wskazujące gdzie indziej (np. po przeniesieniu instalacji) jest wymieniane.
// Istniejących praw katalogu ani własnego katalogu data/ użytkownika nie zmienia. Nic albo tekst błędu.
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

struct Uruchomiony {
    pid_t pid = -1;
    int wyjscie = -1;  // czytany koniec rury ze standardowym wyjściem i wyjściem błędów programu
};
// Uruchamia program w katalogu, z nazwą "zelvano" (od niej okno bierze swoją klasę WM_CLASS), tym samym
// środowiskiem i bez argumentów. Blokada przechodzi na program i trzyma się, dopóki on żyje; uruchamiacz
// zamyka swoją kopię. Program ignoruje SIGPIPE, więc przeżyje koniec czytającego dziennik.
std::variant<Uruchomiony, std::string> uruchom_program(const Instalacja& instalacja,
                                                       const std::filesystem::path& katalog, Blokada blokada);

// Wyciąga na wierzch główne okno procesu ("Zelvano") przez menedżera okien (_NET_ACTIVE_WINDOW na
// ekranie z DISPLAY), ponawiając prośbę, aż okno będzie aktywne (najwyżej 2 s). false, gdy nie ma ekranu X
// albo okna procesu, albo okno nie stało się aktywne.
bool podnies_okno(pid_t pid);

}  // namespace uruchamiacz
