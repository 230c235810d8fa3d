// Start po zalogowaniu w sesji XDG: gdzie leży wpis, jaki jest (desktop-file-validate), że pojawia się
// w całości, i że wyłączenie usuwa tylko własny wpis programu.
#include "start_po_zalogowaniu.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "pomoce.h"

namespace {

namespace fs = std::filesystem;
using start_po_zalogowaniu::Blad;
using start_po_zalogowaniu::Ustawienie;
using start_po_zalogowaniu::Zrobione;

using pomoce::zawartosc;

unsigned prawa(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Linia Exec= wpisu (bez "Exec="), pusta bez niej.
std::string exec(const fs::path& plik) {
    std::istringstream linie(zawartosc(plik));
    for (std::string linia; std::getline(linie, linia);) {
        if (linia.rfind("Exec=", 0) == 0) {
            return linia.substr(5);
        }
    }
    return {};
}

std::string opis(const std::variant<Zrobione, Blad>& wynik) {
    return std::holds_alternative<Zrobione>(wynik) ? "Zrobione: " + std::get<Zrobione>(wynik).opis
                                                   : "Blad: " + std::get<Blad>(wynik).opis;
}

// Zmienna środowiska na czas testu (nullptr: nieustawiona), potem poprzednia wartość.
struct Zmienna {
    Zmienna(const char* nazwa, const char* wartosc) : nazwa(nazwa) {
        if (const char* byla = std::getenv(nazwa)) {
            poprzednia = byla;
        }
        wartosc ? ::setenv(nazwa, wartosc, 1) : ::unsetenv(nazwa);
    }
    ~Zmienna() { poprzednia ? ::setenv(nazwa, poprzednia->c_str(), 1) : ::unsetenv(nazwa); }
    const char* nazwa;
    std::optional<std::string> poprzednia;
};

class Start_po_zalogowaniu : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code e;
        fs::remove_all(katalog, e);
    }
    void TearDown() override {
        std::error_code e;
        fs::remove_all(katalog, e);
    }

    // Pliki katalogu autostartu (także ukryte), po nazwie.
    std::vector<std::string> pliki() const {
        std::vector<std::string> wynik;
        std::error_code e;
        for (const auto& wpis : fs::directory_iterator(katalog, e)) {
            wynik.push_back(wpis.path().filename().string());
        }
        std::sort(wynik.begin(), wynik.end());
        return wynik;
    }

    const fs::path katalog = pomoce::katalog_autostartu();
    const fs::path wpis = katalog / "zelvano.desktop";
};

// Katalog według XDG: $XDG_CONFIG_HOME/autostart, a przy pustej albo względnej zmiennej (XDG każe taką
// pominąć) i bez niej ~/.config/autostart; brakujące katalogi powstają z prawami 0700.
TEST_F(Start_po_zalogowaniu, WpisWKataloguAutostartuWedlugXdg) {
    pomoce::Katalog_roboczy tmp;
    const fs::path dom = tmp.sciezka / "dom";
    fs::create_directory(dom);
    struct Przypadek {
        std::optional<std::string> xdg_config_home;
        fs::path katalog;
    };
    const Przypadek przypadki[] = {
        {(tmp.sciezka / "xdg").string(), tmp.sciezka / "xdg" / "autostart"},
        {"", dom / ".config" / "autostart"},
        {"wzgledny/katalog", dom / ".config" / "autostart"},
        {std::nullopt, dom / ".config" / "autostart"},
    };
    const Zmienna home("HOME", dom.c_str());
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE("XDG_CONFIG_HOME=" + p.xdg_config_home.value_or("(brak)"));
        std::error_code e;
        fs::remove_all(tmp.sciezka / "xdg", e);
        fs::remove_all(dom / ".config", e);
        const Zmienna xdg("XDG_CONFIG_HOME", p.xdg_config_home ? p.xdg_config_home->c_str() : nullptr);
        const auto wynik = start_po_zalogowaniu::ustaw({true, false});
        EXPECT_EQ(opis(wynik), "Zrobione: Start po zalogowaniu włączony: " + (p.katalog / "zelvano.desktop").string());
        EXPECT_EQ(exec(p.katalog / "zelvano.desktop"), "zelvano");
        EXPECT_EQ(prawa(p.katalog), 0700u);
        EXPECT_EQ(prawa(p.katalog.parent_path()), 0700u);
        EXPECT_FALSE(fs::exists(tmp.sciezka / "wzgledny")) << "względna ścieżka liczona od katalogu roboczego";
    }
}

