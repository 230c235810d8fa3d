#pragma once
// Proces pulpitu widziany z uruchamiacza: start w katalogu użytkownika z wyjściem w rurze, koniec sesji
// dla uruchamiacza i to, jak pulpit się skończył. Jedna umowa dla każdego systemu; część systemowa
// w proces_linux.cpp (fork i exec, waitpid, sygnały) i proces_windows.cpp (CreateProcessW, kod wyjścia
// procesu, WM_ENDSESSION).
#include <filesystem>
#include <string>
#include <variant>

#include "blokada.h"
#include "katalog.h"
#include "uruchamiacz_systemu.h"

namespace uruchamiacz {

// Uruchamia program instalacji w katalogu, tym samym środowiskiem i bez argumentów; jego standardowe wyjście
// i wyjście błędów idą do jednej rury (Uruchomiony::wyjscie), a innych uchwytów uruchamiacza program nie
// dziedziczy. Blokada przechodzi na program i trzyma się, dopóki on żyje; uruchamiacz zwalnia swoją
// kopię. Pid programu jest w pliku nazwa_blokady katalogu, zanim program ruszy (Linux: zapisuje go
// proces potomny przed exec; Windows: proces czeka wstrzymany, aż uruchamiacz go zapisze). Program przeżywa koniec czytającego rurę
// (zapis do niej kończy się wtedy błędem). Linux: nazwa procesu "zelvano" (od niej okno bierze klasę
// WM_CLASS); gdy exec się nie uda, program pisze do rury "Nie można uruchomić programu" i wychodzi z kodem
// 127. Tekst błędu, gdy procesu nie da się utworzyć (blokada jest wtedy zwolniona).
std::variant<Uruchomiony, std::string> uruchom_program(const Instalacja& instalacja,
                                                       const std::filesystem::path& katalog, Blokada blokada);

// Zamyka czytany koniec rury programu (po przepisaniu jego wyjścia).
void zamknij_wyjscie(const Uruchomiony& program);

// Jak program się skończył.
struct Zakonczenie {
    enum class Rodzaj {
        wyjscie,  // wyszedł sam z kodem
        sesja,    // skończyła go sesja (sygnał sesji, koniec sesji dla uruchamiacza)
        awaria,   // zginął od czegoś spoza sesji (sygnał, wyjątek procesora)
    };
    Rodzaj rodzaj = Rodzaj::wyjscie;
    int kod = 0;       // wyjscie: kod wyjścia programu
    std::string opis;  // sesja: nazwa prośby ("SIGTERM", "CTRL_C_EVENT"); awaria: "sygnałem SIGSEGV (...)"
    bool po_koncu_sesji = false;  // wyjscie: uruchamiacz dostał koniec sesji, zanim program się skończył
};

// Czeka na koniec programu (po zamknięciu wyjścia) i mówi, jak się skończył.
Zakonczenie czekaj_na_koniec(const Uruchomiony& program);

// Od tej chwili koniec sesji dla uruchamiacza (Linux: sygnał sesji, przekazywany programowi; Windows:
// WM_ENDSESSION albo zdarzenie konsoli, które program dostaje sam) nie kończy go, tylko czeka on w doczekaj na
// koniec programu, a ten koniec jest cichy. Raz na proces, po uruchom_program.
void obsluguj_koniec_sesji(const Uruchomiony& program);

}  // namespace uruchamiacz
