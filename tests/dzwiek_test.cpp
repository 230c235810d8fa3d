// Odtwarzacz dźwięku: prawdziwe odtwarzanie przez serwer PulseAudio z pustym wyjściem (bez karty dźwiękowej),
// brak pliku, brak serwera dźwięku, wątek dźwięku w tle i zastępczy odtwarzacz.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dzwiek.h"
#include "pomoce.h"
#include "program_e2e.h"


namespace {

using zegar = std::chrono::steady_clock;

// Długość data/noty.wav.
constexpr std::chrono::milliseconds dlugosc_noty{600};

// Serwer dźwięku wspólny dla całego programu testów, uruchamiany przy pierwszej potrzebie, zanim Qt
// pierwszy raz sięgnie po dźwięk (biblioteka PulseAudio w Qt łączy się z serwerem raz na proces),
// zatrzymywany przy końcu procesu.
std::unique_ptr<program_e2e::Serwer_dzwieku> wspolny_serwer;

program_e2e::Serwer_dzwieku& serwer() {
    if (!wspolny_serwer) {
        wspolny_serwer = std::make_unique<program_e2e::Serwer_dzwieku>();
        if (wspolny_serwer->gotowy()) {
            ::setenv("PULSE_SERVER", wspolny_serwer->adres().c_str(), 1);
        }
    }
    return *wspolny_serwer;
}

struct Odtwarzanie {
    bool wynik = false;
    std::chrono::milliseconds czas{0};
};

// Odtwarza na zwykłym wątku, jak wątek dźwięku programu; wątek GUI testu obsługuje w tym czasie zdarzenia.
Odtwarzanie odtworz_na_watku(const std::string& sciezka) {
    std::atomic<bool> koniec{false};
    Odtwarzanie wynik;
    std::thread watek([&] {
        const auto poczatek = zegar::now();
        wynik.wynik = dzwiek::odtworz(sciezka);
        wynik.czas = std::chrono::duration_cast<std::chrono::milliseconds>(zegar::now() - poczatek);
        koniec = true;
    });
    pomoce::czekaj_z_petla_qt([&] { return koniec.load(); }, std::chrono::seconds(30));
    watek.join();
    return wynik;
}

TEST(Dzwiek, GraPlikPowiadomieniaDoKoncaDwaRazyNaKolejnychWatkach) {
    POMIN_Z_POWODEM(serwer().powod_pominiecia);
    ASSERT_TRUE(serwer().gotowy()) << "serwer PulseAudio nie wystartował: " << serwer().dziennik();
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    for (int raz = 0; raz < 2; ++raz) {
        const Odtwarzanie odtworzenie = odtworz_na_watku("data/noty.wav");
        EXPECT_TRUE(odtworzenie.wynik) << "odtworzenie " << raz << "\n" << serwer().dziennik();
        // Do końca: nie krócej niż nagranie (z małym zapasem na zaokrąglenia), a przed limitem bezpieczeństwa
        // (długość i 5 s); bufor wyjścia dokłada do długości około półtorej sekundy.
        EXPECT_GE(odtworzenie.czas, dlugosc_noty - std::chrono::milliseconds(100)) << "odtworzenie " << raz;
        EXPECT_LT(odtworzenie.czas, dlugosc_noty + std::chrono::seconds(5)) << "odtworzenie " << raz;
    }
}

// Strumienie odtwarzania, które serwer dźwięku ma teraz (pactl list short sink-inputs: linia na strumień).
int strumienie_serwera() {
    FILE* pactl = ::popen(("pactl -s '" + serwer().adres() + "' list short sink-inputs 2>/dev/null").c_str(), "r");
    if (!pactl) {
        return -1;
    }
    int linii = 0;
    for (int znak; (znak = std::fgetc(pactl)) != EOF;) {
        linii += znak == '\n';
    }
    ::pclose(pactl);
    return linii;
}

// Dźwięki kilku kafelków z jednego cyklu grają naraz, każdy na swoim wątku: oba do końca, a serwer dźwięku
// ma w którejś chwili oba strumienie naraz (jeden po drugim dałby najwyżej jeden).
TEST(Dzwiek, DwaDzwiekiNarazGrajaObaDoKonca) {
    POMIN_Z_POWODEM(serwer().powod_pominiecia);
    ASSERT_TRUE(serwer().gotowy()) << serwer().blad;
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    ASSERT_EQ(strumienie_serwera(), 0) << "strumień przed odtworzeniem";
    std::array<Odtwarzanie, 2> gry{};
    std::atomic<int> skonczone{0};
    std::vector<std::thread> watki;
    for (int i = 0; i < 2; ++i) {
        watki.emplace_back([&gry, &skonczone, i] {
            const auto poczatek = zegar::now();
            gry[i].wynik = dzwiek::odtworz("data/noty.wav");
            gry[i].czas = std::chrono::duration_cast<std::chrono::milliseconds>(zegar::now() - poczatek);
            ++skonczone;
        });
    }
    int najwiecej_strumieni = 0;
    const bool oba = pomoce::czekaj_z_petla_qt(
        [&] {
            najwiecej_strumieni = std::max(najwiecej_strumieni, strumienie_serwera());
            return skonczone == 2;
        },
        std::chrono::seconds(30));
    for (auto& w : watki) {
        w.join();
    }
    ASSERT_TRUE(oba) << "dźwięki nie skończyły się w 30 s\n" << serwer().dziennik();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(gry[i].wynik) << "dźwięk " << i;
        EXPECT_GE(gry[i].czas, dlugosc_noty - std::chrono::milliseconds(100)) << "dźwięk " << i;
    }
    EXPECT_EQ(najwiecej_strumieni, 2) << "serwer nie miał obu dźwięków naraz";
}

