// Pulpit pod kompozytorem Wayland (weston w oknie Xvfb): na natywnej ścieżce Qt (qt6-wayland) pisanie w polu
// tokena, gdy powiadomienia przychodzą i odchodzą, nie gubi żadnego znaku; przez XWayland z dwoma wyjściami
// powiadomienie pulpitu i "Zelvano już działa" uruchamiacza stają u góry na środku obszaru roboczego monitora
// z pulpitem (pod górną belką).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "config.h"
#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "program_e2e.h"
#include "uruchamiacz.h"

namespace {

using namespace program_e2e;

constexpr const char* linia_bez_statusow = "Pobrane statusy: brak, nie udało się pobrać listy";
// Token zapisany przed startem: bez tokenu okno ustawień nie pyta usługi. Porcje pisane w polu idą za nim.
constexpr const char* zapisany_token = "zapisany";

std::optional<std::string> token_w_pliku(const std::filesystem::path& katalog) {
    const auto obecny = std::filesystem::current_path();
    std::filesystem::current_path(katalog);
    auto token = config::odczyt_bazy(config::Klucz::token);
    std::filesystem::current_path(obecny);
    return token;
}

// Okno ustawień z menu "Opcje" okna głównego, które kiosk-shell rozciąga na całe wyjście: klik w "Opcje"
// w lewym górnym rogu wyjścia, pierwsza pozycja klawiaturą. Czeka na pierwsze pobranie statusów okna.
// Menu pod Waylandem nie widać z zewnątrz (nie ma wmctrl): klawisze po 2 s, kilka razy dłużej, niż menu
// rozwija się na zajętej maszynie.
bool otworz_ustawienia(const Ekran& ekran, const Geometria& wyjscie, const Program& program) {
    const size_t przed = program.linie().size();
    return ekran.klik(wyjscie.x + 25, wyjscie.y + 9) && (std::this_thread::sleep_for(2s), true) &&
           ekran.klawisz("Down Return") && program.czekaj_na_linie(linia_bez_statusow, 30s, przed).has_value();
}

namespace fb = falszywy_baselinker;

// Podróbka usługi, której odpowiedź nie jest JSON-em: każde pobranie listy statusów kończy się
// powiadomieniem "Błąd połączenia" od razu, bez czekania na limit czasu.
struct Usluga_bez_statusow {
    Usluga_bez_statusow() {
        serwer.ustaw_obsluge([](const fb::Zapytanie&) {
            fb::Odpowiedz zla;
            zla.tresc = "to nie JSON";
            return zla;
        });
    }
    long long pobrania() const {
        const auto z = serwer.zapytania();
        return std::count_if(z.begin(), z.end(), [](const fb::Zapytanie& q) { return q.metoda == "getOrderStatusList"; });
    }
    fb::Serwer serwer;
};

// Pisanie tokena porcjami w otwartym oknie ustawień: po każdej przerwie okno pobiera statusy od nowa
// i pokazuje powiadomienie "Błąd połączenia"; następna porcja idzie, gdy ono stoi na ekranie. Sprawdza, że
// zapisany token to wszystko, co wpisano, i że po każdej porcji było pobranie z powiadomieniem.
void pisz_porcjami(const Ekran& ekran, const Program& program, const Usluga_bez_statusow& usluga,
                   const std::filesystem::path& katalog) {
    const long long na_poczatku = usluga.pobrania();
    const std::vector<std::string> porcje = {"abcde", "fghij", "klmno", "pqrst"};
    std::string wpisane = zapisany_token;
    for (const std::string& porcja : porcje) {
        const auto przed = usluga.pobrania();
        ASSERT_TRUE(ekran.wpisz(porcja));
        wpisane += porcja;
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return usluga.pobrania() > przed; }, 30s, 20ms))
            << "brak pobrania po porcji " << porcja << " (klawisze poszły gdzie indziej?)\n" << wypisz(program.teksty());
        std::this_thread::sleep_for(300ms);
    }
    pomoce::czekaj_z_petla_qt([&] { return token_w_pliku(katalog) == wpisane; }, 30s, 100ms);
    const std::optional<std::string> zapisane = token_w_pliku(katalog);
    std::cout << "Wpisany token: " << wpisane << ", zapisany: " << zapisane.value_or("<brak>") << "\n";
    EXPECT_EQ(zapisane, wpisane);
    EXPECT_EQ(usluga.pobrania() - na_poczatku, static_cast<long long>(porcje.size()));
}

