// Próba wytrzymałości: cały program (wersja do testów całości) pod Xvfb z dźwiękiem, wobec podróbki usługi,
// z odświeżaniem co 1 s przez zadany czas (domyślnie godzinę). Liczby w kafelkach rosną co kilka cykli
// i co jakiś czas wracają w dół, więc belki mrugają, a dźwięki grają przez cały czas.
//
// Co 30 s próbka procesu z /proc: pamięć (VmRSS), wątki i otwarte pliki. Po rozgrzewce (domyślnie 10 min)
// próba nie przechodzi, gdy pamięć rośnie szybciej niż 1 MB na godzinę (nachylenie prostej najmniejszych
// kwadratów) albo gdy wątki lub otwarte pliki przybywają: najmniejsza liczba w każdym oknie 5 minut po
// rozgrzewce (z co najmniej trzema próbkami) ma być nie większa niż najmniejsza w ostatnich 5 minutach
// rozgrzewki albo w pierwszym oknie po niej. Przy odświeżaniu co 1 s mrugnięcia i dźwięki trwają prawie
// bez przerwy, więc najmniejsza liczba w czasie pracy bywa o 1–2 wątki wyższa niż w rzadkiej chwili pełnego
// spoczynku; przeciek podnosi ją z okna na okno. Wątki i pliki w próbce to najmniej z serii odczytów przez 5 s.
//
// Użycie: wytrzymalosc_bench [CZAS_S [ROZGRZEWKA_S [CO_ILE_S]]]
#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config.h"
#include "dziennik.h"
#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "program_e2e.h"

namespace {

using namespace program_e2e;
namespace fb = falszywy_baselinker;

constexpr long long prog_kb_na_godzine = 1024;  // 1 MB na godzinę
constexpr double okno_spoczynku_s = 300;

// Konto podróbki: liczba zamówień w statusie zależy od numeru cyklu (liczony po pierwszej stronie kafelka 1).
struct Konto {
    std::mutex blokada;
    long long cykl = 0;
    long long zapytan = 0;

    // Kafelek n: 2 + (cykl / (n + 2)) % 6, czyli rośnie co 3, 4, 5 i 6 cykli i co szósty krok spada do 2.
    static int ilosc(int n, long long cykl) { return 2 + static_cast<int>((cykl / (n + 2)) % 6); }

    fb::Odpowiedz odpowiedz(const fb::Zapytanie& z) {
        if (z.metoda != "getOrders" || !z.parametry) {
            return fb::lista_statusow({{fb::liczba(201), fb::napis("Nowe")}, {fb::liczba(202), fb::napis("Płatne")},
                                       {fb::liczba(203), fb::napis("Pakowane")},
                                       {fb::liczba(204), fb::napis("Wysłane")}});
        }
        const std::string& p = *z.parametry;
        int n = 0;
        for (int k = 1; k <= 4; ++k) {
            if (p.find("\"status_id\":\"20" + std::to_string(k) + "\"") != std::string::npos) {
                n = k;
            }
        }
        const std::string klucz_od = "\"date_confirmed_from\":\"";
        const auto poz = p.find(klucz_od);
        const long long od = poz == std::string::npos ? 1 : std::atoll(p.c_str() + poz + klucz_od.size());
        std::lock_guard<std::mutex> lock(blokada);
        ++zapytan;
        if (n == 1 && od == 1) {
            ++cykl;
        }
        std::vector<fb::Zamowienie> strona;
        const int ile_zamowien = n ? ilosc(n, cykl) : 0;
        for (int i = static_cast<int>(std::max(1LL, od)); i <= ile_zamowien; ++i) {
            strona.push_back({fb::liczba(1700000000 + i), fb::liczba(i), "\"order_id\":" + fb::liczba(i)});
        }
        return fb::strona_zamowien(strona);
    }
};

struct Probka {
    double t = 0;  // s od startu programu
    long long rss_kb = 0;
    int watki = 0;
    int pliki = 0;
    long long cykle = 0;
};

std::optional<Probka> probka(pid_t pid) {
    Probka p;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string linia;
    bool rss = false, watki = false;
    while (std::getline(status, linia)) {
        if (linia.rfind("VmRSS:", 0) == 0) {
            p.rss_kb = std::atoll(linia.c_str() + 6);
            rss = true;
        } else if (linia.rfind("Threads:", 0) == 0) {
            p.watki = std::atoi(linia.c_str() + 8);
            watki = true;
        }
    }
    DIR* katalog = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!katalog || !rss || !watki) {
        if (katalog) {
            ::closedir(katalog);
        }
        return std::nullopt;
    }
    while (const dirent* w = ::readdir(katalog)) {
        if (w->d_name[0] != '.') {
            ++p.pliki;
        }
    }
    ::closedir(katalog);
    return p;
}

