// Przebieg zapisu okna ustawień: pominięcie nieodczytanych kluczy i zapisów po zajętym pliku.
#include "zapis_ustawien.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "dziennik.h"

namespace zapis_ustawien {

std::string odczytaj(Nieodczytane& nieodczytane, config::Klucz klucz, const char* zastepczy) {
    std::optional<std::string> wartosc = config::odczyt_bazy(klucz);
    if (!wartosc) {
        nieodczytane[klucz] = zastepczy;
        return zastepczy;
    }
    return std::move(*wartosc);
}

void dodaj(Zapisy& zapisy, config::Klucz klucz, std::string_view tresc) {
    zapisy.wartosci.push_back({klucz, std::string(tresc)});
}

// Stałe teksty: linie pominiętych zapisów odtąd do końca pliku; bajt w bajt, bo szukają ich czytelnicy
// dziennika i testy.
bool zapisz_razem(Zapisy& zapisy) {
    const config::Zapis zapis = config::zapis_razem(zapisy.wartosci);
    if (zapis.zapisany) {
        zapisy.problem.reset();
        return true;
    }
    zapisy.problem = zapis.problem.value_or(config::Problem::inny);
    // Wartości, których zapis próbował, mają już swoje linie magazynu.
    for (std::size_t i = std::min(zapis.wykonane, zapisy.wartosci.size()); i < zapisy.wartosci.size(); ++i) {
        dziennik::wypisz("Pominięto zapis kolumny " + std::string(config::nazwa(zapisy.wartosci[i].klucz)));
    }
    return false;
}

bool pomija_zastepstwo(Zapisy& zapisy, const Nieodczytane& nieodczytane, config::Klucz klucz,
                       std::string_view biezacy) {
    const auto it = nieodczytane.find(klucz);
    if (it == nieodczytane.end() || it->second != biezacy) {
        return false;
    }
    zapisy.wszystko = false;
    dziennik::wypisz("Nie zapisano kolumny " + std::string(config::nazwa(klucz)) +
                     ": jej wartości nie odczytano przy otwarciu okna");
    return true;
}

}  // namespace zapis_ustawien
