// Linia pod limitem zapytań w oknie ustawień: wyliczenie rytmu odświeżania albo komunikat usługi.
#include "opis_limitu.h"

namespace opis_limitu {

// Stałe teksty linii pod limitem odtąd do końca pliku (formy "zapytanie", "zapytania", "zapytań",
// wyliczenie i przedrostek komunikatu usługi); bajt w bajt, bo sprawdza je tabela stałych tekstów.
std::string zapytan(int ile) {
    const int jednosci = ile % 10;
    const int dziesiatki = ile % 100 / 10;
    const char* forma = ile == 1 ? "zapytanie" : (jednosci >= 2 && jednosci <= 4 && dziesiatki != 1) ? "zapytania"
                                                                                                      : "zapytań";
    return std::to_string(ile) + " " + forma;
}

std::string tekst(const std::optional<std::string>& blad_uslugi, const std::optional<limit_zapytan::Cykl>& cykl,
                  long long odczekanie_s, int limit, liczenie_dziennika::Tryb tryb) {
    if (blad_uslugi) {
        return "BaseLinker: " + *blad_uslugi;
    }
    if (!cykl) {
        return {};
    }
    const long long co_ile = limit_zapytan::odswiezanie_co(*cykl, odczekanie_s, limit).count();
    // Sam limit, bez czasu czekania i pracy: gdy to on wyznacza rytm, linia mówi, że nie będzie co odczekanie.
    const long long w_limicie = limit_zapytan::odswiezanie_co(limit_zapytan::Cykl{cykl->zapytania, {}}, 0, limit).count();
    const std::string poczatek = tryb == liczenie_dziennika::Tryb::dziennik
                                     ? "Dziennik zdarzeń konta: " + zapytan(cykl->zapytania) + " na cykl"
                                     : "Ostatni cykl: " + zapytan(cykl->zapytania);
    std::string opis = poczatek + ". Przy limicie " + std::to_string(limit) +
                       " na minutę kafelki odświeżą się co około " + std::to_string(co_ile) + " s";
    if (w_limicie == co_ile && co_ile > odczekanie_s) {
        opis += ", nie co " + std::to_string(odczekanie_s) + " s";
    }
    if (tryb == liczenie_dziennika::Tryb::bez_dziennika && cykl->zapytania > 1) {
        // W drugim wierszu: w jednym linia byłaby szersza niż okno ustawień.
        opis += ".\nPo włączeniu dziennika zdarzeń na koncie (pomoc BaseLinkera) wystarczy 1 zapytanie na cykl";
    }
    return opis;
}

}  // namespace opis_limitu
