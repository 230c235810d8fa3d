#include "liczenie_dziennika.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <variant>

#include "czekanie.h"
#include "dziennik.h"

namespace liczenie_dziennika {
namespace {

using Chwila = czekanie::Zegar::time_point;
using odczyt_ilosci::Blad;
using odczyt_ilosci::Ilosc;
using odczyt_ilosci::Wynik;

// Zamówienie w zbiorze statusu: data wejścia w status (tekst JSON), date_confirmed do kolejności dat
// i numer wpisu (kolejność w tej samej sekundzie).
struct Wpis {
    std::string date_in_status;
    long long date_confirmed = 0;
    std::uint64_t kolejnosc = 0;
};
using Zbior = std::map<std::string, Wpis>;  // order_id -> wpis

struct Stan {
    bool dziennik_zyje = false;          // dziennik zgłosił zdarzenie i jest przeczytany do końca
    bool bylo_zdarzenie = false;         // dziennik zgłosił choć jedno zdarzenie
    bool odpowiedzial_pusto = false;     // ostatnie pytanie bez zdarzeń przyszło bez błędu
    std::optional<long long> pozycja;    // last_log_id następnego odczytu
    std::optional<Chwila> ostatnie_pytanie;
    std::map<std::string, Zbior> zbiory;  // tylko statusy z pewnym zbiorem
    std::set<std::string> tylko_stronicowanie;  // zamówienia bez order_id: zbiór nic nie mówi
    std::optional<Chwila> ostatnie_przeliczenie;
    bool przeliczyc_wszystko = true;
    std::vector<Chwila> niezgodnosci;
    std::optional<Chwila> wylaczony_do;
    std::uint64_t kolejnosc = 0;
};

Stan& stan() {
    static Stan s;
    return s;
}

std::atomic<Tryb> ostatni_tryb{Tryb::stronicowanie};

Ilosc z_wyniku_zbioru(const Zbior& zbior) {
    std::vector<const Wpis*> wpisy;
    wpisy.reserve(zbior.size());
    for (const auto& [id, wpis] : zbior) {
        wpisy.push_back(&wpis);
    }
    std::sort(wpisy.begin(), wpisy.end(), [](const Wpis* a, const Wpis* b) {
        return a->date_confirmed != b->date_confirmed ? a->date_confirmed < b->date_confirmed
                                                      : a->kolejnosc < b->kolejnosc;
    });
    Ilosc ilosc;
    ilosc.ilosc = static_cast<long long>(wpisy.size());
    for (const Wpis* w : wpisy) {
        ilosc.daty_w_statusie.push_back(w->date_in_status);
    }
    return ilosc;
}

Zbior zbior_z_ilosci(Stan& s, const Ilosc& ilosc) {
    Zbior zbior;
    for (const odczyt_ilosci::Zamowienie& z : ilosc.zamowienia) {
        zbior[z.order_id] = Wpis{z.date_in_status, z.date_confirmed.value_or(std::numeric_limits<long long>::max()),
                                 ++s.kolejnosc};
    }
    return zbior;
}

// Wyjmuje zamówienie ze wszystkich zbiorów; oddaje jego wpis, gdy był w którymś.
std::optional<Wpis> wyjmij(Stan& s, const std::string& order_id) {
    std::optional<Wpis> byl;
    for (auto& [status, zbior] : s.zbiory) {
        const auto it = zbior.find(order_id);
        if (it != zbior.end()) {
            byl = it->second;
            zbior.erase(it);
        }
    }
    return byl;
}

bool jest_w_zbiorach(const Stan& s, const std::string& order_id) {
    return std::any_of(s.zbiory.begin(), s.zbiory.end(),
                       [&](const auto& para) { return para.second.count(order_id) > 0; });
}

// Niezgodność albo nieczytelny dziennik: druga w ciągu okna przełącza na samo stronicowanie na okno.
void zapisz_niezgodnosc(Stan& s, Chwila teraz) {
    std::erase_if(s.niezgodnosci, [&](Chwila c) { return teraz - c >= okno_niezgodnosci; });
    s.niezgodnosci.push_back(teraz);
    if (s.niezgodnosci.size() >= 2) {
        s.wylaczony_do = teraz + okno_niezgodnosci;
        s.niezgodnosci.clear();
        s.zbiory.clear();
        s.przeliczyc_wszystko = true;
    }
}

// Czyta dziennik od pozycji, aż odpowiedź nie przyniesie nic nowego (najwyżej najwiecej_odczytow razy).
// Zdarzenia dopisuje do zdarzenia, pozycję przesuwa za ostatnie. Oddaje Blad, Nieczytelna albo
// Zdarzenia (pustą, gdy wszystko przeczytane; niepustą listę tylko jako znak, że zostało na następny cykl).
dziennik_zdarzen::Odczyt czytaj_do_konca(Stan& s, const Uslugi& u, std::vector<dziennik_zdarzen::Zdarzenie>& zdarzenia) {
    for (int i = 0; i < najwiecej_odczytow; ++i) {
        const long long od = s.pozycja.value_or(1);
        dziennik_zdarzen::Odczyt odczyt = u.czytaj_dziennik(od);
        auto* nowe = std::get_if<dziennik_zdarzen::Zdarzenia>(&odczyt);
        if (!nowe) {
            return odczyt;
        }
        if (nowe->lista.empty()) {
            return dziennik_zdarzen::Zdarzenia{};
        }
        s.pozycja = nowe->lista.back().id + 1;
        for (auto& z : nowe->lista) {
            zdarzenia.push_back(std::move(z));
        }
    }
    return dziennik_zdarzen::Zdarzenia{{dziennik_zdarzen::Zdarzenie{}}};
}

bool znany_typ(int typ) {
    return typ >= 1 && typ <= dziennik_zdarzen::najwyzszy_znany;
}

// Przesuwa zbiory według zdarzeń; zamówienia do sprawdzenia w usłudze dopisuje do sprawdzic (bez
// powtórzeń, w kolejności). false: zdarzenie, którego nie da się wziąć za pewne (nieznany rodzaj
// o zamówieniu ze zbiorów, zmiana statusu bez nowego statusu).
bool zastosuj(Stan& s, const std::vector<dziennik_zdarzen::Zdarzenie>& zdarzenia, std::vector<std::string>& sprawdzic) {
    namespace dz = dziennik_zdarzen;
    bool pewne = true;
    const auto dopisz = [&](const std::string& id) {
        if (!id.empty() && std::find(sprawdzic.begin(), sprawdzic.end(), id) == sprawdzic.end()) {
            sprawdzic.push_back(id);
        }
    };
    for (const dz::Zdarzenie& z : zdarzenia) {
        switch (z.typ) {
            case dz::zmiana_statusu: {
                if (z.object_id.empty()) {
                    pewne = false;
                    break;
                }
                const std::optional<Wpis> byl = wyjmij(s, z.order_id);
                const auto cel = s.zbiory.find(z.object_id);
                if (cel == s.zbiory.end()) {
                    break;  // wyszło do statusu, którego żaden kafelek nie liczy
                }
                if (!byl) {
                    dopisz(z.order_id);  // nie wiadomo, czy potwierdzone i od kiedy: pyta usługę
                    break;
                }
                Wpis wpis = *byl;
                if (!z.data.empty()) {
                    wpis.date_in_status = z.data;
                }
                cel->second[z.order_id] = wpis;
                break;
            }
            case dz::usuniecie:
                // Usunięcie zamówienia albo tylko jego faktury czy paragonu: usługa powie, czy jeszcze jest.
                if (jest_w_zbiorach(s, z.order_id)) {
                    dopisz(z.order_id);
                }
                break;
            case dz::utworzenie:
            case dz::potwierdzenie:
                dopisz(z.order_id);
                break;
            case dz::scalenie:
            case dz::podzial:
            case dz::kopia:
                dopisz(z.order_id);
                dopisz(z.object_id);
                break;
            default:
                if (!znany_typ(z.typ) && jest_w_zbiorach(s, z.order_id)) {
                    pewne = false;
                }
                break;
        }
    }
    return pewne;
}

void zastosuj_stan(Stan& s, const std::string& order_id, const std::optional<dziennik_zdarzen::Zamowienie>& z) {
    const std::optional<Wpis> byl = wyjmij(s, order_id);
    if (!z) {
        return;
    }
    const auto cel = s.zbiory.find(z->status_id);
    if (cel == s.zbiory.end()) {
        return;
    }
    // date_confirmed 0: niepotwierdzone, stronicowanie (od 1) go nie liczy.
    if (z->date_confirmed && *z->date_confirmed < 1) {
        return;
    }
    Wpis wpis{z->date_in_status,
              z->date_confirmed.value_or(byl ? byl->date_confirmed : std::numeric_limits<long long>::max()),
              byl ? byl->kolejnosc : ++s.kolejnosc};
    cel->second[order_id] = wpis;
}

using Wyniki = std::map<std::string, Wynik>;

// Stronicuje statusy po kolei; odmowa za limit daje resztę bez pytania.
void stronicuj(const std::vector<std::string>& statusy, const Uslugi& u, Wyniki& wyniki) {
    std::optional<Blad> odmowa;
    for (const std::string& status : statusy) {
        if (odmowa) {
            wyniki[status] = *odmowa;
            continue;
        }
        wyniki[status] = u.stronicuj(status);
        const auto* blad = std::get_if<Blad>(&wyniki[status]);
        if (blad && blad->odmowa_limitu) {
            odmowa = *blad;
        }
    }
}

bool wszystkie_policzone(const Wyniki& wyniki) {
    return std::all_of(wyniki.begin(), wyniki.end(),
                       [](const auto& para) { return std::holds_alternative<Ilosc>(para.second); });
}

// Po stronicowaniu statusów: ich zbiory od nowa z przeliczenia (nieudane statusy bez zbioru).
void zbiory_z_przeliczenia(Stan& s, const std::vector<std::string>& statusy, const Wyniki& wyniki, bool sprawdzaj,
                           Chwila teraz) {
    bool niezgodne = false;
    for (const std::string& status : statusy) {
        const auto* ilosc = std::get_if<Ilosc>(&wyniki.at(status));
        if (!ilosc) {
            s.zbiory.erase(status);
            continue;
        }
        const auto byl = s.zbiory.find(status);
        if (sprawdzaj && byl != s.zbiory.end() && !s.tylko_stronicowanie.count(status) &&
            static_cast<long long>(byl->second.size()) != ilosc->ilosc) {
            dziennik::wypisz(linia_niezgodnosci(status, static_cast<long long>(byl->second.size()), ilosc->ilosc));
            niezgodne = true;
        }
        s.zbiory[status] = zbior_z_ilosci(s, *ilosc);
        if (static_cast<long long>(ilosc->zamowienia.size()) != ilosc->ilosc) {
            s.tylko_stronicowanie.insert(status);
        } else {
            s.tylko_stronicowanie.erase(status);
        }
    }
    if (niezgodne) {
        zapisz_niezgodnosc(s, teraz);
    }
}

Wyniki cykl_stronicowania(Stan& s, const std::vector<std::string>& statusy, const Uslugi& u, Chwila teraz,
                          bool wylaczony) {
    Wyniki wyniki;
    bool pytal = false;
    if (!s.ostatnie_pytanie) {
        // Pierwsze pytanie dopiero pytanie_dziennika_co po pierwszym cyklu: start programu i krótka praca
        // pytają usługę dokładnie jak dotąd.
        s.ostatnie_pytanie = teraz;
    } else if (!wylaczony && teraz - *s.ostatnie_pytanie >= pytanie_dziennika_co) {
        // Pozycja przed stronicowaniem: zdarzenia z czasu przeliczenia przeczyta następny cykl.
        s.ostatnie_pytanie = teraz;
        pytal = true;
        std::vector<dziennik_zdarzen::Zdarzenie> zdarzenia;
        const dziennik_zdarzen::Odczyt odczyt = czytaj_do_konca(s, u, zdarzenia);
        const auto* koniec = std::get_if<dziennik_zdarzen::Zdarzenia>(&odczyt);
        if (!zdarzenia.empty()) {
            s.bylo_zdarzenie = true;
        }
        s.odpowiedzial_pusto = koniec && zdarzenia.empty() && !s.bylo_zdarzenie;
        if (koniec && s.bylo_zdarzenie) {
            if (koniec->lista.empty()) {
                s.dziennik_zyje = true;
            } else {
                s.ostatnie_pytanie = teraz - pytanie_dziennika_co;  // zostało więcej: dalej w następnym cyklu
            }
        }
        const auto* blad = std::get_if<Blad>(&odczyt);
        if (blad && blad->odmowa_limitu) {
            for (const std::string& status : statusy) {
                wyniki[status] = *blad;
            }
            return wyniki;
        }
    }
    stronicuj(statusy, u, wyniki);
    if (s.dziennik_zyje && pytal) {
        s.zbiory.clear();
        zbiory_z_przeliczenia(s, statusy, wyniki, false, teraz);
        if (wszystkie_policzone(wyniki)) {
            s.przeliczyc_wszystko = false;
            s.ostatnie_przeliczenie = teraz;
        } else {
            s.przeliczyc_wszystko = true;
        }
    }
    return wyniki;
}

Wyniki blad_wszystkim(const std::vector<std::string>& statusy, const Blad& blad) {
    Wyniki wyniki;
    for (const std::string& status : statusy) {
        wyniki[status] = blad;
    }
    return wyniki;
}

Wyniki cykl_dziennika(Stan& s, const std::vector<std::string>& statusy, const Uslugi& u, Chwila teraz) {
    // Zbiory statusów, których już nie ma na kafelkach, przepadają: wrócą przeliczeniem.
    std::erase_if(s.zbiory, [&](const auto& para) {
        return std::find(statusy.begin(), statusy.end(), para.first) == statusy.end();
    });

    std::vector<dziennik_zdarzen::Zdarzenie> zdarzenia;
    const dziennik_zdarzen::Odczyt odczyt = czytaj_do_konca(s, u, zdarzenia);
    if (const auto* blad = std::get_if<Blad>(&odczyt)) {
        s.przeliczyc_wszystko = true;
        return blad_wszystkim(statusy, *blad);
    }
    bool pewne = std::holds_alternative<dziennik_zdarzen::Zdarzenia>(odczyt) &&
                 std::get<dziennik_zdarzen::Zdarzenia>(odczyt).lista.empty();
    if (std::holds_alternative<dziennik_zdarzen::Nieczytelna>(odczyt)) {
        zapisz_niezgodnosc(s, teraz);
        if (s.wylaczony_do) {
            Wyniki wyniki;
            stronicuj(statusy, u, wyniki);
            return wyniki;
        }
    }
    std::vector<std::string> sprawdzic;
    if (!zastosuj(s, zdarzenia, sprawdzic)) {
        pewne = false;
    }
    for (const std::string& order_id : sprawdzic) {
        dziennik_zdarzen::Stan stan_zamowienia = u.zamowienie(order_id);
        if (const auto* blad = std::get_if<Blad>(&stan_zamowienia)) {
            s.przeliczyc_wszystko = true;
            return blad_wszystkim(statusy, *blad);
        }
        if (const auto* z = std::get_if<std::optional<dziennik_zdarzen::Zamowienie>>(&stan_zamowienia)) {
            zastosuj_stan(s, order_id, *z);
        } else {
            pewne = false;
        }
    }

    const bool wszystko = s.przeliczyc_wszystko || !pewne || !s.ostatnie_przeliczenie ||
                          teraz - *s.ostatnie_przeliczenie >= przeliczenie_co;
    std::vector<std::string> przeliczane;
    for (const std::string& status : statusy) {
        if (wszystko || !s.zbiory.count(status) || s.tylko_stronicowanie.count(status)) {
            przeliczane.push_back(status);
        }
    }
    Wyniki wyniki;
    stronicuj(przeliczane, u, wyniki);
    // Sprawdza zgodność tylko przeliczenia po pewnym dzienniku (a nie po błędzie ani nieczytelnym).
    const bool sprawdzaj = wszystko && pewne && !s.przeliczyc_wszystko;
    zbiory_z_przeliczenia(s, przeliczane, wyniki, sprawdzaj, teraz);
    if (wszystkie_policzone(wyniki)) {
        if (wszystko) {
            s.przeliczyc_wszystko = false;
            s.ostatnie_przeliczenie = teraz;
        }
    } else {
        s.przeliczyc_wszystko = true;
    }
    for (const std::string& status : statusy) {
        if (!wyniki.count(status)) {
            wyniki[status] = z_wyniku_zbioru(s.zbiory.at(status));
        }
    }
    return wyniki;
}

}  // namespace

Uslugi uslugi_uslugi() {
    return Uslugi{[](const std::string& status_id) { return odczyt_ilosci::odczyt_ilosci(status_id); },
                  [](long long od) { return dziennik_zdarzen::czytaj(od); },
                  [](const std::string& order_id) { return dziennik_zdarzen::zamowienie(order_id); }};
}

std::map<std::string, Wynik> cykl(const std::vector<std::string>& statusy_kafelkow, const Uslugi& uslugi) {
    std::vector<std::string> statusy;
    for (const std::string& status : statusy_kafelkow) {
        if (std::find(statusy.begin(), statusy.end(), status) == statusy.end()) {
            statusy.push_back(status);
        }
    }
    Stan& s = stan();
    const Chwila teraz = czekanie::teraz();
    if (s.wylaczony_do && teraz >= *s.wylaczony_do) {
        s.wylaczony_do.reset();
        s.przeliczyc_wszystko = true;
    }
    const bool wylaczony = s.wylaczony_do.has_value();
    if (!s.dziennik_zyje || wylaczony) {
        const bool zyl = s.dziennik_zyje;
        Wyniki wyniki = cykl_stronicowania(s, statusy, uslugi, teraz, wylaczony);
        // Cykl, w którym dziennik ożył, już liczy się jak dziennik: następny przeczyta tylko zdarzenia.
        ostatni_tryb = (!zyl && s.dziennik_zyje && !wylaczony) ? Tryb::dziennik
                       : (!wylaczony && s.odpowiedzial_pusto)   ? Tryb::bez_dziennika
                                                                : Tryb::stronicowanie;
        return wyniki;
    }
    ostatni_tryb = Tryb::dziennik;
    Wyniki wyniki = cykl_dziennika(s, statusy, uslugi, teraz);
    if (s.wylaczony_do) {
        ostatni_tryb = Tryb::stronicowanie;
    }
    return wyniki;
}

Tryb tryb() {
    return ostatni_tryb;
}

std::string linia_niezgodnosci(const std::string& status_id, long long z_dziennika, long long z_przeliczenia) {
    // Stała linia dziennika: czytelnik dziennika szuka w nim tego początku.
    return "Dziennik zdarzeń nie wyjaśnił liczby w statusie " + status_id + ": z dziennika " +
           std::to_string(z_dziennika) + ", z przeliczenia " + std::to_string(z_przeliczenia);
}

void wyczysc() {
    stan() = Stan{};
    ostatni_tryb = Tryb::stronicowanie;
}

}  // namespace liczenie_dziennika
