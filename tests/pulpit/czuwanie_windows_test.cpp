// Czuwanie w Windows z rejestratorem w miejscu wywołań systemu (pod Wine są zaślepkami): które wywołania
// idą i kiedy, w pulpicie w pełnym ekranie i poza nim, i które WM_SYSCOMMAND okno pulpitu zabiera.
// Wiadomości idą przez filtr zdarzeń natywnych dyspozytora zdarzeń, tak jak z procedury okna (pod Wine bez
// ekranu Qt nie ma okien systemu, do których by je wysłać).
#include "czuwanie.h"
#include "czuwanie_windows.h"

#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMainWindow>
#include <QWidget>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "config.h"
#include "pomoce.h"
#include "zelvano.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Rejestr wywołań systemu po kolei ("utworz: <powód>", "wlacz_ekran #1", ...); uchwyty to kolejne numery.
struct Rejestrator {
    Rejestrator() {
        czuwanie::ustaw_system({
            [this](const std::wstring& powod) -> czuwanie::Prosba {
                wywolania.push_back("utworz: " + QString::fromStdWString(powod).toStdString());
                if (!utworz_udane) {
                    return nullptr;
                }
                return reinterpret_cast<czuwanie::Prosba>(++ostatni);
            },
            [this](czuwanie::Prosba p) {
                wywolania.push_back("wlacz_ekran #" + numer(p));
                return wlacz_udane;
            },
            [this](czuwanie::Prosba p) { wywolania.push_back("wylacz_ekran #" + numer(p)); },
            [this](czuwanie::Prosba p) { wywolania.push_back("zamknij #" + numer(p)); },
        });
    }
    ~Rejestrator() {
        czuwanie::zwolnij();
        czuwanie::ustaw_system({});
    }
    static std::string numer(czuwanie::Prosba p) { return std::to_string(reinterpret_cast<quintptr>(p)); }
    std::vector<std::string> zabierz() { return std::exchange(wywolania, {}); }

    std::vector<std::string> wywolania;
    quintptr ostatni = 0;
    bool utworz_udane = true;
    bool wlacz_udane = true;
};

const std::string utworz = "utworz: Pulpit Zelvano w pełnym ekranie";

// true, gdy okno zabrało WM_SYSCOMMAND (bez DefWindowProc: bez wygaszacza albo wyłączenia monitora).
bool zabrana(const QWidget* okno, WPARAM polecenie, LPARAM l = 0) {
    MSG msg{};
    msg.hwnd = reinterpret_cast<HWND>(okno->winId());
    msg.message = WM_SYSCOMMAND;
    msg.wParam = polecenie;
    msg.lParam = l;
    qintptr wynik = 1;
    const bool zabral = QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &msg, &wynik);
    EXPECT_TRUE(!zabral || wynik == 0);
    return zabral;
}

TEST(Czuwanie, ProsbaZPowodemTrzymaEkranAZwolnienieJaZdejmujeIZamyka) {
    Rejestrator r;
    int nie_wyszlo = 0;
    czuwanie::wstrzymaj(nullptr, [&] { ++nie_wyszlo; });
    // Druga prośba w trakcie niczego nie nakłada drugi raz.
    czuwanie::wstrzymaj(nullptr, [&] { ++nie_wyszlo; });
    EXPECT_THAT(r.zabierz(), ElementsAre(utworz, "wlacz_ekran #1"));
    czuwanie::zwolnij();
    czuwanie::zwolnij();
    EXPECT_THAT(r.zabierz(), ElementsAre("wylacz_ekran #1", "zamknij #1"));
    // Następna prośba to nowa prośba systemu.
    czuwanie::wstrzymaj(nullptr, [&] { ++nie_wyszlo; });
    czuwanie::zwolnij();
    EXPECT_THAT(r.zabierz(), ElementsAre(utworz, "wlacz_ekran #2", "wylacz_ekran #2", "zamknij #2"));
    EXPECT_EQ(nie_wyszlo, 0);
}

TEST(Czuwanie, ProsbaNieprzyjetaWolaNieWyszloINicNieTrzyma) {
    Rejestrator r;
    int nie_wyszlo = 0;
    r.utworz_udane = false;
    czuwanie::wstrzymaj(nullptr, [&] { ++nie_wyszlo; });
    EXPECT_EQ(nie_wyszlo, 1);
    EXPECT_THAT(r.zabierz(), ElementsAre(utworz));

    // Utworzona, ale nieprzyjęta: zamknięta od razu.
    r.utworz_udane = true;
    r.wlacz_udane = false;
    czuwanie::wstrzymaj(nullptr, [&] { ++nie_wyszlo; });
    EXPECT_EQ(nie_wyszlo, 2);
    EXPECT_THAT(r.zabierz(), ElementsAre(utworz, "wlacz_ekran #1", "zamknij #1"));
    czuwanie::zwolnij();
    EXPECT_THAT(r.zabierz(), IsEmpty());

    // Następne wywołanie próbuje od nowa.
    r.wlacz_udane = true;
    czuwanie::wstrzymaj(nullptr, [&] { ++nie_wyszlo; });
    EXPECT_EQ(nie_wyszlo, 2);
    EXPECT_THAT(r.zabierz(), ElementsAre(utworz, "wlacz_ekran #2"));
}

