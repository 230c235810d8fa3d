// Start po zalogowaniu w Windows: skrót Zelvano.lnk w folderze Autostart użytkownika, wskazujący uruchamiacz
// zelvano.exe z folderu programu, z --pelny-ekran albo bez; powtórzone włączenie go nadpisuje, wyłączenie
// usuwa tylko własny skrót. Testy idą pod Wine, we własnym prefiksie w drzewie budowania, więc folder
// Autostart jest folderem tego prefiksu.
#include "start_po_zalogowaniu.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Asks the shell for the current user's Startup folder, creating it if missing; a failed call
// leaves the pointer null, so an empty path comes back and SetUp's check stops the test.
fs::path folder_autostartu() {
    PWSTR sciezka = nullptr;
    EXPECT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Startup, KF_FLAG_CREATE, nullptr, &sciezka)));
    const fs::path wynik = sciezka ? fs::path(sciezka) : fs::path();
    CoTaskMemFree(sciezka);
    return wynik;
}

// Full path of the running test executable; its folder is treated as the program folder where the
// shortcut's target zelvano.exe is expected.
fs::path ten_program() {
    wchar_t sciezka[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, sciezka, MAX_PATH);
    return sciezka;
}

// What the shell reports back from a saved shortcut, field by field.
struct Skrot {
    fs::path cel;
    std::wstring argumenty;
    std::wstring opis;
    fs::path katalog_roboczy;
};

// Skrót przeczytany przez powłokę, jak przy logowaniu; nic, gdy to nie skrót.
std::optional<Skrot> odczytaj(const fs::path& plik) {
    // Creates a ShellLink object and loads the file through its IPersistFile interface. Creation
    // failure, QueryInterface failure and Load failure all yield nullopt. Both interfaces are
    // released on every path after creation.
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
        // SLGP_RAWPATH returns the stored target without expanding environment variables, so the
        // check sees exactly what ustaw wrote.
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

// Both result alternatives carry an opis field, so a generic lambda reads it whichever one is
// held; used for the failure message and the prefix checks.
std::string opis(const std::variant<start_po_zalogowaniu::Zrobione, start_po_zalogowaniu::Blad>& wynik) {
    return std::visit([](const auto& w) { return w.opis; }, wynik);
}

class Start_po_zalogowaniu : public ::testing::Test {
protected:
    // Accepts COM already started on this thread, including in another threading mode
    // (RPC_E_CHANGED_MODE). It also deletes any leftover shortcut so each test starts without one;
    // removing a missing file is not an error.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) ||
                    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) == RPC_E_CHANGED_MODE);
        folder = folder_autostartu();
        ASSERT_FALSE(folder.empty());
        fs::remove(folder / "Zelvano.lnk");
    }
    void TearDown() override { fs::remove(folder / "Zelvano.lnk"); }

    fs::path folder;
};

// Skrót uruchamia uruchamiacz (nie pulpit): tylko on włącza pełny ekran i pilnuje jednego pulpitu naraz.
TEST_F(Start_po_zalogowaniu, WlaczenieZapisujeSkrotDoUruchamiaczaAWylaczenieGoUsuwa) {
    const fs::path plik = folder / "Zelvano.lnk";
    const fs::path folder_programu = ten_program().parent_path();
    // One call of ustaw with start enabled, plus the expected argument string and description
    // prefix.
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
        // Compared with fs::equivalent, so differences in case or separators between the stored
        // path and this process's path do not matter.
        EXPECT_TRUE(fs::equivalent(skrot->cel.parent_path(), folder_programu)) << skrot->cel;
        EXPECT_TRUE(fs::equivalent(skrot->katalog_roboczy, folder_programu)) << skrot->katalog_roboczy;
        EXPECT_EQ(skrot->argumenty, p.argumenty);
    }
    // Nic obok skrótu nie zostaje (plik pośredni zapisu).
    for (const auto& wpis : fs::directory_iterator(folder)) {
        EXPECT_THAT(wpis.path().filename().wstring(), ::testing::Not(HasSubstr(L"Zelvano.lnk."))) << wpis.path();
    }

    // First disable removes the shortcut written above; the second finds nothing and must still
    // report success, with a different description.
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
    // Builds a shortcut by hand with only a target and no description, so ustaw has nothing that
    // marks it as its own.
    IShellLinkW* skrot = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(&skrot))));
    skrot->SetPath(ten_program().c_str());
    IPersistFile* zapis = nullptr;
    ASSERT_TRUE(SUCCEEDED(skrot->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&zapis))));
    EXPECT_TRUE(SUCCEEDED(zapis->Save(plik.c_str(), TRUE)));
    zapis->Release();
    skrot->Release();

    // Disabling still counts as done, but the foreign file must stay on disk.
    const auto wynik = start_po_zalogowaniu::ustaw({false, false});
    ASSERT_TRUE(std::holds_alternative<start_po_zalogowaniu::Zrobione>(wynik)) << opis(wynik);
    EXPECT_THAT(opis(wynik), HasSubstr("nie pochodzi z Zelvano, zostaje bez zmian"));
    EXPECT_TRUE(fs::exists(plik));
}

}  // namespace