// Włączony w oknie i na pełnym ekranie: poprawny wpis z poleceniem uruchamiacza, zapisany na miejscu
// poprzedniego bez plików obok; wyłączony usuwa go, a drugi raz nie ma już czego usuwać.
TEST_F(Start_po_zalogowaniu, WlaczonyZapisujePoprawnyWpisAWylaczonyGoUsuwa) {
    const struct {
        Ustawienie ustawienie;
        std::string exec;
        std::string opis;
    } wlaczenia[] = {
        {{true, false}, "zelvano", "Zrobione: Start po zalogowaniu włączony: " + wpis.string()},
        {{true, true}, "zelvano --pelny-ekran", "Zrobione: Start po zalogowaniu włączony, na pełnym ekranie: " + wpis.string()},
        {{true, false}, "zelvano", "Zrobione: Start po zalogowaniu włączony: " + wpis.string()},
    };
    for (const auto& w : wlaczenia) {
        SCOPED_TRACE(w.exec);
        EXPECT_EQ(opis(start_po_zalogowaniu::ustaw(w.ustawienie)), w.opis);
        EXPECT_EQ(exec(wpis), w.exec);
        EXPECT_EQ(pomoce::uwagi_do_wpisu(wpis), "");
        EXPECT_EQ(pliki(), std::vector<std::string>{"zelvano.desktop"});
    }
    EXPECT_EQ(opis(start_po_zalogowaniu::ustaw({false, true})),
              "Zrobione: Start po zalogowaniu wyłączony, usunięto wpis: " + wpis.string());
    EXPECT_FALSE(fs::exists(wpis));
    EXPECT_EQ(opis(start_po_zalogowaniu::ustaw({false, false})),
              "Zrobione: Start po zalogowaniu wyłączony, bez wpisu: " + wpis.string());
}

// Wpis o tej samej nazwie, którego program nie zapisał (wpis menu skopiowany ręcznie), przeżywa zapis
// ustawień z "NIE" bajt w bajt; włączenie go zastępuje, a dopiero wtedy wyłączenie go usuwa.
TEST_F(Start_po_zalogowaniu, CudzyWpisZostajeAWlaczenieGoZastepuje) {
    fs::create_directories(katalog);
    fs::copy_file(pomoce::katalog_zrodel() / "pakiet" / "zelvano.desktop", wpis);
    const std::string cudzy = zawartosc(wpis);
    EXPECT_EQ(opis(start_po_zalogowaniu::ustaw({false, false})),
              "Zrobione: Start po zalogowaniu: wpis " + wpis.string() + " nie pochodzi z Zelvano, zostaje bez zmian");
    EXPECT_EQ(zawartosc(wpis), cudzy);
    start_po_zalogowaniu::ustaw({true, true});
    EXPECT_EQ(exec(wpis), "zelvano --pelny-ekran");
    start_po_zalogowaniu::ustaw({false, false});
    EXPECT_FALSE(fs::exists(wpis));
}

// Gdy wpisu nie da się zapisać, Blad mówi dlaczego, a w katalogu nie zostaje nic nowego; brak
// katalogu przy wyłączaniu to brak wpisu, nie błąd.
TEST_F(Start_po_zalogowaniu, NieudanyZapisToBladZPowodemIBezResztek) {
    // Plik w miejscu katalogu autostartu.
    fs::create_directories(katalog.parent_path());
    std::ofstream(katalog) << "plik\n";
    const auto wynik = start_po_zalogowaniu::ustaw({true, false});
    EXPECT_EQ(opis(wynik), "Blad: Nie udało się włączyć startu po zalogowaniu: nie można utworzyć katalogu " +
                               katalog.string());
    EXPECT_EQ(zawartosc(katalog), "plik\n");
    EXPECT_EQ(opis(start_po_zalogowaniu::ustaw({false, false})),
              "Zrobione: Start po zalogowaniu wyłączony, bez wpisu: " + wpis.string());
    fs::remove(katalog);

    // Niepusty katalog w miejscu wpisu: zmiana nazwy na jego miejsce zawodzi, plik obok znika.
    fs::create_directories(wpis / "w_srodku");
    const auto na_katalog = start_po_zalogowaniu::ustaw({true, true});
    ASSERT_TRUE(std::holds_alternative<Blad>(na_katalog)) << opis(na_katalog);
    EXPECT_EQ(std::get<Blad>(na_katalog).opis.rfind(
                  "Nie udało się włączyć startu po zalogowaniu: nie można zapisać pliku " + wpis.string() + ": ", 0),
              0u)
        << opis(na_katalog);
    EXPECT_EQ(pliki(), std::vector<std::string>{"zelvano.desktop"});
    EXPECT_TRUE(fs::is_directory(wpis / "w_srodku"));
}

}  // namespace
