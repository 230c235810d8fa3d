#pragma once
// Podstawa pomocy testów, bez Qt i bez pliku ustawień, dla testów jednostek, które same Qt nie używają:
// katalog roboczy na czas testu, zapis linii dziennika, pominięcie testu z powodem, nazwy przypadków testów,
// zawartość pliku i katalogi certyfikatów i źródeł. Reszta pomocy (pomoce.h) stoi na niej.
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pomoce {

// Nowy pusty katalog w katalogu tymczasowym systemu, o nazwie poczatek z losową końcówką, tylko dla
// właściciela tam, gdzie są prawa POSIX. Pusta ścieżka, gdy nie da się go utworzyć.
std::filesystem::path nowy_katalog_tymczasowy(const std::string& poczatek);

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

// Pomija test (GTEST_SKIP) z podanym powodem, gdy jest niepusty: warunku testu nie da się mieć na tej
// maszynie (np. brak uprawnień do przestrzeni nazw, brak serwera dźwięku).
#define POMIN_Z_POWODEM(powod)                                               \
    if (const std::string powod_pominiecia_ = (powod); !powod_pominiecia_.empty()) \
    GTEST_SKIP() << powod_pominiecia_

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

// Nowa rura bez dziedziczenia przez procesy potomne, jako dwa deskryptory biblioteki C: rura[0] do czytania,
// rura[1] do pisania (w Windows w trybie binarnym, bez zamiany końców linii). false, gdy się nie udało.
bool nowa_rura(int rura[2]);

// Cała zawartość pliku, bajt w bajt; pusty napis, gdy pliku nie da się otworzyć.
std::string zawartosc(const std::filesystem::path& plik);

// Katalog z certyfikatami testowymi (ca.pem, serwer.pem, obcy.pem...).
std::filesystem::path katalog_certyfikatow();
std::filesystem::path katalog_zrodel();

}  // namespace pomoce
