// Przebieg zapisu okna ustawień: pominięcie nieodczytanych kluczy i zapisów po zajętym pliku.
#include "zapis_ustawien.h"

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

// Stałe teksty: linie pominiętych zapisów odtąd do końca pliku; bajt w bajt, bo szukają ich czytelnicy
// dziennika i testy.
bool zapisz(Zapisy& zapisy, config::Klucz klucz, std::string_view tresc) {
    if (zapisy.zajety) {
        zapisy.wszystko = false;
        dziennik::wypisz("Pominięto zapis kolumny " + std::string(config::nazwa(klucz)));
        return false;
    }
    const config::Zapis zapis = config::dodanie_pozycji(klucz, tresc);
    zapisy.wszystko = zapisy.wszystko && zapis.zapisany;
    // Tabela bez wiersza jak zajęty plik: każdy dalszy zapis skończyłby się tak samo.
    zapisy.zajety = zapis.plik_zajety || zapis.brak_wiersza;
    return zapis.zapisany;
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
