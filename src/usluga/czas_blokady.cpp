#include "czas_blokady.h"

#include <cstdio>
#include <cstdlib>

#include "liczby.h"

namespace czas_blokady {
namespace {

using namespace std::chrono;

// Ostatnia niedziela miesiąca, 01:00 UTC: wtedy w całej UE zmienia się czas.
sys_seconds zmiana_czasu(year rok, month miesiac) {
    return sys_days(rok / miesiac / Sunday[last]) + 1h;
}

bool czas_letni(sys_seconds chwila) {
    const year rok = year_month_day(floor<days>(chwila)).year();
    return chwila >= zmiana_czasu(rok, March) && chwila < zmiana_czasu(rok, October);
}

// Pole daty albo godziny: ile znaków od pozycji od jako liczba; nic, gdy to nie same cyfry.
std::optional<long long> pole(std::string_view tekst, std::size_t od, std::size_t ile) {
    return liczby::z_cyfr(tekst.substr(od, ile), 9999);
}

constexpr std::size_t dlugosc = 19;  // YYYY-MM-DD HH:MM:SS i DD.MM.YYYY HH:MM:SS

// Chwila lokalna z 19 znaków c w jednej z dwóch postaci; nic, gdy to nie ta postać albo nie ma takiego dnia
// czy godziny.
std::optional<local_seconds> chwila_z(std::string_view c) {
    std::optional<long long> r, mies, dz;
    if (c[4] == '-' && c[7] == '-') {
        r = pole(c, 0, 4);
        mies = pole(c, 5, 2);
        dz = pole(c, 8, 2);
    } else if (c[2] == '.' && c[5] == '.') {
        dz = pole(c, 0, 2);
        mies = pole(c, 3, 2);
        r = pole(c, 6, 4);
    } else {
        return std::nullopt;
    }
    if (c[10] != ' ' || c[13] != ':' || c[16] != ':') {
        return std::nullopt;
    }
    const std::optional<long long> godz = pole(c, 11, 2);
    const std::optional<long long> min = pole(c, 14, 2);
    const std::optional<long long> sek = pole(c, 17, 2);
    if (!r || !mies || !dz || !godz || *godz > 23 || !min || *min > 59 || !sek || *sek > 59) {
        return std::nullopt;
    }
    const year_month_day data{year(static_cast<int>(*r)), month(static_cast<unsigned>(*mies)),
                              day(static_cast<unsigned>(*dz))};
    if (!data.ok()) {
        return std::nullopt;
    }
    return local_days(data) + hours(*godz) + minutes(*min) + seconds(*sek);
}

// Przesunięcie jako "UTC+1", "UTC-4", "UTC+5:30".
std::string opis_przesuniecia(seconds przesuniecie) {
    const long long s = przesuniecie.count();
    const long long bez_znaku = std::llabs(s);
    char tekst[24];
    if (bez_znaku % 3600 == 0) {
        std::snprintf(tekst, sizeof tekst, "UTC%c%lld", s < 0 ? '-' : '+', bez_znaku / 3600);
    } else {
        std::snprintf(tekst, sizeof tekst, "UTC%c%lld:%02lld", s < 0 ? '-' : '+', bez_znaku / 3600,
                      bez_znaku % 3600 / 60);
    }
    return tekst;
}

}  // namespace

sys_seconds z_czasu_polskiego(local_seconds czas) {
    const sys_seconds zimowy(czas.time_since_epoch() - 1h);
    if (!czas_letni(zimowy)) {
        return zimowy;  // zwykły czas zimowy, także późniejsza z dwóch jesiennych godzin
    }
    const sys_seconds letni(czas.time_since_epoch() - 2h);
    if (czas_letni(letni)) {
        return letni;
    }
    return zimowy;  // godzina, której wiosną nie ma
}

seconds przesuniecie_polskie(sys_seconds chwila) {
    return czas_letni(chwila) ? 2h : 1h;
}

std::optional<sys_seconds> koniec_blokady_z_komunikatu(std::string_view tekst) {
    if (tekst.size() < dlugosc) {
        return std::nullopt;
    }
    for (std::size_t od = tekst.size() - dlugosc + 1; od-- > 0;) {
        if ((od > 0 && liczby::cyfra(tekst[od - 1])) ||
            (od + dlugosc < tekst.size() && liczby::cyfra(tekst[od + dlugosc]))) {
            continue;
        }
        if (const std::optional<local_seconds> chwila = chwila_z(tekst.substr(od, dlugosc))) {
            return z_czasu_polskiego(*chwila);
        }
    }
    return std::nullopt;
}

std::string godzina(sys_seconds chwila, const Przesuniecie& przesuniecie) {
    const seconds tu = przesuniecie(chwila);
    const local_seconds lokalna(chwila.time_since_epoch() + tu);
    // Ta sama godzina lokalna w innej chwili: przy zmianie czasu w pobliżu (najwyżej kilka godzin) przesunięcie
    // przed nią albo po niej jest inne, a chwila z tym przesunięciem daje tę samą godzinę.
    bool podwojna = false;
    for (const seconds inne : {przesuniecie(chwila - 3h), przesuniecie(chwila + 3h)}) {
        const sys_seconds druga(lokalna.time_since_epoch() - inne);
        if (inne != tu && druga != chwila && przesuniecie(druga) == inne) {
            podwojna = true;
        }
    }
    const seconds w_dniu = lokalna - floor<days>(lokalna);
    const hh_mm_ss<seconds> g(w_dniu);
    char tekst[16];
    std::snprintf(tekst, sizeof tekst, "%02d:%02d:%02d", static_cast<int>(g.hours().count()),
                  static_cast<int>(g.minutes().count()), static_cast<int>(g.seconds().count()));
    return podwojna ? std::string(tekst) + " " + opis_przesuniecia(tu) : std::string(tekst);
}

}  // namespace czas_blokady
