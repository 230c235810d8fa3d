// Odtwarzacz dźwięku: prawdziwe odtwarzanie przez serwer PulseAudio z pustym wyjściem (bez karty dźwiękowej),
// nazwa i ikona strumieni w mikserze, dwa dźwięki naraz, wątki, pliki nie-WAV i zepsute, brak serwera,
// serwer, który nie odpowiada, wątek dźwięku w tle i zastępczy odtwarzacz.
#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dzwiek.h"
#include "pliki_wav.h"
#include "pomoce.h"
#include "program_e2e.h"
#include "strumienie_dzwieku.h"

extern char** environ;

namespace {

using namespace pliki_wav;
using zegar = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Długość data/noty.wav.
constexpr std::chrono::milliseconds dlugosc_noty{600};

// Serwer dźwięku wspólny dla całego programu testów, uruchamiany przy pierwszej potrzebie i zatrzymywany
// przy końcu procesu; PULSE_SERVER wskazuje go każdemu odtworzeniu.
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

// Na czas testu inny adres serwera dźwięku; potem wspólny serwer (albo brak zmiennej, gdy go nie ma).
struct Inny_serwer {
    explicit Inny_serwer(const std::string& adres) { ::setenv("PULSE_SERVER", adres.c_str(), 1); }
    ~Inny_serwer() {
        if (wspolny_serwer && wspolny_serwer->gotowy()) {
            ::setenv("PULSE_SERVER", wspolny_serwer->adres().c_str(), 1);
        } else {
            ::unsetenv("PULSE_SERVER");
        }
    }
};

struct Odtwarzanie {
    bool wynik = false;
    std::chrono::milliseconds czas{0};
};

Odtwarzanie odtworz_z_czasem(const std::string& sciezka) {
    const auto poczatek = zegar::now();
    Odtwarzanie o;
    o.wynik = dzwiek::odtworz(sciezka);
    o.czas = std::chrono::duration_cast<std::chrono::milliseconds>(zegar::now() - poczatek);
    return o;
}

// Wątki tego procesu (wpisy /proc/self/task). ThreadSanitizer uruchamia własny wątek przy pierwszym nowym
// wątku procesu: jeden pusty wątek przed pierwszym liczeniem, żeby tamten był już w każdej liczbie.
int watki_procesu() {
    static const bool rozruch = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)rozruch;
    DIR* katalog = ::opendir("/proc/self/task");
    if (!katalog) {
        return -1;
    }
    int ile = 0;
    while (const dirent* w = ::readdir(katalog)) {
        ile += w->d_name[0] != '.';
    }
    ::closedir(katalog);
    return ile;
}

// Strumienie odtwarzania serwera dźwięku z ich właściwościami (pactl list sink-inputs).
std::string strumienie_serwera() {
    FILE* pactl = ::popen(("pactl -s '" + serwer().adres() + "' list sink-inputs 2>/dev/null").c_str(), "r");
    if (!pactl) {
        return {};
    }
    std::string wyjscie;
    for (int znak; (znak = std::fgetc(pactl)) != EOF;) {
        wyjscie += static_cast<char>(znak);
    }
    ::pclose(pactl);
    return wyjscie;
}

int ile_razy(const std::string& tekst, const std::string& szukany) {
    int ile = 0;
    for (auto poz = tekst.find(szukany); poz != std::string::npos; poz = tekst.find(szukany, poz + 1)) {
        ++ile;
    }
    return ile;
}

int strumienie_zelvano(const std::string& lista) {
    return ile_razy(lista, "application.name = \"Zelvano\"");
}

