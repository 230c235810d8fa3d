// Program dla Windows tak, jak go używa sprzedawca, pod Wine na Xvfb: instalacja w świeżym prefiksie Wine,
// który jeszcze nie widział Zelvano, plik ustawień w %LOCALAPPDATA%\Zelvano, start programu z folderu
// instalacji i prawdziwe okno wobec podróbki usługi: liczby na czterech kafelkach, wzrost mruga i gra przez
// serwer dźwięku, zapis w oknie ustawień myszą i klawiaturą, kod 0 po zamknięciu okna.
//
// Program łączy się z prawdziwym adresem usługi, więc test działa we własnej przestrzeni nazw sieci
// i montowań (unshare -mn, z CTest): /etc/hosts kieruje api.baselinker.com na 127.0.0.1, a podróbka słucha
// na porcie 443 z certyfikatem dla api.baselinker.com. Certyfikaty główne Wine (crypt32) bierze z magazynu
// systemu budującego, pierwszego z listy miejsc, który coś zawiera (/etc/ssl/certs/ca-certificates.crt),
// i z rejestru prefiksu: na miejscu tego pliku stoi samo testowe CA, a rejestr świeżego prefiksu nie ma
// żadnych, więc Schannel ufa na czas testu tylko testowemu CA.
//
// Z ZELVANO_ZRZUTY=1 zapisuje w docs/ zrzuty windows_pulpit.png, windows_ustawienia.png
// i windows_powiadomienie.png.
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>

#include "config.h"
#include "falszywy_baselinker.h"
#include "motyw.h"
#include "pomoce.h"
#include "program_e2e.h"
#include "przestrzen_sieci.h"
#include "zelvano.h"

namespace {

namespace fs = std::filesystem;
namespace fb = falszywy_baselinker;
using namespace program_e2e;

constexpr const char* token = "token-windows-7";
const fs::path budowanie_windows = ZELVANO_BUDOWANIE_WINDOWS;

using przestrzen_sieci::usluga_pod_adresem_prawdziwej;
using przestrzen_sieci::wlacz_petle_zwrotna;

// Konto w podróbce: cztery statusy z liczbami zamówień (date_confirmed 1..n).
struct Konto {
    std::mutex blokada;
    std::map<std::string, int> ilosci{{"201", 3}, {"202", 7}, {"203", 12}, {"204", 1}};
    size_t liczen_ostatniego = 0;  // zapytania getOrders kafelka 4 (ostatni w cyklu)

    fb::Odpowiedz odpowiedz(const fb::Zapytanie& z) {
        if (z.naglowek("X-BLToken") != std::optional<std::string>(token)) {
            return fb::blad("Nieprawidłowy token API");
        }
        if (z.metoda == "getOrderStatusList") {
            return fb::lista_statusow({{fb::liczba(201), fb::napis("Nowe")},
                                       {fb::liczba(202), fb::napis("Do wysłania")},
                                       {fb::liczba(203), fb::napis("Wysłane")},
                                       {fb::liczba(204), fb::napis("Zwroty")}});
        }
        std::smatch m;
        const std::string parametry = z.parametry.value_or("");
        if (z.metoda != "getOrders" ||
            !std::regex_match(parametry, m, std::regex(R"re(\{"status_id":"(\d+)","date_confirmed_from":"(\d+)"\})re"))) {
            return fb::blad("Nieznana metoda");
        }
        std::lock_guard<std::mutex> lock(blokada);
        if (m[1] == "204") {
            ++liczen_ostatniego;
        }
        std::vector<fb::Zamowienie> strona;
        for (int i = std::stoi(m[2]); i <= ilosci[m[1]]; ++i) {
            strona.push_back({fb::liczba(700 + i), fb::liczba(i), ""});
        }
        return fb::strona_zamowien(strona);
    }

