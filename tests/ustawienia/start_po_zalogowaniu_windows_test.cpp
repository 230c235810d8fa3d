// Start po zalogowaniu w Windows: skrót Zelvano.lnk w folderze Autostart użytkownika, wskazujący uruchamiacz
// zelvano.exe z folderu programu, z --pelny-ekran albo bez; powtórzone włączenie go nadpisuje, wyłączenie
// usuwa tylko własny skrót. Testy idą pod Wine, we własnym prefiksie w drzewie budowania, więc folder
// Autostart jest folderem tego prefiksu. Przełącznik Menedżera zadań to wartość w rejestrze użytkownika tego
// prefiksu (StartupApproved\StartupFolder), ustawiana tu tak, jak zapisuje ją Menedżer zadań, a okno ustawień
// jest prowadzone myszą.
#include "start_po_zalogowaniu.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config.h"
#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "powiadomienie.h"
#include "ustawienia.h"
#include "zapytanie_api.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

fs::path folder_autostartu() {
    PWSTR sciezka = nullptr;
    EXPECT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Startup, KF_FLAG_CREATE, nullptr, &sciezka)));
    const fs::path wynik = sciezka ? fs::path(sciezka) : fs::path();
    CoTaskMemFree(sciezka);
    return wynik;
}

fs::path ten_program() {
    wchar_t sciezka[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, sciezka, MAX_PATH);
    return sciezka;
}

struct Skrot {
    fs::path cel;
    std::wstring argumenty;
    std::wstring opis;
    fs::path katalog_roboczy;
};

// Skrót przeczytany przez powłokę, jak przy logowaniu; nic, gdy to nie skrót.
std::optional<Skrot> odczytaj(const fs::path& plik) {
    IShellLinkW* skrot = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&skrot)))) {
        return std::nullopt;
    }
    IPersistFile* plik_skrotu = nullptr;
    std::optional<Skrot> wynik;
    if (SUCCEEDED(skrot->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&plik_skrotu))) &&
        SUCCEEDED(plik_skrotu->Load(plik.c_str(), STGM_READ))) {
        wchar_t cel[MAX_PATH] = {};
        wchar_t argumenty[MAX_PATH] = {};
        wchar_t opis[INFOTIPSIZE] = {};
        wchar_t katalog[MAX_PATH] = {};
        skrot->GetPath(cel, MAX_PATH, nullptr, SLGP_RAWPATH);
        skrot->GetArguments(argumenty, MAX_PATH);
        skrot->GetDescription(opis, INFOTIPSIZE);
        skrot->GetWorkingDirectory(katalog, MAX_PATH);
        wynik = Skrot{cel, argumenty, opis, katalog};
    }
    if (plik_skrotu) {
        plik_skrotu->Release();
    }
    skrot->Release();
    return wynik;
}

std::string opis(const std::variant<start_po_zalogowaniu::Zrobione, start_po_zalogowaniu::Blad>& wynik) {
    return std::visit([](const auto& w) { return w.opis; }, wynik);
}

constexpr const wchar_t* klucz_zgody =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";

// Wartość Menedżera zadań dla Zelvano.lnk: 4 bajty stanu i 8 bajtów czasu wyłączenia (FILETIME), jak ją
// zapisuje; nic: usunięta.
void ustaw_zgode(std::optional<std::vector<BYTE>> wartosc) {
    if (!wartosc) {
        HKEY klucz = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, klucz_zgody, 0, KEY_SET_VALUE, &klucz) == ERROR_SUCCESS) {
            RegDeleteValueW(klucz, L"Zelvano.lnk");
            RegCloseKey(klucz);
        }
        return;
    }
    HKEY klucz = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, klucz_zgody, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &klucz, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(klucz, L"Zelvano.lnk", 0, REG_BINARY, wartosc->data(),
                             static_cast<DWORD>(wartosc->size())),
              ERROR_SUCCESS);
    RegCloseKey(klucz);
}

