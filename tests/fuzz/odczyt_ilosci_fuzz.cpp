// Fuzzing licznika zamówień: jedno wejście to ustawienia i kolejne strony odpowiedzi getOrders.
//
// Wejście dzielone bajtem 0x1e: [flagi + id statusu] [token] [strona 1] [strona 2] ...
// Strona zaczynająca się bajtem 0x15 przychodzi w połowie i połączenie się zrywa; po ostatniej stronie
// przesył kończy się błędem połączenia.
#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <cstdint>
#include <variant>

#include "odczyt_ilosci.h"
#include "formularz.h"
#include "wspolne_fuzz.h"
#include "zapytanie_api.h"

namespace {

using namespace wspolne_fuzz;
using namespace std::chrono_literals;

// Odpowiedź strony widziana z zewnątrz: czy to obiekt JSON, jaki ma status, ile zamówień w tablicy orders,
// ich order_id (brak: zamówienie bez order_id) i date_confirmed ostatniego jako liczba całkowita.
struct Strona_z_zewnatrz {
    bool obiekt = false;
    std::string status;  // pusty, gdy status nie jest napisem
    std::string kod_bledu;
    std::optional<std::size_t> zamowien;
    std::vector<std::optional<std::string>> numery;
    std::optional<long long> ostatnia_sekunda;
    bool jedna_sekunda = true;  // każde zamówienie ma tę samą sekundę co ostatnie
};

// Sekunda date_confirmed: liczba JSON bez ułamka albo napis z samymi cyframi (z opcjonalnym znakiem).
std::optional<long long> sekunda(simdjson::dom::element e) {
    int64_t calkowita = 0;
    if (e.is_int64() && e.get_int64().get(calkowita) == simdjson::SUCCESS) {
        return calkowita;
    }
    double d = 0;
    if (e.is_double() && e.get_double().get(d) == simdjson::SUCCESS && d > -9.2e18 && d < 9.2e18) {
        return static_cast<long long>(d);
    }
    std::string_view napis;
    if (e.get_string().get(napis) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    std::string_view cyfry = napis;
    if (!cyfry.empty() && cyfry[0] == '+') {
        cyfry.remove_prefix(1);
    }
    long long wartosc = 0;
    const auto [koniec, blad] = std::from_chars(cyfry.data(), cyfry.data() + cyfry.size(), wartosc);
    if (blad != std::errc() || koniec != cyfry.data() + cyfry.size() || cyfry.empty() ||
        (cyfry[0] == '-' && napis[0] == '+')) {
        return std::nullopt;
    }
    return wartosc;
}

// Tekst tak, jak go pokazuje linia dziennika: znak nowej linii i powrotu karetki jako widoczne \n i \r.
std::string jako_linia_dziennika(const std::string& tekst) {
    std::string linia;
    for (const char znak : tekst) {
        linia += znak == '\n' ? "\\n" : znak == '\r' ? "\\r" : std::string(1, znak);
    }
    return linia;
}

Strona_z_zewnatrz obejrzyj(simdjson::dom::parser& parser, const std::string& tresc) {
    Strona_z_zewnatrz s;
    simdjson::dom::object obiekt;
    if (parser.parse(tresc).get_object().get(obiekt) != simdjson::SUCCESS) {
        return s;
    }
    s.obiekt = true;
    std::string_view status;
    if (obiekt["status"].get_string().get(status) == simdjson::SUCCESS) {
        s.status = std::string(status);
    }
    std::string_view kod;
    if (obiekt["error_code"].get_string().get(kod) == simdjson::SUCCESS) {
        s.kod_bledu = std::string(kod);
    }
    simdjson::dom::array zamowienia;
    if (obiekt["orders"].get_array().get(zamowienia) == simdjson::SUCCESS) {
        s.zamowien = zamowienia.size();
        std::vector<std::optional<long long>> sekundy;
        for (simdjson::dom::element z : zamowienia) {
            simdjson::dom::element numer;
            std::string_view napis;
            if (z["order_id"].get(numer) != simdjson::SUCCESS) {
                s.numery.emplace_back();
            } else if (numer.get_string().get(napis) == simdjson::SUCCESS) {
                s.numery.emplace_back(std::string(napis));
            } else {
                s.numery.emplace_back(simdjson::minify(numer));
            }
            simdjson::dom::element data;
            sekundy.push_back(z["date_confirmed"].get(data) == simdjson::SUCCESS ? sekunda(data) : std::nullopt);
        }
        if (!sekundy.empty()) {
            s.ostatnia_sekunda = sekundy.back();
            s.jedna_sekunda = std::all_of(sekundy.begin(), sekundy.end(),
                                          [&](const auto& x) { return x && x == s.ostatnia_sekunda; });
        }
    }
    return s;
}

// Pole parameters: obiekt JSON o dwóch polach, status_id taki jak id, date_confirmed_from jako napis z liczbą.
long long sprawdz_parametry(simdjson::dom::parser& parser, const std::string& parametry, const std::string& id) {
    simdjson::dom::object obiekt;
    wymagaj(parser.parse(parametry).get_object().get(obiekt) == simdjson::SUCCESS,
            "parameters to poprawny obiekt JSON", parametry);
    wymagaj(obiekt.size() == 2, "parameters ma dokładnie dwa pola", parametry);
    std::string_view status_id;
    wymagaj(obiekt["status_id"].get_string().get(status_id) == simdjson::SUCCESS && status_id == id,
            "status_id w parameters odczytuje się bez zmian", parametry);
    std::string_view od;
    wymagaj(obiekt["date_confirmed_from"].get_string().get(od) == simdjson::SUCCESS,
            "date_confirmed_from jest napisem", parametry);
    long long wartosc = 0;
    const auto [koniec, blad] = std::from_chars(od.data(), od.data() + od.size(), wartosc);
    wymagaj(blad == std::errc() && koniec == od.data() + od.size() && !od.empty() && od[0] != '-',
            "date_confirmed_from to liczba dziesiętna", parametry);
    return wartosc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t rozmiar) {
    const std::vector<std::string> c = zastepstwa::czesci(dane, rozmiar);
    if (c.size() < 2) {
        return 0;
    }
    const Flagi f = flagi(c[0]);
    const std::string id = po_flagach(c[0]);
    const std::string token = c[1];
    const std::vector<zastepstwa::Strona> strony_wejscia = strony(c, 2);
    // Id statusu pochodzi z odpowiedzi usługi (JSON), więc jest w UTF-8; innego JSON nie odczyta bez zmian.
    if (!simdjson::validate_utf8(id.data(), id.size())) {
        return 0;
    }

    wyczysc();
    zastepstwa::ustaw_token(f.brak_tokenu ? std::nullopt : std::optional<std::string>(token));
    zastepstwa::ustaw_strony(strony_wejscia, f.kawalek, f.dlugosc_znana);

    const odczyt_ilosci::Wynik wynik =
        odczyt_ilosci::odczyt_ilosci(f.brak_id ? std::nullopt : std::optional<std::string>(id));

    const auto zapytania = zastepstwa::zapytania();
    const std::string& wyslany_id = id;
    const std::string& wyslany_token = token;
    if (f.brak_id || f.brak_tokenu) {
        // Nieudany odczyt ustawień to nie pusty tekst: nic nie wychodzi, koniec jak po błędzie połączenia.
        wymagaj(zapytania.empty(), "bez odczytu id albo tokenu żadnego zapytania");
        const auto* blad = std::get_if<odczyt_ilosci::Blad>(&wynik);
        wymagaj(blad && blad->tekst == "Błąd połączenia" && wyjscia.uspienia.size() == 1 &&
                    wyjscia.uspienia[0] == 2000ms,
                "bez odczytu id albo tokenu \"Błąd połączenia\" po odczekaniu 2 s");
    }

    // Jedno połączenie wątku zostaje na następne liczenia; nowe nie przybywają. Bez odczytu id albo tokenu
    // liczenie nie sięga po połączenie, więc przed pierwszym zapytaniem może go jeszcze nie być.
    wymagaj(zastepstwa::otwarte_uchwyty() <= 1, "najwyżej jedno utrzymywane połączenie wątku po liczeniu");
    if (!zapytania.empty()) {
        wymagaj(zastepstwa::otwarte_uchwyty() == 1, "jedno utrzymywane połączenie wątku po liczeniu");
    }
    wymagaj(wyjscia.powiadomienia.empty(), "licznik nie pokazuje powiadomień");
    sprawdz_dziennik();
    wymagaj(zapytania.size() <= strony_wejscia.size() + 1, "najwyżej jedno zapytanie na stronę i jedno ponad nie");
    if (!bezpieczny_naglowek(wyslany_token)) {
        wymagaj(zapytania.empty(), "token ze znakiem sterującym nie wychodzi");
    }

    simdjson::dom::parser parser;
    long long poprzednie_od = 0;
    std::vector<Strona_z_zewnatrz> obejrzane;
    for (std::size_t i = 0; i < zapytania.size(); ++i) {
        const auto& z = zapytania[i];
        wymagaj(z.post && z.weryfikacja, "POST z weryfikacją certyfikatu");
        wymagaj(z.adres == zapytanie_api::punkt_koncowy().adres, "adres usługi");
        wymagaj(z.limit_ms == odczyt_ilosci::limit_czasu_getorders.count(), "limit czasu strony");
        wymagaj(formularz::pole(z.tresc, "method") == "getOrders", "metoda getOrders", z.tresc);
        sprawdz_naglowki(z, wyslany_token);
        const auto parametry = formularz::pole(z.tresc, "parameters");
        wymagaj(parametry.has_value(), "pole parameters jest", z.tresc);
        const long long od = sprawdz_parametry(parser, *parametry, wyslany_id);
        if (i == 0) {
            wymagaj(od == 1, "pierwsza strona od date_confirmed_from 1", *parametry);
        } else {
            wymagaj(od > poprzednie_od, "date_confirmed_from rośnie ze strony na stronę", *parametry);
            // Następne zapytanie tylko po pełnej stronie SUCCESS z zamówieniami.
            const auto& s = obejrzane[i - 1];
            wymagaj(!strony_wejscia[i - 1].zerwana && s.status == "SUCCESS" && s.zamowien && *s.zamowien > 0,
                    "następna strona tylko po stronie z zamówieniami");
            // Po stronie 100 zamówień z order_id, nie z jednej sekundy: od tej samej sekundy; inaczej +1.
            const bool wszystkie_z_id = std::all_of(s.numery.begin(), s.numery.end(), [](const auto& n) { return n.has_value(); });
            const bool od_tej_samej = *s.zamowien >= odczyt_ilosci::rozmiar_strony && wszystkie_z_id && !s.jedna_sekunda;
            wymagaj(s.ostatnia_sekunda && od == *s.ostatnia_sekunda + (od_tej_samej ? 0 : 1),
                    od_tej_samej ? "po pełnej stronie od sekundy ostatniego zamówienia"
                                 : "po krótkiej stronie, z jedną sekundą albo bez order_id od sekundy + 1",
                    *parametry);
        }
        poprzednie_od = od;
        obejrzane.push_back(i < strony_wejscia.size() ? obejrzyj(parser, strony_wejscia[i].tresc)
                                                      : Strona_z_zewnatrz{});
    }

    if (const auto* ilosc = std::get_if<odczyt_ilosci::Ilosc>(&wynik)) {
        wymagaj(ilosc->ilosc == static_cast<long long>(ilosc->daty_w_statusie.size()),
                "liczba równa długości listy dat");
        wymagaj(!zapytania.empty() && zapytania.size() <= strony_wejscia.size(), "wynik tylko z odpowiedzi");
        const std::size_t ostatnia = zapytania.size() - 1;
        wymagaj(!strony_wejscia[ostatnia].zerwana && obejrzane[ostatnia].zamowien == std::size_t{0},
                "liczenie kończy pusta strona");
        // Każde zamówienie raz według order_id; zamówienie bez order_id zawsze.
        std::size_t bez_numeru = 0;
        std::set<std::string> numery;
        for (std::size_t i = 0; i < ostatnia; ++i) {
            for (const auto& n : obejrzane[i].numery) {
                if (n) {
                    numery.insert(*n);
                } else {
                    ++bez_numeru;
                }
            }
        }
        wymagaj(static_cast<std::size_t>(ilosc->ilosc) == bez_numeru + numery.size(),
                "liczba to zamówienia bez order_id i różne order_id");
        wymagaj(wyjscia.uspienia.empty(), "bez odczekania po udanym liczeniu");
    } else {
        const auto& blad = std::get<odczyt_ilosci::Blad>(wynik);
        if (wyjscia.uspienia.empty()) {
            // Błąd usługi: ostatnia strona przyszła cała, ze statusem ERROR; jej komunikat w dzienniku.
            wymagaj(!zapytania.empty() && zapytania.size() <= strony_wejscia.size(), "błąd usługi tylko z odpowiedzi");
            const std::size_t ostatnia = zapytania.size() - 1;
            wymagaj(!strony_wejscia[ostatnia].zerwana && obejrzane[ostatnia].status == "ERROR",
                    "bez odczekania tylko po statusie ERROR", blad.tekst);
            wymagaj(!wyjscia.linie.empty() && wyjscia.linie.back() == jako_linia_dziennika(blad.tekst),
                    "komunikat błędu w dzienniku");
            wymagaj(blad.odmowa_limitu == (obejrzane[ostatnia].kod_bledu == "ERROR_BLOCKED_TOKEN"),
                    "odmowa za limit tylko z kodem ERROR_BLOCKED_TOKEN", blad.tekst);
        } else {
            wymagaj(wyjscia.uspienia.size() == 1 && wyjscia.uspienia[0] == 2000ms, "jedno odczekanie 2 s");
            wymagaj(blad.tekst == "Błąd połączenia", "po odczekaniu \"Błąd połączenia\"", blad.tekst);
        }
    }
    return 0;
}
