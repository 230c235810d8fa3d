#pragma once
// Pomoce testów: pusty katalog roboczy na czas testu i zapis linii dziennika.
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class Powiadomienie;

namespace pomoce {

// Tworzy pusty katalog tymczasowy i robi go katalogiem roboczym; przy zniszczeniu wraca i go usuwa.
struct Katalog_roboczy {
    Katalog_roboczy();
    ~Katalog_roboczy();
    Katalog_roboczy(const Katalog_roboczy&) = delete;
    Katalog_roboczy& operator=(const Katalog_roboczy&) = delete;

    // Kopiuje data/ z repozytorium (dźwięk i ikonę) do katalogu roboczego.
    void skopiuj_dane() const;

    std::filesystem::path sciezka;
    std::filesystem::path poprzedni;
};

// Na czas życia zbiera linie dziennika zamiast wypisywać je na standardowe wyjście.
struct Zapis_dziennika {
    Zapis_dziennika();
    ~Zapis_dziennika();
    Zapis_dziennika(const Zapis_dziennika&) = delete;
    Zapis_dziennika& operator=(const Zapis_dziennika&) = delete;

    std::vector<std::string> linie() const;
    void wyczysc();

    mutable std::mutex blokada;
    std::vector<std::string> zebrane;
};

// Obsługuje zdarzenia Qt, aż warunek będzie spełniony albo minie czas; oddaje wynik warunku.
bool czekaj_az(const std::function<bool()>& warunek, int limit_ms = 5000);

// Widoczne teraz okienka powiadomień, w kolejności okien najwyższego poziomu.
std::vector<Powiadomienie*> widoczne_powiadomienia();

// Nazwa przypadku testu z jego opisu: słowa od wielkiej litery, polskie litery bez ogonków, bez spacji
// i innych znaków ("Alt+F4 w czasie odczekania" -> "AltF4WCzasieOdczekania").
std::string nazwa_z_opisu(std::string_view opis);

// Nazwy przypadków INSTANTIATE_TEST_SUITE_P z pola nazwa samego przypadku (nie z numeru).
struct Nazwa_przypadku {
    template <typename Informacja>
    std::string operator()(const Informacja& informacja) const {
        return nazwa_z_opisu(informacja.param.nazwa);
    }
};

// Katalog z certyfikatami testowymi (ca.pem, serwer.pem, obcy.pem...).
std::filesystem::path katalog_certyfikatow();
std::filesystem::path katalog_zrodel();

}  // namespace pomoce
