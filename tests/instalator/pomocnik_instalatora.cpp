// Pomocnik testu instalatora pod Wine: to, czego z zewnątrz Wine nie da się zrobić ani sprawdzić.
//
//   pomocnik_instalatora wstrzymany PROGRAM PLIK_GOTOWE PLIK_KONCA
//       proces PROGRAM wstrzymany od startu (obraz .exe otwarty jak w działającym programie); gdy istnieje,
//       tworzy PLIK_GOTOWE, a gdy pojawi się PLIK_KONCA, kończy proces i sam wychodzi
//   pomocnik_instalatora autostart      skrót startu po zalogowaniu zapisany przez program (jego jednostką)
//   pomocnik_instalatora obcy_skrot     Zelvano.lnk w Autostarcie z opisem innego programu
//   pomocnik_instalatora cel SKROT      wypisuje program, który wskazuje skrót .lnk, i w drugiej linii
//                                       jego ikonę (plik,numer)
//
// Kod wyjścia 0, gdy się udało; inaczej 1 z opisem na stderr.
#include "start_po_zalogowaniu.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <variant>

namespace {

// Converts UTF-8 to UTF-16. The first call, with length -1, returns the size including the
// terminator ("abc" gives 4), and the string is sized one less. The second call then writes all n
// characters, and the terminator lands in the wstring's own terminating slot. Input that fails to
// convert gives n of 0 and an empty result.
std::wstring szerokie(const char* tekst) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, tekst, -1, nullptr, 0);
    std::wstring wynik(n > 0 ? n - 1 : 0, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, tekst, -1, wynik.data(), n);
    return wynik;
}

// The inverse of szerokie, using the same two-call sizing; it is used only to print shortcut
// fields.
std::string utf8(const std::wstring& tekst) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, tekst.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string wynik(n > 0 ? n - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, tekst.c_str(), -1, wynik.data(), n, nullptr, nullptr);
    return wynik;
}

// Any attributes at all mean the path exists, whether it is a file or a directory.
bool istnieje(const std::wstring& plik) {
    return GetFileAttributesW(plik.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int wstrzymany(const std::wstring& program, const std::wstring& gotowe, const std::wstring& koniec) {
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION proces{};
    // The program path is quoted so that a path with spaces stays one argument. It is kept as a
    // mutable copy because CreateProcessW may write into the command-line buffer.
    std::wstring wiersz = L"\"" + program + L"\"";
    // CREATE_SUSPENDED maps the image but never runs the main thread, so the .exe stays open as in
    // a running program while none of its code executes.
    if (!CreateProcessW(program.c_str(), wiersz.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &start, &proces)) {
        std::fprintf(stderr, "CreateProcessW: błąd %lu\n", GetLastError());
        return 1;
    }
    // The ready file is created, or truncated, only after the process exists, and its handle is
    // closed at once; it is the signal the test waits for.
    HANDLE plik = CreateFileW(gotowe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(plik);
    // Polls every 100 ms, with no time limit, until the end file appears.
    while (!istnieje(koniec)) {
        Sleep(100);
    }
    // TerminateProcess returns before the process is gone, so the wait ensures the image is
    // released before the helper exits.
    TerminateProcess(proces.hProcess, 0);
    WaitForSingleObject(proces.hProcess, INFINITE);
    CloseHandle(proces.hThread);
    CloseHandle(proces.hProcess);
    return 0;
}

int obcy_skrot() {
    PWSTR katalog = nullptr;
    // KF_FLAG_CREATE creates the Startup folder if it is missing. The returned path must be freed
    // with CoTaskMemFree, which happens right after it is copied.
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Startup, KF_FLAG_CREATE, nullptr, &katalog))) {
        std::fprintf(stderr, "brak folderu Autostart\n");
        return 1;
    }
    const std::wstring plik = std::wstring(katalog) + L"\\Zelvano.lnk";
    CoTaskMemFree(katalog);
    IShellLinkW* skrot = nullptr;
    IPersistFile* zapis = nullptr;
    // kod holds the first failing HRESULT, and each later step runs only while it is still a
    // success. Every interface that was actually obtained is released whatever happened.
    HRESULT kod = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&skrot));
    if (SUCCEEDED(kod)) {
        // The results of SetPath and SetDescription are not checked; only creation, QueryInterface
        // and Save decide the exit code.
        skrot->SetPath(L"C:\\windows\\notepad.exe");
        skrot->SetDescription(L"Notatnik na start");
        kod = skrot->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&zapis));
    }
    if (SUCCEEDED(kod)) {
        kod = zapis->Save(plik.c_str(), TRUE);
    }
    if (zapis) {
        zapis->Release();
    }
    if (skrot) {
        skrot->Release();
    }
    if (FAILED(kod)) {
        std::fprintf(stderr, "zapis skrótu: 0x%08lx\n", static_cast<unsigned long>(kod));
        return 1;
    }
    return 0;
}

int cel(const std::wstring& plik) {
    IShellLinkW* skrot = nullptr;
    IPersistFile* odczyt = nullptr;
    // The buffers start zero-filled, and nothing is printed unless every step succeeded.
    wchar_t sciezka[MAX_PATH] = {};
    HRESULT kod = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&skrot));
    if (SUCCEEDED(kod)) {
        kod = skrot->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&odczyt));
    }
    if (SUCCEEDED(kod)) {
        kod = odczyt->Load(plik.c_str(), STGM_READ);
    }
    if (SUCCEEDED(kod)) {
        kod = skrot->GetPath(sciezka, MAX_PATH, nullptr, 0);
    }
    wchar_t ikona[MAX_PATH] = {};
    int numer_ikony = 0;
    if (SUCCEEDED(kod)) {
        kod = skrot->GetIconLocation(ikona, MAX_PATH, &numer_ikony);
    }
    if (odczyt) {
        odczyt->Release();
    }
    if (skrot) {
        skrot->Release();
    }
    if (FAILED(kod)) {
        std::fprintf(stderr, "odczyt skrótu: 0x%08lx\n", static_cast<unsigned long>(kod));
        return 1;
    }
    // Prints two lines: the target path, then the icon file and its index joined by a comma, both
    // in UTF-8.
    std::printf("%s\n%s,%d\n", utf8(sciezka).c_str(), utf8(ikona).c_str(), numer_ikony);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // COM in a single-threaded apartment must be initialized before the shell link objects in
    // obcy_skrot and cel are created.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::string polecenie = argc > 1 ? argv[1] : "";
    // Each command is accepted only with its exact argument count; any mismatch falls through to
    // the usage message.
    if (polecenie == "wstrzymany" && argc == 5) {
        return wstrzymany(szerokie(argv[2]), szerokie(argv[3]), szerokie(argv[4]));
    }
    if (polecenie == "autostart" && argc == 2) {
        // Turns on start after login without full screen. The Blad alternative of the result is
        // the only failure checked.
        const auto wynik = start_po_zalogowaniu::ustaw({.wlaczony = true, .pelny_ekran = false});
        if (const auto* blad = std::get_if<start_po_zalogowaniu::Blad>(&wynik)) {
            std::fprintf(stderr, "%s\n", blad->opis.c_str());
            return 1;
        }
        return 0;
    }
    if (polecenie == "obcy_skrot" && argc == 2) {
        return obcy_skrot();
    }
    if (polecenie == "cel" && argc == 3) {
        return cel(szerokie(argv[2]));
    }
    // Exit code 2 marks bad usage, as distinct from 1 for a command that failed.
    std::fprintf(stderr, "użycie: pomocnik_instalatora wstrzymany|autostart|obcy_skrot|cel ...\n");
    return 2;
}
