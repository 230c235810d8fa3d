#include "dziennik.h"

#include <cstdio>
#include <string>

#include "zastepstwo.h"

namespace dziennik {
namespace {

zastepstwo::Miejsce<Ujscie> ujscie_testow;

}  // namespace

void wypisz(std::string_view linia) {
    if (const auto ujscie = zastepstwo::obecny(ujscie_testow)) {
        (*ujscie)(linia);
        return;
    }
    // Cała linia jednym fwrite: linie z różnych wątków się nie przeplatają.
    std::string calosc(linia);
    calosc.push_back('\n');
    std::fwrite(calosc.data(), 1, calosc.size(), stdout);
    std::fflush(stdout);
}

void ustaw_ujscie(Ujscie ujscie) {
    zastepstwo::ustaw_funkcje(ujscie_testow, std::move(ujscie));
}

}  // namespace dziennik
