#pragma once
// Jedna droga do pulpitu: przez uruchamiacz, który daje mu katalog użytkownika z ustawieniami, pilnuje
// jednego pulpitu naraz i zbiera jego dziennik. Pulpit uruchomiony inaczej (w Windows dwuklik
// w zelvano-pulpit.exe w folderze instalacji) otworzyłby drugi pulpit obok działającego, z pustymi
// ustawieniami w nowym zelvano.db w folderze programu. Jedna umowa dla każdego systemu; część systemowa
// w droga_startu_windows.cpp (proces nadrzędny, AppUserModelID) i droga_startu_linux.cpp (pulpit leży
// w lib/zelvano/, gdzie nikt go nie klika, a testy całości uruchamiają go wprost: bez odmowy).
#include <filesystem>
#include <optional>
#include <string>

class QWidget;

namespace droga_startu {

// Stałe teksty: powiadomienie, po którym pulpit uruchomiony nie przez uruchamiacz kończy się (Windows).
inline constexpr const char* tytul_odmowy = "Zelvano";
inline constexpr const char* tresc_odmowy =
    "Zelvano uruchamia się z menu Start albo plikiem zelvano.exe z folderu programu. Plik zelvano-pulpit.exe "
    "działa tylko uruchomiony przez niego";

// Czy proces nadrzędny tego procesu to program z pliku program (ten sam plik, nie ten sam napis ścieżki);
// false także, gdy rodzica nie da się ustalić. Nie rzuca.
bool uruchomiony_przez(const std::filesystem::path& program);

// true, gdy pulpit może działać: uruchomił go uruchamiacz z jego folderu (Windows: zelvano.exe obok
// zelvano-pulpit.exe) albo rodzica nie da się sprawdzić (wtedy bez odmowy: nic nie wiadomo na pewno);
// Linux: zawsze. Wołane przed czymkolwiek, co tworzy pliki.
bool moze_dzialac();

// Okno główne pulpitu przedstawia się systemowi jako uruchamiacz (Windows: AppUserModelID
// protokol::id_aplikacji
// procesu i okna oraz polecenie ponownego uruchomienia zelvano.exe, więc „Przypnij do paska zadań” przypina
// uruchamiacz; Linux: nic). Na wątku GUI, po powstaniu okna; nie zawodzi głośno.
void przedstaw_okno(QWidget* okno);

}  // namespace droga_startu