// Wartość w rejestrze; nic, gdy jej nie ma.
std::optional<std::vector<BYTE>> zgoda() {
    BYTE dane[64];
    DWORD rozmiar = sizeof dane;
    if (RegGetValueW(HKEY_CURRENT_USER, klucz_zgody, L"Zelvano.lnk", RRF_RT_REG_BINARY, nullptr, dane, &rozmiar) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::vector<BYTE>(dane, dane + rozmiar);
}

std::vector<BYTE> stan(BYTE pierwszy) {
    std::vector<BYTE> wartosc(12, 0);
    wartosc[0] = pierwszy;
    if (pierwszy & 1) {
        wartosc[4] = 0x5a;  // czas wyłączenia
        wartosc[11] = 0x01;
    }
    return wartosc;
}

class Start_po_zalogowaniu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) ||
                    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == RPC_E_CHANGED_MODE);
        folder = folder_autostartu();
        ASSERT_FALSE(folder.empty());
        fs::remove(folder / "Zelvano.lnk");
        ustaw_zgode(std::nullopt);
    }
    void TearDown() override {
        fs::remove(folder / "Zelvano.lnk");
        ustaw_zgode(std::nullopt);
    }

    fs::path folder;
};

// Skrót uruchamia uruchamiacz (nie pulpit): tylko on włącza pełny ekran i pilnuje jednego pulpitu naraz.
TEST_F(Start_po_zalogowaniu, WlaczenieZapisujeSkrotDoUruchamiaczaAWylaczenieGoUsuwa) {
    const fs::path plik = folder / "Zelvano.lnk";
    const fs::path folder_programu = ten_program().parent_path();
    struct Przypadek {
        bool pelny_ekran;
        const wchar_t* argumenty;
        const char* opis;
    };
    // Dwa razy każde ustawienie: powtórzone nadpisuje skrót, także zmianą pełnego ekranu w obie strony.
    const Przypadek przypadki[] = {
        {false, L"", "Start po zalogowaniu włączony: "},
        {false, L"", "Start po zalogowaniu włączony: "},
        {true, L"--pelny-ekran", "Start po zalogowaniu włączony, na pełnym ekranie: "},
        {true, L"--pelny-ekran", "Start po zalogowaniu włączony, na pełnym ekranie: "},
        {false, L"", "Start po zalogowaniu włączony: "},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.pelny_ekran ? "pełny ekran" : "okno");
        const auto wynik = start_po_zalogowaniu::ustaw({true, p.pelny_ekran});
        ASSERT_TRUE(std::holds_alternative<start_po_zalogowaniu::Zrobione>(wynik)) << opis(wynik);
        EXPECT_THAT(opis(wynik), StartsWith(p.opis));
        const std::optional<Skrot> skrot = odczytaj(plik);
        ASSERT_TRUE(skrot);
        EXPECT_EQ(skrot->cel.filename(), "zelvano.exe") << skrot->cel;
        EXPECT_TRUE(fs::equivalent(skrot->cel.parent_path(), folder_programu)) << skrot->cel;
        EXPECT_TRUE(fs::equivalent(skrot->katalog_roboczy, folder_programu)) << skrot->katalog_roboczy;
        EXPECT_EQ(skrot->argumenty, p.argumenty);
    }
    // Nic obok skrótu nie zostaje (plik pośredni zapisu).
    for (const auto& wpis : fs::directory_iterator(folder)) {
        EXPECT_THAT(wpis.path().filename().wstring(), ::testing::Not(HasSubstr(L"Zelvano.lnk."))) << wpis.path();
    }

    const auto wylaczony = start_po_zalogowaniu::ustaw({false, false});
    ASSERT_TRUE(std::holds_alternative<start_po_zalogowaniu::Zrobione>(wylaczony)) << opis(wylaczony);
    EXPECT_THAT(opis(wylaczony), StartsWith("Start po zalogowaniu wyłączony, usunięto wpis: "));
    EXPECT_FALSE(fs::exists(plik));
    const auto znowu = start_po_zalogowaniu::ustaw({false, false});
    ASSERT_TRUE(std::holds_alternative<start_po_zalogowaniu::Zrobione>(znowu)) << opis(znowu);
    EXPECT_THAT(opis(znowu), StartsWith("Start po zalogowaniu wyłączony, bez wpisu: "));
}

