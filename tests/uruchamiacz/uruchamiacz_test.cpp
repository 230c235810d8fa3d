// Uruchamiacz: katalog użytkownika, data/ jako dowiązanie do instalacji, blokada jednego pulpitu
// przechodząca na uruchomiony program, wyjście programu w rurze; program uruchamiacza z wiersza poleceń
// (--help, --version, błędne opcje) i bez ekranu.
#include "uruchamiacz.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <latch>
#include <thread>
#include <sstream>

#include "okno.h"
#include "pomoce.h"

// Declared here so that Polecenie_zelvano::uruchom can start from the test process's own
// environment variables and then replace only a few of them.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using uruchamiacz::Blokada;
using uruchamiacz::Juz_dziala;

// Returns only the permission bits of p, so results compare directly with values such as 0700u.
// stat follows symbolic links, and its result is not checked.
unsigned prawa(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // The mask 0777 drops the file type and the setuid, setgid and sticky bits, which would
    // otherwise make 0700u comparisons fail.
    return st.st_mode & 0777;
}

// Reads until read returns 0 (every writer has closed its end) or -1, and ends silently on an
// error. Callers that read a program's pipe block here until that program and all its copies of
// the write end are gone.
std::string czytaj_do_konca(int fd) {
    std::string wynik;
    char bufor[4096];
    // n is declared in the loop header, so each pass reads once and stops on the first
    // non-positive result.
    for (ssize_t n; (n = ::read(fd, bufor, sizeof bufor)) > 0;) {
        // Appends only the n bytes that were read, so a short read never copies leftover bytes
        // from earlier passes.
        wynik.append(bufor, static_cast<size_t>(n));
    }
    return wynik;
}

// Udawany program: skrypt powłoki w miejscu programu instalacji.
uruchamiacz::Instalacja instalacja_ze_skryptem(const fs::path& korzen, const std::string& tresc) {
    // The program path is derived from a launcher path under korzen/usr/bin, so the script lands
    // where a launcher copied to that place would look for it (see
    // PlikiInstalacjiWzgledemUruchamiacza).
    const auto instalacja = uruchamiacz::instalacja_obok(korzen / "usr" / "bin" / "zelvano");
    fs::create_directories(instalacja.program.parent_path());
    // The temporary ofstream is destroyed at the end of this statement, which flushes and closes
    // the script before its permissions change and before anything executes it.
    std::ofstream(instalacja.program) << "#!/bin/sh\n" << tresc;
    // owner_all gives 0700, so the owner can execute the script through its shebang line.
    fs::permissions(instalacja.program, fs::perms::owner_all);
    return instalacja;
}

// Both paths are built from the launcher's own location: from /tmp/korzen/usr/bin/zelvano the
// program is expected at /tmp/korzen/usr/lib/zelvano/zelvano and the data at
// /tmp/korzen/usr/share/zelvano.
TEST(Uruchamiacz, PlikiInstalacjiWzgledemUruchamiacza) {
    const auto i = uruchamiacz::instalacja_obok("/tmp/korzen/usr/bin/zelvano");
    EXPECT_EQ(i.program, "/tmp/korzen/usr/lib/zelvano/zelvano");
    EXPECT_EQ(i.dane, "/tmp/korzen/usr/share/zelvano");
}

// Checks which XDG_DATA_HOME and HOME values give a user directory. An absolute XDG_DATA_HOME wins
// even without HOME. An empty or relative one falls back to HOME/.local/share. With no usable
// value at all the result is nullopt.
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
        // The failure message prints "(brak)" for null pointers, because streaming a null const
        // char* is undefined behaviour.
        EXPECT_EQ(uruchamiacz::katalog_uzytkownika(p.xdg_data_home, p.home), p.oczekiwany)
            << (p.xdg_data_home ? p.xdg_data_home : "(brak)") << " " << (p.home ? p.home : "(brak)");
    }
}

// On a first start przygotuj_katalog creates every missing level of the path with mode 0700. It
// adds a data link that points at the installation data, even though that data directory does not
// exist here.
TEST(Uruchamiacz, PierwszyStartTworzyKatalogi0700ZDowiazaniemDoDanych) {
    pomoce::Katalog_roboczy tmp;
    const fs::path katalog = tmp.sciezka / "dom" / ".local" / "share" / "zelvano";
    const fs::path dane = tmp.sciezka / "usr" / "share" / "zelvano";
    // nullopt means success. On failure przygotuj_katalog returns an error text instead (see
    // KatalogNieDoUtworzeniaToTekstBledu).
    EXPECT_EQ(uruchamiacz::przygotuj_katalog(katalog, dane), std::nullopt);
    // The intermediate directories dom and .local are checked too, not only the final one.
    for (const fs::path& p : {tmp.sciezka / "dom", tmp.sciezka / "dom" / ".local", katalog}) {
        EXPECT_EQ(prawa(p), 0700u) << p;
    }
    EXPECT_TRUE(fs::is_symlink(katalog / "data"));
    // read_symlink returns the stored target as written, so this also checks that the link holds
    // the absolute data path unchanged.
    EXPECT_EQ(fs::read_symlink(katalog / "data"), dane);
    // Drugi raz nic się nie zmienia.
    EXPECT_EQ(uruchamiacz::przygotuj_katalog(katalog, dane), std::nullopt);
    EXPECT_EQ(fs::read_symlink(katalog / "data"), dane);
}

