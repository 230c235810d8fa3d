// Otoczenie uruchamiacza w Windows: program okienkowy bez własnej konsoli pisze odpowiedź na wiersz poleceń
// do konsoli, z której go uruchomiono; ekran jest zawsze (sesja z pulpitem Windows).
#include "otoczenie.h"

#include <windows.h>
#include <shobjidl.h>

#include <cstdio>

#include "protokol.h"
#include "uruchamiacz.h"

namespace uruchamiacz {

void przygotuj_proces() {
    // Ten sam AppUserModelID co okno pulpitu: pasek zadań łączy je w jedną ikonę.
    SetCurrentProcessExplicitAppUserModelID(protokol::id_aplikacji);
    // Wyjście przekierowane (plik, rura) zostaje; bez niego konsola rodzica, gdy jest.
    const HANDLE wyjscie = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((wyjscie == nullptr || wyjscie == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
        SetConsoleOutputCP(CP_UTF8);
    }
}

void przygotuj_ekran() {}

bool jest_ekran() {
    return true;
}

std::string brak_ekranu(const std::filesystem::path& dziennik) {
    return blad_uruchomienia("Brak pulpitu Windows: Zelvano działa tylko w sesji graficznej", dziennik);
}

std::string opis_katalogu_w_pomocy() {
    return "Bez opcji uruchamia pulpit w folderze użytkownika %LOCALAPPDATA%\\Zelvano,\n"
           "a gdy pulpit już działa, wyciąga jego okno na wierzch. Wyjście pulpitu\n"
           "trafia tylko do dziennika zelvano.log w tym folderze.\n";
}

std::string wiecej_w_pomocy() {
    return "";
}

}  // namespace uruchamiacz
