#pragma once
// Liczby zapisane samymi cyframi: teksty ustawień (odczekanie, limit_zapytan) i liczby na kafelkach.
// Jeden sposób czytania dla wszystkich, żeby ustawienie znaczyło to samo w pętli i w oknie ustawień.
#include <optional>
#include <string>
#include <string_view>

namespace liczby {

// Liczba z tekstu złożonego wyłącznie z cyfr ASCII 0-9 (zera na początku dozwolone: "007" to 7).
// Nic, gdy tekst jest pusty, ma jakikolwiek inny znak (odstęp, znak +/-, przecinek, bajt spoza ASCII)
// albo liczba przekracza najwieksza (także taka, która nie zmieściłaby się w long long).
// Warunek: najwieksza >= 0. Bez dziennika.
std::optional<long long> z_cyfr(std::string_view tekst, long long najwieksza);

// Gdy odczekanie nie daje się odczytać jako liczba sekund, pętla czeka tyle.
inline constexpr long long domyslne_odczekanie = 5;
inline constexpr long long najdluzsze_odczekanie = 24 * 3600;

// Sekundy czekania z tekstu ustawienia odczekanie: z_cyfr od 1 do 86400. Wszystko inne (brak wartości,
// pusty tekst, znak spoza cyfr, 0, ponad dobę) daje domyślne 5. Tak samo w pętli i w opisie limitu okna
// ustawień. Bez dziennika.
long long sekundy_odczekania(const std::optional<std::string>& odczekanie);

}  // namespace liczby
