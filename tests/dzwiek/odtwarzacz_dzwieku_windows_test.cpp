// Odtwarzacz dźwięku Windows (waveOut): nagranie gra do końca na wątku wywołującym, dwa z dwóch wątków
// grają naraz, nie po kolei (dwa strumienie otwarte naraz w serwerze dźwięku testów), i oba formaty próbek
// dają się otworzyć. Bez wyjścia dźwięku (Wine bez serwera
// dźwięku) testy grania pomijają się z powodem, a odtwarzacz ma wtedy od razu dać false.
#include "odtwarzacz_dzwieku.h"

#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "dzwiek_wav.h"
#include "pliki_wav.h"
#include "pomoce.h"
#include "strumienie_dzwieku.h"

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

// Zdarzenia serwera dźwięku testów (tests/serwer_dzwieku_wine.sh): plik zdarzenia.log obok gniazda
// z PULSE_SERVER ("unix:/katalog/pulse.sock"), czytany przez dysk Z:, pod którym Wine pokazuje cały system
// plików. Pusta ścieżka, gdy PULSE_SERVER nie wskazuje takiego gniazda.
std::string plik_zdarzen_serwera() {
    const char* serwer = std::getenv("PULSE_SERVER");
    const std::string_view przedrostek = "unix:";
    const std::string_view gniazdo = "/pulse.sock";
    std::string adres = serwer ? serwer : "";
    if (!adres.starts_with(przedrostek) || !adres.ends_with(gniazdo)) {
        return {};
    }
    std::string sciezka = "Z:" + adres.substr(przedrostek.size(), adres.size() - przedrostek.size() - gniazdo.size()) +
                          "/zdarzenia.log";
    std::replace(sciezka.begin(), sciezka.end(), '/', '\\');
    return sciezka;
}

std::string zdarzenia_od(const std::string& plik, std::size_t od) {
    std::ifstream wejscie(plik, std::ios::binary);
    std::string tresc((std::istreambuf_iterator<char>(wejscie)), std::istreambuf_iterator<char>());
    return od < tresc.size() ? tresc.substr(od) : std::string{};
}

// Dźwięki dwóch kafelków z jednego cyklu grają naraz: serwer dźwięku ma w którejś chwili oba strumienie
// otwarte, a oba grają do końca. Bez mierzenia, ile trwały razem: pod obciążeniem otwarcie urządzenia
// trwa różnie długo. Pierwsze odtworzenie przed parą otwiera w Wine dźwięk procesu (w tym krótkie
// strumienie próbne winepulse), więc para liczy się od zdarzeń po nim.
TEST(OdtwarzaczDzwieku, DwaNarazZDwochWatkowGrajaRownoczesnie) {
    POMIN_Z_POWODEM(powod_bez_wyjscia());
    const std::string plik = plik_zdarzen_serwera();
    ASSERT_FALSE(plik.empty()) << "PULSE_SERVER nie wskazuje serwera dźwięku testów";
    // Trzy sekundy: wielokrotność tego, o ile drugi wątek może ruszyć później niż pierwszy na zajętej maszynie
    // (otwarcie urządzenia pod Wine trwa wtedy do kilkuset milisekund).
    const dzwiek_wav::Nagranie n{1, 22050, 16, std::string(3 * 22050 * 2, '\0')};
    ASSERT_TRUE(zagraj_z_czasem(dzwiek_wav::Nagranie{1, 22050, 16, std::string(2205 * 2, '\0')}).wynik);
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] { return strumienie_dzwieku::ze_zdarzen(zdarzenia_od(plik, 0)).otwarte == 0; }))
        << zdarzenia_od(plik, 0);
    const std::size_t od = zdarzenia_od(plik, 0).size();
    std::array<Odtwarzanie, 2> gry{};
    std::thread drugi([&] { gry[1] = zagraj_z_czasem(n); });
    gry[0] = zagraj_z_czasem(n);
    drugi.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(gry[i].wynik) << "dźwięk " << i;
        EXPECT_GE(gry[i].czas, dzwiek_wav::dlugosc(n) - 100ms) << "dźwięk " << i;
    }
    // Serwer zapisuje zamknięcie strumienia chwilę po powrocie z odtwarzania.
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] {
        const auto s = strumienie_dzwieku::ze_zdarzen(zdarzenia_od(plik, od));
        return s.nowych >= 2 && s.otwarte == 0;
    }));
    const std::string zdarzenia = zdarzenia_od(plik, od);
    const auto s = strumienie_dzwieku::ze_zdarzen(zdarzenia);
    EXPECT_EQ(s.nowych, 2) << zdarzenia;
    EXPECT_EQ(s.najwiecej_naraz, 2) << "dźwięki grały po kolei:\n" << zdarzenia;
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
