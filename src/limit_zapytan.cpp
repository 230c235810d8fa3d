/*
 * Keeps one request limiter for the whole process in a single Stan guarded by one mutex. zajmij
 * and miejsce_na_ponowienie add a running Zapytanie for each request, and the Miejsce deleter
 * marks it finished at its end time; it stops counting only 60 s after that. odmowa starts a
 * pause, either doubling or until the time parsed from the refusal text, and dobra_odpowiedz ends
 * it only for a request numbered after the refusal. poczatek_cyklu and koniec_cyklu measure one
 * loop cycle without its waiting, and odswiezanie_co turns that into a real refresh interval.
 */
#include "limit_zapytan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <vector>

#include "liczby.h"

namespace limit_zapytan {

// Carries only the request number, which the deleter uses to find the matching Zapytanie.
struct Wpis {
    std::uint64_t numer = 0;
};

namespace {

using Chwila = czekanie::Zegar::time_point;
using namespace std::chrono_literals;

// Zapytanie w minucie: trwające albo zakończone w chwili koniec.
struct Zapytanie {
    std::uint64_t numer = 0;
    // Stays true until the Miejsce is released; koniec means nothing while it is true.
    bool trwa = true;
    Chwila koniec{};
};

// Every field is read and written only with blokada held.
struct Stan {
    std::mutex blokada;
    int na_minute = domyslny_limit;
    std::vector<Zapytanie> zapytania;  // najwyżej limit + kilka trwających, więc przegląd całości jest tani
    // Numbering starts at 1, so numer() returning 0 for an empty Miejsce never matches a real
    // request.
    std::uint64_t nastepny_numer = 1;

    // Numer kolejnych ustaw_limit: odczyt pętli, w którego trakcie ktoś ustawił limit, przepada.
    std::uint64_t zmiany_limitu = 0;

    // koniec_przerwy is on the monotonic clock; koniec_blokady is the wall-clock time from the
    // refusal text, set only when one was found.
    std::optional<Chwila> koniec_przerwy;
    std::optional<std::chrono::sys_seconds> koniec_blokady;
    std::string tekst_odmowy;
    std::chrono::seconds nastepna_przerwa = pierwsza_przerwa;
    // Pierwszy numer zapytania zajętego po odmowie, która zaczęła ostatnią przerwę: tylko odpowiedź
    // "SUCCESS" na takie zapytanie mówi, że blokada minęła.
    std::uint64_t numer_po_odmowie = 0;