// Prawdziwe okno pulpitu i jego przełącznik pełnego ekranu: w oknie żadnego wywołania, pełny ekran tworzy
// prośbę, wyjście z niego i zamknięcie okna ją zdejmują; póki trwa, okno na wierzchu odmawia wygaszacza
// i wyłączenia monitora, a inne polecenia systemowe przechodzą.
class Pulpit : public ::testing::Test {
protected:
    void SetUp() override {
        config::tworzenie_bazy();
        zelvano::zbuduj_okno();
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return zelvano::okno_root->isVisible(); }));
        QApplication::setActiveWindow(zelvano::okno_root);
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return zelvano::okno_root->isActiveWindow(); }));
    }
    void TearDown() override {
        delete zelvano::okno_root;
        zelvano::okno_root = nullptr;
    }
    static bool pelny() {
        return pomoce::czekaj_z_petla_qt([] { return zelvano::okno_root->isFullScreen(); });
    }
    static bool w_oknie() {
        return pomoce::czekaj_z_petla_qt([] { return !zelvano::okno_root->isFullScreen(); });
    }

    Rejestrator r;
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;
};

TEST_F(Pulpit, PelnyEkranTrzymaEkranIOdmawiaWygaszaczaTylkoNaWierzchu) {
    QWidget* okno = zelvano::okno_root;
    EXPECT_THAT(r.zabierz(), IsEmpty());
    EXPECT_FALSE(zabrana(okno, SC_SCREENSAVE)) << "w oknie wygaszacz przechodzi";

    zelvano::pelen_ekran();
    ASSERT_TRUE(pelny());
    EXPECT_THAT(r.zabierz(), ElementsAre(utworz, "wlacz_ekran #1"));
    EXPECT_TRUE(zabrana(okno, SC_SCREENSAVE));
    EXPECT_TRUE(zabrana(okno, SC_SCREENSAVE | 0x3)) << "młodsze 4 bity należą do systemu";
    EXPECT_TRUE(zabrana(okno, SC_MONITORPOWER, 2)) << "wyłączenie monitora";
    EXPECT_TRUE(zabrana(okno, SC_MONITORPOWER, 1)) << "oszczędzanie monitora";
    EXPECT_FALSE(zabrana(okno, SC_MONITORPOWER, -1)) << "włączenie monitora przechodzi";
    EXPECT_FALSE(zabrana(okno, SC_MINIMIZE));
    EXPECT_FALSE(zabrana(okno, SC_CLOSE));
    // Wewnętrzne okno pulpitu (natywne) też należy do okna na wierzchu.
    QWidget* wnetrze = okno->findChild<QWidget*>("wnetrze");
    ASSERT_NE(wnetrze, nullptr);
    wnetrze->winId();
    EXPECT_TRUE(zabrana(wnetrze, SC_SCREENSAVE));

    // Inne okno na wierzchu: wygaszacz przechodzi, prośba o ekran zostaje.
    QWidget inne;
    inne.show();
    QApplication::setActiveWindow(&inne);
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return inne.isActiveWindow(); }));
    EXPECT_FALSE(zabrana(okno, SC_SCREENSAVE));
    EXPECT_FALSE(zabrana(&inne, SC_SCREENSAVE));
    QApplication::setActiveWindow(okno);
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return zelvano::okno_root->isActiveWindow(); }));
    EXPECT_TRUE(zabrana(okno, SC_SCREENSAVE));
    EXPECT_THAT(r.zabierz(), IsEmpty());

    zelvano::pelen_ekran();
    ASSERT_TRUE(w_oknie());
    EXPECT_THAT(r.zabierz(), ElementsAre("wylacz_ekran #1", "zamknij #1"));
    EXPECT_FALSE(zabrana(okno, SC_SCREENSAVE));
    EXPECT_FALSE(zabrana(okno, SC_MONITORPOWER, 2));

    // Znowu pełny ekran i zamknięcie okna w nim: prośba zdjęta przed końcem.
    zelvano::pelen_ekran();
    ASSERT_TRUE(pelny());
    EXPECT_THAT(r.zabierz(), ElementsAre(utworz, "wlacz_ekran #2"));
    okno->close();
    EXPECT_THAT(r.zabierz(), ElementsAre("wylacz_ekran #2", "zamknij #2"));
}

// Gdy system nie przyjmie prośby, dziennik mówi raz, że ekran może się wygasić, a okno nie odmawia
// wygaszacza, bo nie trzyma ekranu.
// Każda zmiana stanu okna w pełnym ekranie próbuje od nowa, więc prób może być więcej niż wejść w pełny
// ekran; każda nieprzyjęta prośba jest od razu zamknięta, a żadna nie jest zdejmowana.
TEST_F(Pulpit, NieprzyjetaProsbaJednaLiniaIBezOdmowyWygaszacza) {
    r.wlacz_udane = false;
    for (int i = 0; i < 2; ++i) {
        zelvano::pelen_ekran();
        ASSERT_TRUE(pelny());
        EXPECT_FALSE(zabrana(zelvano::okno_root, SC_SCREENSAVE));
        zelvano::pelen_ekran();
        ASSERT_TRUE(w_oknie());
    }
    const auto linie = dziennik.linie();
    EXPECT_EQ(std::count(linie.begin(), linie.end(),
                         "Sesja nie przyjęła prośby o czuwanie: w pełnym ekranie ekran może się wygasić"),
              1);
    const std::vector<std::string> wywolania = r.zabierz();
    ASSERT_GE(wywolania.size(), 6u);
    ASSERT_EQ(wywolania.size() % 3, 0u);
    for (size_t i = 0; i < wywolania.size(); i += 3) {
        const std::string n = std::to_string(i / 3 + 1);
        EXPECT_THAT(std::vector(wywolania.begin() + i, wywolania.begin() + i + 3),
                    ElementsAre(utworz, "wlacz_ekran #" + n, "zamknij #" + n));
    }
}

}  // namespace
