#pragma once
// Chwila końca blokady tokena z komunikatu odmowy usługi (error_message, czas polski) i godzina następnej
// próby do pokazania użytkownikowi. Czyste funkcje: bez zegara, bez plików strefy systemu (na Windows może
// ich nie być) i bez stanu.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace czas_blokady {

// Chwila z error_message odmowy: ostatnia w tekście data z godziną w postaci "YYYY-MM-DD HH:MM:SS" albo
// "DD.MM.YYYY HH:MM:SS", gdziekolwiek stoi (po niej może być np. ".", " CET", " (Europe/Warsaw)",
// "Try again later."), bez cyfry tuż przed nią i tuż po niej; czas polski (z_czasu_polskiego). Data albo
// godzina, której nie ma w kalendarzu, się nie liczy (wtedy wcześniejsza w tekście, jeśli jest). Nic, gdy
// w tekście takiej chwili nie ma.
std::optional<std::chrono::sys_seconds> koniec_blokady_z_komunikatu(std::string_view tekst);

// Czas w Polsce (Europe/Warsaw) jako chwila UTC, według reguły UE obowiązującej tam od 1996 r.: CET
// (UTC+1), a od ostatniej niedzieli marca 01:00 UTC do ostatniej niedzieli października 01:00 UTC CEST
// (UTC+2). Godzina, która jesienią wypada dwa razy, to ta późniejsza (CET); godzina, której wiosną nie ma
// (02:00-02:59), liczy się jak CET, czyli jako 03:00-03:59 CEST. W obu razach późniejsza z możliwych
// chwil: przerwa raczej dłuższa niż za krótka.
std::chrono::sys_seconds z_czasu_polskiego(std::chrono::local_seconds czas);

// Przesunięcie czasu polskiego względem UTC w danej chwili: 1 h (CET) albo 2 h (CEST).
std::chrono::seconds przesuniecie_polskie(std::chrono::sys_seconds chwila);

// Przesunięcie czasu lokalnego jakiejś strefy względem UTC w danej chwili.
using Przesuniecie = std::function<std::chrono::seconds(std::chrono::sys_seconds)>;

// Godzina chwili w strefie o tym przesunięciu, "14:05:30". Gdy ta godzina wypada w tej strefie tego dnia
// dwa razy (jesienna zmiana czasu), za nią przesunięcie, które się liczy: "02:30:00 UTC+1" (albo "UTC+2",
// "UTC-4", "UTC+5:30"), żeby użytkownik wiedział, którą z dwóch ma na myśli.
std::string godzina(std::chrono::sys_seconds chwila, const Przesuniecie& przesuniecie);

}  // namespace czas_blokady