TEST(Dzwiek, GraPlikPowiadomieniaDoKoncaDwaRazyBezWlasnychWatkow) {
    POMIN_Z_POWODEM(serwer().powod_pominiecia);
    ASSERT_TRUE(serwer().gotowy()) << "serwer PulseAudio nie wystartował: " << serwer().dziennik();
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    for (int raz = 0; raz < 2; ++raz) {
        // Na osobnym wątku, jak wątek dźwięku programu; w trakcie odtwarzania proces ma tylko ten wątek więcej.
        const int przed = watki_procesu();
        std::atomic<bool> koniec{false};
        Odtwarzanie odtworzenie;
        std::thread watek([&] {
            odtworzenie = odtworz_z_czasem("data/noty.wav");
            koniec = true;
        });
        int najwiecej = przed;
        while (!koniec) {
            najwiecej = std::max(najwiecej, watki_procesu());
            std::this_thread::sleep_for(5ms);
        }
        watek.join();
        EXPECT_TRUE(odtworzenie.wynik) << "odtworzenie " << raz << "\n" << serwer().dziennik();
        // Do końca: nie krócej niż nagranie (z małym zapasem na zaokrąglenia) i przed granicą czasu.
        EXPECT_GE(odtworzenie.czas, dlugosc_noty - 100ms) << "odtworzenie " << raz;
        EXPECT_LT(odtworzenie.czas, dlugosc_noty + 5s) << "odtworzenie " << raz;
        EXPECT_EQ(najwiecej, przed + 1) << "odtworzenie " << raz << " uruchomiło własne wątki";
        EXPECT_EQ(watki_procesu(), przed) << "odtworzenie " << raz;
    }
    EXPECT_EQ(strumienie_zelvano(strumienie_serwera()), 0) << "strumień został po odtworzeniu";
}

void zapisz(const std::string& sciezka, const std::string& bajty) {
    std::ofstream(sciezka, std::ios::binary) << bajty;
}

// Zdarzenia serwera dźwięku (`pactl subscribe`) w pliku zdarzenia.log katalogu roboczego, od chwili, gdy
// zapis już działa, do końca obiektu.
struct Zdarzenia_serwera {
    Zdarzenia_serwera() {
        std::vector<std::string> srodowisko;
        for (char** e = environ; e && *e; ++e) {
            srodowisko.emplace_back(*e);
        }
        // stdbuf: pactl pisze do pliku linia po linii, nie dopiero przy końcu.
        pactl = std::make_unique<program_e2e::Proces_w_tle>(
            std::vector<std::string>{"stdbuf", "-oL", "pactl", "-s", serwer().adres(), "subscribe"}, srodowisko, plik);
        // Gotowy, gdy widać w nim klienta pactl, który połączył się po nim.
        gotowy = pomoce::czekaj_z_petla_qt([this] {
            strumienie_serwera();
            return tresc().find("on client") != std::string::npos;
        });
    }

    std::string tresc() const {
        std::ifstream wejscie(plik, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(wejscie)), std::istreambuf_iterator<char>());
    }

    const std::filesystem::path plik = std::filesystem::current_path() / "zdarzenia.log";
    std::unique_ptr<program_e2e::Proces_w_tle> pactl;
    bool gotowy = false;
};

// Bloki "Sink Input #N" z listy strumieni serwera, po numerze strumienia.
void dopisz_strumienie(const std::string& lista, std::map<std::string, std::string>& bloki) {
    const std::string naglowek = "Sink Input #";
    for (auto poz = lista.find(naglowek); poz != std::string::npos;) {
        const auto koniec_numeru = lista.find('\n', poz);
        const auto nastepny = lista.find(naglowek, poz + 1);
        const std::string numer = lista.substr(poz + naglowek.size(), koniec_numeru - poz - naglowek.size());
        bloki[numer] = lista.substr(poz, nastepny == std::string::npos ? std::string::npos : nastepny - poz);
        poz = nastepny;
    }
}

