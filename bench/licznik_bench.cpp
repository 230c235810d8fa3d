// Benchmark licznika: odczyt_ilosci wobec usługi benchmarku, prawdziwy kod liczenia programu.
// Użycie: licznik_bench ADRES PLIK_CA LICZEN
//     LICZEN pełnych liczeń statusu 17 jedno po drugim; wypisuje jedną linię JSON: liczba zamówień,
//     czasy liczeń w ms i czas CPU procesu w samych liczeniach.
// Użycie: licznik_bench ADRES PLIK_CA cykle STATUS,STATUS,...
//     Cykle jak w pętli odświeżania: po każdej linii z wejścia jeden cykl (liczenia statusów po kolei,
//     na jednym wątku, więc jednym utrzymywanym połączeniem); po cyklu linia JSON z czasem, CPU i liczbami.
//     Koniec wejścia kończy program.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "config.h"
#include "czekanie.h"
#include "dziennik.h"
#include "odczyt_ilosci.h"
#include "zapytanie_api.h"

namespace {

double cpu_ms() {
    rusage zuzycie{};
    getrusage(RUSAGE_SELF, &zuzycie);
    return (zuzycie.ru_utime.tv_sec + zuzycie.ru_stime.tv_sec) * 1000.0 +
           (zuzycie.ru_utime.tv_usec + zuzycie.ru_stime.tv_usec) / 1000.0;
}

// Liczba zamówień statusu albo -1 po błędzie (tekst błędu na stderr).
long long policz(const std::string& status) {
    auto wynik = odczyt_ilosci::odczyt_ilosci(status);
    if (auto* blad = std::get_if<odczyt_ilosci::Blad>(&wynik)) {
        std::fprintf(stderr, "błąd liczenia %s: %s\n", status.c_str(), blad->tekst.c_str());
        return -1;
    }
    const auto& policzone = std::get<odczyt_ilosci::Ilosc>(wynik);
    if (policzone.ilosc != static_cast<long long>(policzone.daty_w_statusie.size())) {
        return -1;
    }
    return policzone.ilosc;
}

int liczenia(int liczen) {
    std::string czasy;
    long long ilosc = -1;
    const double cpu_start = cpu_ms();
    for (int i = 0; i < liczen; ++i) {
        auto start = std::chrono::steady_clock::now();
        ilosc = policz("17");
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (ilosc < 0) {
            return 1;
        }
        czasy += (i ? "," : "") + std::to_string(ms);
    }
    std::printf("{\"ilosc\":%lld,\"czasy_ms\":[%s],\"cpu_ms\":%f}\n", ilosc, czasy.c_str(), cpu_ms() - cpu_start);
    return 0;
}

int cykle(const std::string& lista) {
    std::vector<std::string> statusy;
    std::stringstream strumien(lista);
    for (std::string s; std::getline(strumien, s, ',');) {
        statusy.push_back(s);
    }
    for (std::string linia; std::getline(std::cin, linia);) {
        const double cpu_start = cpu_ms();
        auto start = std::chrono::steady_clock::now();
        std::string ilosci;
        for (std::size_t i = 0; i < statusy.size(); ++i) {
            const long long ilosc = policz(statusy[i]);
            if (ilosc < 0) {
                return 1;
            }
            ilosci += (i ? "," : "") + std::to_string(ilosc);
        }
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("{\"ms\":%f,\"cpu_ms\":%f,\"ilosci\":[%s]}\n", ms, cpu_ms() - cpu_start, ilosci.c_str());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool tryb_cykli = argc == 5 && std::string(argv[3]) == "cykle";
    if (argc != 4 && !tryb_cykli) {
        std::fprintf(stderr, "użycie: %s ADRES PLIK_CA LICZEN | %s ADRES PLIK_CA cykle STATUSY\n", argv[0], argv[0]);
        return 2;
    }
    // Ustawienia z tokenem w osobnym katalogu tymczasowym.
    auto katalog = std::filesystem::temp_directory_path() / ("zelvano-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(katalog);
    std::filesystem::current_path(katalog);
    dziennik::ustaw_ujscie([](std::string_view) {});
    config::tworzenie_bazy();
    config::dodanie_pozycji(config::Klucz::token, "token-benchmarku");
    dziennik::ustaw_ujscie(nullptr);
    zapytanie_api::ustaw_punkt_koncowy({argv[1], argv[2]});
    // Mierzymy szybkość liczenia, nie limit zapytań (ma własny benchmark, bench_limitu): zegar limitu
    // przeskakuje o minutę przy każdym odczycie, więc limit nigdy nie każe czekać.
    czekanie::ustaw_zegar([] {
        static std::atomic<long long> odczytow{0};
        return czekanie::Zegar::time_point(std::chrono::seconds(61) * ++odczytow);
    });

    const int wynik = tryb_cykli ? cykle(argv[4]) : liczenia(std::atoi(argv[3]));
    std::filesystem::current_path("/");
    std::filesystem::remove_all(katalog);
    return wynik;
}
