/*
 * Enforces a process-wide per-minute request limit shared by the loop and the window, and tracks
 * pauses after the service refuses requests. All state sits in one Stan behind a mutex. zajmij
 * hands out a Miejsce, whose deleter marks the request as ended so its slot stays counted for a
 * further okno. odmowa starts or extends a pause with doubling backoff, and only dobra_odpowiedz
 * for a request numbered after that refusal ends it. poczatek_cyklu and koniec_cyklu bracket one
 * loop cycle to count its requests and its work time without sleeping.
 */
#include "limit_zapytan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <vector>

#include "czas_blokady.h"
#include "liczby.h"

namespace limit_zapytan {

// Token owned by a Miejsce; numer matches the Zapytanie it was created with, so the deleter can
// find that entry.
struct Wpis {
    std::uint64_t numer = 0;
};

namespace {

using Chwila = czekanie::Zegar::time_point;
using namespace std::chrono_literals;

// Najdłuższe jedno uśpienie pętli czekającej na miejsce; potem sprawdza limit i minutę od nowa.
constexpr std::chrono::milliseconds najdluzsze_czekanie_naraz{250};

// Zapytanie w minucie: trwające albo zakończone w chwili koniec.
struct Zapytanie {
    // Numbers start at 1, so numer 0 from numer() means no place was held.
    std::uint64_t numer = 0;
    // While trwa is true the entry is never removed from the minute, however long the request
    // runs; koniec is meaningful only after it ends.
    bool trwa = true;
    Chwila koniec{};
};

struct Stan {
    std::mutex blokada;
    int na_minute = domyslny_limit;
    std::vector<Zapytanie> zapytania;  // najwyżej limit + kilka trwających, więc przegląd całości jest tani
    std::uint64_t nastepny_numer = 1;

    // Numer kolejnych ustaw_limit: odczyt pętli, w którego trakcie ktoś ustawił limit, przepada.
    std::uint64_t zmiany_limitu = 0;

    std::optional<Chwila> koniec_przerwy;
    std::optional<std::chrono::sys_seconds> koniec_blokady;
    std::string tekst_odmowy;
    // Doubles with each fresh pause up to najdluzsza_przerwa and returns to pierwsza_przerwa after
    // a qualifying good answer.
    std::chrono::seconds nastepna_przerwa = pierwsza_przerwa;
    // Pierwszy numer zapytania zajętego po odmowie, która zaczęła ostatnią przerwę: tylko odpowiedź
    // "SUCCESS" na takie zapytanie mówi, że blokada minęła.
    std::uint64_t numer_po_odmowie = 0;

    // Cycle statistics, counted only for the loop between poczatek_cyklu and koniec_cyklu.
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
    // An entry leaves only okno after it ended; for example, a request finished at t still holds a
    // place until t + okno.
    std::erase_if(s.zapytania, [teraz](const Zapytanie& z) { return !z.trwa && z.koniec + okno <= teraz; });
    return static_cast<int>(s.zapytania.size());
}

// Za ile zwolni się najbliższe miejsce; trwające zapytania zwalniają je dopiero po swoim końcu,
// więc gdy trwają same takie, krótka przerwa i sprawdzenie od nowa.
std::chrono::milliseconds do_wolnego_miejsca(const Stan& s, Chwila teraz) {
    std::optional<Chwila> najblizsza;
    for (const Zapytanie& z : s.zapytania) {
        if (!z.trwa && (!najblizsza || z.koniec + okno < *najblizsza)) {
            najblizsza = z.koniec + okno;
        }
    }
    if (!najblizsza) {
        // With only running requests there is no known release time, so the caller retries after
        // 100 ms.
        return 100ms;
    }
    const auto zostalo = std::chrono::ceil<std::chrono::milliseconds>(*najblizsza - teraz);
    // At least 1 ms, so a release time already reached still gives a real sleep rather than zero.
    return std::max(zostalo, 1ms);
}

std::optional<Przerwa> przerwa_w(const Stan& s, Chwila teraz) {
    if (s.koniec_przerwy && teraz < *s.koniec_przerwy) {
        return Przerwa{s.tekst_odmowy, *s.koniec_przerwy, s.koniec_blokady};
    }
    return std::nullopt;
}

Miejsce zajmij_w(Stan& s) {
    const std::uint64_t numer = s.nastepny_numer++;
    s.zapytania.push_back(Zapytanie{numer, true, {}});
    return Miejsce(new Wpis{numer});
}

}  // namespace

// Deleter of a Miejsce: it stamps the end with the current time, which starts the okno countdown
// for that slot, then frees the token.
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
    // Anything liczby::z_cyfr rejects, and a value of 0, falls back to domyslny_limit; for example
    // "60" gives 60 and "0" gives the default.
    const std::optional<long long> wartosc = liczby::z_cyfr(*tekst, najwiekszy_limit);
    return wartosc && *wartosc >= 1 ? static_cast<int>(*wartosc) : domyslny_limit;
}