    void ustaw(const std::string& status, int ile) {
        std::lock_guard<std::mutex> lock(blokada);
        ilosci[status] = ile;
    }
    size_t cykle() {
        std::lock_guard<std::mutex> lock(blokada);
        return liczen_ostatniego;
    }
};

// Plik zelvano.db w katalogu (bez linii dziennika), przez ten sam magazyn ustawień co program.
std::optional<std::string> ustawienie_w(const fs::path& katalog, config::Klucz klucz) {
    const fs::path poprzedni = fs::current_path();
    fs::current_path(katalog);
    pomoce::Zapis_dziennika cisza;
    auto wartosc = config::odczyt_bazy(klucz);
    fs::current_path(poprzedni);
    return wartosc;
}

// Próbki z wyjścia "cisza" serwera dźwięku (jego monitor), 16 bitów mono 8 kHz, do pliku; zatrzymanie
// w destruktorze. Z małym opóźnieniem nagrania: bez niego wyjście bez karty pracuje z opóźnieniem ponad
// sekundy, a winepulse, który nie może dopisać danych, gubi prawie cały dźwięk.
struct Nagranie {
    Nagranie(const Ekran& ekran, const fs::path& plik)
        : proces({"parec", "-s", ekran.serwer_dzwieku->adres(), "-d", "cisza.monitor", "--raw", "--format=s16le",
                  "--rate=8000", "--channels=1", "--latency-msec=20", plik.string()},
                 ekran.srodowisko(), plik.string() + ".log"),
          plik(plik) {}

    // Najgłośniejsza próbka nagrania (0: cisza albo nic).
    int najglosniej() const {
        std::ifstream wejscie(plik, std::ios::binary);
        int wynik = 0;
        int16_t probka = 0;
        while (wejscie.read(reinterpret_cast<char*>(&probka), sizeof(probka))) {
            wynik = std::max(wynik, std::abs(static_cast<int>(probka)));
        }
        return wynik;
    }

    Proces_w_tle proces;
    fs::path plik;
};

class Instalacja_windows : public ::testing::Test {
protected:
    void SetUp() override {
        POMIN_Z_POWODEM(std::system("command -v wine >/dev/null 2>&1") == 0 ? "" : "pominięty: brak programu wine");
        POMIN_Z_POWODEM(fs::exists(instalator) ? ""
                                               : "pominięty: brak instalatora " + instalator.string() +
                                                     " (najpierw cmake --build build-windows --target instalator)");
        ASSERT_TRUE(wlacz_petle_zwrotna()) << "test uruchamia CTest przez unshare -mn";
        // Montowania widzi tylko ten proces i jego dzieci (unshare -m: przestrzeń prywatna).
        ASSERT_EQ(usluga_pod_adresem_prawdziwej(tmp.sciezka, pomoce::katalog_certyfikatow() / "ca.pem"), "");
        POMIN_Z_POWODEM(ekran.powod_pominiecia);
        ASSERT_TRUE(ekran.gotowy()) << ekran.blad;
        serwer = std::make_unique<fb::Serwer>(fb::Certyfikat::wlasciwy, 443);
        serwer->ustaw_obsluge([this](const fb::Zapytanie& z) { return konto.odpowiedz(z); });

        // Wine tego testu: własny prefiks, bez dziennika Wine, bez pobierania Mono i Gecko.
        ::setenv("WINEPREFIX", prefiks.c_str(), 1);
        ::setenv("WINEARCH", "win64", 1);
        ::setenv("WINEDEBUG", "-all", 0);  // WINEDEBUG z otoczenia, gdy podany (szukanie błędów)
        ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        // Świeży prefiks z czcionkami jak w Windows (Arial) przez pomocnika testów pod Wine.
        const auto start = Zegar::now();
        const Wynik_polecenia nowy = ekran.polecenie({"bash", ZELVANO_WINE_SH, prefiks.string(), "cmd", "/c", "exit"}, 120s);
        ASSERT_EQ(nowy.kod, 0) << nowy.wyjscie;
        // Pomocnik idzie bez ekranu: jego wineserver i pulpit Wine (explorer) muszą skończyć się, zanim
        // programy na ekranie testu uruchomią nowe, które znają DISPLAY.
        ASSERT_EQ(ekran.polecenie({"wineserver", "-w"}, 60s).kod, 0);
        std::printf("[ wine     ] nowy prefiks: %.1f s\n", sekundy(start, Zegar::now()));
        for (const auto& wpis : fs::directory_iterator(prefiks / "drive_c" / "users")) {
            if (wpis.path().filename() != "Public") {
                lokalne = wpis.path() / "AppData" / "Local";
            }
        }
        ASSERT_TRUE(fs::is_directory(lokalne)) << "brak AppData\\Local w prefiksie";
        ASSERT_FALSE(fs::exists(lokalne / "Programs" / "Zelvano")) << "prefiks już widział Zelvano";
        ASSERT_FALSE(fs::exists(lokalne / "Zelvano")) << "prefiks już widział Zelvano";
    }