// Nachylenie prostej najmniejszych kwadratów (jednostka y na sekundę).
double nachylenie(const std::vector<Probka>& probki) {
    const double n = static_cast<double>(probki.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& p : probki) {
        sx += p.t;
        sy += static_cast<double>(p.rss_kb);
        sxx += p.t * p.t;
        sxy += p.t * static_cast<double>(p.rss_kb);
    }
    const double mianownik = n * sxx - sx * sx;
    return mianownik == 0 ? 0 : (n * sxy - sx * sy) / mianownik;
}

template <typename Pole>
int najmniej(const std::vector<Probka>& probki, double od, double do_, Pole pole) {
    int wynik = -1;
    for (const auto& p : probki) {
        if (p.t >= od && p.t < do_) {
            wynik = wynik < 0 ? pole(p) : std::min(wynik, pole(p));
        }
    }
    return wynik;
}

}  // namespace

int main(int argc, char** argv) {
    const double czas_s = argc > 1 ? std::atof(argv[1]) : 3600;
    const double rozgrzewka_s = argc > 2 ? std::atof(argv[2]) : 600;
    const double co_ile_s = argc > 3 ? std::atof(argv[3]) : 30;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    Ekran ekran(true);
    if (!ekran.gotowy()) {
        std::printf("BŁĄD: ekran: %s\n", ekran.blad.c_str());
        return 2;
    }
    pomoce::Katalog_roboczy katalog;
    katalog.skopiuj_dane();
    {
        pomoce::Zapis_dziennika cisza;
        config::tworzenie_bazy();
        config::dodanie_pozycji(config::Klucz::token, "token-proby");
        for (int n = 1; n <= 4; ++n) {
            config::dodanie_pozycji(config::klucz_status_id(n), "20" + std::to_string(n));
            config::dodanie_pozycji(config::klucz_status(n), "Status 20" + std::to_string(n));
            config::dodanie_pozycji(config::klucz_status_sound(n), "TAK");
        }
        config::dodanie_pozycji(config::Klucz::odczekanie, "1");
    }

    Konto konto;
    fb::Serwer serwer;
    serwer.ustaw_obsluge([&konto](const fb::Zapytanie& z) { return konto.odpowiedz(z); });

    Program program(ekran, katalog.sciezka, serwer.adres());
    if (!program.czekaj_na_okno_glowne(20s)) {
        std::printf("BŁĄD: nie ma okna programu\n%s\n", program.bledy().c_str());
        return 2;
    }
    std::printf("Próba wytrzymałości: %.0f s, rozgrzewka %.0f s, próbka co %.0f s, pid %d\n", czas_s, rozgrzewka_s,
                co_ile_s, program.pid);
    std::printf("%8s %10s %7s %7s %8s %9s\n", "t_s", "rss_kB", "watki", "pliki", "cykle", "zapytania");

    std::vector<Probka> probki;
    const auto start = program.czas_startu;
    for (long long k = 1;; ++k) {
        const auto termin = start + std::chrono::milliseconds(static_cast<long long>(k * co_ile_s * 1000));
        while (Zegar::now() < termin && program.zyje()) {
            std::this_thread::sleep_for(200ms);
        }
        if (!program.zyje()) {
            std::printf("BŁĄD: program skończył się po %.0f s (kod %d)\n%s\n", sekundy(start, Zegar::now()),
                        program.czekaj_na_koniec(0ms).value_or(-1), program.bledy().c_str());
            // Zrzut pamięci (przy ulimit -c) powstaje w katalogu roboczym, który zaraz zniknie: na bok.
            for (const auto& wpis : std::filesystem::directory_iterator(katalog.sciezka)) {
                if (wpis.path().filename().string().rfind("core", 0) == 0) {
                    const auto cel = std::filesystem::temp_directory_path() /
                                     ("zelvano-wytrzymalosc-" + wpis.path().filename().string());
                    std::filesystem::copy_file(wpis.path(), cel, std::filesystem::copy_options::overwrite_existing);
                    std::printf("zrzut pamięci: %s\n", cel.c_str());
                }
            }
            const auto t = program.teksty();
            const std::vector<std::string> ostatnie(t.end() - static_cast<long>(std::min<size_t>(t.size(), 40)), t.end());
            std::printf("ostatnie linie dziennika programu:\n%s", wypisz(ostatnie).c_str());
            return 1;
        }
        std::optional<Probka> p = probka(program.pid);
        if (!p) {
            std::printf("BŁĄD: nie da się odczytać /proc programu\n");
            return 2;
        }
        // Wątki i pliki: najmniej z serii odczytów przez 5 s. Przy odświeżaniu co 1 s mrugnięcie (1,6 s) albo
        // dźwięk trwa prawie zawsze, więc pojedynczy odczyt (i seria przez 2 s) rzadko trafia w spoczynek.
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(100ms);
            if (const std::optional<Probka> q = probka(program.pid)) {
                p->watki = std::min(p->watki, q->watki);
                p->pliki = std::min(p->pliki, q->pliki);
            }
        }
        p->t = sekundy(start, Zegar::now());
        long long zapytan = 0;
        {
            std::lock_guard<std::mutex> lock(konto.blokada);
            p->cykle = konto.cykl;
            zapytan = konto.zapytan;
        }
        std::printf("%8.0f %10lld %7d %7d %8lld %9lld\n", p->t, p->rss_kb, p->watki, p->pliki, p->cykle, zapytan);
        probki.push_back(*p);
        serwer.wyczysc_zapis();  // zapis zapytań podróbki nie rośnie przez godzinę
        if (p->t >= czas_s) {
            break;
        }
    }

    const auto teksty = program.teksty();
    const long long petli = ile(teksty, "Pętla");

    // Zamknięcie jak przyciskiem na belce.
    bool zamkniety = false;
    if (const auto okno = program.czekaj_na_okno_glowne(5s)) {
        ekran.zamknij_przez_menedzera(*okno);
        zamkniety = program.czekaj_na_koniec(10s) == std::optional<int>(0);
    }

    std::vector<Probka> po_rozgrzewce;
    std::copy_if(probki.begin(), probki.end(), std::back_inserter(po_rozgrzewce),
                 [&](const Probka& p) { return p.t >= rozgrzewka_s; });
    bool dobrze = zamkniety && po_rozgrzewce.size() >= 3;
    std::printf("\nPodsumowanie\n");
    std::printf("cykli (pierwszych stron kafelka 1): %lld, linii \"Pętla\": %lld, program zamknięty kodem 0: %s\n",
                probki.empty() ? 0 : probki.back().cykle, petli, zamkniety ? "tak" : "NIE");
    if (probki.empty() || probki.back().cykle == 0) {
        std::printf("BŁĄD: żaden cykl nie policzył kafelka 1; dziennik programu:\n%s", wypisz(teksty).c_str());
        return 1;
    }
    if (po_rozgrzewce.size() < 3) {
        std::printf("BŁĄD: za mało próbek po rozgrzewce\n");
        return 1;
    }
    const double kb_na_godzine = nachylenie(po_rozgrzewce) * 3600;
    const auto [min_rss, max_rss] = std::minmax_element(
        po_rozgrzewce.begin(), po_rozgrzewce.end(), [](const Probka& a, const Probka& b) { return a.rss_kb < b.rss_kb; });
    std::printf("RSS po rozgrzewce: od %lld kB do %lld kB (pierwsza %lld kB, ostatnia %lld kB), "
                "nachylenie %+.1f kB/h (próg %lld kB/h): %s\n",
                min_rss->rss_kb, max_rss->rss_kb, po_rozgrzewce.front().rss_kb, po_rozgrzewce.back().rss_kb,
                kb_na_godzine, prog_kb_na_godzine, kb_na_godzine <= prog_kb_na_godzine ? "dobrze" : "ZA DUŻO");
    dobrze = dobrze && kb_na_godzine <= prog_kb_na_godzine;

    const double koniec = probki.back().t + 1;
    auto sprawdz = [&](const char* nazwa, auto pole) {
        const int spoczynek = najmniej(probki, rozgrzewka_s - okno_spoczynku_s, rozgrzewka_s, pole);
        int najwiecej = 0;
        for (const auto& p : po_rozgrzewce) {
            najwiecej = std::max(najwiecej, pole(p));
        }
        bool wraca = spoczynek >= 0;
        std::string okna;
        int granica = spoczynek;  // do pierwszego okna po rozgrzewce
        bool pierwsze = true;
        for (double od = rozgrzewka_s; od < koniec; od += okno_spoczynku_s) {
            const double do_ = std::min(od + okno_spoczynku_s, koniec);
            const int m = najmniej(probki, od, do_, pole);
            // Okno z jedną czy dwiema próbkami (zwykle ostatnie, niepełne) nie mówi nic o spoczynku.
            const auto w_oknie = std::count_if(probki.begin(), probki.end(),
                                               [&](const Probka& p) { return p.t >= od && p.t < do_; });
            if (m >= 0 && w_oknie >= 3) {
                okna += " " + std::to_string(m);
                if (pierwsze) {
                    granica = std::max(spoczynek, m);
                    pierwsze = false;
                }
                wraca = wraca && m <= granica;
            }
        }
        std::printf("%s: spoczynek %d, najmniej w oknach 5 min po rozgrzewce:%s (granica %d), najwięcej %d: %s\n",
                    nazwa, spoczynek, okna.c_str(), granica, najwiecej, wraca ? "nie przybywają" : "PRZYBYWAJĄ");
        dobrze = dobrze && wraca;
    };
    sprawdz("wątki", [](const Probka& p) { return p.watki; });
    sprawdz("otwarte pliki", [](const Probka& p) { return p.pliki; });
    std::printf("WYNIK: %s\n", dobrze ? "DOBRZE" : "ŹLE");
    return dobrze ? 0 : 1;
}