// Skrót o tej samej nazwie zrobiony ręcznie (bez opisu programu) zostaje przy wyłączeniu.
TEST_F(Start_po_zalogowaniu, CudzySkrotZostajePrzyWylaczeniu) {
    const fs::path plik = folder / "Zelvano.lnk";
    IShellLinkW* skrot = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(&skrot))));
    skrot->SetPath(ten_program().c_str());
    IPersistFile* zapis = nullptr;
    ASSERT_TRUE(SUCCEEDED(skrot->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&zapis))));
    EXPECT_TRUE(SUCCEEDED(zapis->Save(plik.c_str(), TRUE)));
    zapis->Release();
    skrot->Release();

    const auto wynik = start_po_zalogowaniu::ustaw({false, false});
    ASSERT_TRUE(std::holds_alternative<start_po_zalogowaniu::Zrobione>(wynik)) << opis(wynik);
    EXPECT_THAT(opis(wynik), HasSubstr("nie pochodzi z Zelvano, zostaje bez zmian"));
    EXPECT_TRUE(fs::exists(plik));
}

// Stan przełącznika Menedżera zadań z pierwszego bajtu wartości: 0x03 i 0x07 to wyłączony, 0x02, 0x06,
// brak wartości i pusta wartość to włączony.
TEST_F(Start_po_zalogowaniu, WylaczenieWMenedzerzeZadanZPierwszegoBajtu) {
    const struct {
        std::optional<std::vector<BYTE>> wartosc;
        bool wylaczony;
    } przypadki[] = {
        {std::nullopt, false}, {stan(0x02), false}, {stan(0x06), false},
        {stan(0x03), true},    {stan(0x07), true},  {std::vector<BYTE>{}, false},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.wartosc ? (p.wartosc->empty() ? -1 : (*p.wartosc)[0]) : -2);
        ustaw_zgode(p.wartosc);
        const std::optional<std::string> wylaczony = start_po_zalogowaniu::wylaczony_w_systemie();
        EXPECT_EQ(wylaczony.has_value(), p.wylaczony);
        if (wylaczony) {
            EXPECT_EQ(*wylaczony, "wyłączone w Menedżerze zadań");
        }
    }
}

// Zapis skrótu przy wyłączeniu w Menedżerze zadań: bez wyraźnego TAK wyłączenie zostaje (skrót zapisany,
// Explorer go nie uruchomi), z nim znika; "NIE" usuwa skrót jak zawsze.
TEST_F(Start_po_zalogowaniu, TakUzytkownikaZdejmujeWylaczenieMenedzeraZadan) {
    const fs::path plik = folder / "Zelvano.lnk";
    ustaw_zgode(stan(0x03));
    auto wynik = start_po_zalogowaniu::ustaw({true, true, false});
    ASSERT_TRUE(std::holds_alternative<start_po_zalogowaniu::Zrobione>(wynik)) << opis(wynik);
    EXPECT_THAT(opis(wynik), StartsWith("Start po zalogowaniu wyłączony w Menedżerze zadań, skrót zapisany: "));
    EXPECT_EQ(zgoda(), stan(0x03));
    ASSERT_TRUE(odczytaj(plik));
    EXPECT_EQ(odczytaj(plik)->argumenty, L"--pelny-ekran");

    wynik = start_po_zalogowaniu::ustaw({true, false, true});
    ASSERT_TRUE(std::holds_alternative<start_po_zalogowaniu::Zrobione>(wynik)) << opis(wynik);
    EXPECT_THAT(opis(wynik),
                StartsWith("Start po zalogowaniu włączony (zdjęto wyłączenie w Menedżerze zadań): "));
    EXPECT_EQ(zgoda(), std::nullopt);
    EXPECT_FALSE(start_po_zalogowaniu::wylaczony_w_systemie());
    ASSERT_TRUE(odczytaj(plik));
    EXPECT_EQ(odczytaj(plik)->argumenty, L"");

    // Włączony przełącznik (0x02) nie jest ruszany.
    ustaw_zgode(stan(0x02));
    wynik = start_po_zalogowaniu::ustaw({true, false, true});
    EXPECT_THAT(opis(wynik), StartsWith("Start po zalogowaniu włączony: "));
    EXPECT_EQ(zgoda(), stan(0x02));

    ustaw_zgode(stan(0x07));
    wynik = start_po_zalogowaniu::ustaw({false, false, true});
    EXPECT_THAT(opis(wynik), StartsWith("Start po zalogowaniu wyłączony, usunięto wpis: "));
    EXPECT_FALSE(fs::exists(plik));
}