// Dźwięki kilku kafelków z jednego cyklu grają naraz, każdy na swoim wątku: oba do końca, serwer dźwięku
// ma w którejś chwili oba strumienie otwarte (jego zdarzenia, nie czas odtwarzania), a każdy ma nazwę
// i ikonę programu i rolę dźwięku zdarzenia. Nagranie 2 s: wielokrotność tego, o ile drugi wątek może
// ruszyć później na zajętej maszynie, i czasu jednego odczytu listy strumieni.
TEST(Dzwiek, DwaDzwiekiNarazGrajaObaDoKoncaJakoZelvanoWMikserze) {
    POMIN_Z_POWODEM(serwer().powod_pominiecia);
    ASSERT_TRUE(serwer().gotowy()) << serwer().blad;
    pomoce::Katalog_roboczy katalog;
    zapisz("dwie_sekundy.wav", wav({{"fmt ", {}, fmt(1, 1, 22050, 16)}, {"data", {}, std::string(2 * 22050 * 2, '\0')}}));
    ASSERT_EQ(strumienie_zelvano(strumienie_serwera()), 0) << "strumień przed odtworzeniem";
    Zdarzenia_serwera zdarzenia;
    ASSERT_TRUE(zdarzenia.gotowy) << zdarzenia.tresc();
    const std::size_t od = zdarzenia.tresc().size();
    std::array<Odtwarzanie, 2> gry{};
    std::atomic<int> skonczone{0};
    std::vector<std::thread> watki;
    for (int i = 0; i < 2; ++i) {
        watki.emplace_back([&gry, &skonczone, i] {
            gry[i] = odtworz_z_czasem("dwie_sekundy.wav");
            ++skonczone;
        });
    }
    std::map<std::string, std::string> bloki;
    while (skonczone < 2) {
        dopisz_strumienie(strumienie_serwera(), bloki);
    }
    for (auto& w : watki) {
        w.join();
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(gry[i].wynik) << "dźwięk " << i << "\n" << serwer().dziennik();
        EXPECT_GE(gry[i].czas, 2s - 100ms) << "dźwięk " << i;
    }
    // Serwer zapisuje zamknięcie strumienia chwilę po powrocie z odtwarzania.
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] {
        const auto s = strumienie_dzwieku::ze_zdarzen(zdarzenia.tresc().substr(od));
        return s.nowych >= 2 && s.otwarte == 0;
    })) << zdarzenia.tresc().substr(od);
    const std::string po = zdarzenia.tresc().substr(od);
    const auto s = strumienie_dzwieku::ze_zdarzen(po);
    EXPECT_EQ(s.nowych, 2) << po;
    EXPECT_EQ(s.najwiecej_naraz, 2) << "dźwięki grały po kolei:\n" << po;
    ASSERT_EQ(bloki.size(), 2u) << "strumienie widziane w mikserze: " << bloki.size();
    for (const auto& [numer, blok] : bloki) {
        EXPECT_EQ(strumienie_zelvano(blok), 1) << blok;
        EXPECT_EQ(ile_razy(blok, "media.name = \"Zelvano\""), 1) << blok;
        EXPECT_EQ(ile_razy(blok, "application.icon_name = \"zelvano\""), 1) << blok;
        EXPECT_EQ(ile_razy(blok, "media.role = \"event\""), 1) << blok;
    }
}

// Krótkie dobre nagrania (0,1 s) w obu długościach próbki i liczbach kanałów grają; pliki, które nie są
// takim WAV-em, dają false od razu, bez odtwarzania i bez wychodzenia poza plik.
TEST(Dzwiek, ZepsutyAlboInnyPlikDajeFalseOdRazuADobryGra) {
    POMIN_Z_POWODEM(serwer().powod_pominiecia);
    ASSERT_TRUE(serwer().gotowy()) << serwer().blad;
    pomoce::Katalog_roboczy katalog;
    const std::string cisza8(2 * 2205, '\x80');
    const std::string cisza16(2 * 1600, '\0');
    struct Przypadek {
        const char* opis;
        std::string bajty;
        bool gra;
    };
    const std::string dobry = wav({{"fmt ", {}, fmt(1, 2, 22050, 8)}, {"data", {}, cisza8}});
    const std::vector<Przypadek> przypadki = {
        {"8 bitów, stereo, 22050 Hz", dobry, true},
        {"16 bitów, mono, 16000 Hz, blok LIST nieparzystej długości przed danymi",
         wav({{"fmt ", {}, fmt(1, 1, 16000, 16)}, {"LIST", 5, std::string("xxxxx\0", 6)}, {"data", {}, cisza16}}),
         true},
        {"tekst", "to nie jest plik WAV", false},
        {"pusty", "", false},
        {"ucięty nagłówek RIFF", dobry.substr(0, 10), false},
        {"ucięty blok fmt", dobry.substr(0, 12 + 8 + 10), false},
        {"blok fmt krótszy niż 16 bajtów", wav({{"fmt ", {}, fmt(1, 1, 8000, 8).substr(0, 14)}, {"data", {}, cisza8}}),
         false},
        {"zmiennoprzecinkowy", wav({{"fmt ", {}, fmt(3, 1, 8000, 32)}, {"data", {}, cisza16}}), false},
        {"24 bity", wav({{"fmt ", {}, fmt(1, 1, 8000, 24)}, {"data", {}, cisza16}}), false},
        {"trzy kanały", wav({{"fmt ", {}, fmt(1, 3, 8000, 16)}, {"data", {}, cisza16}}), false},
        {"częstotliwość 0", wav({{"fmt ", {}, fmt(1, 1, 0, 16)}, {"data", {}, cisza16}}), false},
        {"dane przed blokiem fmt", wav({{"data", {}, cisza16}, {"fmt ", {}, fmt(1, 1, 8000, 16)}}), false},
        {"bez bloku danych", wav({{"fmt ", {}, fmt(1, 1, 8000, 16)}}), false},
        {"blok danych dłuższy niż plik", wav({{"fmt ", {}, fmt(1, 1, 8000, 16)}, {"data", 100000, cisza16}}), false},
        {"rozmiar bloku 0xffffffff", wav({{"fmt ", {}, fmt(1, 1, 8000, 16)}, {"data", 0xffffffffu, cisza16}}), false},
        {"dane krótsze niż jedna ramka", wav({{"fmt ", {}, fmt(1, 2, 8000, 16)}, {"data", {}, "abc"}}), false},
    };
    for (const Przypadek& p : przypadki) {
        zapisz("proba.wav", p.bajty);
        const Odtwarzanie o = odtworz_z_czasem("proba.wav");
        EXPECT_EQ(o.wynik, p.gra) << p.opis << "\n" << serwer().dziennik();
        if (!p.gra) {
            EXPECT_LT(o.czas, 500ms) << p.opis;
        }
    }
    std::filesystem::create_directory("katalog.wav");
    for (const char* sciezka : {"nie-ma-takiego.wav", "katalog.wav"}) {
        const Odtwarzanie o = odtworz_z_czasem(sciezka);
        EXPECT_FALSE(o.wynik) << sciezka;
        EXPECT_LT(o.czas, 500ms) << sciezka;
    }
}

