// Uruchamiacz: katalog użytkownika, data/ jako dowiązanie do instalacji, blokada jednego pulpitu
// przechodząca na uruchomiony program, wyjście programu w rurze.
#include "uruchamiacz.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pomoce.h"

namespace {

namespace fs = std::filesystem;
using uruchamiacz::Blokada;
using uruchamiacz::Juz_dziala;

unsigned prawa(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

std::string czytaj_do_konca(int fd) {
    std::string wynik;
    char bufor[4096];
    for (ssize_t n; (n = ::read(fd, bufor, sizeof bufor)) > 0;) {
        wynik.append(bufor, static_cast<size_t>(n));
    }
    return wynik;
}

// Udawany program: skrypt powłoki w miejscu programu instalacji.
uruchamiacz::Instalacja instalacja_ze_skryptem(const fs::path& korzen, const std::string& tresc) {
    const auto instalacja = uruchamiacz::instalacja_obok(korzen / "usr" / "bin" / "zelvano");
    fs::create_directories(instalacja.program.parent_path());
    std::ofstream(instalacja.program) << "#!/bin/sh\n" << tresc;
    fs::permissions(instalacja.program, fs::perms::owner_all);
    return instalacja;
}

TEST(Uruchamiacz, PlikiInstalacjiWzgledemUruchamiacza) {
    const auto i = uruchamiacz::instalacja_obok("/tmp/korzen/usr/bin/zelvano");
    EXPECT_EQ(i.program, "/tmp/korzen/usr/lib/zelvano/zelvano");
    EXPECT_EQ(i.dane, "/tmp/korzen/usr/share/zelvano");
}

TEST(Uruchamiacz, KatalogUzytkownika) {
    struct Przypadek {
        const char* xdg_data_home;
        const char* home;
        std::optional<fs::path> oczekiwany;
    };
    const Przypadek przypadki[] = {
        {"/dane/ania", "/home/ania", fs::path("/dane/ania/zelvano")},
        {nullptr, "/home/ania", fs::path("/home/ania/.local/share/zelvano")},
        {"", "/home/ania", fs::path("/home/ania/.local/share/zelvano")},
        // Ścieżka względna w XDG_DATA_HOME jest nieważna: jakby jej nie było.
        {"dane", "/home/ania", fs::path("/home/ania/.local/share/zelvano")},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
        {"/dane/ania", nullptr, fs::path("/dane/ania/zelvano")},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(uruchamiacz::katalog_uzytkownika(p.xdg_data_home, p.home), p.oczekiwany)
            << (p.xdg_data_home ? p.xdg_data_home : "(brak)") << " " << (p.home ? p.home : "(brak)");
    }
}

TEST(Uruchamiacz, PierwszyStartTworzyKatalogi0700ZDowiazaniemDoDanych) {
    pomoce::Katalog_roboczy tmp;
    const fs::path katalog = tmp.sciezka / "dom" / ".local" / "share" / "zelvano";
    const fs::path dane = tmp.sciezka / "usr" / "share" / "zelvano";
    EXPECT_EQ(uruchamiacz::przygotuj_katalog(katalog, dane), std::nullopt);
    for (const fs::path& p : {tmp.sciezka / "dom", tmp.sciezka / "dom" / ".local", katalog}) {
        EXPECT_EQ(prawa(p), 0700u) << p;
    }
    EXPECT_TRUE(fs::is_symlink(katalog / "data"));
    EXPECT_EQ(fs::read_symlink(katalog / "data"), dane);
    // Drugi raz nic się nie zmienia.
    EXPECT_EQ(uruchamiacz::przygotuj_katalog(katalog, dane), std::nullopt);
    EXPECT_EQ(fs::read_symlink(katalog / "data"), dane);
}

TEST(Uruchamiacz, DowiazanieDoInnegoMiejscaWymienianeWlasneDaneIPrawaZostaja) {
    pomoce::Katalog_roboczy tmp;
    const fs::path katalog = tmp.sciezka / "zelvano";
    fs::create_directory(katalog);
    fs::permissions(katalog, fs::perms(0750));
    fs::create_directory_symlink("/opt/stara/share/zelvano", katalog / "data");
    EXPECT_EQ(uruchamiacz::przygotuj_katalog(katalog, "/usr/share/zelvano"), std::nullopt);
    EXPECT_EQ(fs::read_symlink(katalog / "data"), "/usr/share/zelvano");
    EXPECT_FALSE(fs::exists(fs::symlink_status(katalog / ".data.nowe")));
    EXPECT_EQ(prawa(katalog), 0750u);

    const fs::path wlasny = tmp.sciezka / "wlasny";
    fs::create_directories(wlasny / "data");
    std::ofstream(wlasny / "data" / "noty.wav") << "własny dźwięk";
    EXPECT_EQ(uruchamiacz::przygotuj_katalog(wlasny, "/usr/share/zelvano"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(wlasny / "data")));
    EXPECT_TRUE(fs::exists(wlasny / "data" / "noty.wav"));
}

TEST(Uruchamiacz, KatalogNieDoUtworzeniaToTekstBledu) {
    pomoce::Katalog_roboczy tmp;
    std::ofstream(tmp.sciezka / "plik") << "nie katalog";
    const auto blad = uruchamiacz::przygotuj_katalog(tmp.sciezka / "plik" / "zelvano", "/usr/share/zelvano");
    ASSERT_TRUE(blad);
    EXPECT_NE(blad->find("Nie można utworzyć katalogu"), std::string::npos) << *blad;
}

TEST(Uruchamiacz, DrugaBlokadaMowiZeJuzDziala) {
    pomoce::Katalog_roboczy tmp;
    auto pierwsza = uruchamiacz::zajmij(tmp.sciezka);
    ASSERT_TRUE(std::holds_alternative<Blokada>(pierwsza));
    EXPECT_EQ(prawa(tmp.sciezka / uruchamiacz::nazwa_blokady), 0600u);
    auto druga = uruchamiacz::zajmij(tmp.sciezka);
    ASSERT_TRUE(std::holds_alternative<Juz_dziala>(druga));
    EXPECT_EQ(std::get<Juz_dziala>(druga).pid, 0);  // pid jeszcze nie zapisany
    ::close(std::get<Blokada>(pierwsza).fd);
    auto trzecia = uruchamiacz::zajmij(tmp.sciezka);
    ASSERT_TRUE(std::holds_alternative<Blokada>(trzecia));
    ::close(std::get<Blokada>(trzecia).fd);
}

TEST(Uruchamiacz, ProgramTrzymaBlokadeDoKoncaIPiszeDoRuryZKataloguUzytkownika) {
    pomoce::Katalog_roboczy tmp;
    const fs::path katalog = tmp.sciezka / "zelvano";
    fs::create_directory(katalog);
    const auto instalacja = instalacja_ze_skryptem(
        tmp.sciezka, "pwd\necho na-bledy >&2\nwhile [ ! -e koniec ]; do sleep 0.02; done\necho po\n");
    auto blokada = uruchamiacz::zajmij(katalog);
    ASSERT_TRUE(std::holds_alternative<Blokada>(blokada));
    auto wynik = uruchamiacz::uruchom_program(instalacja, katalog, std::get<Blokada>(blokada));
    ASSERT_TRUE(std::holds_alternative<uruchamiacz::Uruchomiony>(wynik)) << std::get<std::string>(wynik);
    const auto program = std::get<uruchamiacz::Uruchomiony>(wynik);

    // Uruchamiacz zamknął swoją kopię blokady: trzyma ją sam program, a w pliku jest jego pid.
    auto w_trakcie = uruchamiacz::zajmij(katalog);
    ASSERT_TRUE(std::holds_alternative<Juz_dziala>(w_trakcie));
    EXPECT_EQ(std::get<Juz_dziala>(w_trakcie).pid, program.pid);

    std::ofstream(katalog / "koniec") << "";
    EXPECT_EQ(czytaj_do_konca(program.wyjscie), katalog.string() + "\nna-bledy\npo\n");
    ::close(program.wyjscie);
    int stan = 0;
    ASSERT_EQ(::waitpid(program.pid, &stan, 0), program.pid);
    EXPECT_TRUE(WIFEXITED(stan) && WEXITSTATUS(stan) == 0);
    auto po_koncu = uruchamiacz::zajmij(katalog);
    ASSERT_TRUE(std::holds_alternative<Blokada>(po_koncu));
    ::close(std::get<Blokada>(po_koncu).fd);
}

TEST(Uruchamiacz, ProgramPrzezywaKoniecCzytajacegoDziennik) {
    pomoce::Katalog_roboczy tmp;
    // Z ignorowanym SIGPIPE zapis do zamkniętej rury kończy się błędem, a program wychodzi sam (kod 3)
    // zamiast ginąć od sygnału.
    const auto instalacja = instalacja_ze_skryptem(tmp.sciezka, "while :; do echo x || exit 3; done\n");
    auto blokada = uruchamiacz::zajmij(tmp.sciezka);
    ASSERT_TRUE(std::holds_alternative<Blokada>(blokada));
    auto wynik = uruchamiacz::uruchom_program(instalacja, tmp.sciezka, std::get<Blokada>(blokada));
    ASSERT_TRUE(std::holds_alternative<uruchamiacz::Uruchomiony>(wynik));
    const auto program = std::get<uruchamiacz::Uruchomiony>(wynik);
    ::close(program.wyjscie);
    int stan = 0;
    ASSERT_EQ(::waitpid(program.pid, &stan, 0), program.pid);
    EXPECT_FALSE(WIFSIGNALED(stan)) << "sygnał " << WTERMSIG(stan);
    EXPECT_TRUE(WIFEXITED(stan) && WEXITSTATUS(stan) == 3);
}

TEST(Uruchamiacz, BezProgramuKod127ITekstWRurze) {
    pomoce::Katalog_roboczy tmp;
    const auto instalacja = uruchamiacz::instalacja_obok(tmp.sciezka / "usr" / "bin" / "zelvano");
    auto blokada = uruchamiacz::zajmij(tmp.sciezka);
    ASSERT_TRUE(std::holds_alternative<Blokada>(blokada));
    auto wynik = uruchamiacz::uruchom_program(instalacja, tmp.sciezka, std::get<Blokada>(blokada));
    ASSERT_TRUE(std::holds_alternative<uruchamiacz::Uruchomiony>(wynik));
    const auto program = std::get<uruchamiacz::Uruchomiony>(wynik);
    EXPECT_EQ(czytaj_do_konca(program.wyjscie), "Nie można uruchomić programu\n");
    ::close(program.wyjscie);
    int stan = 0;
    ASSERT_EQ(::waitpid(program.pid, &stan, 0), program.pid);
    EXPECT_TRUE(WIFEXITED(stan) && WEXITSTATUS(stan) == 127);
}

TEST(Uruchamiacz, PodniesienieBezEkranuAlboBezPidNieUdajeSie) {
    EXPECT_FALSE(uruchamiacz::podnies_okno(0));
    const char* display = std::getenv("DISPLAY");
    const std::string zapamietany = display ? display : "";
    ::unsetenv("DISPLAY");
    EXPECT_FALSE(uruchamiacz::podnies_okno(::getpid()));
    if (display) {
        ::setenv("DISPLAY", zapamietany.c_str(), 1);
    }
}

}  // namespace
