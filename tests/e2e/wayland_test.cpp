// Pulpit pod kompozytorem Wayland (weston w oknie Xvfb): na natywnej ścieżce Qt (qt6-wayland) pisanie w polu
// tokena, gdy powiadomienia przychodzą i odchodzą, nie gubi żadnego znaku; przez XWayland z dwoma wyjściami
// powiadomienie staje u góry na środku monitora z pulpitem.
#include <gtest/gtest.h>

#include <iostream>

#include "config.h"
#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "program_e2e.h"

namespace {

using namespace program_e2e;

constexpr const char* linia_bez_statusow = "Pobrane statusy: brak, nie udało się pobrać listy";

std::optional<std::string> token_w_pliku(const std::filesystem::path& katalog) {
    const auto obecny = std::filesystem::current_path();
    std::filesystem::current_path(katalog);
    auto token = config::odczyt_bazy(config::Klucz::token);
    std::filesystem::current_path(obecny);
    return token;
}

// Okno ustawień z menu "Opcje" okna głównego, które kiosk-shell rozciąga na całe wyjście: klik w "Opcje"
// w lewym górnym rogu wyjścia, pierwsza pozycja klawiaturą. Czeka na pierwsze pobranie statusów okna.
bool otworz_ustawienia(const Ekran& ekran, const Geometria& wyjscie, const Program& program) {
    const size_t przed = program.linie().size();
    return ekran.klik(wyjscie.x + 25, wyjscie.y + 9) && (std::this_thread::sleep_for(500ms), true) &&
           ekran.klawisz("Down Return") && program.czekaj_na_linie(linia_bez_statusow, 15s, przed).has_value();
}

namespace fb = falszywy_baselinker;

TEST(Wayland, PisanieWPoluTokenaGdyPowiadomieniaPrzychodzaNieGubiZnakow) {
    Ekran ekran;
    ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
    Kompozytor kompozytor(ekran, 1, false);
    POMIN_Z_POWODEM(kompozytor.powod_pominiecia);
    ASSERT_TRUE(kompozytor.gotowy()) << kompozytor.blad;
    pomoce::Katalog_roboczy katalog;
    // Odpowiedź, która nie jest JSON-em: każde pobranie listy statusów kończy się powiadomieniem
    // "Błąd połączenia" od razu, bez czekania na limit czasu.
    fb::Serwer serwer;
    serwer.ustaw_obsluge([](const fb::Zapytanie&) { fb::Odpowiedz zla;
        zla.tresc = "to nie JSON";
        return zla;
    });
    const auto pobrania = [&] {
        const auto z = serwer.zapytania();
        return std::count_if(z.begin(), z.end(), [](const fb::Zapytanie& q) { return q.metoda == "getOrderStatusList"; });
    };
    Program program(ekran, katalog.sciezka, serwer.adres(), kompozytor.srodowisko_wayland());
    // Pierwszy cykl: okno główne stoi.
    ASSERT_TRUE(program.czekaj_na_linie("[]", 20s)) << wypisz(program.teksty()) << program.bledy();
    const Geometria wyjscie = kompozytor.wyjscia().at(0);
    ASSERT_TRUE(otworz_ustawienia(ekran, wyjscie, program)) << wypisz(program.teksty()) << program.bledy();
    // Linia pobrania pada, zanim okno ustawień stanie na ekranie; kompozytor daje mu klawiaturę chwilę później.
    std::this_thread::sleep_for(1s);

    // Pisanie porcjami: po każdej przerwie okno pobiera statusy od nowa i pokazuje powiadomienie
    // "Błąd połączenia"; następna porcja idzie, gdy ono stoi na ekranie.
    const std::vector<std::string> porcje = {"abcde", "fghij", "klmno", "pqrst"};
    std::string wpisane;
    for (const std::string& porcja : porcje) {
        const auto przed = pobrania();
        ASSERT_TRUE(ekran.wpisz(porcja));
        wpisane += porcja;
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return pobrania() > przed; }, 10s, 20ms))
            << "brak pobrania po porcji " << porcja << "\n" << wypisz(program.teksty());
        std::this_thread::sleep_for(300ms);
    }
    pomoce::czekaj_z_petla_qt([&] { return token_w_pliku(katalog.sciezka) == wpisane; }, 5s, 100ms);
    const std::optional<std::string> zapisane = token_w_pliku(katalog.sciezka);
    std::cout << "Wpisany token: " << wpisane << ", zapisany: " << zapisane.value_or("<brak>") << "\n";
    EXPECT_EQ(zapisane, wpisane);
    // Próba połączenia przy starcie, otwarcie okna i po jednym pobraniu na porcję, każde z powiadomieniem.
    EXPECT_EQ(pobrania(), static_cast<long long>(porcje.size()) + 2);
}

}  // namespace
