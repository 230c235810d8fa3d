// Dziennik zdarzeń w rytmie pętli odświeżania: zapytania na minutę, co ile kafelki się odświeżają i jak
// szybko widać zmianę, dla czterech małych kafelków i 4 × 2000 zamówień, z dziennikiem konta włączonym
// i wyłączonym, przy odczekaniu 5 s i limicie 60 oraz 100.
//
// Prawdziwe liczenie cyklu (liczenie_dziennika z odczyt_ilosci i dziennik_zdarzen), prawdziwy limit
// i rytm pętli (rytm_petli) wobec konta podróbki z dziennikiem przez HTTPS, na przesuwanym zegarze:
// zapytania trwają naprawdę, a czekanie tylko przesuwa zegar programu i podróbki. Co 97 s zegara na
// koncie coś się dzieje (nowe zamówienie, przejście między kafelkami, wyjście do statusu spoza kafelków,
// usunięcie), a pomiar notuje, po ilu sekundach od zmiany koniec pierwszego cyklu pokazał liczby konta.
// Zapytania między przeliczeniami: wszystkie poza stronami getOrders po statusie.
//
// Użycie: dziennik_bench [MINUT]   (domyślnie 30; dziennik pyta pierwszy raz po 5 minutach, a pomiar
// zaczyna się po 10 minutach, więc obejmuje przeliczenia co 10 minut)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "config.h"
#include "czekanie.h"
#include "falszywy_baselinker.h"
#include "liczenie_dziennika.h"
#include "limit_zapytan.h"
#include "pomoce.h"
#include "rytm_petli.h"

namespace {

namespace fb = falszywy_baselinker;
using namespace std::chrono_literals;
using Chwila = czekanie::Zegar::time_point;

std::mutex blokada_zegara;
std::chrono::nanoseconds przespane{0};

Chwila teraz() {
    std::lock_guard<std::mutex> lock(blokada_zegara);
    return std::chrono::steady_clock::now() + przespane;
}

struct Wynik {
    double zapytan_na_minute = 0;
    double bez_przeliczen_na_minute = 0;
    double odswiezanie_s = 0;
    double najdluzsza_przerwa_s = 0;
    std::size_t najwiecej_w_60s = 0;
    std::size_t odmow = 0;
    double zmiana_srednio_s = 0;
    double zmiana_najdluzej_s = 0;
    bool zgodne = true;
};

Wynik zmierz(int na_kafelek, bool dziennik, int limit, int minut) {
    fb::Serwer serwer;
    serwer.wskaz();
    serwer.ustaw_limit({100, std::chrono::minutes(5)});
    fb::Konto_z_dziennikiem konto(dziennik);
    const std::vector<std::string> statusy = {"101", "102", "103", "104"};
    for (const std::string& s : statusy) {
        konto.dodaj_istniejace(s, na_kafelek);
    }
    serwer.ustaw_obsluge(konto.obsluga());
    limit_zapytan::wyczysc();
    limit_zapytan::ustaw_limit(limit);
    liczenie_dziennika::wyczysc();
    konto.zdarzenie(3, 5000);  // zdarzenie sprzed startu: dziennik konta działa (gdy włączony)

    Wynik wynik;
    const Chwila poczatek = teraz();
    const Chwila od_pomiaru = poczatek + 10min;
    std::vector<Chwila> poczatki;
    std::vector<double> opoznienia;
    bool czeka_zmiana = false;  // zmiana konta, której kafelki jeszcze nie pokazały, od chwili zmiana
    Chwila zmiana = poczatek;
    Chwila nastepna_zmiana = poczatek + 97s;
    std::vector<long long> ruchome;
    int krok = 0;
    while (teraz() - poczatek < std::chrono::minutes(minut)) {
        if (teraz() >= nastepna_zmiana) {
            switch (krok++ % 4) {
                case 0:
                    ruchome.push_back(konto.nowe("101"));
                    break;
                case 1:
                    konto.zmien_status(ruchome.back(), "102");
                    break;
                case 2:
                    konto.zmien_status(ruchome.back(), "999");
                    break;
                default:
                    konto.usun(ruchome.back());
                    break;
            }
            // Zmiana zaszła w zaplanowanej chwili: program i tak zobaczy ją dopiero w następnym cyklu.
            if (!czeka_zmiana) {
                czeka_zmiana = true;
                zmiana = nastepna_zmiana;
            }
            nastepna_zmiana += 97s;
        }
        const Chwila start = teraz();
        if (start >= od_pomiaru) {
            poczatki.push_back(start);
        }
        limit_zapytan::poczatek_cyklu();
        const auto wyniki = liczenie_dziennika::cykl(statusy, liczenie_dziennika::uslugi_uslugi());
        limit_zapytan::koniec_cyklu();
        bool zgodne = true;
        for (const std::string& s : statusy) {
            const auto* ilosc = std::get_if<odczyt_ilosci::Ilosc>(&wyniki.at(s));
            zgodne = zgodne && ilosc && ilosc->ilosc == konto.ile(s);
        }
        if (zgodne && czeka_zmiana) {
            if (zmiana >= od_pomiaru) {
                opoznienia.push_back(std::chrono::duration<double>(teraz() - zmiana).count());
            }
            czeka_zmiana = false;
        }
        const auto cykl = limit_zapytan::ostatni_cykl();
        czekanie::spij(rytm_petli::sen_po_cyklu(cykl ? cykl->zapytania : 0,
                                                std::chrono::duration_cast<std::chrono::milliseconds>(teraz() - start),
                                                5, limit, limit_zapytan::zajete_w_minucie()));
    }
    const auto zapytania = serwer.zapytania();
    std::size_t w_pomiarze = 0;
    std::size_t stron = 0;
    for (const auto& z : zapytania) {
        if (z.kiedy >= od_pomiaru) {
            ++w_pomiarze;
            stron += z.metoda == "getOrders" && z.parametry.value_or("").find("status_id") != std::string::npos;
        }
    }
    const double minut_pomiaru = std::chrono::duration<double>(teraz() - od_pomiaru).count() / 60.0;
    wynik.zapytan_na_minute = w_pomiarze / minut_pomiaru;
    wynik.bez_przeliczen_na_minute = (w_pomiarze - stron) / minut_pomiaru;
    wynik.najwiecej_w_60s = serwer.najwiecej_w_minucie();
    wynik.odmow = serwer.ile_odmow();
    wynik.odswiezanie_s = std::chrono::duration<double>(poczatki.back() - poczatki.front()).count() /
                          static_cast<double>(poczatki.size() - 1);
    for (std::size_t i = 1; i < poczatki.size(); ++i) {
        wynik.najdluzsza_przerwa_s =
            std::max(wynik.najdluzsza_przerwa_s, std::chrono::duration<double>(poczatki[i] - poczatki[i - 1]).count());
    }
    for (double o : opoznienia) {
        wynik.zmiana_srednio_s += o / static_cast<double>(opoznienia.size());
        wynik.zmiana_najdluzej_s = std::max(wynik.zmiana_najdluzej_s, o);
    }
    wynik.zgodne = !opoznienia.empty();
    return wynik;
}

}  // namespace

