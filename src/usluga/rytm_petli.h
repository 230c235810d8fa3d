#pragma once
// Rytm pętli odświeżania: ile spać po cyklu, żeby cykle szły równo, gdy ich rytm wyznacza limit zapytań.
#include <chrono>

namespace rytm_petli {

// Sen po cyklu, który wysłał zapytania zapytań i trwał trwanie (od początku pracy do końca, z czekaniem
// na miejsce w limicie), gdy w ostatnich 60 s liczy się zajete zapytań. Co najmniej odczekanie_s sekund.
// Gdy następny taki cykl nie zmieści się już w części limitu dla pętli (limit na_minute bez zapasu okna
// ustawień, limit_zapytan::zapas), a zapytania cyklu zbierają się w niej dłużej niż odczekanie i trwanie
// razem, tyle dłużej, żeby następny cykl zaczął się 60 s * zapytania / część pętli po początku tego:
// kafelki odświeżają się wtedy w równym rytmie, jaki podaje okno ustawień, a nie kilka cykli szybko,
// potem długie czekanie na miejsce i znów kilka szybko. Dopóki minuta ma miejsce na następny cykl (po
// starcie, po przerwie), cykle idą co odczekanie_s. Bez zapytań: odczekanie_s. Bez stanu i dziennika.
std::chrono::milliseconds sen_po_cyklu(int zapytania, std::chrono::milliseconds trwanie, long long odczekanie_s,
                                       int na_minute, int zajete);

}  // namespace rytm_petli
