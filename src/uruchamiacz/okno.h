#pragma once
// Okno pulpitu widziane z uruchamiacza: wyciągnięcie na wierzch (drugi start) i pełny ekran (start z opcją
// --pelny-ekran, np. po zalogowaniu). Pulpit nie ma wiersza poleceń, więc o jego okno prosi uruchamiacz:
// w X11 menedżera okien, a pulpit odczytuje potem stan, który ten mu nadał (jego przełącznik pełnego ekranu
// idzie za rzeczywistym stanem okna); w Windows sam pulpit, wiadomością okna (prosba_pelnego_ekranu.h).
// Jedna umowa dla każdego systemu okien; część systemowa w okno_linux.cpp i okno_windows.cpp.
// Okno główne procesu to jego okno o tytule "Zelvano".
#include <sys/types.h>

#include <atomic>
#include <chrono>

namespace okno {

// Wyciąga na wierzch główne okno procesu pid (bez niego pierwsze znalezione okno procesu), ponawiając
// prośbę, aż okno będzie aktywne (najwyżej 2 s).
// false, gdy pid <= 0, nie ma ekranu albo okna procesu, albo okno nie stało się aktywne.
bool podnies(pid_t pid);

// Czeka (najwyżej czekanie, sprawdzając co 100 ms), aż proces pid pokaże okno główne (inne jego okna, np.
// powiadomienia, się nie liczą), i prosi o pełny ekran dla niego (menedżera okien albo w Windows sam pulpit), ponawiając prośbę, aż stan okna go pokaże (najwyżej 2 s). Okno już na pełnym
// ekranie zostaje na nim. przerwij: ustawione z innego wątku kończy czekanie (np. proces się skończył).
// true, gdy okno jest na pełnym ekranie; false, gdy pid <= 0, nie ma ekranu, okno się nie pojawiło,
// czekanie przerwano albo pełny ekran się nie włączył.
bool pelny_ekran(pid_t pid, std::chrono::milliseconds czekanie, const std::atomic<bool>& przerwij);

}  // namespace okno