// Bez serwera dźwięku (gniazdo, którego nie ma) false od razu; serwer się przy tym nie uruchamia.
TEST(Dzwiek, BezSerweraDzwiekuFalseOdRazu) {
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    const Inny_serwer brak("unix:" + (katalog.sciezka / "nie-ma-serwera").string());
    const int przed = watki_procesu();
    const Odtwarzanie o = odtworz_z_czasem("data/noty.wav");
    EXPECT_FALSE(o.wynik);
    EXPECT_LT(o.czas, 500ms);
    EXPECT_EQ(watki_procesu(), przed);
    EXPECT_FALSE(std::filesystem::exists(katalog.sciezka / "nie-ma-serwera"));
}

// Serwer, który przyjmuje połączenie i nic nie odpowiada: false po granicy połączenia (5 s), nie później.
TEST(Dzwiek, NiemySerwerDzwiekuFalsePoGranicyCzasu) {
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    const std::string gniazdo = (katalog.sciezka / "niemy.sock").string();
    const int niemy = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(niemy, 0);
    sockaddr_un adres{};
    adres.sun_family = AF_UNIX;
    ASSERT_LT(gniazdo.size(), sizeof adres.sun_path);
    std::strcpy(adres.sun_path, gniazdo.c_str());
    ASSERT_EQ(::bind(niemy, reinterpret_cast<const sockaddr*>(&adres), sizeof adres), 0);
    ASSERT_EQ(::listen(niemy, 4), 0);
    const Inny_serwer inny("unix:" + gniazdo);
    const Odtwarzanie o = odtworz_z_czasem("data/noty.wav");
    ::close(niemy);
    EXPECT_FALSE(o.wynik);
    EXPECT_GE(o.czas, 4500ms);
    EXPECT_LT(o.czas, 7s);
}

// Prawdziwy odtwarzacz w tle: wątek dźwięku gra (strumień Zelvano na serwerze) i kończy się razem z dźwiękiem.
TEST(Dzwiek, WTleWatekDzwiekuKonczySieZDzwiekiem) {
    POMIN_Z_POWODEM(serwer().powod_pominiecia);
    ASSERT_TRUE(serwer().gotowy()) << serwer().blad;
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    const int przed = watki_procesu();
    dzwiek::odtworz_w_tle("data/noty.wav");
    bool gral = false;
    const auto granica = zegar::now() + 10s;
    while (zegar::now() < granica && !gral) {
        gral = strumienie_zelvano(strumienie_serwera()) == 1;
    }
    EXPECT_TRUE(gral) << "strumień Zelvano nie pojawił się na serwerze";
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return watki_procesu() == przed; }, 10s))
        << "wątek dźwięku został: " << watki_procesu() << " wątków, przed " << przed;
    EXPECT_EQ(strumienie_zelvano(strumienie_serwera()), 0);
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
