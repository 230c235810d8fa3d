// Dziennik na prawdziwym standardowym wyjściu (fd 1 przekierowany do rury): jedno wywołanie, jedna linia.
#include "dziennik.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "podstawa.h"

namespace {

// Wszystko, co wypisały wywołania, odczytane z rury podstawionej pod standardowe wyjście.
std::string wyjscie_z(const std::vector<std::string>& linie) {
    // Saves the original fd 1 with dup so it can be put back, points fd 1 at the pipe's write end,
    // then closes the extra write-end descriptor. Once fd 1 is restored, no write end stays open,
    // so the read loop below ends at end of file. All output is read only after every call, so it
    // must fit in the pipe's buffer.
    int rura[2];
    EXPECT_TRUE(pomoce::nowa_rura(rura));
    const int stare = ::dup(1);
    ::dup2(rura[1], 1);
    ::close(rura[1]);
    for (const std::string& linia : linie) {
        dziennik::wypisz(linia);
    }
    ::dup2(stare, 1);
    ::close(stare);
    std::string wynik;
    char bufor[256];
    ssize_t n;
    // read returns 0 only after all write ends are closed, which the dup2 back to the saved
    // descriptor ensures, so the loop collects every byte written.
    while ((n = ::read(rura[0], bufor, sizeof bufor)) > 0) {
        wynik.append(bufor, static_cast<size_t>(n));
    }
    ::close(rura[0]);
    return wynik;
}

TEST(Dziennik, ZnakNowejLiniiNieLamieLinii) {
    struct Przypadek {
        std::string tekst;
        std::string linia;
    };
    // Each case is one call: a real line feed or carriage return comes out as the two characters
    // backslash-n or backslash-r, and one real line feed ends the line. A backslash already
    // followed by n and a tab pass through as they are; empty text gives just the line feed.
    const Przypadek przypadki[] = {
        {"Zapisano tresc dwie\nlinie", "Zapisano tresc dwie\\nlinie\n"},
        {"Błąd\r\nusługi\n", "Błąd\\r\\nusługi\\n\n"},
        {"\n", "\\n\n"},
        {"ukośnik \\n zostaje, tabulator\tteż", "ukośnik \\n zostaje, tabulator\tteż\n"},
        {"", "\n"},
    };
    for (const Przypadek& p : przypadki) {
        EXPECT_EQ(wyjscie_z({p.tekst}), p.linia);
    }
    // Trzy wywołania, trzy linie.
    EXPECT_EQ(wyjscie_z({"a\nb", "c", "d\r"}), "a\\nb\nc\nd\\r\n");
}

TEST(Dziennik, UjscieTestowDostajeLinieJakNaWyjsciu) {
    // The test sink receives the line escaped the same way but without the trailing line feed that
    // ends it on standard output.
    pomoce::Zapis_dziennika zapis;
    dziennik::wypisz("Nowe\nzamówienia");
    EXPECT_EQ(zapis.linie(), std::vector<std::string>{"Nowe\\nzamówienia"});
}

}  // namespace
