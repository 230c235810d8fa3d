#include "dziennik.h"

#include <cstdio>
#include <string>

#include "zastepstwo.h"

namespace dziennik {
namespace {

zastepstwo::Miejsce<Ujscie> ujscie_testow;

// Jedno wywołanie to jedna linia: znak nowej linii i powrotu karetki w tekście (komunikat usługi, nazwa
// statusu, zapisana wartość) trafia do dziennika jako widoczna ucieczka \n albo \r. Sam tekst (pasek stanu,
// etykiety, zapisane wartości) zostaje bez zmian.
std::string jedna_linia(std::string_view linia) {
    std::string wynik;
    wynik.reserve(linia.size() + 1);
    for (const char znak : linia) {
        if (znak == '\n') {
            wynik += "\\n";
        } else if (znak == '\r') {
            wynik += "\\r";
        } else {
            wynik.push_back(znak);
        }
    }
    return wynik;
}

}  // namespace

void wypisz(std::string_view linia) {
    std::string calosc = jedna_linia(linia);
    if (const auto ujscie = zastepstwo::obecny(ujscie_testow)) {
        (*ujscie)(calosc);
        return;
    }
    // Cała linia jednym fwrite: linie z różnych wątków się nie przeplatają.
    calosc.push_back('\n');
    std::fwrite(calosc.data(), 1, calosc.size(), stdout);
    std::fflush(stdout);
}

void ustaw_ujscie(Ujscie ujscie) {
    zastepstwo::ustaw_funkcje(ujscie_testow, std::move(ujscie));
}

}  // namespace dziennik