// Istniejący katalog programu, do którego zaglądać mogą grupa albo inni, traci ich prawa (leży w nim plik
// ustawień z tokenem); prawa właściciela i katalogów nadrzędnych zostają.
TEST(Uruchamiacz, IstniejacyKatalogTraciPrawaGrupyIInnych) {
    pomoce::Katalog_roboczy tmp;
    const fs::path nadrzedny = tmp.sciezka / "share";
    const fs::path katalog = nadrzedny / "zelvano";
    fs::create_directories(katalog);
    // The parent gets a known mode, so the loop can prove that only the final directory is
    // tightened.
    fs::permissions(nadrzedny, fs::perms(0755));
    // Each starting mode, including one that is already 0700, must end as exactly 0700 after a
    // single call.
    for (const unsigned przed : {0755u, 0777u, 0750u, 0705u, 0700u}) {
        SCOPED_TRACE(przed);
        fs::permissions(katalog, fs::perms(przed));
        EXPECT_EQ(uruchamiacz::przygotuj_katalog(katalog, "/usr/share/zelvano"), std::nullopt);
        EXPECT_EQ(prawa(katalog), 0700u);
        EXPECT_EQ(prawa(nadrzedny), 0755u);
    }
    // The directory is loosened again to show that zajmij_katalog also tightens it before it
    // returns the lock.
    fs::permissions(katalog, fs::perms(0755));
    auto zajecie = uruchamiacz::zajmij_katalog(katalog, "/usr/share/zelvano");
    ASSERT_TRUE(std::holds_alternative<uruchamiacz::Blokada>(zajecie));
    ::close(std::get<uruchamiacz::Blokada>(zajecie).fd);
    EXPECT_EQ(prawa(katalog), 0700u);
}

// Zwykły plik o nazwie data to nie katalog danych (program nie znalazłby dźwięku ani ikony): wymieniany
// na dowiązanie jak dowiązanie w złe miejsce.
TEST(Uruchamiacz, ZwyklyPlikDataWymienianyNaDowiazanie) {
    pomoce::Katalog_roboczy tmp;
    const fs::path katalog = tmp.sciezka / "zelvano";
    const fs::path dane = tmp.sciezka / "usr" / "share" / "zelvano";
    fs::create_directories(dane);
    // The data directory holds a real file, so the later exists check through the link proves the
    // link reaches the installation data.
    std::ofstream(dane / "noty.wav") << "dźwięk";
    fs::create_directory(katalog);
    // A regular file is put where the link belongs, so przygotuj_katalog has to remove it rather
    // than skip it.
    std::ofstream(katalog / "data") << "nie katalog";
    EXPECT_EQ(uruchamiacz::przygotuj_katalog(katalog, dane), std::nullopt);
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(katalog / "data")));
    EXPECT_EQ(fs::read_symlink(katalog / "data"), dane);
    EXPECT_TRUE(fs::exists(katalog / "data" / "noty.wav"));
    // Only "data" may remain, so the replacement leaves no temporary or renamed leftover behind.
    for (const auto& wpis : fs::directory_iterator(katalog)) {
        EXPECT_EQ(wpis.path().filename(), "data") << "po podmianie zostało " << wpis.path();
    }
}

TEST(Uruchamiacz, DowiazanieDoInnegoMiejscaWymienianeWlasneDaneZostaja) {
    pomoce::Katalog_roboczy tmp;
    const fs::path katalog = tmp.sciezka / "zelvano";
    fs::create_directory(katalog);
    fs::permissions(katalog, fs::perms(0700));
    // The link points at another location, which need not exist, so the test shows that a wrong
    // target is replaced whatever it points to.
    fs::create_directory_symlink("/opt/stara/share/zelvano", katalog / "data");
    EXPECT_EQ(uruchamiacz::przygotuj_katalog(katalog, "/usr/share/zelvano"), std::nullopt);
    EXPECT_EQ(fs::read_symlink(katalog / "data"), "/usr/share/zelvano");
    for (const auto& wpis : fs::directory_iterator(katalog)) {
        EXPECT_EQ(wpis.path().filename(), "data") << "po podmianie zostało " << wpis.path();
    }
    EXPECT_EQ(prawa(katalog), 0700u);

    // A second user directory whose data is a real directory with the user's own file. Unlike a
    // link or a regular file, it is kept as it is.
    const fs::path wlasny = tmp.sciezka / "wlasny";
    fs::create_directories(wlasny / "data");
    std::ofstream(wlasny / "data" / "noty.wav") << "własny dźwięk";
    EXPECT_EQ(uruchamiacz::przygotuj_katalog(wlasny, "/usr/share/zelvano"), std::nullopt);
    // symlink_status does not follow links, so this passes only if data is still a real directory
    // and not a link to one.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(wlasny / "data")));
    EXPECT_TRUE(fs::exists(wlasny / "data" / "noty.wav"));
}

// Pierwszy start wielu uruchamiaczy naraz w pustym katalogu: każdy dostaje gotowy katalog z data/ na
// pliki instalacji, żaden nie widzi błędu dowiązania.
TEST(Uruchamiacz, PrzygotowanieKataloguNarazZWieluWatkow) {
    pomoce::Katalog_roboczy tmp;
    const fs::path dane = "/usr/share/zelvano";
    // Each of the 200 rounds uses a new, nonexistent directory, so every round is again a first
    // start racing on creation.
    for (int runda = 0; runda < 200; ++runda) {
        const fs::path katalog = tmp.sciezka / std::to_string(runda) / "zelvano";
        constexpr int ile = 4;
        // The latch releases all four threads only once each has arrived, so their
        // przygotuj_katalog calls overlap as closely as possible.
        std::latch start(ile);
        // Each thread writes only its own slot bledy[i], so no locking is needed. The slots are
        // read after the joins.
        std::vector<std::optional<std::string>> bledy(ile);
        std::vector<std::thread> watki;
        for (int i = 0; i < ile; ++i) {
            watki.emplace_back([&, i] {
                start.arrive_and_wait();
                bledy[i] = uruchamiacz::przygotuj_katalog(katalog, dane);
            });
        }
        for (auto& w : watki) {
            w.join();
        }
        for (const auto& b : bledy) {
            ASSERT_EQ(b, std::nullopt) << "runda " << runda;
        }
        // Whichever thread created the link, it must point at the data path and nothing else may
        // be left in the directory.
        ASSERT_EQ(fs::read_symlink(katalog / "data"), dane) << "runda " << runda;
        for (const auto& wpis : fs::directory_iterator(katalog)) {
            EXPECT_EQ(wpis.path().filename(), "data") << "runda " << runda;
        }
    }
}

