// Odtwarzacz dźwięku: prawdziwe odtwarzanie przez serwer PulseAudio z pustym wyjściem (bez karty dźwiękowej),
// brak pliku, brak serwera dźwięku, wątek dźwięku w tle i zastępczy odtwarzacz.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "dzwiek.h"
#include "pomoce.h"

extern char** environ;

namespace {

using zegar = std::chrono::steady_clock;

// Długość data/noty.wav.
constexpr std::chrono::milliseconds dlugosc_noty{600};

bool gniazdo_przyjmuje(const std::string& sciezka) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un adres{};
    adres.sun_family = AF_UNIX;
    sciezka.copy(adres.sun_path, sizeof(adres.sun_path) - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&adres), sizeof(adres)) == 0;
    ::close(fd);
    return ok;
}

// Własny serwer PulseAudio z pustym wyjściem (module-null-sink) w katalogu tymczasowym, na czas życia obiektu.
// Działa także jako root bez sesji D-Bus; proces testu łączy się z nim przez PULSE_SERVER.
struct Serwer_dzwieku {
    Serwer_dzwieku() {
        std::string wzor = (std::filesystem::temp_directory_path() / "zelvano-pulse-XXXXXX").string();
        if (!::mkdtemp(wzor.data())) {
            return;
        }
        katalog = wzor;
        std::filesystem::create_directories(katalog / "run");
        gniazdo = (katalog / "gniazdo").string();

        std::vector<std::string> srodowisko;
        for (char** e = environ; *e; ++e) {
            const std::string zmienna = *e;
            if (zmienna.rfind("HOME=", 0) != 0 && zmienna.rfind("PULSE_", 0) != 0 &&
                zmienna.rfind("XDG_RUNTIME_DIR=", 0) != 0) {
                srodowisko.push_back(zmienna);
            }
        }
        srodowisko.push_back("HOME=" + katalog.string());
        srodowisko.push_back("XDG_RUNTIME_DIR=" + (katalog / "run").string());
        srodowisko.push_back("PULSE_RUNTIME_PATH=" + (katalog / "run").string());
        srodowisko.push_back("PULSE_STATE_PATH=" + (katalog / "stan").string());
        std::vector<std::string> argumenty = {
            "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--use-pid-file=no",
            "--disallow-module-loading", "--disable-shm=yes", "--realtime=no", "--high-priority=no", "--log-target=file:" + (katalog / "dziennik.txt").string(),
            "--load=module-null-sink sink_name=cisza",
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + gniazdo,
        };
        std::vector<char*> argv;
        for (auto& a : argumenty) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : srodowisko) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        if (::posix_spawnp(&pid, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0) {
            pid = -1;
            return;
        }
        const auto koniec = zegar::now() + std::chrono::seconds(15);
        while (zegar::now() < koniec) {
            if (gniazdo_przyjmuje(gniazdo)) {
                gotowy = true;
                break;
            }
            int stan = 0;
            if (::waitpid(pid, &stan, WNOHANG) == pid) {
                pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    ~Serwer_dzwieku() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int stan = 0;
            ::waitpid(pid, &stan, 0);
        }
        std::error_code blad;
        if (!katalog.empty()) {
            std::filesystem::remove_all(katalog, blad);
        }
    }

    std::string dziennik() const {
        std::ifstream plik(katalog / "dziennik.txt");
        return std::string(std::istreambuf_iterator<char>(plik), {});
    }

    std::filesystem::path katalog;
    std::string gniazdo;
    pid_t pid = -1;
    bool gotowy = false;
};

// Serwer dźwięku wspólny dla całego programu testów, uruchamiany przy pierwszej potrzebie, zanim Qt
// pierwszy raz sięgnie po dźwięk (biblioteka PulseAudio w Qt łączy się z serwerem raz na proces),
// zatrzymywany przy końcu procesu.
std::unique_ptr<Serwer_dzwieku> wspolny_serwer;

Serwer_dzwieku& serwer() {
    if (!wspolny_serwer) {
        wspolny_serwer = std::make_unique<Serwer_dzwieku>();
        if (wspolny_serwer->gotowy) {
            ::setenv("PULSE_SERVER", ("unix:" + wspolny_serwer->gniazdo).c_str(), 1);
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
    const auto granica = zegar::now() + std::chrono::seconds(30);
    while (!koniec && zegar::now() < granica) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    watek.join();
    return wynik;
}

TEST(Dzwiek, GraPlikPowiadomieniaDoKoncaDwaRazyNaKolejnychWatkach) {
    ASSERT_TRUE(serwer().gotowy) << "serwer PulseAudio nie wystartował: " << serwer().dziennik();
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

// Dźwięki kilku kafelków z jednego cyklu grają naraz, każdy na swoim wątku.
TEST(Dzwiek, DwaDzwiekiNarazGrajaObaDoKonca) {
    ASSERT_TRUE(serwer().gotowy);
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    std::atomic<int> skonczone{0};
    std::array<bool, 2> wyniki{};
    std::vector<std::thread> watki;
    for (int i = 0; i < 2; ++i) {
        watki.emplace_back([&wyniki, &skonczone, i] {
            wyniki[i] = dzwiek::odtworz("data/noty.wav");
            ++skonczone;
        });
    }
    const auto granica = zegar::now() + std::chrono::seconds(30);
    while (skonczone < 2 && zegar::now() < granica) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    for (auto& w : watki) {
        w.join();
    }
    EXPECT_TRUE(wyniki[0]);
    EXPECT_TRUE(wyniki[1]);
}

TEST(Dzwiek, BrakPlikuAlboPlikNieDzwiekowyKonczySieOdRazuZFalse) {
    ASSERT_TRUE(serwer().gotowy);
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
        while (!puszczony) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard<std::mutex> lock(blokada);
        zagrane.push_back(sciezka);
        watek_dzwieku = std::this_thread::get_id();
    });
    dzwiek::odtworz_w_tle("data/noty.wav");
    puszczony = true;
    const bool zagral = QTest::qWaitFor([&] {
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
