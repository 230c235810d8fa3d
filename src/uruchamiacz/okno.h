#pragma once
// Okno pulpitu widziane z uruchamiacza, przez menedżera okien: wyciągnięcie na wierzch (drugi start)
// i pełny ekran (start z opcją --pelny-ekran, np. po zalogowaniu). Pulpit nie ma wiersza poleceń, więc
// o jego okno prosi uruchamiacz, a pulpit odczytuje potem stan, który nadał mu menedżer okien (jego
// przełącznik pełnego ekranu idzie za rzeczywistym stanem okna). Jedna umowa dla każdego systemu okien.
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
// powiadomienia, się nie liczą), i prosi menedżera okien o pełny ekran dla niego, ponawiając prośbę, aż stan okna go pokaże (najwyżej 2 s). Okno już na pełnym
// ekranie zostaje na nim. przerwij: ustawione z innego wątku kończy czekanie (np. proces się skończył).
// true, gdy okno jest na pełnym ekranie; false, gdy pid <= 0, nie ma ekranu, okno się nie pojawiło,
// czekanie przerwano albo menedżer okien nie włączył pełnego ekranu.
bool pelny_ekran(pid_t pid, std::chrono::milliseconds czekanie, const std::atomic<bool>& przerwij);

}  // namespace okno