// Dwa starty z menu naraz na pierwszym starcie: jeden zajmuje katalog, drugi słyszy, że pulpit już działa.
TEST(Uruchamiacz, DwaStartyNarazJedenZajmujeDrugiSlyszyZeJuzDziala) {
    pomoce::Katalog_roboczy tmp;
    const fs::path dane = "/usr/share/zelvano";
    for (int runda = 0; runda < 200; ++runda) {
        const fs::path katalog = tmp.sciezka / std::to_string(runda) / "zelvano";
        std::latch start(2);
        // zajmij_katalog yields one of three results: a held lock, "already running", or an error
        // text.
        std::variant<Blokada, Juz_dziala, std::string> wyniki[2];
        std::thread watki[2];
        for (int i = 0; i < 2; ++i) {
            watki[i] = std::thread([&, i] {
                start.arrive_and_wait();
                wyniki[i] = uruchamiacz::zajmij_katalog(katalog, dane);
            });
        }
        for (auto& w : watki) {
            w.join();
        }
        int zajetych = 0, juz_dziala = 0;
        for (const auto& w : wyniki) {
            // An error is reported but the loop continues, so the counts below still show what the
            // other thread got.
            if (const auto* blad = std::get_if<std::string>(&w)) {
                ADD_FAILURE() << "runda " << runda << ": " << *blad;
            }
            if (const auto* b = std::get_if<Blokada>(&w)) {
                ++zajetych;
                ::close(b->fd);
            }
            juz_dziala += std::holds_alternative<Juz_dziala>(w);
        }
        // Exactly one Blokada and one Juz_dziala per round. Two locks, or two refusals, would mean
        // the race let both or neither through.
        ASSERT_EQ(zajetych, 1) << "runda " << runda;
        ASSERT_EQ(juz_dziala, 1) << "runda " << runda;
        ASSERT_EQ(fs::read_symlink(katalog / "data"), dane) << "runda " << runda;
    }
}

TEST(Uruchamiacz, KatalogNieDoUtworzeniaToTekstBledu) {
    pomoce::Katalog_roboczy tmp;
    std::ofstream(tmp.sciezka / "plik") << "nie katalog";
    // The parent path is a regular file, so creating the directory must fail with a readable
    // message.
    const auto blad = uruchamiacz::przygotuj_katalog(tmp.sciezka / "plik" / "zelvano", "/usr/share/zelvano");
    ASSERT_TRUE(blad);
    EXPECT_NE(blad->find("Nie można utworzyć katalogu"), std::string::npos) << *blad;
}

TEST(Uruchamiacz, DrugaBlokadaMowiZeJuzDziala) {
    pomoce::Katalog_roboczy tmp;
    auto pierwsza = uruchamiacz::zajmij(tmp.sciezka);
    ASSERT_TRUE(std::holds_alternative<Blokada>(pierwsza));
    // The lock file created by zajmij is readable and writable by its owner only.
    EXPECT_EQ(prawa(tmp.sciezka / uruchamiacz::nazwa_blokady), 0600u);
    // The second call comes from the same process and is still refused. The lock therefore belongs
    // to the first descriptor, and only closing it frees the lock.
    auto druga = uruchamiacz::zajmij(tmp.sciezka);
    ASSERT_TRUE(std::holds_alternative<Juz_dziala>(druga));
    // The existing comment is correct: nothing has written a pid yet, so Juz_dziala reports 0.
    EXPECT_EQ(std::get<Juz_dziala>(druga).pid, 0);  // pid jeszcze nie zapisany
    ::close(std::get<Blokada>(pierwsza).fd);
    auto trzecia = uruchamiacz::zajmij(tmp.sciezka);
    ASSERT_TRUE(std::holds_alternative<Blokada>(trzecia));
    ::close(std::get<Blokada>(trzecia).fd);
}

// Pid poprzedniego pulpitu w pliku blokady (pulpit skończył się, plik został): zajęcie blokady go czyści,
// więc drugi start w czasie przygotowania katalogu (kopia danych, przed startem pulpitu) widzi "pid jeszcze
// nie zapisany", nie cudzy pid. Pulpit ma swój pid w pliku już w chwili, gdy rusza.
TEST(Uruchamiacz, DrugiStartPrzedStartemPulpituNieCzytaStaregoPidu) {
    pomoce::Katalog_roboczy tmp;
    // A stale pid from an earlier run is left in the lock file before the lock is taken.
    std::ofstream(tmp.sciezka / uruchamiacz::nazwa_blokady) << "12345\n";
    auto pierwsza = uruchamiacz::zajmij(tmp.sciezka);
    ASSERT_TRUE(std::holds_alternative<Blokada>(pierwsza));
    // A competing start while the first holds the lock sees 0, not the stale 12345, because taking
    // the lock cleared the file.
    auto w_czasie_kopii = uruchamiacz::zajmij(tmp.sciezka);
    ASSERT_TRUE(std::holds_alternative<Juz_dziala>(w_czasie_kopii));
    EXPECT_EQ(std::get<Juz_dziala>(w_czasie_kopii).pid, 0);

    // The script runs in the user directory (see the pwd check in the next test) and reads
    // zelvano.pid there. It compares it with $$, its own pid, to tell whether its pid was written
    // before it started.
    const auto instalacja = instalacja_ze_skryptem(
        tmp.sciezka, "read pid < zelvano.pid\n[ \"$pid\" = \"$$\" ] && echo pid-przed-startem || echo \"pid $pid\"\n");
    auto wynik = uruchamiacz::uruchom_program(instalacja, tmp.sciezka, std::get<Blokada>(pierwsza));
    // If launching failed, the message shows the error text held in the other alternative.
    ASSERT_TRUE(std::holds_alternative<uruchamiacz::Uruchomiony>(wynik)) << std::get<std::string>(wynik);
    const auto program = std::get<uruchamiacz::Uruchomiony>(wynik);
    // The only line expected is pid-przed-startem, so the file held the child's own pid when the
    // script read it.
    EXPECT_EQ(czytaj_do_konca(program.wyjscie), "pid-przed-startem\n");
    ::close(program.wyjscie);
    int stan = 0;
    // The child is reaped so that no zombie is left behind, whatever its exit status.
    ASSERT_EQ(::waitpid(program.pid, &stan, 0), program.pid);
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

    // The file is created in katalog, the child's working directory, where its loop checks with a
    // relative path.
    std::ofstream(katalog / "koniec") << "";
    // Standard output and standard error arrive in the same pipe, in the order written: the
    // working directory, then na-bledy, then po.
    EXPECT_EQ(czytaj_do_konca(program.wyjscie), katalog.string() + "\nna-bledy\npo\n");
    ::close(program.wyjscie);
    int stan = 0;
    ASSERT_EQ(::waitpid(program.pid, &stan, 0), program.pid);
    EXPECT_TRUE(WIFEXITED(stan) && WEXITSTATUS(stan) == 0);
    // Once the child has exited, the lock it inherited is released and can be taken again.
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
    // WTERMSIG is only printed when the expectation fails, which is exactly the case in which it
    // is meaningful.
    EXPECT_FALSE(WIFSIGNALED(stan)) << "sygnał " << WTERMSIG(stan);
    EXPECT_TRUE(WIFEXITED(stan) && WEXITSTATUS(stan) == 3);
}