TEST(Dzwiek, BrakPlikuAlboPlikNieDzwiekowyKonczySieOdRazuZFalse) {
    POMIN_Z_POWODEM(serwer().powod_pominiecia);
    ASSERT_TRUE(serwer().gotowy()) << serwer().blad;
    pomoce::Katalog_roboczy katalog;
    {
        std::ofstream("zepsuty.wav") << "to nie jest plik WAV";
    }
    std::filesystem::create_directory("katalog.wav");
    for (const std::string sciezka : {"data/noty.wav", "zepsuty.wav", "katalog.wav"}) {
        const Odtwarzanie odtworzenie = odtworz_na_watku(sciezka);
        EXPECT_FALSE(odtworzenie.wynik) << sciezka;
        EXPECT_LT(odtworzenie.czas, std::chrono::seconds(3)) << sciezka;
    }
}

// Bez serwera dźwięku: w osobnym, świeżym procesie (biblioteka dźwięku łączy się raz na proces).
TEST(Dzwiek, BezSerweraDzwiekuKonczySieCichoZFalse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    const std::string brak = (katalog.sciezka / "nie-ma-serwera").string();
    EXPECT_EXIT(
        {
            ::setenv("PULSE_SERVER", ("unix:" + brak).c_str(), 1);
            const Odtwarzanie odtworzenie = odtworz_na_watku("data/noty.wav");
            std::_Exit(!odtworzenie.wynik && odtworzenie.czas < std::chrono::seconds(20) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Dzwiek, WTleGraNaWlasnymWatkuPrzezZastepczyOdtwarzacz) {
    std::mutex blokada;
    std::vector<std::string> zagrane;
    std::thread::id watek_dzwieku;
    std::atomic<bool> puszczony{false};
    dzwiek::ustaw_odtwarzacz([&](const std::string& sciezka) {
        // Wywołujący nie czeka na dźwięk: ten odtwarzacz rusza dopiero, gdy odtworz_w_tle już wróciło.
        const auto granica = zegar::now() + std::chrono::seconds(10);
        while (!puszczony && zegar::now() < granica) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard<std::mutex> lock(blokada);
        zagrane.push_back(sciezka);
        watek_dzwieku = std::this_thread::get_id();
    });
    dzwiek::odtworz_w_tle("data/noty.wav");
    puszczony = true;
    const bool zagral = pomoce::czekaj_z_petla_qt([&] {
        std::lock_guard<std::mutex> lock(blokada);
        return !zagrane.empty();
    });
    dzwiek::ustaw_odtwarzacz(nullptr);
    EXPECT_TRUE(zagral);
    std::lock_guard<std::mutex> lock(blokada);
    EXPECT_EQ(zagrane, std::vector<std::string>{"data/noty.wav"});
    EXPECT_NE(watek_dzwieku, std::this_thread::get_id());
}

}  // namespace