std::optional<std::variant<start_po_zalogowaniu::Zrobione, start_po_zalogowaniu::Blad>> przywroc(
    std::optional<start_po_zalogowaniu::Ustawienie> ustawienie) {
    return start_po_zalogowaniu::przywroc([ustawienie] { return ustawienie; });
}

// Start pulpitu z ustawieniem TAK po ponownej instalacji (deinstalator usunął skrót): skrót wraca z pełnym
// ekranem według ustawienia, chyba że Menedżer zadań go wyłączył; istniejący skrót (także cudzy) i NIE
// zostają bez zmian.
TEST_F(Start_po_zalogowaniu, BrakujacySkrotWracaPrzyStarcieGdyUstawienieGoChce) {
    const fs::path plik = folder / "Zelvano.lnk";
    EXPECT_FALSE(przywroc(start_po_zalogowaniu::Ustawienie{false, false}));
    EXPECT_FALSE(przywroc(std::nullopt)) << "ustawienie nieodczytane";
    EXPECT_FALSE(fs::exists(plik));

    ustaw_zgode(stan(0x03));
    EXPECT_FALSE(przywroc(start_po_zalogowaniu::Ustawienie{true, false}));
    EXPECT_FALSE(fs::exists(plik));

    ustaw_zgode(std::nullopt);
    const auto wynik = przywroc(start_po_zalogowaniu::Ustawienie{true, true});
    ASSERT_TRUE(wynik);
    ASSERT_TRUE(std::holds_alternative<start_po_zalogowaniu::Zrobione>(*wynik)) << opis(*wynik);
    EXPECT_THAT(opis(*wynik), StartsWith("Start po zalogowaniu przywrócony, na pełnym ekranie: "));
    const std::optional<Skrot> skrot = odczytaj(plik);
    ASSERT_TRUE(skrot);
    EXPECT_EQ(skrot->cel.filename(), "zelvano.exe");
    EXPECT_EQ(skrot->argumenty, L"--pelny-ekran");
    EXPECT_EQ(skrot->opis, L"Zelvano: start po zalogowaniu");

    // Jest: nic do zrobienia, także gdy ustawienie mówi co innego o pełnym ekranie.
    EXPECT_FALSE(przywroc(start_po_zalogowaniu::Ustawienie{true, false}));
    EXPECT_EQ(odczytaj(plik)->argumenty, L"--pelny-ekran");
}

// Okno ustawień: wiersz startu po zalogowaniu przed przełącznikiem Menedżera zadań, po nim i po zapisie
// "TAK" wybranego myszą.
class Okno_ustawien : public Start_po_zalogowaniu {
protected:
    void SetUp() override {
        Start_po_zalogowaniu::SetUp();
        zapytanie_api::ustaw_punkt_koncowy({bez_uslugi.adres(), falszywy_baselinker::Serwer::plik_ca()});
        powiadomienie::ustaw_pokazywacz([this](const QString&, const QString& tresc) { toasty.push_back(tresc); });
        // Jak przy starcie programu: wszystkie kolumny, więc zapis okna zapisuje każdy klucz.
        config::tworzenie_bazy();
        config::dodanie_kolejnych(config::Klucz::odczekanie, "5");
        config::dodanie_kolejnych(config::Klucz::limit_zapytan, "60");
        config::dodanie_kolejnych(config::Klucz::uruchamiaj_po_zalogowaniu, "NIE");
        config::dodanie_kolejnych(config::Klucz::pelny_ekran_po_zalogowaniu, "NIE");
    }
    void TearDown() override {
        delete ustawienia::okno_ustawienia;
        powiadomienie::ustaw_pokazywacz(nullptr);
        zapytanie_api::ustaw_punkt_koncowy(zapytanie_api::domyslny_punkt_koncowy());
        Start_po_zalogowaniu::TearDown();
    }

