/*
 * Parses ASCII digit strings against an upper bound. wartosc_cyfr builds the unsigned value and
 * rejects overflow before multiplying. z_cyfr and ze_znakiem pass it on, with ze_znakiem stripping
 * one sign and allowing one more for negatives. sekundy_odczekania maps the odczekanie setting to
 * seconds with a fallback of 5.
 */
#include "liczby.h"

#include <limits>

namespace liczby {
namespace {

// Wartość samych cyfr ASCII, najwyżej najwieksza; nic dla pustego tekstu, innego znaku i większej liczby.
std::optional<unsigned long long> wartosc_cyfr(std::string_view tekst, unsigned long long najwieksza) {
    if (tekst.empty()) {
        return std::nullopt;
    }
    unsigned long long wartosc = 0;
    for (const char znak : tekst) {
        if (!cyfra(znak)) {
            return std::nullopt;
        }
        const unsigned wartosc_cyfry = static_cast<unsigned>(znak - '0');
        // Sprawdzone przed mnożeniem: wartość nigdy nie przekracza najwieksza, więc nie przepełnia się.
        if (wartosc_cyfry > najwieksza || wartosc > (najwieksza - wartosc_cyfry) / 10) {
            // Worked example with najwieksza 86400: for "86401", after "8640" the last digit gives
            // (86400-1)/10 = 8639 < 8640, so it is rejected; for "86400", (86400-0)/10 = 8640 is
            // not exceeded, so it passes.
            return std::nullopt;
        }
        wartosc = wartosc * 10 + wartosc_cyfry;
    }
    return wartosc;
}

}  // namespace

std::optional<long long> z_cyfr(std::string_view tekst, long long najwieksza) {
    const std::optional<unsigned long long> wartosc = wartosc_cyfr(tekst, static_cast<unsigned long long>(najwieksza));
    if (!wartosc) {
        return std::nullopt;
    }
    // The value never exceeds najwieksza, a long long, so the cast back keeps it exactly.
    return static_cast<long long>(*wartosc);
}

std::optional<long long> ze_znakiem(std::string_view tekst) {
    // ujemna is read before the sign is removed; "+" or "-" alone leaves an empty text, which
    // wartosc_cyfr rejects.
    const bool ujemna = !tekst.empty() && tekst.front() == '-';
    if (!tekst.empty() && (tekst.front() == '+' || tekst.front() == '-')) {
        tekst.remove_prefix(1);
    }
    constexpr unsigned long long najwieksza = std::numeric_limits<long long>::max();
    // Ujemna sięga o jeden dalej: -9223372036854775808.
    const std::optional<unsigned long long> modul = wartosc_cyfr(tekst, ujemna ? najwieksza + 1 : najwieksza);
    if (!modul) {
        return std::nullopt;
    }
    if (!ujemna) {
        return static_cast<long long>(*modul);
    }
    // Negating via modul - 1 keeps 2^63 out of long long: modul 5 gives -4 - 1 = -5, and 2^63
    // gives the minimum value.
    return *modul == 0 ? 0 : -static_cast<long long>(*modul - 1) - 1;
}

long long sekundy_odczekania(const std::optional<std::string>& odczekanie) {
    if (!odczekanie) {
        return domyslne_odczekanie;
    }
    const std::optional<long long> sekundy = z_cyfr(*odczekanie, najdluzsze_odczekanie);
    // Zero is rejected here as well, so "0", "00" and "86401" all give 5.
    return sekundy && *sekundy > 0 ? *sekundy : domyslne_odczekanie;
}

}  // namespace liczby
