#include "liczby.h"

namespace liczby {

std::optional<long long> z_cyfr(std::string_view tekst, long long najwieksza) {
    if (tekst.empty()) {
        return std::nullopt;
    }
    long long wartosc = 0;
    for (const char znak : tekst) {
        if (znak < '0' || znak > '9') {
            return std::nullopt;
        }
        const int cyfra = znak - '0';
        // Sprawdzone przed mnożeniem: wartość nigdy nie przekracza najwieksza, więc nie przepełnia się.
        if (wartosc > najwieksza / 10 || wartosc * 10 > najwieksza - cyfra) {
            return std::nullopt;
        }
        wartosc = wartosc * 10 + cyfra;
    }
    return wartosc;
}

long long sekundy_odczekania(const std::optional<std::string>& odczekanie) {
    if (!odczekanie) {
        return domyslne_odczekanie;
    }
    const std::optional<long long> sekundy = z_cyfr(*odczekanie, najdluzsze_odczekanie);
    return sekundy && *sekundy > 0 ? *sekundy : domyslne_odczekanie;
}

}  // namespace liczby