    static QString wiersz() {
        ustawienia::ustawienia_proces();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(ustawienia::okno_ustawienia));
        const QString tekst = ustawienia::uruchamiaj_po_zalogowaniu_combo->currentText();
        return tekst;
    }
    static void zamknij() {
        ustawienia::okno_ustawienia->close();
        ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return ustawienia::okno_ustawienia == nullptr; }));
    }
    static void klik(QWidget* widzet, QPoint pozycja) {
        QWidget* okno = widzet->window();
        QTest::mouseClick(okno->windowHandle(), Qt::LeftButton, {}, widzet->mapTo(okno, pozycja));
    }
    static void zapisz() {
        auto* przycisk = ustawienia::okno_ustawienia->findChild<QPushButton*>("Button_zapisz");
        klik(przycisk, przycisk->rect().center());
    }
    // Klik w tekst listy rozwija ją, klik w pozycję wybiera.
    static bool wybierz_mysza(QComboBox* lista, int indeks) {
        klik(lista->lineEdit(), lista->lineEdit()->rect().center());
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QAbstractItemView* widok = lista->view();
        if (!widok->isVisible()) {
            return false;
        }
        const QModelIndex pozycja = lista->model()->index(indeks, 0);
        klik(widok->viewport(), widok->visualRect(pozycja).center());
        return pomoce::czekaj_z_petla_qt([widok] { return !widok->isVisible(); });
    }

    falszywy_baselinker::Bez_uslugi bez_uslugi;
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;
    std::vector<QString> toasty;
};

TEST_F(Okno_ustawien, WierszStartuMowiOWylaczeniuWMenedzerzeZadanATakJeZdejmuje) {
    const fs::path plik = folder / "Zelvano.lnk";
    config::dodanie_pozycji(config::Klucz::uruchamiaj_po_zalogowaniu, "TAK");
    ASSERT_TRUE(std::holds_alternative<start_po_zalogowaniu::Zrobione>(start_po_zalogowaniu::ustaw({true, false})));

    EXPECT_EQ(wiersz(), "TAK");
    zamknij();

    // Menedżer zadań wyłącza Zelvano.
    ustaw_zgode(stan(0x03));
    EXPECT_EQ(wiersz(), "NIE (wyłączone w Menedżerze zadań)");
    EXPECT_EQ(pomoce::wybory(ustawienia::uruchamiaj_po_zalogowaniu_combo), QStringList({"TAK", "NIE"}));
    // Zapis bez ruszania wiersza: w pliku zostaje TAK, w rejestrze wyłączenie.
    zapisz();
    EXPECT_EQ(config::odczyt_bazy(config::Klucz::uruchamiaj_po_zalogowaniu), "TAK");
    EXPECT_EQ(zgoda(), stan(0x03));
    EXPECT_TRUE(fs::exists(plik));
    ASSERT_FALSE(toasty.empty());
    EXPECT_EQ(toasty.back(), "Ustawienia zostały zapisane");
    zamknij();
    EXPECT_EQ(wiersz(), "NIE (wyłączone w Menedżerze zadań)");

    // "TAK" wybrane myszą i zapisane: wyłączenie zdjęte, skrót jest.
    ASSERT_TRUE(wybierz_mysza(ustawienia::uruchamiaj_po_zalogowaniu_combo, 0));
    EXPECT_EQ(ustawienia::uruchamiaj_po_zalogowaniu_combo->currentText(), "TAK");
    zapisz();
    EXPECT_EQ(zgoda(), std::nullopt);
    EXPECT_TRUE(fs::exists(plik));
    EXPECT_EQ(config::odczyt_bazy(config::Klucz::uruchamiaj_po_zalogowaniu), "TAK");
    zamknij();
    EXPECT_EQ(wiersz(), "TAK");

    // "NIE" usuwa skrót jak zawsze.
    ASSERT_TRUE(wybierz_mysza(ustawienia::uruchamiaj_po_zalogowaniu_combo, 1));
    zapisz();
    EXPECT_FALSE(fs::exists(plik));
    EXPECT_EQ(config::odczyt_bazy(config::Klucz::uruchamiaj_po_zalogowaniu), "NIE");
}

}  // namespace