TEST(Uruchamiacz, BezProgramuKod127ITekstWRurze) {
    pomoce::Katalog_roboczy tmp;
    // No script is written, so the program file is missing.
    const auto instalacja = uruchamiacz::instalacja_obok(tmp.sciezka / "usr" / "bin" / "zelvano");
    auto blokada = uruchamiacz::zajmij(tmp.sciezka);
    ASSERT_TRUE(std::holds_alternative<Blokada>(blokada));
    auto wynik = uruchamiacz::uruchom_program(instalacja, tmp.sciezka, std::get<Blokada>(blokada));
    // A missing program still counts as launched: a pid and a pipe come back. The failure is then
    // reported through the pipe and the exit code.
    ASSERT_TRUE(std::holds_alternative<uruchamiacz::Uruchomiony>(wynik));
    const auto program = std::get<uruchamiacz::Uruchomiony>(wynik);
    EXPECT_EQ(czytaj_do_konca(program.wyjscie), "Nie można uruchomić programu\n");
    ::close(program.wyjscie);
    int stan = 0;
    ASSERT_EQ(::waitpid(program.pid, &stan, 0), program.pid);
    // 127 is the exit code this failure is expected to give, and
    // ProgramKtoryNieRuszylAlboZginalOdSygnaluDajeBladZDziennikiem treats it as not started.
    EXPECT_TRUE(WIFEXITED(stan) && WEXITSTATUS(stan) == 127);
}

// Koniec udawanego programu widziany przez uruchamiacz: kod, powiadomienie, dziennik.
struct Koniec_programu {
    const char* nazwa;
    std::string skrypt;  // pusty: programu nie ma wcale
    // The start window passed to doczekaj. The 100ms cases sleep 0.3 s first, so their ending
    // falls after the window.
    std::chrono::milliseconds okno;
    // The exit code the launcher should finish with, as returned in Koniec::kod.
    int kod;
    std::optional<std::string> powiadomienie;  // bez ". Szczegóły w pliku <dziennik>"
    // The exact full content of the log file after doczekaj returns, with no earlier content.
    std::string dziennik;
};

TEST(Uruchamiacz, ProgramKtoryNieRuszylAlboZginalOdSygnaluDajeBladZDziennikiem) {
    using namespace std::chrono_literals;
    // Taken together, the cases show these rules. Exit 127 and death by most signals give code 1
    // or 127 and a notification. Exit 1 after the window is logged without a notification.
    // SIGTERM, SIGHUP and SIGINT give code 0 and one "przez sesję" line. Exit 0 gives code 0 and
    // no notification.
    const Koniec_programu przypadki[] = {
        {"brak programu", "", uruchamiacz::okno_startu, 127, "Program nie uruchomił się (kod wyjścia 127)",
         "Nie można uruchomić programu\n"},
        {"brak bibliotek", "echo 'zelvano: error while loading shared libraries' >&2\nexit 127\n",
         uruchamiacz::okno_startu, 127, "Program nie uruchomił się (kod wyjścia 127)",
         "zelvano: error while loading shared libraries\n"},
        {"SIGSEGV od razu", "echo start\nkill -SEGV $$\n", uruchamiacz::okno_startu, 1,
         "Program zakończony sygnałem SIGSEGV (naruszenie ochrony pamięci)",
         "start\nProgram zakończony sygnałem SIGSEGV (naruszenie ochrony pamięci)\n"},
        {"SIGKILL po starcie w środku linii", "sleep 0.3\nprintf urwana\nkill -KILL $$\n", 100ms, 1,
         "Program zakończony sygnałem SIGKILL (zabicie)", "urwana\nProgram zakończony sygnałem SIGKILL (zabicie)\n"},
        {"kod 1 po starcie", "sleep 0.3\necho praca\nexit 1\n", 100ms, 1, std::nullopt, "praca\n"},
        // Sesja kończy programy tymi trzema sygnałami: bez powiadomienia, jedna linia w dzienniku, także
        // zaraz po starcie (program bez własnej obsługi albo zanim ją założył).
        {"SIGTERM od sesji", "echo praca\nkill -TERM $$\n", uruchamiacz::okno_startu, 0, std::nullopt,
         "praca\nProgram zakończony przez sesję (SIGTERM)\n"},
        {"SIGHUP od sesji po starcie", "sleep 0.3\nkill -HUP $$\n", 100ms, 0, std::nullopt,
         "Program zakończony przez sesję (SIGHUP)\n"},
        {"SIGINT z terminala", "kill -INT $$\n", uruchamiacz::okno_startu, 0, std::nullopt,
         "Program zakończony przez sesję (SIGINT)\n"},
        {"SIGABRT to nie sesja", "kill -ABRT $$\n", uruchamiacz::okno_startu, 1,
         "Program zakończony sygnałem SIGABRT (przerwanie programu)",
         "Program zakończony sygnałem SIGABRT (przerwanie programu)\n"},
        {"zamknięcie okna", "echo praca\nexit 0\n", uruchamiacz::okno_startu, 0, std::nullopt, "praca\n"},
    };
    // Each case gets its own temporary directory, lock and log, so no log content carries over
    // between cases.
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        pomoce::Katalog_roboczy tmp;
        // An empty script means no program file at all, matching the "brak programu" case.
        const auto instalacja = p.skrypt.empty() ? uruchamiacz::instalacja_obok(tmp.sciezka / "usr" / "bin" / "zelvano")
                                                 : instalacja_ze_skryptem(tmp.sciezka, p.skrypt);
        auto blokada = uruchamiacz::zajmij(tmp.sciezka);
        ASSERT_TRUE(std::holds_alternative<Blokada>(blokada));
        auto wynik = uruchamiacz::uruchom_program(instalacja, tmp.sciezka, std::get<Blokada>(blokada));
        ASSERT_TRUE(std::holds_alternative<uruchamiacz::Uruchomiony>(wynik));
        const fs::path dziennik = tmp.sciezka / uruchamiacz::nazwa_dziennika;

        // doczekaj waits for the program, copies its pipe output into the log and returns the code
        // and optional notification. The window decides whether the end counts as a failed start.
        const uruchamiacz::Koniec koniec = uruchamiacz::doczekaj(std::get<uruchamiacz::Uruchomiony>(wynik), dziennik, p.okno);

        EXPECT_EQ(koniec.kod, p.kod);
        if (p.powiadomienie) {
            // The notification is the table text followed by a pointer to the log file's full
            // path.
            EXPECT_EQ(koniec.blad, *p.powiadomienie + ". Szczegóły w pliku " + dziennik.string());
        } else {
            EXPECT_EQ(koniec.blad, std::nullopt);
        }
        std::ifstream plik(dziennik);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(plik)), {}), p.dziennik);
    }
}

