#pragma once
// Katalogi tylko dla właściciela w Linuksie (mkdir z prawami 0700, jak katalogi XDG): katalog programu
// uruchamiacza i katalog autostartu okna ustawień.
#include <filesystem>
#include <optional>
#include <string>

namespace katalogi {

// Tworzy katalog i brakujące nadrzędne z prawami 0700; praw istniejących nie zmienia. Nic, gdy na końcu
// katalog jest. Inaczej tekst błędu zaczęty od poczatek_bledu: "<poczatek_bledu> <ścieżka>: <strerror>" dla
// pierwszego katalogu po drodze, którego nie dało się utworzyć, albo "<poczatek_bledu> <katalog>", gdy
// w jego miejscu nie ma katalogu (np. zwykły plik). Bez dziennika.
std::optional<std::string> utworz_0700(const std::filesystem::path& katalog, const std::string& poczatek_bledu);

}  // namespace katalogi