TEST(Wayland, PisanieWPoluTokenaGdyPowiadomieniaPrzychodzaNieGubiZnakow) {
    Ekran ekran;
    ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
    Kompozytor kompozytor(ekran, 1, false);
    POMIN_Z_POWODEM(kompozytor.powod_pominiecia);
    ASSERT_TRUE(kompozytor.gotowy()) << kompozytor.blad;
    pomoce::Katalog_roboczy katalog;
    ASSERT_TRUE(pomoce::zapisz_ustawienia({{config::Klucz::token, zapisany_token}}));
    Usluga_bez_statusow usluga;
    Program program(ekran, katalog.sciezka, usluga.serwer.adres(), kompozytor.srodowisko_wayland());
    // Pierwszy cykl: okno główne stoi.
    ASSERT_TRUE(program.czekaj_na_linie("[]", 20s)) << wypisz(program.teksty()) << program.bledy();
    const Geometria wyjscie = kompozytor.wyjscia().at(0);
    ASSERT_TRUE(otworz_ustawienia(ekran, wyjscie, program)) << wypisz(program.teksty()) << program.bledy();
    // Linia pobrania pada, zanim okno ustawień stanie na ekranie; kompozytor daje mu klawiaturę chwilę później.
    std::this_thread::sleep_for(1s);
    pisz_porcjami(ekran, program, usluga, katalog.sciezka);
}

// To samo na X11 z menedżerem okien (Xvfb i openbox, jeden monitor): klawisze zostają w polu tokena,
// a powiadomienie stoi u góry na środku ekranu, nad oknem ustawień, które ma fokus.
TEST(Wayland, NaX11PowiadomienieUGoryNaSrodkuJedynegoMonitoraIKlawiszeZostajaWPolu) {
    Ekran ekran;
    ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
    pomoce::Katalog_roboczy katalog;
    ASSERT_TRUE(pomoce::zapisz_ustawienia({{config::Klucz::token, zapisany_token}}));
    Usluga_bez_statusow usluga;
    Program program(ekran, katalog.sciezka, usluga.serwer.adres());
    const std::optional<std::string> okno = program.czekaj_na_okno_glowne(15s);
    ASSERT_TRUE(okno) << program.bledy();
    const std::optional<Geometria> g = ekran.geometria(*okno);
    ASSERT_TRUE(g);
    const auto okna_przed = ekran.okna_procesu(program.pid);
    ASSERT_TRUE(ekran.klik(g->x + 22, g->y + 10));
    ASSERT_TRUE(ekran.czekaj_na_nowe_okno(program.pid, okna_przed, 5s)) << "menu Opcje się nie rozwinęło";
    ASSERT_TRUE(ekran.klawisz("Down Return"));
    const std::optional<std::string> dialog = ekran.czekaj_na_okno(program.pid, "Ustawienia", 10s);
    ASSERT_TRUE(dialog);
    const std::optional<std::string> toast = ekran.czekaj_na_okno(program.pid, "Błąd połączenia", 30s);
    ASSERT_TRUE(toast) << "brak powiadomienia po otwarciu okna ustawień";
    const std::optional<Geometria> gt = ekran.geometria(*toast);
    ASSERT_TRUE(gt);
    EXPECT_EQ(gt->y, 0);
    EXPECT_LE(std::abs(gt->x + gt->szerokosc / 2 - 640), 1) << gt->x << " " << gt->szerokosc;
    const std::string aktywne = ekran.polecenie({"xdotool", "getactivewindow"}).wyjscie;
    EXPECT_EQ(aktywne.substr(0, aktywne.find('\n')), *dialog) << "aktywne okno to nie okno ustawień";
    pisz_porcjami(ekran, program, usluga, katalog.sciezka);
}

}  // namespace

