#include "dziennik.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace dziennik {
namespace {

std::mutex blokada;
Ujscie ujscie_linii;

}  // namespace

void wypisz(std::string_view linia) {
    std::lock_guard<std::mutex> lock(blokada);
    if (ujscie_linii) {
        ujscie_linii(linia);
        return;
    }
    std::string calosc(linia);
    calosc.push_back('\n');
    std::fwrite(calosc.data(), 1, calosc.size(), stdout);
    std::fflush(stdout);
}

void ustaw_ujscie(Ujscie ujscie) {
    std::lock_guard<std::mutex> lock(blokada);
    ujscie_linii = std::move(ujscie);
}

}  // namespace dziennik