int main(int argc, char** argv) {
    const int minut = argc > 1 ? std::atoi(argv[1]) : 30;
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;  // linie niezgodności i błędów nie zaśmiecają tabeli
    config::tworzenie_bazy();
    config::dodanie_pozycji(config::Klucz::token, "tajny-token-benchmarku");
    czekanie::ustaw_zegar(teraz);
    czekanie::ustaw_usypiacz([](std::chrono::milliseconds czas) {
        std::lock_guard<std::mutex> lock(blokada_zegara);
        przespane += czas;
    });

    std::printf("| konto | dziennik | limit | zapytań na minutę (bez przeliczeń) | najwięcej w 60 s | odświeżanie co "
                "| najdłuższa przerwa | zmiana widać po (średnio / najdłużej) | odmów |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    bool dobrze = true;
    for (const int na_kafelek : {20, 2000}) {
        for (const bool z_dziennikiem : {true, false}) {
            for (const int limit : {60, 100}) {
                const Wynik w = zmierz(na_kafelek, z_dziennikiem, limit, minut);
                std::printf("| %s | %s | %d | %.1f (%.1f) | %zu | %.1f s | %.1f s | %.1f s / %.1f s | %zu |\n",
                            na_kafelek < 100 ? "4 × 20" : "4 × 2000", z_dziennikiem ? "włączony" : "wyłączony", limit,
                            w.zapytan_na_minute, w.bez_przeliczen_na_minute, w.najwiecej_w_60s, w.odswiezanie_s, w.najdluzsza_przerwa_s,
                            w.zmiana_srednio_s, w.zmiana_najdluzej_s, w.odmow);
                std::fflush(stdout);
                dobrze = dobrze && w.odmow == 0 && w.najwiecej_w_60s <= static_cast<std::size_t>(limit) && w.zgodne;
            }
        }
    }
    const std::vector<std::string> linie = dziennik.linie();
    std::printf("linii niezgodności w dzienniku: %zu\n",
                static_cast<std::size_t>(std::count_if(linie.begin(), linie.end(), [](const std::string& l) {
                    return l.rfind("Dziennik zdarzeń nie wyjaśnił", 0) == 0;
                })));
    czekanie::ustaw_usypiacz(nullptr);
    czekanie::ustaw_zegar(nullptr);
    return dobrze ? 0 : 1;
}
