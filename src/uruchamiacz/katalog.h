#pragma once
// Katalog użytkownika i pliki instalacji widziane z uruchamiacza: gdzie leży pulpit i jego dane, gdzie
// pracuje, jak katalog powstaje i skąd bierze data/. Jedna umowa dla każdego systemu; część systemowa
// w katalog_linux.cpp (katalog XDG z prawami 0700, data/ jako dowiązanie do instalacji) i katalog_windows.cpp
// (%LOCALAPPDATA%\Zelvano, data\ jako kopia plików instalacji).
#include <filesystem>
#include <optional>
#include <string>

namespace uruchamiacz {

// Pliki instalacji: program pulpitu i katalog jego danych (noty.wav, ikona.ico).
struct Instalacja {
    std::filesystem::path program;
    std::filesystem::path dane;
};

// Pliki instalacji szukane względem uruchamiacza, więc instalację da się przenieść w inne miejsce. Linux:
// uruchamiacz <prefiks>/bin/zelvano, pulpit <prefiks>/lib/zelvano/zelvano, dane <prefiks>/share/zelvano.
// Windows: pulpit zelvano-pulpit.exe i dane data\ w folderze uruchamiacza.
Instalacja instalacja_obok(const std::filesystem::path& uruchamiacz);

// Ścieżka pliku tego programu; pusta, gdy system jej nie podaje.
std::filesystem::path ten_program();

// Czy program instalacji jest na miejscu jako plik do uruchomienia.
bool jest_program(const std::filesystem::path& program);

// Katalog użytkownika, w którym pracuje pulpit. Linux: z $XDG_DATA_HOME albo katalogu domowego ($HOME, a bez
// niego z bazy kont), jak katalog_uzytkownika(xdg, home). Windows: Zelvano w folderze danych lokalnych
// (FOLDERID_LocalAppData). Nic, gdy go nie da się ustalić.
std::optional<std::filesystem::path> katalog_uzytkownika();

// Tworzy katalog (brakujące nadrzędne też) tylko dla właściciela tam, gdzie system ma prawa plików (Linux:
// 0700; istniejący katalog traci prawa grupy i innych, gdy się da). W Windows folder danych lokalnych
// użytkownika już chroni go przed innymi. Istniejący katalog to sukces. Nic albo tekst błędu.
std::optional<std::string> utworz_katalog(const std::filesystem::path& katalog);

// Ustawia data/ istniejącego katalogu na pliki instalacji dane. Linux: dowiązanie (zob. przygotuj_katalog).
// Windows: kopia; każdy plik instalacji, którego w data\ nie ma albo który ma inną treść (aktualizacja
// programu), jest kopiowany na miejsce w całości, a własne pliki użytkownika w data\ i wszystko poza tym
// folderem (zelvano.db, dziennik) zostają. Zwykły plik o nazwie data jest wymieniany na katalog danych. Nic albo
// tekst błędu.
std::optional<std::string> przygotuj_dane(const std::filesystem::path& katalog, const std::filesystem::path& dane);

}  // namespace uruchamiacz