void ustaw_limit(int na_minute) {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    // An out-of-range value gives domyslny_limit rather than being clamped; the counter bump makes
    // any wczytaj_limit already in progress drop its result.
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
    // odczyt runs without the lock. If ustaw_limit ran in the meantime, its value wins over this
    // older reading.
    const int na_minute = limit_z_ustawienia(odczyt());
    std::lock_guard<std::mutex> lock(s.blokada);
    if (s.zmiany_limitu == przed) {
        s.na_minute = na_minute;
    }
}

int zapas(int na_minute) {
    // Slots kept for the window out of the loop's share; for example 60 gives 3, 8 gives 2 and 3
    // gives 0.
    return std::clamp(na_minute / 4, 0, 3);
}

// The window never waits: it gets Pelny once the full limit is used. The loop stops at the limit
// minus zapas; with 60 it takes at most 57 and then sleeps until a slot frees. A running pause is
// returned to either caller before any counting.
Zgoda zajmij(Kto kto) {
    Stan& s = stan();
    for (;;) {
        std::chrono::milliseconds czekaj{0};
        {
            std::lock_guard<std::mutex> lock(s.blokada);
            const Chwila teraz = czekanie::teraz();
            if (auto p = przerwa_w(s, teraz)) {
                return std::move(*p);
            }
            const int zajete = w_minucie(s, teraz);
            if (kto == Kto::okno) {
                if (zajete >= s.na_minute) {
                    return Pelny{};
                }
                return zajmij_w(s);
            }
            if (zajete < s.na_minute - zapas(s.na_minute)) {
                if (s.w_cyklu) {
                    ++s.zapytania_cyklu;
                }
                return zajmij_w(s);
            }
            // Najwyżej krótka chwila naraz: podniesiony w tym czasie limit (ustaw_limit) działa od
            // następnego sprawdzenia, tak jak obniżony, a nie dopiero po całym czekaniu na stare miejsce.
            czekaj = std::min(do_wolnego_miejsca(s, teraz), najdluzsze_czekanie_naraz);
        }
        // Sleep time is measured and added to czekanie_cyklu, so koniec_cyklu can subtract it from
        // the cycle's work time.
        const Chwila przed = czekanie::teraz();
        czekanie::spij(czekaj);
        const auto czekano = czekanie::teraz() - przed;
        std::lock_guard<std::mutex> lock(s.blokada);
        if (s.w_cyklu) {
            s.czekanie_cyklu += czekano;
        }
    }
}

// Non-blocking variant used for retries inside one send: on success the new place is appended, so
// every earlier place stays held until w_miejscu returns.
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

Odpowiedz w_miejscu(Miejsce miejsce, Kto kto, const Wysylka& wysylka) {
    std::vector<Miejsce> miejsca;
    miejsca.push_back(std::move(miejsce));
    Odpowiedz odpowiedz;
    odpowiedz.tresc = wysylka([&miejsca, kto] { return miejsce_na_ponowienie(kto, miejsca); });
    // The number of the place taken last is reported, and that is the number dobra_odpowiedz later
    // compares with numer_po_odmowie.
    odpowiedz.numer = numer(miejsca.back());
    return odpowiedz;  // miejsca zwalniają się z powrotem stąd
}

