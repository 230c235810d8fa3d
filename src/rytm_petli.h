#pragma once
// Rytm pętli odświeżania: ile spać po cyklu, żeby cykle szły równo, gdy ich rytm wyznacza limit zapytań.
#include <chrono>

namespace rytm_petli {

// Sen po cyklu, który wysłał zapytania zapytań i trwał trwanie (od początku pracy do końca, z czekaniem
// na miejsce w limicie). Co najmniej odczekanie_s sekund. Gdy zapytania cyklu zbierają się w części limitu
// dla pętli (limit na_minute bez zapasu okna ustawień, limit_zapytan::zapas) dłużej niż odczekanie
// i trwanie razem, tyle dłużej, żeby następny cykl zaczął się 60 s * zapytania / część pętli po początku
// tego: kafelki odświeżają się wtedy w równym rytmie, jaki podaje okno ustawień, a nie kilka cykli szybko,
// a potem długie czekanie na miejsce. Bez zapytań: odczekanie_s. Bez stanu i dziennika.
std::chrono::milliseconds sen_po_cyklu(int zapytania, std::chrono::milliseconds trwanie, long long odczekanie_s,
                                       int na_minute);

}  // namespace rytm_petli
