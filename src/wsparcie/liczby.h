#pragma once
// Liczby zapisane samymi cyframi: teksty ustawień (odczekanie, limit_zapytan), liczby na kafelkach, liczby
// w napisach odpowiedzi usługi (ze znakiem) i pola daty w jej komunikacie. Jeden sposób czytania dla
// wszystkich, żeby ustawienie znaczyło to samo w pętli i w oknie ustawień.
#include <optional>
#include <string>
#include <string_view>

namespace liczby {

// Cyfra ASCII 0-9: jedyne cyfry, jakie czytają funkcje tego pliku (cyfry innych pism, np. arabskie czy
// pełnej szerokości, to bajty spoza ASCII, a nie cyfry).
constexpr bool cyfra(char znak) {
    return znak >= '0' && znak <= '9';
}

// Liczba z tekstu złożonego wyłącznie z cyfr ASCII 0-9 (zera na początku dozwolone: "007" to 7).
// Nic, gdy tekst jest pusty, ma jakikolwiek inny znak (odstęp, znak +/-, przecinek, bajt spoza ASCII)
// albo liczba przekracza najwieksza (także taka, która nie zmieściłaby się w long long).
// Warunek: najwieksza >= 0. Bez dziennika.
std::optional<long long> z_cyfr(std::string_view tekst, long long najwieksza);

// Liczba całkowita z tekstu: najwyżej jeden znak '+' albo '-' na początku, po nim same cyfry ASCII (zera na
// początku dozwolone), w całym zakresie long long, od -9223372036854775808 do 9223372036854775807. Nic, gdy
// po znaku nie ma cyfr (także "", "+", "-"), jest jakikolwiek inny znak albo liczba wychodzi poza zakres.
// Bez dziennika.
std::optional<long long> ze_znakiem(std::string_view tekst);

// Gdy odczekanie nie daje się odczytać jako liczba sekund, pętla czeka tyle.
inline constexpr long long domyslne_odczekanie = 5;
inline constexpr long long najdluzsze_odczekanie = 24 * 3600;

// Sekundy czekania z tekstu ustawienia odczekanie: z_cyfr od 1 do 86400. Wszystko inne (brak wartości,
// pusty tekst, znak spoza cyfr, 0, ponad dobę) daje domyślne 5. Tak samo w pętli i w opisie limitu okna
// ustawień. Bez dziennika.
long long sekundy_odczekania(const std::optional<std::string>& odczekanie);

}  // namespace liczby