void odmowa(std::string tekst) {
    // Chwila z komunikatu jest czasem ściennym, przerwa liczy się zegarem monotonicznym: przeliczenie
    // przez odstęp od teraz na obu zegarach.
    const auto sciana = std::chrono::system_clock::now();
    std::optional<std::chrono::sys_seconds> koniec_blokady = czas_blokady::koniec_blokady_z_komunikatu(tekst);
    // A parsed blockade time already past, or further away than najdalsza_blokada, is ignored and
    // the backoff length is used instead.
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
        koniec = teraz + std::chrono::ceil<czekanie::Zegar::duration>(*koniec_blokady - sciana) + zapas_po_blokadzie;
        // While a pause is running, a refusal without a time changes only the text, and one with a
        // time can only move the end later. Neither case doubles the backoff.
        if (trwa) {
            // Późniejsza odmowa zapytania, które trwało: przerwa nie kończy się przed podaną chwilą.
            if (*koniec > *s.koniec_przerwy) {
                s.koniec_przerwy = koniec;
                s.koniec_blokady = koniec_blokady;
            }
            return;
        }
    } else if (trwa) {
        return;
    } else {
        koniec = teraz + s.nastepna_przerwa;
    }
    s.koniec_przerwy = koniec;
    s.koniec_blokady = koniec_blokady;
    s.nastepna_przerwa = std::min<std::chrono::seconds>(s.nastepna_przerwa * 2, najdluzsza_przerwa);
    // Requests numbered below this were taken before the refusal, so their success cannot prove
    // the block is over.
    s.numer_po_odmowie = s.nastepny_numer;
}

void dobra_odpowiedz(Numer numer_zapytania) {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    // A late success from a request taken before the refusal leaves the pause in place.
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
    using namespace std::chrono;
    sys_seconds kiedy;
    // A known blockade time is shown as is; otherwise the remaining monotonic time is added to the
    // current wall clock.
    if (przerwa.koniec_blokady) {
        kiedy = *przerwa.koniec_blokady;
    } else {
        const auto zostalo = std::max(przerwa.koniec - czekanie::teraz(), czekanie::Zegar::duration::zero());
        kiedy = floor<seconds>(system_clock::now() + duration_cast<system_clock::duration>(zostalo));
    }
    // Przesunięcie czasu lokalnego tej maszyny od UTC: czas lokalny rozpisany przez system, policzony z powrotem
    // jak UTC.
    const auto przesuniecie = [](sys_seconds chwila) {
        const std::time_t t = system_clock::to_time_t(chwila);
        std::tm lokalny{};
        localtime_r(&t, &lokalny);
        // The local broken-down time is read back as if it were UTC; for a local time of 14:00 at
        // 12:00 UTC, the result is +2 h.
        const sys_days dzien = year(lokalny.tm_year + 1900) / month(static_cast<unsigned>(lokalny.tm_mon + 1)) /
                               day(static_cast<unsigned>(lokalny.tm_mday));
        const sys_seconds jak_utc = dzien + hours(lokalny.tm_hour) + minutes(lokalny.tm_min) + seconds(lokalny.tm_sec);
        return jak_utc - chwila;
    };
    return czas_blokady::godzina(kiedy, przesuniecie);
}

std::string tekst_odmowy(std::optional<std::string_view> komunikat) {
    // A missing, empty or whitespace-only message gives the fixed default text.
    if (!komunikat || komunikat->find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return std::string(tekst_odmowy_bez_komunikatu);
    }
    return std::string(*komunikat);
}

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
    if (!s.w_cyklu) {
        return;
    }
    s.w_cyklu = false;
    // Wall time minus sleeping in zajmij; it is clamped to zero when converted to milliseconds.
    const auto praca = czekanie::teraz() - s.poczatek_cyklu - s.czekanie_cyklu;
    s.ostatni = Cykl{s.zapytania_cyklu,
                     std::max(std::chrono::duration_cast<std::chrono::milliseconds>(praca), 0ms)};
}

std::optional<Cykl> ostatni_cykl() {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    return s.ostatni;
}

// Returns the larger of the plain interval and the time the loop's share needs for one cycle's
// requests. For 30 requests at a limit of 60 (57 for the loop), 60 * 30 / 57 is about 31.6 s; with
// odczekanie_s 20 and 1500 ms of work, the plain interval is 21.5 s, so the result is 32 s.
std::chrono::seconds odswiezanie_co(const Cykl& cykl, long long odczekanie_s, int na_minute) {
    const int dla_petli = std::max(1, na_minute - zapas(na_minute));
    const double zwykle = static_cast<double>(odczekanie_s) + static_cast<double>(cykl.praca.count()) / 1000.0;
    const double w_limicie = 60.0 * cykl.zapytania / dla_petli;
    return std::chrono::seconds(std::llround(std::max(zwykle, w_limicie)));
}

// 0 means the window can take a place now; during a pause it is the time left until the pause
// ends.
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
    return 0ms;
}

// nastepny_numer and zmiany_limitu keep counting, so numbers handed out later never repeat earlier
// ones.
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
