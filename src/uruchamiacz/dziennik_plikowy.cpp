#include "dziennik_plikowy.h"

#include <string>
#include <string_view>

#include "plik_dziennika.h"

namespace dziennik_plikowy {
namespace {

struct Plik {
    std::filesystem::path sciezka;
    std::uintmax_t limit;
    plik_dziennika::Plik plik;
    std::uintmax_t rozmiar = 0;

    void otworz(bool od_nowa) {
        plik = plik_dziennika::otworz(sciezka, od_nowa);
        rozmiar = plik.rozmiar;
    }

    // Obecny plik staje się starszym, zapis idzie od nowa. Gdy zmiana nazwy się nie uda (w Windows np.
    // ktoś trzyma starszy plik otwarty bez dzielenia usuwania), zapis idzie dalej na koniec obecnego pliku:
    // dziennik nigdy nie traci tego, co już ma, a następny zapis spróbuje zmiany jeszcze raz.
    void zmien() {
        plik_dziennika::zamknij(plik);
        const bool przeniesiony = plik_dziennika::przenies(sciezka, plik_starszy(sciezka));
        otworz(przeniesiony);
    }

    void zapisz(std::string_view kawalek) {
        if (rozmiar > 0 && rozmiar + kawalek.size() > limit) {
            zmien();
        }
        // Rozmiar liczony także, gdy zapis się nie udał: limit ma działać i przy pełnym dysku.
        rozmiar += kawalek.size();
        plik_dziennika::zapisz(plik, kawalek);
    }

    // Linia (z końcem linii) albo jej kawałki po limit bajtów.
    void zapisz_linie(std::string_view linia) {
        while (linia.size() > limit) {
            zapisz(linia.substr(0, limit));
            linia.remove_prefix(limit);
        }
        if (!linia.empty()) {
            zapisz(linia);
        }
    }

    ~Plik() { plik_dziennika::zamknij(plik); }
};

}  // namespace

std::filesystem::path plik_starszy(const std::filesystem::path& plik) {
    std::filesystem::path wynik = plik;
    wynik += ".1";
    return wynik;
}

void przepisuj(uruchamiacz::Wejscie wejscie, const std::filesystem::path& plik, std::uintmax_t limit) {
    if (limit == 0) {
        limit = 1;
    }
    Plik cel{plik, limit, {}};
    cel.otworz(false);
    std::string zaleglosc;
    char bufor[64 * 1024];
    for (std::size_t n; (n = plik_dziennika::czytaj(wejscie, bufor, sizeof bufor)) > 0;) {
        zaleglosc.append(bufor, n);
        size_t poczatek = 0;
        for (size_t koniec; (koniec = zaleglosc.find('\n', poczatek)) != std::string::npos; poczatek = koniec + 1) {
            cel.zapisz_linie(std::string_view(zaleglosc).substr(poczatek, koniec + 1 - poczatek));
        }
        zaleglosc.erase(0, poczatek);
        // Niedokończona linia dłuższa od limitu nie czeka na swój koniec.
        if (zaleglosc.size() >= limit) {
            const size_t cale = zaleglosc.size() / limit * limit;
            cel.zapisz_linie(std::string_view(zaleglosc).substr(0, cale));
            zaleglosc.erase(0, cale);
        }
    }
    cel.zapisz_linie(zaleglosc);
}

void dopisz(const std::filesystem::path& plik, std::string_view linia, std::uintmax_t limit) {
    Plik cel{plik, limit == 0 ? 1 : limit, {}};
    cel.otworz(false);
    // Niedokończona ostatnia linia (program zginął w jej środku) dostaje koniec, a dopisana linia jest osobno.
    if (cel.rozmiar > 0 && plik_dziennika::ostatni_bajt(plik) != '\n') {
        cel.zapisz("\n");
    }
    std::string cala(linia);
    cala += '\n';
    cel.zapisz_linie(cala);
}

}  // namespace dziennik_plikowy