namespace {

// Położenie okna na ekranie XWaylandu (xwininfo); nic, gdy okna nie ma.
std::optional<Geometria> geometria_xwayland(const Kompozytor& k, const std::string& id) {
    const Wynik_polecenia w = k.polecenie_xwayland({"xwininfo", "-id", id});
    if (w.kod != 0) {
        return std::nullopt;
    }
    Geometria g;
    auto wartosc = [&](const std::string& klucz) {
        const auto poz = w.wyjscie.find(klucz);
        return poz == std::string::npos ? -1 : std::atoi(w.wyjscie.c_str() + poz + klucz.size());
    };
    g.x = wartosc("Absolute upper-left X:");
    g.y = wartosc("Absolute upper-left Y:");
    g.szerokosc = wartosc("Width:");
    g.wysokosc = wartosc("Height:");
    return g;
}

std::optional<Geometria> czekaj_na_okno_xwayland(const Kompozytor& k, pid_t pid, const std::string& tytul) {
    std::optional<Geometria> wynik;
    pomoce::czekaj_z_petla_qt(
        [&] {
            const std::string ids =
                k.polecenie_xwayland({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}).wyjscie;
            std::istringstream s(ids);
            for (std::string id; s >> id;) {
                std::string nazwa = k.polecenie_xwayland({"xdotool", "getwindowname", id}).wyjscie;
                while (!nazwa.empty() && nazwa.back() == '\n') {
                    nazwa.pop_back();
                }
                if (nazwa == tytul) {
                    wynik = geometria_xwayland(k, id);
                    return wynik.has_value();
                }
            }
            return false;
        },
        10s, 50ms);
    return wynik;
}

}  // namespace