TEST(Uruchamiacz, NieudaneUruchomienieWDziennikuIWPowiadomieniu) {
    pomoce::Katalog_roboczy tmp;
    const fs::path dziennik = tmp.sciezka / uruchamiacz::nazwa_dziennika;
    std::ofstream(dziennik) << "poprzedni przebieg\n";
    // blad_uruchomienia returns the message with the log path appended.
    EXPECT_EQ(uruchamiacz::blad_uruchomienia("Nie można uruchomić programu: Zasoby chwilowo niedostępne", dziennik),
              "Nie można uruchomić programu: Zasoby chwilowo niedostępne. Szczegóły w pliku " + dziennik.string());
    std::ifstream plik(dziennik);
    // The log keeps its earlier line and gets the message appended as one new line, so the file is
    // opened for appending rather than overwritten.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(plik)), {}),
              "poprzedni przebieg\nNie można uruchomić programu: Zasoby chwilowo niedostępne\n");
}

// Przez XWayland tylko w sesji Wayland, która go ma, i tylko gdy użytkownik sam nie wybrał platformy Qt.
TEST(Uruchamiacz, XWaylandGdyJestIUzytkownikNieWybralPlatformy) {
    // Checks when przez_xwayland gives true: DISPLAY and WAYLAND_DISPLAY must both be non-empty,
    // and QT platform choice must be unset or empty. Null and empty values behave the same
    // throughout.
    struct Przypadek {
        const char* display;
        const char* wayland;
        const char* platforma;
        bool xwayland;
    };
    const Przypadek przypadki[] = {
        {":0", "wayland-0", nullptr, true},
        {":0", "wayland-0", "", true},
        {":0", "wayland-0", "wayland", false},
        {":0", "wayland-0", "xcb", false},
        {nullptr, "wayland-0", nullptr, false},  // Wayland bez XWayland: zostaje natywna ścieżka
        {"", "wayland-0", nullptr, false},
        {":0", nullptr, nullptr, false},         // zwykła sesja X11: nic do zmiany
        {":0", "", nullptr, false},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string(p.display ? p.display : "(brak)") + " " + (p.wayland ? p.wayland : "(brak)") + " " +
                     (p.platforma ? p.platforma : "(brak)"));
        // Each case passes the three values straight to przez_xwayland, with nullptr standing for
        // an unset variable.
        EXPECT_EQ(uruchamiacz::przez_xwayland(p.display, p.wayland, p.platforma), p.xwayland);
    }
}

TEST(Uruchamiacz, OpisSygnalu) {
    // Known signals get their name plus a description in parentheses. SIGUSR1 gets only its name,
    // and any other number such as a real-time signal is shown as "numer N".
    EXPECT_EQ(uruchamiacz::opis_sygnalu(SIGSEGV), "SIGSEGV (naruszenie ochrony pamięci)");
    EXPECT_EQ(uruchamiacz::opis_sygnalu(SIGABRT), "SIGABRT (przerwanie programu)");
    EXPECT_EQ(uruchamiacz::opis_sygnalu(SIGTERM), "SIGTERM (prośba o zakończenie)");
    EXPECT_EQ(uruchamiacz::opis_sygnalu(SIGUSR1), "SIGUSR1");
    EXPECT_EQ(uruchamiacz::opis_sygnalu(SIGRTMIN + 2), "numer " + std::to_string(SIGRTMIN + 2));
}

// Program uruchamiacza z projektu skopiowany do <tmp>/usr/bin/zelvano (pliki instalacji szuka względem
// siebie), a w miejscu programu pulpitu skrypt, który zostawia tylko ślad, że ruszył. Katalog domowy
// i $XDG_DATA_HOME istnieją i są puste.
struct Polecenie_zelvano {
    struct Wynik {
        // The existing comment holds: a normal exit sets kod, while a timeout, death by a signal
        // or a failed waitpid leave -1.
        int kod = -1;  // -1: nie skończył się w 20 s (zabity) albo nie ruszył
        // Stays empty when the caller redirects standard output to its own file via wyjscie_do.
        std::string wyjscie;
        std::string bledy;
    };

    // Requires tmp and the path members to be initialised already, which their declaration order
    // below ensures.
    Polecenie_zelvano() {
        fs::create_directories(uruchamiacz.parent_path());
        // ZELVANO_URUCHAMIACZ is the built launcher's path. The copy under tmp/usr/bin makes the
        // launcher derive all its installation paths inside tmp.
        fs::copy_file(ZELVANO_URUCHAMIACZ, uruchamiacz);
        // The returned Instalacja is not needed. The script only touches slad, so fs::exists(slad)
        // tells whether the desktop program started.
        instalacja_ze_skryptem(tmp.sciezka, "touch '" + slad.string() + "'\n");
        fs::create_directories(xdg);
        // dom and xdg exist but start empty, so utworzone() lists exactly what the launcher
        // created.
        fs::create_directories(dom);
    }

