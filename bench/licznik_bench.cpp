// Benchmark licznika: odczyt_ilosci wobec lokalnej usługi, kilka pełnych liczeń jedno po drugim.
// Użycie: licznik_bench ADRES PLIK_CA LICZEN
// Wypisuje jedną linię JSON: liczba zamówień, strony, czasy liczeń w ms.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <variant>

#include "config.h"
#include "dziennik.h"
#include "odczyt_ilosci.h"
#include "zapytanie_api.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "użycie: %s ADRES PLIK_CA LICZEN\n", argv[0]);
        return 2;
    }
    const int liczen = std::atoi(argv[3]);
    // Ustawienia z tokenem w osobnym katalogu tymczasowym.
    auto katalog = std::filesystem::temp_directory_path() / ("zelvano-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(katalog);
    std::filesystem::current_path(katalog);
    dziennik::ustaw_ujscie([](std::string_view) {});
    config::tworzenie_bazy();
    config::dodanie_pozycji(config::Klucz::token, "token-benchmarku");
    dziennik::ustaw_ujscie(nullptr);
    zapytanie_api::ustaw_punkt_koncowy({argv[1], argv[2]});

    std::string czasy;
    long long ilosc = -1;
    for (int i = 0; i < liczen; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
        auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (auto* blad = std::get_if<odczyt_ilosci::Blad>(&wynik)) {
            std::fprintf(stderr, "błąd liczenia: %s\n", blad->tekst.c_str());
            return 1;
        }
        const auto& policzone = std::get<odczyt_ilosci::Ilosc>(wynik);
        if (policzone.ilosc != static_cast<long long>(policzone.daty_w_statusie.size())) {
            return 1;
        }
        ilosc = policzone.ilosc;
        czasy += (i ? "," : "") + std::to_string(ms);
    }
    std::filesystem::current_path("/");
    std::filesystem::remove_all(katalog);
    std::printf("{\"ilosc\":%lld,\"czasy_ms\":[%s]}\n", ilosc, czasy.c_str());
    return 0;
}
