// Odtwarzacz dźwięku Windows (waveOut): nagranie gra do końca na wątku wywołującym, dwa z dwóch wątków
// grają naraz, nie po kolei, i oba formaty próbek dają się otworzyć. Bez wyjścia dźwięku (Wine bez serwera
// dźwięku) testy grania pomijają się z powodem, a odtwarzacz ma wtedy od razu dać false.
#include "odtwarzacz_dzwieku.h"

#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "dzwiek_wav.h"
#include "pliki_wav.h"
#include "pomoce.h"

namespace {

using zegar = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string powod_bez_wyjscia() {
    return waveOutGetNumDevs() == 0 ? "pominięty: brak wyjścia dźwięku waveOut (Wine bez serwera dźwięku)" : "";
}

struct Odtwarzanie {
    bool wynik = false;
    std::chrono::milliseconds czas{0};
};

Odtwarzanie zagraj_z_czasem(const dzwiek_wav::Nagranie& nagranie) {
    const auto poczatek = zegar::now();
    Odtwarzanie o;
    o.wynik = odtwarzacz_dzwieku::zagraj(nagranie);
    o.czas = std::chrono::duration_cast<std::chrono::milliseconds>(zegar::now() - poczatek);
    return o;
}

dzwiek_wav::Nagranie noty() {
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    std::optional<dzwiek_wav::Nagranie> n = dzwiek_wav::wczytaj("data/noty.wav");
    EXPECT_TRUE(n);
    return n.value_or(dzwiek_wav::Nagranie{1, 8000, 8, std::string(1, '\x80')});
}

TEST(OdtwarzaczDzwieku, GraDoKoncaNaWatkuWywolujacym) {
    POMIN_Z_POWODEM(powod_bez_wyjscia());
    const dzwiek_wav::Nagranie n = noty();
    for (int raz = 0; raz < 2; ++raz) {
        const Odtwarzanie o = zagraj_z_czasem(n);
        EXPECT_TRUE(o.wynik) << "odtworzenie " << raz;
        EXPECT_GE(o.czas, dzwiek_wav::dlugosc(n) - 100ms) << "odtworzenie " << raz;
        EXPECT_LT(o.czas, dzwiek_wav::dlugosc(n) + 5s) << "odtworzenie " << raz;
    }
}

// Dźwięki dwóch kafelków z jednego cyklu: razem niewiele dłużej niż jedno nagranie, nie jak dwa po kolei.
// Miarą jest jedno odtworzenie zmierzone tuż przed, bo otwarcie urządzenia pod obciążeniem (Wine, wiele
// testów naraz) wydłuża każde o kilkaset milisekund; nagranie trwa 2 s, więc po kolei razem wyszłoby
// o 2 s dłużej, a próg to połowa tego.
TEST(OdtwarzaczDzwieku, DwaNarazZDwochWatkowGrajaRownoczesnie) {
    POMIN_Z_POWODEM(powod_bez_wyjscia());
    const dzwiek_wav::Nagranie n{1, 22050, 16, std::string(2 * 22050 * 2, '\0')};
    ASSERT_EQ(dzwiek_wav::dlugosc(n), 2s);
    const Odtwarzanie jedno = zagraj_z_czasem(n);
    ASSERT_TRUE(jedno.wynik);
    std::array<Odtwarzanie, 2> gry{};
    const auto poczatek = zegar::now();
    std::thread drugi([&] { gry[1] = zagraj_z_czasem(n); });
    gry[0] = zagraj_z_czasem(n);
    drugi.join();
    const auto razem = zegar::now() - poczatek;
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(gry[i].wynik) << "dźwięk " << i;
        EXPECT_GE(gry[i].czas, dzwiek_wav::dlugosc(n) - 100ms) << "dźwięk " << i;
    }
    EXPECT_LT(razem, jedno.czas + dzwiek_wav::dlugosc(n) / 2)
        << "dźwięki grały po kolei (jedno odtworzenie trwało " << jedno.czas.count() << " ms)";
}

// Krótkie nagrania w obu długościach próbki i liczbach kanałów: format waveOut zgadza się z plikiem.
TEST(OdtwarzaczDzwieku, OsiemISzesnascieBitowMonoIStereo) {
    POMIN_Z_POWODEM(powod_bez_wyjscia());
    struct Przypadek {
        int kanaly;
        std::uint32_t czestotliwosc;
        int bity;
    };
    for (const Przypadek& p : {Przypadek{2, 22050, 8}, Przypadek{1, 16000, 16}, Przypadek{2, 48000, 16}}) {
        const std::size_t ramka = static_cast<std::size_t>(p.kanaly * p.bity / 8);
        const dzwiek_wav::Nagranie n{p.kanaly, p.czestotliwosc, p.bity,
                                     std::string(ramka * p.czestotliwosc / 10, p.bity == 8 ? '\x80' : '\0')};
        const Odtwarzanie o = zagraj_z_czasem(n);
        EXPECT_TRUE(o.wynik) << p.kanaly << " kanały, " << p.czestotliwosc << " Hz, " << p.bity << " bitów";
        EXPECT_GE(o.czas, 80ms) << p.kanaly << " kanały, " << p.czestotliwosc << " Hz, " << p.bity << " bitów";
    }
}

// Bez wyjścia dźwięku false od razu, bez czekania do granicy czasu.
TEST(OdtwarzaczDzwieku, BezWyjsciaFalseOdRazu) {
    if (waveOutGetNumDevs() != 0) {
        GTEST_SKIP() << "pominięty: jest wyjście dźwięku (ten test sprawdza system bez niego)";
    }
    const Odtwarzanie o = zagraj_z_czasem(noty());
    EXPECT_FALSE(o.wynik);
    EXPECT_LT(o.czas, 500ms);
}

}  // namespace
