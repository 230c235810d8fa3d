// Wyłączne utworzenie nowego pliku: powstaje pusty tylko wtedy, gdy go nie było; istniejącego pliku,
// katalogu ani dowiązania nie rusza; nazwa w UTF-8 z polskimi literami; w Linuksie prawa tylko dla właściciela.
#include "nowy_plik.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "pomoce.h"

namespace {

namespace fs = std::filesystem;

// Ścieżka w UTF-8 i z powrotem, w obu systemach tak samo.
std::string utf8(const fs::path& sciezka) {
    const std::u8string u8 = sciezka.u8string();
    return {u8.begin(), u8.end()};
}
fs::path z_utf8(const std::string& nazwa) {
    return fs::path(std::u8string(nazwa.begin(), nazwa.end()));
}

std::string tresc(const fs::path& sciezka) {
    std::ifstream plik(sciezka, std::ios::binary);
    return {std::istreambuf_iterator<char>(plik), std::istreambuf_iterator<char>()};
}

TEST(NowyPlik, PowstajePustyTylkoGdyGoNieBylo) {
    pomoce::Katalog_roboczy katalog;
    ASSERT_TRUE(nowy_plik::utworz("zelvano.db"));
    EXPECT_TRUE(fs::is_regular_file("zelvano.db"));
    EXPECT_EQ(fs::file_size("zelvano.db"), 0u);
    // Drugi raz: plik już jest, zostaje jak był (także z treścią zapisaną w międzyczasie).
    std::ofstream("zelvano.db", std::ios::binary) << "SQLite format 3";
    EXPECT_FALSE(nowy_plik::utworz("zelvano.db"));
    EXPECT_EQ(tresc("zelvano.db"), "SQLite format 3");
}

TEST(NowyPlik, NazwaZPolskimiLiteramiWUtf8) {
    pomoce::Katalog_roboczy katalog;
    const std::string nazwa = "ustawienia-żółć-ŁĘ.db";
    ASSERT_TRUE(nowy_plik::utworz(nazwa.c_str()));
    EXPECT_TRUE(fs::is_regular_file(z_utf8(nazwa)));
    int plikow = 0;
    for (const auto& wpis : fs::directory_iterator(".")) {
        EXPECT_EQ(utf8(wpis.path().filename()), nazwa);
        ++plikow;
    }
    EXPECT_EQ(plikow, 1);
}

TEST(NowyPlik, KatalogBrakKataloguIDowiazanieNieRuszane) {
    pomoce::Katalog_roboczy katalog;
    fs::create_directory("katalog.db");
    EXPECT_FALSE(nowy_plik::utworz("katalog.db"));
    EXPECT_TRUE(fs::is_directory("katalog.db"));
    EXPECT_FALSE(nowy_plik::utworz("nie-ma-katalogu/zelvano.db"));
    EXPECT_FALSE(fs::exists("nie-ma-katalogu"));
    std::error_code blad;
    fs::create_symlink("cel-ktorego-nie-ma.db", "dowiazanie.db", blad);
    if (blad) {
        GTEST_SKIP() << "pominięty (tylko dowiązanie): system nie pozwala utworzyć dowiązania: " << blad.message();
    }
    // Wiszące dowiązanie: nie powstaje ani ono od nowa, ani plik, na który wskazuje.
    EXPECT_FALSE(nowy_plik::utworz("dowiazanie.db"));
    EXPECT_TRUE(fs::is_symlink("dowiazanie.db"));
    EXPECT_FALSE(fs::exists("cel-ktorego-nie-ma.db"));
}

#if !defined(_WIN32)
// Prawa 0600 przy zwykłym umask (022) i przy pustym: plik ustawień z tokenem nie jest czytelny dla innych.
TEST(NowyPlik, TylkoDlaWlascicielaBezWzgleduNaUmask) {
    pomoce::Katalog_roboczy katalog;
    for (const mode_t maska : {mode_t{022}, mode_t{0}}) {
        const mode_t poprzednia = ::umask(maska);
        const std::string nazwa = "maska-" + std::to_string(maska) + ".db";
        const bool utworzony = nowy_plik::utworz(nazwa.c_str());
        ::umask(poprzednia);
        ASSERT_TRUE(utworzony);
        struct stat st {};
        ASSERT_EQ(::stat(nazwa.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "umask " << maska;
    }
}
#endif

}  // namespace