    bool w_cyklu = false;
    Chwila poczatek_cyklu{};
    int zapytania_cyklu = 0;
    std::chrono::nanoseconds czekanie_cyklu{0};
    std::optional<Cykl> ostatni;
};

Stan& stan() {
    // Żyje do końca procesu: wątki pętli i mrugnięć nie są zatrzymywane przy wyjściu.
    static Stan& s = *new Stan;
    return s;
}

// Usuwa zapytania, które wyszły z minuty; oddaje, ile zostało.
int w_minucie(Stan& s, Chwila teraz) {
    // Running requests are never removed, however old. A request finished at t=10 s still counts
    // at 69.9 s and is gone at 70 s.
    std::erase_if(s.zapytania, [teraz](const Zapytanie& z) { return !z.trwa && z.koniec + okno <= teraz; });
    return static_cast<int>(s.zapytania.size());
}

// Za ile zwolni się najbliższe miejsce; trwające zapytania zwalniają je dopiero po swoim końcu,
// więc gdy trwają same takie, krótka przerwa i sprawdzenie od nowa.
std::chrono::milliseconds do_wolnego_miejsca(const Stan& s, Chwila teraz) {
    std::optional<Chwila> najblizsza;
    for (const Zapytanie& z : s.zapytania) {
        // Only finished requests have a known expiry; the earliest one frees the next slot.
        if (!z.trwa && (!najblizsza || z.koniec + okno < *najblizsza)) {
            najblizsza = z.koniec + okno;
        }
    }
    if (!najblizsza) {
        return 100ms;
    }
    const auto zostalo = std::chrono::ceil<std::chrono::milliseconds>(*najblizsza - teraz);
    // Rounding up avoids waking before the slot frees, and the 1 ms floor keeps the caller from
    // spinning. For example, 0.3 ms left gives 1 ms.
    return std::max(zostalo, 1ms);
}

std::optional<Przerwa> przerwa_w(const Stan& s, Chwila teraz) {
    // An expired pause is never cleared here; it simply stops being reported once teraz reaches
    // its end.
    if (s.koniec_przerwy && teraz < *s.koniec_przerwy) {
        return Przerwa{s.tekst_odmowy, *s.koniec_przerwy, s.koniec_blokady};
    }
    return std::nullopt;
}

Miejsce zajmij_w(Stan& s) {
    // The caller must hold blokada, since the number and the vector change together.
    const std::uint64_t numer = s.nastepny_numer++;
    s.zapytania.push_back(Zapytanie{numer, true, {}});
    return Miejsce(new Wpis{numer});
}

}  // namespace

// Takes blokada itself, so a Miejsce must not be destroyed while blokada is held. If wyczysc
// already dropped the entry, nothing is found and the Wpis is only freed.
void Koniec_zapytania::operator()(Wpis* wpis) const {
    Stan& s = stan();
    const Chwila teraz = czekanie::teraz();
    {
        std::lock_guard<std::mutex> lock(s.blokada);
        for (Zapytanie& z : s.zapytania) {
            if (z.numer == wpis->numer) {
                z.trwa = false;
                z.koniec = teraz;
                break;
            }
        }
    }
    delete wpis;
}

int limit_z_ustawienia(const std::optional<std::string>& tekst) {
    // Najwyżej trzy cyfry: "0100" to nie limit (dotąd nigdy nim nie był).
    if (!tekst || tekst->size() > 3) {
        return domyslny_limit;
    }
    const std::optional<long long> wartosc = liczby::z_cyfr(*tekst, najwiekszy_limit);
    // If z_cyfr gives no value, or a value below 1, the default is used.
    return wartosc && *wartosc >= 1 ? static_cast<int>(*wartosc) : domyslny_limit;
}

void ustaw_limit(int na_minute) {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    // Out-of-range values fall back to the default, so both 0 and 150 give 60.
    s.na_minute = na_minute >= 1 && na_minute <= najwiekszy_limit ? na_minute : domyslny_limit;
    ++s.zmiany_limitu;
}

int limit() {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    return s.na_minute;
}

int zajete_w_minucie() {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    return w_minucie(s, czekanie::teraz());
}

void wczytaj_limit(const std::function<std::optional<std::string>()>& odczyt) {
    Stan& s = stan();
    std::uint64_t przed = 0;
    {
        std::lock_guard<std::mutex> lock(s.blokada);
        przed = s.zmiany_limitu;
    }
    // The setting is read outside the lock because odczyt may be slow. The result is dropped if
    // ustaw_limit ran in the meantime, since zmiany_limitu changed.
    const int na_minute = limit_z_ustawienia(odczyt());
    std::lock_guard<std::mutex> lock(s.blokada);
    if (s.zmiany_limitu == przed) {
        s.na_minute = na_minute;
    }
}

int zapas(int na_minute) {
    // For example, 60 gives 3, 8 gives 2 and 3 gives 0. Because of this, limit minus reserve is at
    // least 1 for every limit of 1 or more.
    return std::clamp(na_minute / 4, 0, 3);
}

Zgoda zajmij(Kto kto) {
    Stan& s = stan();
    for (;;) {
        std::chrono::milliseconds czekaj{0};
        {
            std::lock_guard<std::mutex> lock(s.blokada);
            const Chwila teraz = czekanie::teraz();
            // Checked on every pass, so a pause that began while the loop slept returns Przerwa
            // instead of a slot.
            if (auto p = przerwa_w(s, teraz)) {
                return std::move(*p);
            }
            const int zajete = w_minucie(s, teraz);
            // The window may use the whole limit, including the loop's reserve, and is never
            // counted in the cycle.
            if (kto == Kto::okno) {
                if (zajete >= s.na_minute) {
                    return Pelny{};
                }
                return zajmij_w(s);
            }
            // With a limit of 60 the reserve is 3, so the loop takes a slot only while fewer than
            // 57 are in the minute.
            if (zajete < s.na_minute - zapas(s.na_minute)) {
                if (s.w_cyklu) {
                    ++s.zapytania_cyklu;
                }
                return zajmij_w(s);
            }
            czekaj = do_wolnego_miejsca(s, teraz);
        }
        // The sleep happens outside the lock. Its measured length is added to the cycle's waiting
        // so that koniec_cyklu can subtract it from the work time.
        const Chwila przed = czekanie::teraz();
        czekanie::spij(czekaj);
        const auto czekano = czekanie::teraz() - przed;
        std::lock_guard<std::mutex> lock(s.blokada);
        if (s.w_cyklu) {
            s.czekanie_cyklu += czekano;
        }
    }
}

// A version that never waits, for either caller: it appends a slot to miejsca and returns false
// during a pause or when the caller's share of the limit is full.
bool miejsce_na_ponowienie(Kto kto, std::vector<Miejsce>& miejsca) {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    const Chwila teraz = czekanie::teraz();
    if (przerwa_w(s, teraz)) {
        return false;
    }
    const int zajete = w_minucie(s, teraz);
    const int wolno = kto == Kto::okno ? s.na_minute : s.na_minute - zapas(s.na_minute);
    if (zajete >= wolno) {
        return false;
    }
    if (kto == Kto::petla && s.w_cyklu) {
        ++s.zapytania_cyklu;
    }
    miejsca.push_back(zajmij_w(s));
    return true;
}

Numer numer(const Miejsce& miejsce) {
    return miejsce ? miejsce->numer : 0;
}

void odmowa(std::string tekst) {
    // Chwila z komunikatu jest czasem ściennym, przerwa liczy się zegarem monotonicznym: przeliczenie
    // przez odstęp od teraz na obu zegarach.
    const auto sciana = std::chrono::system_clock::now();
    std::optional<std::chrono::sys_seconds> koniec_blokady = koniec_blokady_z_komunikatu(tekst);
    // A time already past, or further away than najdalsza_blokada, is ignored and the doubling
    // pause is used instead.
    if (koniec_blokady && (*koniec_blokady <= sciana || *koniec_blokady > sciana + najdalsza_blokada)) {
        koniec_blokady.reset();
    }
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    const Chwila teraz = czekanie::teraz();
    s.tekst_odmowy = std::move(tekst);
    const bool trwa = przerwa_w(s, teraz).has_value();
    std::optional<Chwila> koniec;
    if (koniec_blokady) {
        // For example, if the text says 14:05:00 and the wall clock shows 14:04:30, the pause ends
        // 30 s from now on the monotonic clock plus zapas_po_blokadzie.
        koniec = teraz + std::chrono::ceil<czekanie::Zegar::duration>(*koniec_blokady - sciana) + zapas_po_blokadzie;
        if (trwa) {
            // Późniejsza odmowa zapytania, które trwało: przerwa nie kończy się przed podaną chwilą.
            if (*koniec > *s.koniec_przerwy) {
                s.koniec_przerwy = koniec;
                s.koniec_blokady = koniec_blokady;
            }
            // Extending a running pause neither doubles nastepna_przerwa nor moves
            // numer_po_odmowie.
            return;
        }
    } else if (trwa) {
        // A refusal with no time during a running pause only replaces the stored text.
        return;
    } else {
        koniec = teraz + s.nastepna_przerwa;
    }
    s.koniec_przerwy = koniec;
    s.koniec_blokady = koniec_blokady;
    // Successive pauses are 60, 120, 240, 480 and then always 600 s.
    s.nastepna_przerwa = std::min<std::chrono::seconds>(s.nastepna_przerwa * 2, najdluzsza_przerwa);
    // This is the number the next slot will get, so requests already in flight at the refusal
    // cannot end the pause.
    s.numer_po_odmowie = s.nastepny_numer;
}

void dobra_odpowiedz(Numer numer_zapytania) {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    // For example, if the refusal came when nastepny_numer was 42, a SUCCESS for request 41 is
    // ignored and one for 42 ends the pause.
    if (numer_zapytania < s.numer_po_odmowie) {
        return;
    }
    s.koniec_przerwy.reset();
    s.koniec_blokady.reset();
    s.nastepna_przerwa = pierwsza_przerwa;
}

std::optional<Przerwa> przerwa() {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    return przerwa_w(s, czekanie::teraz());
}

std::string godzina_proby(const Przerwa& przerwa) {
    std::time_t kiedy = 0;
    if (przerwa.koniec_blokady) {
        kiedy = std::chrono::system_clock::to_time_t(*przerwa.koniec_blokady);
    } else {
        // Clamped to zero, so an already ended pause shows the current time.
        const auto zostalo = std::max(przerwa.koniec - czekanie::teraz(), czekanie::Zegar::duration::zero());
        kiedy = std::chrono::system_clock::to_time_t(
            std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(zostalo));
    }
    std::tm lokalny{};
    localtime_r(&kiedy, &lokalny);
    char tekst[16];
    // "HH:MM:SS" takes 8 characters plus the terminator, which fits in 16.
    std::strftime(tekst, sizeof tekst, "%H:%M:%S", &lokalny);
    return tekst;
}

namespace {

// Ostatnia niedziela miesiąca, 01:00 UTC: wtedy w całej UE zmienia się czas.
std::chrono::sys_seconds zmiana_czasu(std::chrono::year rok, std::chrono::month miesiac) {
    using namespace std::chrono;
    // This is the date of the last Sunday, with 1 h added on top of midnight UTC.
    return sys_days(rok / miesiac / Sunday[last]) + 1h;
}

bool czas_letni(std::chrono::sys_seconds chwila) {
    using namespace std::chrono;
    const year rok = year_month_day(floor<days>(chwila)).year();
    // The year comes from the instant itself, and summer time covers the span from the March
    // change to the October change.
    return chwila >= zmiana_czasu(rok, March) && chwila < zmiana_czasu(rok, October);
}

// Liczba z dwóch albo czterech cyfr na pozycji od; -1, gdy to nie same cyfry.
int cyfry_w(std::string_view tekst, std::size_t od, std::size_t ile) {
    // All callers stay inside the 19-character slice checked by its caller.
    int wartosc = 0;
    for (std::size_t i = od; i < od + ile; ++i) {
        if (tekst[i] < '0' || tekst[i] > '9') {
            return -1;
        }
        wartosc = wartosc * 10 + (tekst[i] - '0');
    }
    return wartosc;
}

}  // namespace

std::chrono::sys_seconds z_czasu_polskiego(std::chrono::local_seconds czas) {
    using namespace std::chrono;
    // Polish winter time is UTC+1 and summer time is UTC+2. On the autumn change day, local 02:30
    // gives zimowy 01:30 UTC, which is not summer time, so the later hour wins.
    const sys_seconds zimowy(czas.time_since_epoch() - 1h);
    if (!czas_letni(zimowy)) {
        return zimowy;  // zwykły czas zimowy, także późniejsza z dwóch jesiennych godzin
    }
    const sys_seconds letni(czas.time_since_epoch() - 2h);
    if (czas_letni(letni)) {
        return letni;
    }
    // On the spring change day, local 02:30 gives letni 00:30 UTC, which is still winter, so the
    // function falls back to zimowy.
    return zimowy;  // godzina, której wiosną nie ma
}

std::optional<std::chrono::sys_seconds> koniec_blokady_z_komunikatu(std::string_view tekst) {
    using namespace std::chrono;
    // Trailing spaces and line ends are trimmed so that the timestamp can be the last 19
    // characters.
    while (!tekst.empty() && (tekst.back() == ' ' || tekst.back() == '\t' || tekst.back() == '\n' || tekst.back() == '\r')) {
        tekst.remove_suffix(1);
    }
    constexpr std::size_t dlugosc = 19;  // YYYY-MM-DD HH:MM:SS
    if (tekst.size() < dlugosc) {
        return std::nullopt;
    }
    const std::size_t od = tekst.size() - dlugosc;
    // A digit just before the slice would make this part of a longer number, such as 12024, so it
    // is rejected.
    if (od > 0 && tekst[od - 1] >= '0' && tekst[od - 1] <= '9') {
        return std::nullopt;
    }
    const std::string_view c = tekst.substr(od);
    if (c[4] != '-' || c[7] != '-' || c[10] != ' ' || c[13] != ':' || c[16] != ':') {
        return std::nullopt;
    }
    const int r = cyfry_w(c, 0, 4);
    const int mies = cyfry_w(c, 5, 2);
    const int dz = cyfry_w(c, 8, 2);
    const int godz = cyfry_w(c, 11, 2);
    const int min = cyfry_w(c, 14, 2);
    const int sek = cyfry_w(c, 17, 2);
    // Month and day ranges are left to data.ok() below, which also rejects dates like 2023-02-29.
    if (r < 0 || mies < 0 || dz < 0 || godz < 0 || godz > 23 || min < 0 || min > 59 || sek < 0 || sek > 59) {
        return std::nullopt;
    }
    const year_month_day data{year(r), month(static_cast<unsigned>(mies)), day(static_cast<unsigned>(dz))};
    if (!data.ok()) {
        return std::nullopt;
    }
    return z_czasu_polskiego(local_days(data) + hours(godz) + minutes(min) + seconds(sek));
}

// Calling it again without koniec_cyklu restarts the cycle and drops its counts.
void poczatek_cyklu() {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    s.w_cyklu = true;
    s.poczatek_cyklu = czekanie::teraz();
    s.zapytania_cyklu = 0;
    s.czekanie_cyklu = std::chrono::nanoseconds::zero();
}

void koniec_cyklu() {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    // A koniec without a poczatek, or a second koniec, keeps the previous result.
    if (!s.w_cyklu) {
        return;
    }
    s.w_cyklu = false;
    const auto praca = czekanie::teraz() - s.poczatek_cyklu - s.czekanie_cyklu;
    // Work is the elapsed time minus the loop's waiting for slots, floored at zero.
    s.ostatni = Cykl{s.zapytania_cyklu,
                     std::max(std::chrono::duration_cast<std::chrono::milliseconds>(praca), 0ms)};
}

std::optional<Cykl> ostatni_cykl() {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    return s.ostatni;
}

// For example, 30 requests, 2000 ms of work, a 10 s wait and a limit of 60 give a loop share of
// 57; 60·30/57 ≈ 31.6 beats 12.0, so the result is 32 s.
std::chrono::seconds odswiezanie_co(const Cykl& cykl, long long odczekanie_s, int na_minute) {
    // The floor of 1 keeps the division defined for any na_minute passed in.
    const int dla_petli = std::max(1, na_minute - zapas(na_minute));
    const double zwykle = static_cast<double>(odczekanie_s) + static_cast<double>(cykl.praca.count()) / 1000.0;
    const double w_limicie = 60.0 * cykl.zapytania / dla_petli;
    return std::chrono::seconds(std::llround(std::max(zwykle, w_limicie)));
}

std::chrono::milliseconds do_miejsca_okna() {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    const Chwila teraz = czekanie::teraz();
    if (const auto p = przerwa_w(s, teraz)) {
        return std::max(std::chrono::ceil<std::chrono::milliseconds>(p->koniec - teraz), 1ms);
    }
    if (w_minucie(s, teraz) >= s.na_minute) {
        return do_wolnego_miejsca(s, teraz);
    }
    // Only the window's full limit is checked here; the loop's reserve does not apply to it.
    return 0ms;
}

// nastepny_numer and zmiany_limitu are kept, so request numbers stay unique across clears.
void wyczysc() {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    s.na_minute = domyslny_limit;
    s.zapytania.clear();
    s.koniec_przerwy.reset();
    s.koniec_blokady.reset();
    s.tekst_odmowy.clear();
    s.nastepna_przerwa = pierwsza_przerwa;
    s.numer_po_odmowie = 0;
    s.w_cyklu = false;
    s.zapytania_cyklu = 0;
    s.czekanie_cyklu = std::chrono::nanoseconds::zero();
    s.ostatni.reset();
}

}  // namespace limit_zapytan
