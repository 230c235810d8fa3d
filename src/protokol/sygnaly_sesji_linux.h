#pragma once
// Sygnały, którymi sesja kończy program (wylogowanie, zamknięcie systemu, zamknięty terminal, Ctrl+C),
// w systemach POSIX: wspólne dla pulpitu (koniec_sesji_linux.cpp) i uruchamiacza, który przekazuje je
// pulpitowi. Tylko nagłówek biblioteki protokołu, którą linkują oba programy.
#include <signal.h>

namespace sygnaly_sesji {

// Czy sygnał to prośba sesji o koniec: SIGTERM, SIGHUP albo SIGINT.
inline bool jest_sygnalem_sesji(int sygnal) {
    return sygnal == SIGTERM || sygnal == SIGHUP || sygnal == SIGINT;
}

// Ustawia obsługę trzech sygnałów sesji (z SA_RESTART, bez maski). Sygnał, który ten, kto uruchomił
// program, kazał ignorować (np. nohup dla SIGHUP), zostaje ignorowany. obsluga musi być bezpieczna
// w obsłudze sygnału (tylko funkcje async-signal-safe). Wołać raz, z jednego wątku.
inline void obsluguj(void (*obsluga)(int)) {
    struct sigaction akcja {};
    akcja.sa_handler = obsluga;
    sigemptyset(&akcja.sa_mask);
    akcja.sa_flags = SA_RESTART;
    for (const int sygnal : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction dotychczasowa {};
        if (::sigaction(sygnal, nullptr, &dotychczasowa) == 0 && dotychczasowa.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(sygnal, &akcja, nullptr);
    }
}

}  // namespace sygnaly_sesji
