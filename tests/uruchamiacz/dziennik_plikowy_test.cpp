// Dziennik w pliku: szybki piszący po drugiej stronie rury, mały limit; na dysku zostają najwyżej dwa pliki
// po limit bajtów, z samymi całymi liniami, najnowszymi; starsze znikają.
#include "dziennik_plikowy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pomoce.h"

namespace {

namespace fs = std::filesystem;

using pomoce::zawartosc;

std::vector<std::string> linie(const std::string& tekst) {
    std::vector<std::string> wynik;
    std::istringstream s(tekst);
    for (std::string l; std::getline(s, l);) {
        wynik.push_back(l);
    }
    return wynik;
}

unsigned prawa(const fs::path& plik) {
    struct stat st {};
    ::stat(plik.c_str(), &st);
    return st.st_mode & 0777;
}

// Linia numer n, zawsze tej samej długości (dlugosc bajtów razem z końcem linii).
std::string linia(int n, size_t dlugosc) {
    std::string l = "linia " + std::to_string(n) + " ";
    l.resize(dlugosc - 1, 'x');
    return l + "\n";
}

// Pisze kawałki do rury w osobnym wątku i przepisuje je do pliku; oddaje czas przepisania.
std::chrono::duration<double> przepisz(const std::vector<std::string>& kawalki, const fs::path& plik,
                                       std::uintmax_t limit) {
    int rura[2];
    EXPECT_EQ(::pipe(rura), 0);
    const auto poczatek = std::chrono::steady_clock::now();
    std::thread piszacy([&] {
        for (const auto& k : kawalki) {
            size_t zapisane = 0;
            while (zapisane < k.size()) {
                const ssize_t n = ::write(rura[1], k.data() + zapisane, k.size() - zapisane);
                ASSERT_GT(n, 0);
                zapisane += static_cast<size_t>(n);
            }
        }
        ::close(rura[1]);
    });
    dziennik_plikowy::przepisuj(rura[0], plik, limit);
    const auto czas = std::chrono::steady_clock::now() - poczatek;
    piszacy.join();
    ::close(rura[0]);
    return czas;
}

TEST(DziennikPlikowy, DwaPlikiPoLimitCaleNajnowszeLinieStarszeZnikaja) {
    pomoce::Katalog_roboczy katalog;
    const fs::path plik = katalog.sciezka / "zelvano.log";
    constexpr std::uintmax_t limit = 64 * 1024;
    constexpr size_t dlugosc = 100;
    constexpr int ile = 40000;  // 4 MB, ponad 60 razy limit
    std::vector<std::string> kawalki;
    for (int n = 0; n < ile; n += 37) {
        // Kawałki nie pokrywają się z liniami: linie przechodzą przez granice zapisów do rury.
        std::string k;
        for (int i = n; i < std::min(n + 37, ile); ++i) {
            k += linia(i, dlugosc);
        }
        kawalki.push_back(k.substr(0, k.size() / 2));
        kawalki.push_back(k.substr(k.size() / 2));
    }
    przepisz(kawalki, plik, limit);

    std::vector<fs::path> pliki;
    for (const auto& p : fs::directory_iterator(katalog.sciezka)) {
        pliki.push_back(p.path().filename());
    }
    std::sort(pliki.begin(), pliki.end());
    EXPECT_EQ(pliki, (std::vector<fs::path>{"zelvano.log", "zelvano.log.1"}));
    const std::string nowy = zawartosc(plik);
    const std::string starszy = zawartosc(dziennik_plikowy::plik_starszy(plik));
    EXPECT_LE(nowy.size(), limit);
    EXPECT_LE(starszy.size(), limit);
    // Starszy plik zamknięty, gdy następna linia by się nie zmieściła: pełny co do linii.
    EXPECT_GT(starszy.size() + dlugosc, limit);
    EXPECT_EQ(prawa(plik), 0600u);
    EXPECT_EQ(prawa(dziennik_plikowy::plik_starszy(plik)), 0600u);

    // Same całe linie, kolejne numery bez dziury od starszego do nowego, kończą się ostatnią zapisaną.
    const std::vector<std::string> wszystkie = [&] {
        auto w = linie(starszy);
        for (auto& l : linie(nowy)) {
            w.push_back(l);
        }
        return w;
    }();
    ASSERT_FALSE(wszystkie.empty());
    const int pierwsza = std::stoi(wszystkie.front().substr(6));
    for (size_t i = 0; i < wszystkie.size(); ++i) {
        ASSERT_EQ(wszystkie[i] + "\n", linia(pierwsza + static_cast<int>(i), dlugosc)) << "linia " << i;
    }
    EXPECT_EQ(pierwsza + static_cast<int>(wszystkie.size()), ile);
    EXPECT_GT(pierwsza, 0) << "najstarsze linie miały zniknąć";
}

TEST(DziennikPlikowy, DopisujeDoIstniejacegoIZmieniaPlikGdyNowaLiniaSieNieMiesci) {
    pomoce::Katalog_roboczy katalog;
    const fs::path plik = katalog.sciezka / "zelvano.log";
    std::ofstream(plik) << "stary przebieg\n";
    przepisz({"druga linia\n"}, plik, 100);
    EXPECT_EQ(zawartosc(plik), "stary przebieg\ndruga linia\n");
    EXPECT_FALSE(fs::exists(dziennik_plikowy::plik_starszy(plik)));

    // 27 + 81 bajtów to ponad limit: nowy plik; potem niedokończona linia na koniec wejścia.
    przepisz({std::string(80, 'a') + "\n", "koniec"}, plik, 100);
    EXPECT_EQ(zawartosc(dziennik_plikowy::plik_starszy(plik)), "stary przebieg\ndruga linia\n");
    EXPECT_EQ(zawartosc(plik), std::string(80, 'a') + "\nkoniec");
}

TEST(DziennikPlikowy, DopisanaLiniaJestOsobnaIZmieniaPlikPrzyLimicie) {
    pomoce::Katalog_roboczy katalog;
    const fs::path plik = katalog.sciezka / "zelvano.log";
    dziennik_plikowy::dopisz(plik, "pierwsza", 100);
    EXPECT_EQ(zawartosc(plik), "pierwsza\n");
    EXPECT_EQ(prawa(plik), 0600u);
    // Wyjście urwane w środku linii: dopisana linia zaczyna się od nowej.
    przepisz({"urwana"}, plik, 100);
    dziennik_plikowy::dopisz(plik, "druga", 100);
    EXPECT_EQ(zawartosc(plik), "pierwsza\nurwana\ndruga\n");
    dziennik_plikowy::dopisz(plik, std::string(80, 'c'), 100);
    EXPECT_EQ(zawartosc(dziennik_plikowy::plik_starszy(plik)), "pierwsza\nurwana\ndruga\n");
    EXPECT_EQ(zawartosc(plik), std::string(80, 'c') + "\n");
}

// Gdy obecnego pliku nie da się przemianować na starszy (tu: w miejscu starszego stoi niepusty katalog),
// zmiana pliku przy limicie nie obcina obecnego: linie idą dalej na jego koniec, a gdy przeszkoda zniknie,
// następna linia ponad limit zmienia pliki jak zwykle.
TEST(DziennikPlikowy, NieudanaZmianaNazwyDopisujeZamiastObcinac) {
    pomoce::Katalog_roboczy katalog;
    const fs::path plik = katalog.sciezka / "zelvano.log";
    const fs::path starszy = dziennik_plikowy::plik_starszy(plik);
    fs::create_directories(starszy / "zajety");
    const std::string stare = std::string(70, 'a') + "\n";
    dziennik_plikowy::dopisz(plik, std::string(70, 'a'), 100);
    dziennik_plikowy::dopisz(plik, std::string(70, 'b'), 100);
    przepisz({std::string(70, 'c') + "\n"}, plik, 100);
    EXPECT_EQ(zawartosc(plik), stare + std::string(70, 'b') + "\n" + std::string(70, 'c') + "\n");
    EXPECT_TRUE(fs::is_directory(starszy));

    fs::remove_all(starszy);
    dziennik_plikowy::dopisz(plik, std::string(70, 'd'), 100);
    EXPECT_EQ(zawartosc(starszy), stare + std::string(70, 'b') + "\n" + std::string(70, 'c') + "\n");
    EXPECT_EQ(zawartosc(plik), std::string(70, 'd') + "\n");
}

TEST(DziennikPlikowy, LiniaDluzszaOdLimituCietaNaKawalki) {
    pomoce::Katalog_roboczy katalog;
    const fs::path plik = katalog.sciezka / "zelvano.log";
    // Bez końca linii przez 10 limitów: nie czeka w pamięci na koniec linii.
    przepisz({std::string(1000, 'b'), std::string(20, 'c') + "\n"}, plik, 100);
    EXPECT_EQ(zawartosc(dziennik_plikowy::plik_starszy(plik)), std::string(100, 'b'));
    EXPECT_EQ(zawartosc(plik), std::string(20, 'c') + "\n");
}

TEST(DziennikPlikowy, BezMozliwosciZapisuWejscieJestOproznianeDoKonca) {
    pomoce::Katalog_roboczy katalog;
    // Katalog dziennika nie istnieje: piszący i tak pisze do końca, nic nie czeka na pełnej rurze.
    const fs::path plik = katalog.sciezka / "brak" / "zelvano.log";
    std::vector<std::string> kawalki(200, std::string(8 * 1024, 'd') + "\n");
    przepisz(kawalki, plik, 64 * 1024);
    EXPECT_FALSE(fs::exists(plik));
}

TEST(DziennikPlikowy, SzybkiPiszacyDwadziesciaMegabajtow) {
    pomoce::Katalog_roboczy katalog;
    const fs::path plik = katalog.sciezka / "zelvano.log";
    // Linie dziennika kafelka 1 przy 250 zamówieniach: około 3 KB na linię.
    const std::string l = linia(1, 3000);
    std::vector<std::string> kawalki(20 * 1024 * 1024 / l.size(), l);
    const auto czas = przepisz(kawalki, plik, dziennik_plikowy::limit_pliku);
    EXPECT_LE(fs::file_size(plik), dziennik_plikowy::limit_pliku);
    EXPECT_LE(fs::file_size(dziennik_plikowy::plik_starszy(plik)), dziennik_plikowy::limit_pliku);
    EXPECT_GT(fs::file_size(plik) + fs::file_size(dziennik_plikowy::plik_starszy(plik)),
              dziennik_plikowy::limit_pliku);
    std::printf("[ pomiar    ] 20 MB przez dziennik w pliku (limit 5 MB): %.2f s\n", czas.count());
}

}  // namespace