// Dwa monitory przez XWayland (dwa wyjścia westona, XWayland pokazuje je jako monitory RandR), pulpit na
// prawym, górna belka na prawym, jak podaje ją mutter (obszar roboczy każdego monitora w _GTK_WORKAREAS_D0):
// powiadomienie pulpitu stoi u góry na środku obszaru roboczego prawego monitora, pod belką, nie w rogu ani
// na lewym; "Zelvano już działa" drugiego startu przez uruchamiacz, ze wskaźnikiem na lewym monitorze, też.
TEST(Wayland, PrzezXWaylandPowiadomienieNaMonitorzeZPulpitem) {
    Ekran ekran(false, "2600x1100");
    ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
    Kompozytor kompozytor(ekran, 2, true, 1280, 1024, false);
    POMIN_Z_POWODEM(kompozytor.powod_pominiecia);
    ASSERT_TRUE(kompozytor.gotowy()) << kompozytor.blad;
    const auto wyjscia = kompozytor.wyjscia();
    ASSERT_EQ(wyjscia.size(), 2u);
    constexpr int belka = 32;
    ASSERT_EQ(kompozytor
                  .polecenie_xwayland({"xprop", "-root", "-format", "_GTK_WORKAREAS_D0", "32c", "-set", "_GTK_WORKAREAS_D0",
                                       "0,0,1280,1024,1280," + std::to_string(belka) + ",1280," +
                                           std::to_string(1024 - belka)})
                  .kod,
              0);
    // Wskaźnik na prawym wyjściu: tam powłoka stawia nowe okno.
    ASSERT_EQ(ekran.polecenie({"xdotool", "mousemove", std::to_string(wyjscia[1].x + 600), std::to_string(wyjscia[1].y + 600),
                               "sleep", "0.2", "mousemove", std::to_string(wyjscia[1].x + 640),
                               std::to_string(wyjscia[1].y + 640)})
                  .kod,
              0);
    pomoce::Katalog_roboczy katalog;
    ASSERT_TRUE(pomoce::zapisz_ustawienia({{config::Klucz::token, zapisany_token}}));
    Program program(ekran, katalog.sciezka, std::nullopt, kompozytor.srodowisko_xwayland());
    std::optional<Geometria> glowne = czekaj_na_okno_xwayland(kompozytor, program.pid, "Zelvano");
    ASSERT_TRUE(glowne) << wypisz(program.teksty()) << program.bledy();
    ASSERT_TRUE(program.czekaj_na_linie("[]", 20s));
    // Punkt ekranu XWaylandu (lewe wyjście od 0, prawe od 1280) na ekranie Xvfb, w oknie swojego wyjścia.
    const auto na_ekranie = [&](int x, int y) {
        const Geometria& w = wyjscia[x < 1280 ? 0 : 1];
        return std::pair{w.x + x % 1280, w.y + y};
    };
    // Klient X nie przestawia się sam pod westonem: okno przeciąga się myszą za belkę tytułu, jak użytkownik.
    // Przeciągnięcie nie przechodzi z okna jednego wyjścia do drugiego (mysz trzyma okno, w którym ją
    // wciśnięto), więc najpierw do prawej krawędzi lewego wyjścia, potem za część belki już na prawym.
    for (int proba = 0; proba < 4 && glowne && glowne->x < 1300; ++proba) {
        const int chwyt = glowne->x + glowne->szerokosc > 1400 ? std::max(glowne->x + 150, 1330) : glowne->x + 150;
        const auto [x0, y0] = na_ekranie(chwyt, glowne->y - 12);
        const auto [x1, y1] = chwyt < 1280 ? na_ekranie(1275, glowne->y - 12) : na_ekranie(chwyt + 1500 - glowne->x, 150);
        ASSERT_EQ(ekran.polecenie({"xdotool", "mousemove", std::to_string(x0), std::to_string(y0), "sleep", "0.3",
                                   "mousedown", "1", "sleep", "0.3", "mousemove", std::to_string(x0 + 20),
                                   std::to_string(y0), "sleep", "0.2", "mousemove", std::to_string(x1),
                                   std::to_string(y1), "sleep", "0.3", "mouseup", "1"})
                      .kod,
                  0);
        pomoce::czekaj_z_petla_qt([&] { return (glowne = czekaj_na_okno_xwayland(kompozytor, program.pid, "Zelvano")) &&
                                               glowne->x >= 1300; },
                                  2s, 100ms);
    }
    ASSERT_TRUE(glowne);
    std::cout << "Okno główne: " << glowne->x << "," << glowne->y << " " << glowne->szerokosc << "x" << glowne->wysokosc
              << "\n";
    ASSERT_GE(glowne->x, 1280) << "pulpit nie stanął na prawym monitorze; wyjścia " << wyjscia[0].x << "," << wyjscia[0].y
                               << " i " << wyjscia[1].x << "," << wyjscia[1].y
                               << wypisz(program.teksty());
    // Opcje > Ustawienia w oknie na prawym monitorze. Pierwszy klik w okno, którego powłoka jeszcze nie
    // uaktywniła, tylko je uaktywnia, a menu czasem nie łapie klawiszy od razu: do trzech prób.
    const auto [xm, ym] = na_ekranie(glowne->x + 22, glowne->y + 10);
    const auto [xs, ys] = na_ekranie(glowne->x + 400, glowne->y + 300);
    bool otwarte = false;
    for (int proba = 0; proba < 3 && !otwarte; ++proba) {
        const size_t przed = program.linie().size();
        ASSERT_TRUE(ekran.klik(xs, ys));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(ekran.klik(xm, ym));
        std::this_thread::sleep_for(700ms);
        ASSERT_TRUE(ekran.klawisz("Down Return"));
        otwarte = program.czekaj_na_linie(linia_bez_statusow, 5s, przed).has_value();
        if (!otwarte) {
            ekran.klawisz("Escape");
        }
    }
    ASSERT_TRUE(otwarte) << wypisz(program.teksty());
    const std::optional<Geometria> toast = czekaj_na_okno_xwayland(kompozytor, program.pid, "Błąd połączenia");
    ASSERT_TRUE(toast) << "brak powiadomienia";
    std::cout << "Powiadomienie: " << toast->x << "," << toast->y << " " << toast->szerokosc << "x" << toast->wysokosc
              << "\n";
    EXPECT_EQ(toast->y, belka);
    EXPECT_LE(std::abs(toast->x + toast->szerokosc / 2 - (1280 + 640)), 1);
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(ekran.zrzut(plik_zrzutu("powiadomienie_dwa_monitory.png")).isNull());

    // Drugi start z menu: instalacja jak z pakietu, katalog użytkownika zajęty przez działający pulpit (blokada
    // z jego pid, jak ją trzyma pulpit uruchomiony przez uruchamiacz), wskaźnik na lewym monitorze.
    namespace fs = std::filesystem;
    const fs::path korzen = katalog.sciezka / "korzen";
    fs::create_directories(korzen / "usr" / "bin");
    fs::copy_file(ZELVANO_URUCHAMIACZ, korzen / "usr" / "bin" / "zelvano");
    fs::create_directories(korzen / "usr" / "lib" / "zelvano");
    fs::create_symlink(ZELVANO_PROGRAM_E2E, korzen / "usr" / "lib" / "zelvano" / "zelvano");
    fs::create_directories(korzen / "usr" / "share");
    fs::create_directory_symlink(pomoce::katalog_zrodel() / "data", korzen / "usr" / "share" / "zelvano");
    const fs::path uzytkownika = katalog.sciezka / "xdg" / "zelvano";
    fs::create_directories(uzytkownika);
    fs::create_directory_symlink(pomoce::katalog_zrodel() / "data", uzytkownika / "data");
    const int blokada = ::open((uzytkownika / uruchamiacz::nazwa_blokady).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(blokada, 0);
    ASSERT_EQ(::flock(blokada, LOCK_EX | LOCK_NB), 0);
    const std::string pid_tekst = std::to_string(program.pid);
    ASSERT_EQ(::write(blokada, pid_tekst.data(), pid_tekst.size()), static_cast<ssize_t>(pid_tekst.size()));
    ASSERT_EQ(ekran.polecenie({"xdotool", "mousemove", std::to_string(wyjscia[0].x + 640), std::to_string(wyjscia[0].y + 500)})
                  .kod,
              0);
    std::vector<std::string> srodowisko;
    for (const std::string& z : ekran.srodowisko()) {
        if (z.rfind("DISPLAY=", 0) != 0 && z.rfind("QT_QPA_PLATFORM=", 0) != 0 && z.rfind("WAYLAND_DISPLAY=", 0) != 0) {
            srodowisko.push_back(z);
        }
    }
    for (const std::string& z : kompozytor.srodowisko_xwayland()) {
        srodowisko.push_back(z);
    }
    srodowisko.push_back("HOME=" + katalog.sciezka.string());
    srodowisko.push_back("XDG_DATA_HOME=" + (katalog.sciezka / "xdg").string());
    Proces_w_tle drugi({(korzen / "usr" / "bin" / "zelvano").string()}, srodowisko, katalog.sciezka / "drugi.log");
    const std::optional<Geometria> juz_dziala = czekaj_na_okno_xwayland(kompozytor, drugi.pid, "Informacja");
    ASSERT_TRUE(juz_dziala) << "brak powiadomienia drugiego startu\n" << pomoce::zawartosc(katalog.sciezka / "drugi.log");
    std::cout << "Zelvano już działa: " << juz_dziala->x << "," << juz_dziala->y << " " << juz_dziala->szerokosc << "x"
              << juz_dziala->wysokosc << "\n";
    EXPECT_EQ(juz_dziala->y, belka);
    EXPECT_LE(std::abs(juz_dziala->x + juz_dziala->szerokosc / 2 - (1280 + 640)), 1);
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(ekran.zrzut(plik_zrzutu("powiadomienie_juz_dziala_dwa_monitory.png")).isNull());
    EXPECT_EQ(drugi.czekaj_na_koniec(10s), 0);
    ::close(blokada);
}
