// Limit zapytań w rytmie pętli odświeżania: ile zapytań na minutę idzie naprawdę i co ile kafelki się
// odświeżają, dla małego i dużego konta przy odczekaniu 5 s i limicie 60 oraz 100 na minutę.
//
// Prawdziwy licznik (odczyt_ilosci) i prawdziwy limit (limit_zapytan) wobec podróbki usługi przez HTTPS,
// na przesuwanym zegarze: zapytania trwają naprawdę, a czekanie (odczekanie cyklu i czekanie na limit)
// tylko przesuwa zegar programu i podróbki. Dziesięć minut pracy pętli trwa więc kilka sekund.
// Podróbka liczy jak usługa: ponad 100 zapytań tokenu w 60 s to odmowa.
//
// Użycie: limit_bench [MINUT]   (domyślnie 10)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "config.h"
#include "czekanie.h"
#include "falszywy_baselinker.h"
#include "limit_zapytan.h"
#include "odczyt_ilosci.h"
#include "pomoce.h"

namespace {

namespace fb = falszywy_baselinker;
using namespace std::chrono_literals;

// Zegar programu: prawdziwy czas plus wszystko, co przespano.
std::mutex blokada_zegara;
std::chrono::nanoseconds przespane{0};

czekanie::Zegar::time_point teraz() {
    std::lock_guard<std::mutex> lock(blokada_zegara);
    return std::chrono::steady_clock::now() + przespane;
}

struct Konto {
    const char* nazwa;
    std::vector<int> zamowien;  // na kafelek
};

struct Wynik {
    double zapytan_na_minute = 0;
    double odswiezanie_s = 0;
    std::size_t najwiecej_w_60s = 0;
    std::size_t odmow = 0;
    int zapytan_na_cykl = 0;
    bool wszystkie_policzone = true;
};

Wynik zmierz(const Konto& konto, int limit, int minut) {
    fb::Serwer serwer;
    serwer.wskaz();
    serwer.ustaw_limit({100, std::chrono::minutes(5)});
    fb::Zamowienia_konta zamowienia;
    for (std::size_t n = 0; n < konto.zamowien.size(); ++n) {
        zamowienia[std::to_string(101 + n)] =
            fb::zamowienia_co_minute(konto.zamowien[n], 1'700'000'000, static_cast<long long>(100000 * (n + 1)));
    }
    serwer.ustaw_obsluge(fb::konto(zamowienia));
    limit_zapytan::wyczysc();
    limit_zapytan::ustaw_limit(limit);

    Wynik wynik;
    const auto poczatek = teraz();
    std::vector<czekanie::Zegar::time_point> poczatki_cykli;
    while (teraz() - poczatek < std::chrono::minutes(minut)) {
        poczatki_cykli.push_back(teraz());
        limit_zapytan::poczatek_cyklu();
        for (std::size_t n = 0; n < konto.zamowien.size(); ++n) {
            const auto w = odczyt_ilosci::odczyt_ilosci(std::to_string(101 + n));
            const auto* ilosc = std::get_if<odczyt_ilosci::Ilosc>(&w);
            wynik.wszystkie_policzone = wynik.wszystkie_policzone && ilosc && ilosc->ilosc == konto.zamowien[n];
        }
        limit_zapytan::koniec_cyklu();
        czekanie::spij(5s);
    }
    const auto zapytania = serwer.zapytania();
    const double czas_min =
        std::chrono::duration<double>(zapytania.back().kiedy - zapytania.front().kiedy).count() / 60.0;
    wynik.zapytan_na_minute = zapytania.size() / czas_min;
    wynik.najwiecej_w_60s = serwer.najwiecej_w_minucie();
    wynik.odmow = serwer.ile_odmow();
    wynik.zapytan_na_cykl = limit_zapytan::ostatni_cykl() ? limit_zapytan::ostatni_cykl()->zapytania : 0;
    // Pierwsze cykle mają jeszcze pustą minutę limitu: rytm z drugiej połowy przebiegu.
    const std::size_t od = poczatki_cykli.size() / 2;
    wynik.odswiezanie_s = std::chrono::duration<double>(poczatki_cykli.back() - poczatki_cykli[od]).count() /
                          static_cast<double>(poczatki_cykli.size() - 1 - od);
    return wynik;
}

}  // namespace

int main(int argc, char** argv) {
    const int minut = argc > 1 ? std::atoi(argv[1]) : 10;
    pomoce::Katalog_roboczy katalog;
    config::tworzenie_bazy();
    config::dodanie_pozycji(config::Klucz::token, "tajny-token-benchmarku");
    czekanie::ustaw_zegar(teraz);
    czekanie::ustaw_usypiacz([](std::chrono::milliseconds czas) {
        std::lock_guard<std::mutex> lock(blokada_zegara);
        przespane += czas;
    });

    const Konto konta[] = {{"małe", {250, 3, 0, 1}}, {"duże", {2500, 2500, 2500, 2500}}};
    std::printf("| konto | limit | zapytań na cykl | zapytań na minutę | najwięcej w 60 s | odświeżanie co | odmów |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    bool dobrze = true;
    for (const Konto& konto : konta) {
        for (const int limit : {60, 100}) {
            const Wynik w = zmierz(konto, limit, minut);
            std::printf("| %s | %d | %d | %.1f | %zu | %.1f s | %zu |\n", konto.nazwa, limit, w.zapytan_na_cykl,
                        w.zapytan_na_minute, w.najwiecej_w_60s, w.odswiezanie_s, w.odmow);
            std::fflush(stdout);
            dobrze = dobrze && w.odmow == 0 && w.najwiecej_w_60s <= static_cast<std::size_t>(limit) &&
                     w.wszystkie_policzone;
        }
    }
    czekanie::ustaw_usypiacz(nullptr);
    czekanie::ustaw_zegar(nullptr);
    return dobrze ? 0 : 1;
}