    // Uruchamia polecenie z argumentami i środowiskiem testu, w którym DISPLAY i WAYLAND_DISPLAY są tylko
    // takie, jak podane (nullptr: nieustawione). Standardowe wyjście do pliku wyjscie_do, gdy podany.
    Wynik uruchom(const std::vector<std::string>& argumenty, const char* display, const char* wayland = nullptr,
                  const fs::path& wyjscie_do = {}) const {
        std::vector<std::string> srodowisko;
        // Copies the inherited environment except the four variables the test sets itself, so the
        // host's real HOME or display never leaks into a run.
        for (char** z = environ; *z; ++z) {
            const std::string zmienna = *z;
            bool pomin = false;
            // Each prefix includes "=", so only exact names match; a variable like HOMEDIR=x is
            // kept, while HOME=x is dropped.
            for (const char* p : {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_DATA_HOME=", "HOME="}) {
                // rfind(p, 0) == 0 is a prefix test: it only searches at position 0.
                pomin = pomin || zmienna.rfind(p, 0) == 0;
            }
            if (!pomin) {
                srodowisko.push_back(zmienna);
            }
        }
        // HOME and XDG_DATA_HOME always point into tmp. An absolute XDG_DATA_HOME decides the user
        // directory, which is where the dziennik member expects the log.
        srodowisko.push_back("HOME=" + dom.string());
        srodowisko.push_back("XDG_DATA_HOME=" + xdg.string());
        if (display) {
            srodowisko.push_back(std::string("DISPLAY=") + display);
        }
        if (wayland) {
            srodowisko.push_back(std::string("WAYLAND_DISPLAY=") + wayland);
        }
        // The launcher's path serves both as argv[0] and as the file execve runs.
        std::vector<std::string> wiersz{uruchamiacz.string()};
        wiersz.insert(wiersz.end(), argumenty.begin(), argumenty.end());
        std::vector<char*> argv, envp;
        // argv and envp hold pointers into the strings of wiersz and srodowisko, so those vectors
        // must not change until execve.
        for (auto& a : wiersz) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        for (auto& z : srodowisko) {
            envp.push_back(z.data());
        }
        envp.push_back(nullptr);
        // Without wyjscie_do, output goes to tmp/wyjscie, which each call truncates.
        const fs::path plik_wyjscia = wyjscie_do.empty() ? tmp.sciezka / "wyjscie" : wyjscie_do;
        const fs::path plik_bledow = tmp.sciezka / "bledy";

        // Everything the child needs is built before fork. The child then only opens files,
        // redirects and execs.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // O_TRUNC empties the output and error files from any earlier call on the same object.
            const int wyjscie = ::open(plik_wyjscia.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int bledy = ::open(plik_bledow.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(wyjscie, STDOUT_FILENO);
            ::dup2(bledy, STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(126);
        }
        Wynik wynik;
        int stan = 0;
        // Each run gets at most 20 seconds, after which the launcher is killed rather than hanging
        // the whole test.
        const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        pid_t skonczony = 0;
        // Polls every 5 ms. The loop stops when the child has ended, when waitpid fails (-1), or
        // when the deadline passes.
        while ((skonczony = ::waitpid(pid, &stan, WNOHANG)) == 0 && std::chrono::steady_clock::now() < koniec) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // 0 here means the deadline passed: the child is killed and reaped, and kod stays -1.
        if (skonczony == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &stan, 0);
        } else if (skonczony == pid && WIFEXITED(stan)) {
            wynik.kod = WEXITSTATUS(stan);
        }
        // The output file is read back only when it is our own. A caller's target such as
        // /dev/full is left alone.
        if (wyjscie_do.empty()) {
            std::ifstream w(plik_wyjscia);
            wynik.wyjscie.assign(std::istreambuf_iterator<char>(w), {});
        }
        // Standard error always goes to tmp/bledy and is always read back.
        std::ifstream b(plik_bledow);
        wynik.bledy.assign(std::istreambuf_iterator<char>(b), {});
        return wynik;
    }

    // Wszystko, co powstało w katalogu domowym i w $XDG_DATA_HOME.
    std::vector<fs::path> utworzone() const {
        // Lists every entry anywhere under dom and xdg. An empty result means the run created no
        // file, directory or link.
        std::vector<fs::path> wynik;
        for (const fs::path& k : {dom, xdg}) {
            // recursive_directory_iterator does not descend through directory links by default, so
            // a data link is listed but not followed.
            for (const auto& wpis : fs::recursive_directory_iterator(k)) {
                wynik.push_back(wpis.path());
            }
        }
        return wynik;
    }

    // tmp must stay the first member. The paths below are built from tmp.sciezka, and members are
    // initialised in declaration order.
    pomoce::Katalog_roboczy tmp;
    const fs::path uruchamiacz = tmp.sciezka / "usr" / "bin" / "zelvano";
    const fs::path slad = tmp.sciezka / "pulpit_ruszyl";
    const fs::path xdg = tmp.sciezka / "xdg";
    const fs::path dom = tmp.sciezka / "dom";
    // The log is expected under xdg/zelvano, because the absolute XDG_DATA_HOME set in uruchom
    // takes precedence over HOME.
    const fs::path dziennik = xdg / "zelvano" / uruchamiacz::nazwa_dziennika;
};

// Wiersz poleceń jak w poleceniach Debiana: odpowiedź na standardowe wyjście albo błąd na wyjście błędów
// z kodem 2, bez startu pulpitu i bez tworzenia czegokolwiek, z ekranem i bez niego.
TEST(Uruchamiacz, WierszPolecenOdpowiadaINicNieUruchamia) {
    const Polecenie_zelvano zelvano;
    // The first --help run supplies the reference help text that the table cases compare against.
    const Polecenie_zelvano::Wynik pomoc = zelvano.uruchom({"--help"}, ":99");
    ASSERT_EQ(pomoc.kod, 0) << pomoc.bledy;
    EXPECT_EQ(pomoc.bledy, "");
    // rfind(..., 0) == 0 checks that the help text starts with the usage line.
    EXPECT_EQ(pomoc.wyjscie.rfind("Użycie: zelvano [OPCJA]\n", 0), 0u) << pomoc.wyjscie;
    for (const char* linia : {"\n  -h, --help     ", "\n      --version  ", "\n      --pelny-ekran  "}) {
        EXPECT_NE(pomoc.wyjscie.find(linia), std::string::npos) << linia;
    }
    // The loop runs until eof, so the empty piece after the final newline is also checked, which
    // passes trivially.
    for (std::istringstream linie(pomoc.wyjscie); !linie.eof();) {
        std::string linia;
        std::getline(linie, linia);
        // Length is counted through QString in UTF-16 units, so a Polish letter counts as one, not
        // as its two UTF-8 bytes.
        EXPECT_LE(QString::fromStdString(linia).size(), 79) << "linia pomocy dłuższa od terminala: " << linia;
    }
    // ZELVANO_WERSJA comes from the build, so the expected --version line follows the project's
    // real version.
    const std::string wersja = std::string("zelvano ") + ZELVANO_WERSJA + "\n";
    const auto blad = [](const std::string& tresc) {
        return "zelvano: " + tresc + "\nWięcej informacji: zelvano --help\n";
    };

    struct Przypadek {
        std::vector<std::string> argumenty;
        int kod;
        std::string wyjscie;
        std::string bledy;
    };
    // The table shows these parsing rules. Unambiguous prefixes of long options work (--he, --v,
    // --pel). Short options are read left to right (-hx answers help, -xh fails on x). Errors name
    // the full option, as with --vers=. After "--", every word is an extra argument.
    const Przypadek przypadki[] = {
        {{"--help"}, 0, pomoc.wyjscie, ""},
        {{"-h"}, 0, pomoc.wyjscie, ""},
        {{"--he"}, 0, pomoc.wyjscie, ""},
        {{"-hx"}, 0, pomoc.wyjscie, ""},
        {{"--version"}, 0, wersja, ""},
        {{"--v"}, 0, wersja, ""},
        // Opcje po kolei: pierwsza rozstrzyga, dalszych (także błędnych) już się nie czyta.
        {{"--version", "--help"}, 0, wersja, ""},
        {{"--help", "--nieznana"}, 0, pomoc.wyjscie, ""},
        {{"--nieznana", "--help"}, 2, "", blad("nieznana opcja „--nieznana”")},
        {{"--versionx"}, 2, "", blad("nieznana opcja „--versionx”")},
        {{"-x"}, 2, "", blad("nieznana opcja „-x”")},
        {{"-xh"}, 2, "", blad("nieznana opcja „-x”")},
        {{"--help=tak"}, 2, "", blad("opcja „--help” nie przyjmuje argumentu")},
        {{"--vers="}, 2, "", blad("opcja „--version” nie przyjmuje argumentu")},
        {{"plik"}, 2, "", blad("zbędny argument „plik”")},
        {{"-"}, 2, "", blad("zbędny argument „-”")},
        {{"--", "--help"}, 2, "", blad("zbędny argument „--help”")},
        // --pelny-ekran niczego nie rozstrzyga: po nim czytane są dalsze opcje.
        {{"--pelny-ekran", "--help"}, 0, pomoc.wyjscie, ""},
        {{"--pel", "--version"}, 0, wersja, ""},
        {{"--pelny-ekran", "--nieznana"}, 2, "", blad("nieznana opcja „--nieznana”")},
        {{"--pelny-ekran=tak"}, 2, "", blad("opcja „--pelny-ekran” nie przyjmuje argumentu")},
        {{"--pelny-ekran", "plik"}, 2, "", blad("zbędny argument „plik”")},
        {{"--pelny-ekranx"}, 2, "", blad("nieznana opcja „--pelny-ekranx”")},
        {{"-p"}, 2, "", blad("nieznana opcja „-p”")},
    };
    // Every case runs with a display and without one: command-line answers must not depend on a
    // screen. The cast is needed because the list needs one common element type for nullptr.
    for (const char* display : {":99", static_cast<const char*>(nullptr)}) {
        for (const auto& p : przypadki) {
            std::string opis = display ? "z ekranem:" : "bez ekranu:";
            for (const auto& a : p.argumenty) {
                opis += " " + a;
            }
            SCOPED_TRACE(opis);
            const Polecenie_zelvano::Wynik w = zelvano.uruchom(p.argumenty, display);
            EXPECT_EQ(w.kod, p.kod);
            EXPECT_EQ(w.wyjscie, p.wyjscie);
            EXPECT_EQ(w.bledy, p.bledy);
            // Even successful answers like --version must create nothing in dom or xdg, and must
            // not start the desktop.
            EXPECT_EQ(zelvano.utworzone(), std::vector<fs::path>{});
            EXPECT_FALSE(fs::exists(zelvano.slad));
        }
    }

    // Odpowiedź, której nie da się zapisać, to błąd (kod 1), a nie cichy sukces.
    const Polecenie_zelvano::Wynik pelny = zelvano.uruchom({"--version"}, ":99", nullptr, "/dev/full");
    EXPECT_EQ(pelny.kod, 1);
    // The expected text uses strerror(ENOSPC) in the test's own locale, which the launcher
    // inherits.
    EXPECT_EQ(pelny.bledy, std::string("zelvano: błąd zapisu: ") + std::strerror(ENOSPC) + "\n");
}

// Bez ekranu (DISPLAY i WAYLAND_DISPLAY nieustawione albo puste) pulpit nie rusza: jedna linia na wyjściu
// błędów z nazwą dziennika, kod 1, ta sama przyczyna dopisana w dzienniku. Z którymkolwiek z nich pulpit
// rusza, także po samym "--".
TEST(Uruchamiacz, BezEkranuJednaLiniaNaWyjsciuBledowIWDzienniku) {
    struct Przypadek {
        const char* display;
        const char* wayland;
        std::vector<std::string> argumenty;
        bool pulpit;
    };
    // Display variables left unset or set empty count as no screen, and "--" alone changes
    // nothing. Either variable alone, or DISPLAY with an empty WAYLAND_DISPLAY, is enough to
    // start.
    const Przypadek przypadki[] = {
        {nullptr, nullptr, {}, false},
        {"", "", {}, false},
        {nullptr, nullptr, {"--"}, false},
        {":99", nullptr, {}, true},
        {nullptr, "wayland-9", {}, true},
        {":99", "", {"--"}, true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(std::string("DISPLAY=") + (p.display ? p.display : "(brak)") +
                     " WAYLAND_DISPLAY=" + (p.wayland ? p.wayland : "(brak)") + (p.argumenty.empty() ? "" : " --"));
        // A fresh object per case, so slad, the log and the created files start clean each time.
        const Polecenie_zelvano zelvano;
        fs::create_directories(zelvano.dziennik.parent_path());
        // The log starts with one line, so the checks below can tell appending from overwriting.
        std::ofstream(zelvano.dziennik) << "poprzedni przebieg\n";
        const Polecenie_zelvano::Wynik w = zelvano.uruchom(p.argumenty, p.display, p.wayland);
        std::ifstream plik(zelvano.dziennik);
        const std::string dziennik((std::istreambuf_iterator<char>(plik)), {});
        EXPECT_EQ(w.wyjscie, "");
        EXPECT_EQ(fs::exists(zelvano.slad), p.pulpit);
        if (p.pulpit) {
            EXPECT_EQ(w.kod, 0) << w.bledy;
            EXPECT_EQ(w.bledy, "");
            // A successful start adds nothing to the log.
            EXPECT_EQ(dziennik, "poprzedni przebieg\n");
        } else {
            const std::string przyczyna = "Brak ekranu (puste DISPLAY i WAYLAND_DISPLAY): Zelvano działa tylko w sesji graficznej";
            EXPECT_EQ(w.kod, 1);
            // The error line on stderr is the reason plus the log path, as one line.
            EXPECT_EQ(w.bledy, przyczyna + ". Szczegóły w pliku " + zelvano.dziennik.string() + "\n");
            // The same reason is appended to the log without the path suffix.
            EXPECT_EQ(dziennik, "poprzedni przebieg\n" + przyczyna + "\n");
        }
    }
}

// Start pulpitu z wiersza poleceń: z pełnym ekranem albo bez, skrót i powtórzenie opcji, "--" na końcu.
TEST(Uruchamiacz, WierszPolecenStartZPelnymEkranemAlboBez) {
    // Each pair is an argument list and whether Start should ask for full screen.
    const std::pair<std::vector<std::string>, bool> przypadki[] = {
        {{}, false},
        {{"--"}, false},
        {{"--pelny-ekran"}, true},
        {{"--p"}, true},
        {{"--pelny"}, true},
        {{"--pelny-ekran", "--pelny-ekran"}, true},
        {{"--pelny-ekran", "--"}, true},
    };
    for (const auto& [argumenty, pelny_ekran] : przypadki) {
        std::string opis;
        for (const auto& a : argumenty) {
            opis += " " + a;
        }
        SCOPED_TRACE("argumenty:" + opis);
        // wiersz_polecen is called directly, so only parsing is checked: no launcher runs. "1.0"
        // is the version text it would print.
        const auto wynik = uruchamiacz::wiersz_polecen(argumenty, "1.0");
        ASSERT_TRUE(std::holds_alternative<uruchamiacz::Start>(wynik));
        // The prefixes --p and --pelny, a repeated option and a trailing "--" all still give Start
        // with the right flag.
        EXPECT_EQ(std::get<uruchamiacz::Start>(wynik).pelny_ekran, pelny_ekran);
    }
}

// Z --pelny-ekran pulpit rusza jak zwykle, także gdy pełnego ekranu nie da się włączyć (tu: ekranu :99
// nie ma); dziennik mówi o tym jedną linią po końcu pulpitu, a uruchamiacz kończy się jego kodem.
TEST(Uruchamiacz, PelnyEkranBezMenedzeraOkienJednaLiniaWDzienniku) {
    const Polecenie_zelvano zelvano;
    // :99 names a display that does not exist here, so switching to full screen must fail while
    // the desktop script still runs.
    const Polecenie_zelvano::Wynik w = zelvano.uruchom({"--pelny-ekran"}, ":99");
    EXPECT_EQ(w.kod, 0) << w.bledy;
    EXPECT_EQ(w.bledy, "");
    EXPECT_TRUE(fs::exists(zelvano.slad));
    std::ifstream plik(zelvano.dziennik);
    // The log is compared whole and was not created beforehand, so this one line must be all the
    // launcher wrote.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(plik), {}),
              "Nie udało się włączyć pełnego ekranu okna pulpitu (--pelny-ekran)\n");
}

TEST(Uruchamiacz, PodniesienieIPelnyEkranBezEkranuAlboBezPidNieUdajaSie) {
    // A stop flag that stays false for the whole test, so neither call is ever cut short by it.
    const std::atomic<bool> bez_przerwy{false};
    // Pid 0 is expected to fail at once, whatever the display.
    EXPECT_FALSE(okno::podnies(0));
    EXPECT_FALSE(okno::pelny_ekran(0, std::chrono::seconds(1), bez_przerwy));
    const char* display = std::getenv("DISPLAY");
    // The value is copied before unsetenv, because the pointer from getenv may no longer be valid
    // afterwards.
    const std::string zapamietany = display ? display : "";
    ::unsetenv("DISPLAY");
    EXPECT_FALSE(okno::podnies(::getpid()));
    const auto poczatek = std::chrono::steady_clock::now();
    // Even with a 30-second limit, the call must fail within a second when DISPLAY is missing.
    EXPECT_FALSE(okno::pelny_ekran(::getpid(), std::chrono::seconds(30), bez_przerwy));
    EXPECT_LT(std::chrono::steady_clock::now() - poczatek, std::chrono::seconds(1)) << "bez ekranu nie ma na co czekać";
    // DISPLAY is restored only if it was set before, so later tests in the same process see the
    // original environment.
    if (display) {
        ::setenv("DISPLAY", zapamietany.c_str(), 1);
    }
}

}  // namespace
