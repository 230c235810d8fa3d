#include "limit_zapytan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <vector>

namespace limit_zapytan {

struct Wpis {
    std::uint64_t numer = 0;
};

namespace {

using Chwila = czekanie::Zegar::time_point;
using namespace std::chrono_literals;

// Zapytanie w minucie: trwające albo zakończone w chwili koniec.
struct Zapytanie {
    std::uint64_t numer = 0;
    bool trwa = true;
    Chwila koniec{};
};

struct Stan {
    std::mutex blokada;
    int na_minute = domyslny_limit;
    std::vector<Zapytanie> zapytania;  // najwyżej limit + kilka trwających, więc przegląd całości jest tani
    std::uint64_t nastepny_numer = 1;

    std::optional<Chwila> koniec_przerwy;
    std::string tekst_odmowy;
    std::chrono::seconds nastepna_przerwa = pierwsza_przerwa;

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
        return 100ms;
    }
    const auto zostalo = std::chrono::ceil<std::chrono::milliseconds>(*najblizsza - teraz);
    return std::max(zostalo, 1ms);
}

std::optional<Przerwa> przerwa_w(const Stan& s, Chwila teraz) {
    if (s.koniec_przerwy && teraz < *s.koniec_przerwy) {
        return Przerwa{s.tekst_odmowy, *s.koniec_przerwy};
    }
    return std::nullopt;
}

Miejsce zajmij_w(Stan& s) {
    const std::uint64_t numer = s.nastepny_numer++;
    s.zapytania.push_back(Zapytanie{numer, true, {}});
    return Miejsce(new Wpis{numer});
}

}  // namespace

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
    if (!tekst || tekst->empty() || tekst->size() > 3) {
        return domyslny_limit;
    }
    int wartosc = 0;
    for (const char znak : *tekst) {
        if (znak < '0' || znak > '9') {
            return domyslny_limit;
        }
        wartosc = wartosc * 10 + (znak - '0');
    }
    return wartosc >= 1 && wartosc <= najwiekszy_limit ? wartosc : domyslny_limit;
}

void ustaw_limit(int na_minute) {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    s.na_minute = na_minute >= 1 && na_minute <= najwiekszy_limit ? na_minute : domyslny_limit;
}

int zapas(int na_minute) {
    return std::clamp(na_minute / 4, 0, 3);
}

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
            czekaj = do_wolnego_miejsca(s, teraz);
        }
        const Chwila przed = czekanie::teraz();
        czekanie::spij(czekaj);
        const auto czekano = czekanie::teraz() - przed;
        std::lock_guard<std::mutex> lock(s.blokada);
        if (s.w_cyklu) {
            s.czekanie_cyklu += czekano;
        }
    }
}

void odmowa(std::string tekst) {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    const Chwila teraz = czekanie::teraz();
    s.tekst_odmowy = std::move(tekst);
    if (przerwa_w(s, teraz)) {
        return;
    }
    s.koniec_przerwy = teraz + s.nastepna_przerwa;
    s.nastepna_przerwa = std::min<std::chrono::seconds>(s.nastepna_przerwa * 2, najdluzsza_przerwa);
}

void dobra_odpowiedz() {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    s.koniec_przerwy.reset();
    s.nastepna_przerwa = pierwsza_przerwa;
}

std::optional<Przerwa> przerwa() {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    return przerwa_w(s, czekanie::teraz());
}

std::string godzina_proby(const Przerwa& przerwa) {
    const auto zostalo = std::max(przerwa.koniec - czekanie::teraz(), czekanie::Zegar::duration::zero());
    const std::time_t kiedy = std::chrono::system_clock::to_time_t(
        std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(zostalo));
    std::tm lokalny{};
    localtime_r(&kiedy, &lokalny);
    char tekst[16];
    std::strftime(tekst, sizeof tekst, "%H:%M:%S", &lokalny);
    return tekst;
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
    const auto praca = czekanie::teraz() - s.poczatek_cyklu - s.czekanie_cyklu;
    s.ostatni = Cykl{s.zapytania_cyklu,
                     std::max(std::chrono::duration_cast<std::chrono::milliseconds>(praca), 0ms)};
}

std::optional<Cykl> ostatni_cykl() {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    return s.ostatni;
}

std::chrono::seconds odswiezanie_co(const Cykl& cykl, long long odczekanie_s, int na_minute) {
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
    return 0ms;
}

void wyczysc() {
    Stan& s = stan();
    std::lock_guard<std::mutex> lock(s.blokada);
    s.na_minute = domyslny_limit;
    s.zapytania.clear();
    s.koniec_przerwy.reset();
    s.tekst_odmowy.clear();
    s.nastepna_przerwa = pierwsza_przerwa;
    s.w_cyklu = false;
    s.zapytania_cyklu = 0;
    s.czekanie_cyklu = std::chrono::nanoseconds::zero();
    s.ostatni.reset();
}

}  // namespace limit_zapytan