    void TearDown() override {
        if (!prefiks.empty() && fs::exists(prefiks)) {
            ekran.polecenie({"wineserver", "-k"}, 20s);
        }
        ::umount2("/etc/ssl/certs/ca-certificates.crt", MNT_DETACH);
        ::umount2("/etc/hosts", MNT_DETACH);
    }

    // Wine: polecenie na ekranie testu, z wyjściem w wyniku.
    Wynik_polecenia wine(const std::vector<std::string>& argumenty, std::chrono::milliseconds limit) const {
        std::vector<std::string> argv{"wine"};
        argv.insert(argv.end(), argumenty.begin(), argumenty.end());
        return ekran.polecenie(argv, limit);
    }

    // Czeka na koniec cyklu, który zaczął się po od: zapytanie o kafelek 4 (ostatni).
    bool czekaj_na_cykl(size_t od, std::chrono::milliseconds limit) {
        return pomoce::czekaj_z_petla_qt([&] { return konto.cykle() > od; }, limit, 50ms);
    }

    pomoce::Katalog_roboczy tmp;
    const fs::path prefiks = tmp.sciezka / "prefiks";
    const fs::path instalator = budowanie_windows / ("zelvano-" ZELVANO_WERSJA "-setup.exe");
    fs::path lokalne;  // %LOCALAPPDATA% w prefiksie
    Ekran ekran{true};
    Konto konto;
    std::unique_ptr<fb::Serwer> serwer;
};

TEST_F(Instalacja_windows, ZainstalowanyProgramLiczyMrugaGraIZapisujeUstawienia) {
    const fs::path folder_instalacji = lokalne / "Programs" / "Zelvano";
    const fs::path folder_uzytkownika = lokalne / "Zelvano";
    const auto start_instalacji = Zegar::now();
    {
        const Wynik_polecenia w = wine({instalator.string(), "/S"}, 120s);
        ASSERT_EQ(w.kod, 0) << w.wyjscie;
    }
    std::printf("[ wine     ] instalacja: %.1f s\n", sekundy(start_instalacji, Zegar::now()));
    for (const char* plik : {"zelvano.exe", "zelvano-pulpit.exe", "data/noty.wav", "data/ikona.ico"}) {
        ASSERT_TRUE(fs::exists(folder_instalacji / plik)) << "instalator nie położył " << plik;
    }

    // Ustawienia sprzedawcy: token i cztery statusy, dźwięk tylko dla kafelka 1. Resztę folderu
    // użytkownika (kopia danych, dziennik) robi uruchamiacz.
    fs::create_directories(folder_uzytkownika);
    {
        const fs::path poprzedni = fs::current_path();
        fs::current_path(folder_uzytkownika);
        ASSERT_TRUE(pomoce::zapisz_ustawienia({{config::Klucz::token, token},
                                               {config::Klucz::status_1, "Nowe "},
                                               {config::Klucz::status_1_id, "201"},
                                               {config::Klucz::status_sound_1, "TAK"},
                                               {config::Klucz::status_2, "Do wysłania "},
                                               {config::Klucz::status_2_id, "202"},
                                               {config::Klucz::status_sound_2, "NIE"},
                                               {config::Klucz::status_3, "Wysłane "},
                                               {config::Klucz::status_3_id, "203"},
                                               {config::Klucz::status_sound_3, "NIE"},
                                               {config::Klucz::status_4, "Zwroty "},
                                               {config::Klucz::status_4_id, "204"},
                                               {config::Klucz::status_sound_4, "NIE"},
                                               // Jak po ponownej instalacji: start po zalogowaniu włączony
                                               // w ustawieniach, skrótu w Autostarcie nie ma.
                                               {config::Klucz::uruchamiaj_po_zalogowaniu, "TAK"}}));
        fs::current_path(poprzedni);
    }

    // Start tak, jak z menu Start: uruchamiacz z folderu instalacji, ścieżką Windows.
    const std::string uzytkownik = lokalne.parent_path().parent_path().filename().string();
    const std::string program_windows =
        "C:\\users\\" + uzytkownik + "\\AppData\\Local\\Programs\\Zelvano\\zelvano.exe";
    Proces_w_tle zelvano({"wine", program_windows}, ekran.srodowisko(), tmp.sciezka / "zelvano.out");
    ASSERT_GT(zelvano.pid, 0);
    // Do komunikatów: wyjście Wine i dziennik pulpitu, który pisze uruchamiacz.
    const auto dzienniki = [&] {
        return pomoce::zawartosc(tmp.sciezka / "zelvano.out") + pomoce::zawartosc(folder_uzytkownika / "zelvano.log");
    };
    std::optional<std::string> okno;
    pomoce::czekaj_z_petla_qt(
        [&] {
            const auto okna = ekran.okna("^Zelvano$");
            if (!okna.empty()) {
                okno = okna.front();
            }
            return okno.has_value();
        },
        60s, 200ms);
    if (!okno) {
        std::string nazwy;
        for (const auto& id : ekran.okna(".")) {
            nazwy += "  \"" + ekran.nazwa_okna(id) + "\"\n";
        }
        ekran.zrzut(tmp.sciezka.parent_path() / "zelvano-windows-bez-okna.png");
        FAIL() << "nie ma okna Zelvano; okna na ekranie:\n" << nazwy << dzienniki();
    }
    const std::optional<Geometria> g = ekran.geometria(*okno);
    ASSERT_TRUE(g);
    // Pierwszy start z ustawieniem TAK zapisuje brakujący skrót startu po zalogowaniu.
    const fs::path skrot_autostartu =
        lokalne.parent_path() / "Roaming/Microsoft/Windows/Start Menu/Programs/StartUp/Zelvano.lnk";
    EXPECT_TRUE(fs::exists(skrot_autostartu)) << dzienniki();
    EXPECT_NE(dzienniki().find("Start po zalogowaniu przywrócony: "), std::string::npos) << dzienniki();

    // Liczby na czterech kafelkach, w kolorze liczb motywu.
    ASSERT_TRUE(czekaj_na_cykl(0, 30s)) << "program nie liczył zamówień\n"
                                        << dzienniki();
    const QColor kolor_liczb = motyw::kolor(motyw::Rola::niebezpieczny);
    const Geometria cwiartki[] = {{g->x, g->y, g->szerokosc / 2, g->wysokosc / 2},
                                  {g->x + g->szerokosc / 2, g->y, g->szerokosc / 2, g->wysokosc / 2},
                                  {g->x, g->y + g->wysokosc / 2, g->szerokosc / 2, g->wysokosc / 2},
                                  {g->x + g->szerokosc / 2, g->y + g->wysokosc / 2, g->szerokosc / 2, g->wysokosc / 2}};
    QImage pulpit;
    std::optional<Geometria> belka_1;
    const bool liczby = pomoce::czekaj_z_petla_qt(
        [&] {
            pulpit = ekran.zrzut();
            bool wszystkie = !pulpit.isNull();
            for (const Geometria& c : cwiartki) {
                wszystkie = wszystkie && obszar_koloru(pulpit, c, kolor_liczb).has_value();
            }
            belka_1 = obszar_koloru(pulpit, cwiartki[0], QColor(zelvano::kolor_belki));
            return wszystkie;
        },
        10s, 200ms);
    ASSERT_FALSE(pulpit.isNull());
    pulpit.copy(g->x, g->y, g->szerokosc, g->wysokosc).save(QString::fromStdString(plik_zrzutu("windows_pulpit.png").string()));
    ASSERT_TRUE(liczby) << "nie na każdym kafelku widać liczbę";
    ASSERT_TRUE(belka_1) << "nie widać żółtej belki kafelka 1";
    EXPECT_FALSE(obszar_koloru(pulpit, *g, QColor(zelvano::kolor_mrugniecia))) << "mrugnięcie bez wzrostu";

    // Wzrost kafelka 1 (dźwięk TAK): belka mruga na zielono, a wyjście serwera dźwięku dostaje próbki.
    Nagranie nagranie(ekran, tmp.sciezka / "dzwiek.raw");
    ASSERT_GT(nagranie.proces.pid, 0);
    konto.ustaw("201", 5);
    const size_t cykli_przed_wzrostem = konto.cykle();
    bool zielona = false;
    pomoce::czekaj_z_petla_qt(
        [&] {
            const QImage obraz = ekran.obraz(*belka_1);
            const QRgb zielony = QColor(zelvano::kolor_mrugniecia).rgb();
            for (int y = 0; !zielona && y < obraz.height(); y += 2) {
                for (int x = 0; !zielona && x < obraz.width(); x += 4) {
                    zielona = QColor(obraz.pixel(x, y)).rgb() == zielony;
                }
            }
            return zielona;
        },
        15s, 20ms);
    EXPECT_TRUE(zielona) << "belka kafelka 1 nie mrugnęła po wzroście";
    EXPECT_GT(konto.cykle(), cykli_przed_wzrostem);
    // noty.wav trwa około sekundy; próbki są w nagraniu, gdy tylko Wine je wyśle.
    int najglosniej = 0;
    pomoce::czekaj_z_petla_qt([&] { return (najglosniej = nagranie.najglosniej()) > 1000; }, 5s, 100ms);
    EXPECT_GT(najglosniej, 1000) << "wyjście dźwięku nie dostało dźwięku wzrostu (nagranie: "
                                 << (fs::exists(nagranie.plik) ? fs::file_size(nagranie.plik) : 0) << " B)\n"
                                 << pomoce::zawartosc(nagranie.plik.string() + ".log")
                                 << dzienniki();

    // Okno ustawień z menu: klik w "Opcje" w lewym górnym rogu, w rozwiniętym menu pierwsza pozycja
    // "Ustawienia" strzałką w dół i Enter.
    ASSERT_TRUE(ekran.klik(g->x + 22, g->y + 10));
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(ekran.klawisz("Down Return"));
    std::optional<std::string> dialog;
    pomoce::czekaj_z_petla_qt(
        [&] {
            const auto okna = ekran.okna("^Ustawienia$");
            if (!okna.empty()) {
                dialog = okna.front();
            }
            return dialog.has_value();
        },
        15s, 200ms);
    ASSERT_TRUE(dialog) << "okno Ustawienia się nie otworzyło";
    const std::optional<Geometria> gd = ekran.geometria(*dialog);
    ASSERT_TRUE(gd);
    ASSERT_TRUE(ekran.aktywuj(*dialog));
    // Lista statusów z usługi i wartości z pliku są w oknie, gdy pokazuje "Nowe" na kafelku 1.
    std::this_thread::sleep_for(1500ms);
    const QImage obraz_ustawien = ekran.zrzut();
    ASSERT_FALSE(obraz_ustawien.isNull());
    obraz_ustawien.copy(gd->x, gd->y, gd->szerokosc, gd->wysokosc)
        .save(QString::fromStdString(plik_zrzutu("windows_ustawienia.png").string()));

    // Z klawiatury: z pola tokena tabulatorem do czasu odświeżenia, o jeden w dół (5 -> 6), tabulatorem
    // przez pozostałe pola do "Zapisz i zamknij" i spacja.
    ASSERT_TRUE(ekran.klawisz("Tab Down", dialog));
    std::string do_przycisku;
    for (int i = 0; i < 13; ++i) {
        do_przycisku += i ? " Tab" : "Tab";
    }
    ASSERT_TRUE(ekran.klawisz(do_przycisku + " space", dialog));
    // Powiadomienie o zapisie (3 s u góry ekranu) z ikoną w lewym górnym rogu: pod Wine silnik GDI nie
    // rysuje emoji, więc widać ikonę zastępczą, nie puste miejsce.
    std::optional<std::string> informacja;
    QImage obraz_powiadomienia;
    int pikseli_ikony = 0;
    pomoce::czekaj_z_petla_qt(
        [&] {
            if (!informacja) {
                const auto okna = ekran.okna("^Informacja$");
                informacja = okna.empty() ? std::nullopt : std::optional<std::string>(okna.front());
            }
            const std::optional<Geometria> gp = informacja ? ekran.geometria(*informacja) : std::nullopt;
            if (!gp) {
                return false;
            }
            obraz_powiadomienia = ekran.obraz(*gp);
            // Miejsce ikony: za ramką i marginesem, przed tytułem (ikona ma bok wiersza tekstu).
            pikseli_ikony = 0;
            for (int y = 4; y < std::min(34, obraz_powiadomienia.height()); ++y) {
                for (int x = 4; x < std::min(34, obraz_powiadomienia.width()); ++x) {
                    pikseli_ikony += QColor(obraz_powiadomienia.pixel(x, y)) != motyw::kolor(motyw::Rola::tlo);
                }
            }
            return pikseli_ikony > 40;
        },
        2500ms, 100ms);
    EXPECT_TRUE(informacja) << "nie widać powiadomienia o zapisie";
    EXPECT_GT(pikseli_ikony, 40) << "miejsce ikony powiadomienia jest puste";
    if (!obraz_powiadomienia.isNull()) {
        obraz_powiadomienia.save(QString::fromStdString(plik_zrzutu("windows_powiadomienie.png").string()));
    }
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt(
        [&] { return ustawienie_w(folder_uzytkownika, config::Klucz::odczekanie) == std::optional<std::string>("6"); },
        10s, 200ms))
        << "zapis z okna ustawień nie doszedł do pliku: odczekanie "
        << ustawienie_w(folder_uzytkownika, config::Klucz::odczekanie).value_or("(brak)");
    EXPECT_EQ(ustawienie_w(folder_uzytkownika, config::Klucz::token), token);
    EXPECT_EQ(ustawienie_w(folder_uzytkownika, config::Klucz::status_1_id), "201");
    EXPECT_EQ(ustawienie_w(folder_uzytkownika, config::Klucz::status_4_id), "204");
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return ekran.okna("^Ustawienia$").empty(); }, 5s, 200ms))
        << "okno ustawień nie zamknęło się";

    // Magazyn certyfikatów głównych prefiksu w rejestrze: żadnego poza testowym CA (Wine mógł je tam
    // przepisać z systemu budującego, gdzie stoi tylko ono).
    {
        const Wynik_polecenia odcisk = ekran.polecenie(
            {"openssl", "x509", "-in", (pomoce::katalog_certyfikatow() / "ca.pem").string(), "-noout", "-fingerprint", "-sha1"});
        ASSERT_EQ(odcisk.kod, 0);
        std::string odcisk_ca = odcisk.wyjscie.substr(odcisk.wyjscie.find('=') + 1);
        odcisk_ca.erase(std::remove_if(odcisk_ca.begin(), odcisk_ca.end(), [](char c) { return !std::isxdigit(c); }),
                        odcisk_ca.end());
        const Wynik_polecenia rejestr =
            wine({"reg", "query", "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates"}, 30s);
        const std::regex klucz(R"re(\\Certificates\\([0-9A-Fa-f]{40}))re");
        std::printf("[ wine     ] certyfikaty główne w rejestrze prefiksu: %td\n",
                    std::distance(std::sregex_iterator(rejestr.wyjscie.begin(), rejestr.wyjscie.end(), klucz),
                                  std::sregex_iterator()));
        for (auto it = std::sregex_iterator(rejestr.wyjscie.begin(), rejestr.wyjscie.end(), klucz);
             it != std::sregex_iterator(); ++it) {
            std::string odcisk_klucza = (*it)[1];
            std::transform(odcisk_klucza.begin(), odcisk_klucza.end(), odcisk_klucza.begin(), ::toupper);
            EXPECT_EQ(odcisk_klucza, odcisk_ca) << "w magazynie głównym prefiksu jest inny certyfikat niż testowe CA";
        }
    }

    // Folder użytkownika od uruchamiacza: kopia danych instalacji i dziennik z liniami pulpitu.
    EXPECT_EQ(pomoce::zawartosc(folder_uzytkownika / "data" / "noty.wav"),
              pomoce::zawartosc(folder_instalacji / "data" / "noty.wav"));
    EXPECT_NE(pomoce::zawartosc(folder_uzytkownika / "zelvano.log").find("Pętla"), std::string::npos) << dzienniki();

    // Zamknięcie przyciskiem na belce: kod 0.
    ASSERT_TRUE(ekran.zamknij_przez_menedzera(*okno));
    const std::optional<int> kod = zelvano.czekaj_na_koniec(20s);
    ASSERT_TRUE(kod) << "program nie skończył się po zamknięciu okna";
    EXPECT_EQ(*kod, 0) << dzienniki();
}

}  // namespace
