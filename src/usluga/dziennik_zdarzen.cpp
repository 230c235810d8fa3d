/*
 * Sends getJournalList and getOrders through the request limiter as the loop, and reads their JSON
 * replies with simdjson into events, an order state, the Nieczytelna marker or a Blad. czytaj and
 * zamowienie build the parameters and call wyslij, which reads the token, takes a slot in
 * limit_zapytan and sends in that slot. The reply then goes to odczyt_odpowiedzi or
 * odczyt_zamowienia, which have no side effects, and last to po_odpowiedzi, which waits, logs,
 * starts a pause or reports success to the limiter. The only shared state is in config and
 * limit_zapytan.
 */
#include "dziennik_zdarzen.h"

#include <simdjson.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "config.h"
#include "czekanie.h"
#include "dziennik.h"
#include "liczby.h"
#include "limit_zapytan.h"
#include "odmowa_uslugi.h"
#include "zapytanie_api.h"

namespace dziennik_zdarzen {
namespace {

using namespace std::chrono_literals;

// Stały tekst kafelka przy błędzie połączenia, ten sam co licznika.
const char* const blad_polaczenia = "Błąd połączenia";

// Liczba całkowita z liczby JSON bez części ułamkowej albo z napisu z samych cyfr (bez znaku).
std::optional<long long> calkowita(simdjson::dom::element wartosc) {
    // Each JSON type is handled on its own. 7 and 7.0 give 7, while 7.5, NaN and infinity give
    // nothing. A uint64 above the long long maximum gives nothing, and the string "0042" gives 42.
    // Bools, nulls, arrays and objects give nothing.
    switch (wartosc.type()) {
        case simdjson::dom::element_type::INT64:
            return static_cast<long long>(wartosc.get_int64().value_unsafe());
        case simdjson::dom::element_type::UINT64: {
            const std::uint64_t u = wartosc.get_uint64().value_unsafe();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
                return std::nullopt;
            }
            return static_cast<long long>(u);
        }
        case simdjson::dom::element_type::DOUBLE: {
            const double d = wartosc.get_double().value_unsafe();
            // The 9.0e15 bound stays below 2^53 (about 9.007e15), so every accepted double is an
            // exact integer before the cast.
            if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) >= 9.0e15) {
                return std::nullopt;
            }
            return static_cast<long long>(d);
        }
        case simdjson::dom::element_type::STRING: {
            const std::string_view tekst = wartosc.get_string().value_unsafe();
            // Najwyżej 18 znaków, także zer na początku.
            if (tekst.size() > 18) {
                return std::nullopt;
            }
            // Up to 18 digits always fit, since 10^18 − 1 is below the long long maximum of about
            // 9.22e18.
            return liczby::z_cyfr(tekst, std::numeric_limits<long long>::max());
        }
        default:
            return std::nullopt;
    }
}

// Klucz zamówienia jak w liczniku: napis bez cudzysłowu, liczba jako jej tekst JSON; liczba całkowita
// zapisana inaczej (napis z cyframi, 7.0) daje te same cyfry.
std::optional<std::string> klucz(simdjson::dom::element wartosc) {
    // The integer reading is tried first, so 7, "7", "007" and 7.0 all give the key "7". A
    // non-digit string is kept as it is, e.g. "A-1". An empty string or any other type gives no
    // key.
    if (const std::optional<long long> liczba = calkowita(wartosc)) {
        return std::to_string(*liczba);
    }
    std::string_view napis;
    if (wartosc.get_string().get(napis) == simdjson::SUCCESS) {
        return napis.empty() ? std::nullopt : std::optional<std::string>(napis);
    }
    return std::nullopt;
}

// Odpowiedź jako obiekt ze status; nic, gdy to nie JSON albo nie taki obiekt.
std::optional<simdjson::dom::object> obiekt_ze_statusem(simdjson::dom::parser& parser, std::string_view tresc,
                                                         std::string_view& status) {
    simdjson::dom::element dokument;
    simdjson::dom::object obiekt;
    simdjson::dom::element pole;
    // The returned object and status point into memory held by parser, so the caller must keep the
    // parser alive while it uses them. A status that is not a string becomes empty, which later
    // matches neither "ERROR" nor "SUCCESS".
    if (parser.parse(tresc.data(), tresc.size()).get(dokument) != simdjson::SUCCESS ||
        dokument.get_object().get(obiekt) != simdjson::SUCCESS || obiekt["status"].get(pole) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    if (pole.get_string().get(status) != simdjson::SUCCESS) {
        status = {};
    }
    return obiekt;
}

// Błąd z odpowiedzi "ERROR": error_message (nie napis: jego tekst JSON), bez niego error_code, bez obu
// "Błąd połączenia"; odmowa za limit po kodzie albo komunikacie.
Blad blad_uslugi(simdjson::dom::object obiekt) {
    std::string_view kod;
    std::string_view napis;
    const bool z_kodem = obiekt["error_code"].get_string().get(kod) == simdjson::SUCCESS;
    const bool z_napisem = obiekt["error_message"].get_string().get(napis) == simdjson::SUCCESS;
    // The refusal check sees only the string forms of the code and the message. A non-string
    // message counts as absent for this check.
    const bool odmowa = odmowa_uslugi::jest_odmowa(z_kodem ? std::optional(kod) : std::nullopt,
                                                   z_napisem ? std::optional(napis) : std::nullopt);
    simdjson::dom::element komunikat;
    const bool z_komunikatem = obiekt["error_message"].get(komunikat) == simdjson::SUCCESS;
    // A string message is used verbatim. Any other message is used as its minified JSON text, e.g.
    // 123 gives "123". Without a message the text is empty.
    const std::string tekst = z_napisem ? std::string(napis) : z_komunikatem ? simdjson::minify(komunikat) : "";
    if (odmowa) {
        // Odmowa z pustym komunikatem (albo bez niego) dostaje stały tekst, jak w liczniku i liście statusów.
        return Blad{limit_zapytan::tekst_odmowy(z_komunikatem ? std::optional<std::string_view>(tekst) : std::nullopt),
                    true};
    }
    if (z_komunikatem) {
        return Blad{tekst, false};
    }
    // Reached only without error_message: error_code if it is a string, else the connection-error
    // text.
    return Blad{z_kodem ? std::string(kod) : std::string(blad_polaczenia), false};
}

// Treść odpowiedzi z numerem zapytania w limicie albo błąd (przerwa, brak odpowiedzi po 2 s czekania).
struct Tresc {
    std::string tresc;
    limit_zapytan::Numer numer = 0;
};

// Without a token it waits 2 s and returns a connection error before contacting the limiter.
// During a pause after a refusal it returns at once with odmowa_limitu set and sends nothing. The
// lambda captures the token by reference; it stays valid because it lives until wyslij returns.
std::variant<Tresc, Blad> wyslij(std::string_view metoda, const std::string& parametry_zapytania) {
    const std::optional<std::string> token = config::odczyt_bazy(config::Klucz::token);
    if (!token) {
        czekanie::spij(2000ms);
        return Blad{blad_polaczenia};
    }
    limit_zapytan::Zgoda zgoda = limit_zapytan::zajmij(limit_zapytan::Kto::petla);
    if (auto* przerwa = std::get_if<limit_zapytan::Przerwa>(&zgoda)) {
        return Blad{std::move(przerwa->tekst), true};
    }
    limit_zapytan::Odpowiedz odpowiedz = limit_zapytan::w_miejscu(
        std::move(std::get<limit_zapytan::Miejsce>(zgoda)), limit_zapytan::Kto::petla,
        [&](const zapytanie_api::Ponowienie& ponowienie) {
            return zapytanie_api::wyslij(zapytanie_api::polaczenie_watku(), token, metoda, parametry_zapytania,
                                         limit_czasu, ponowienie);
        });
    // No body after sending is handled like a missing token: a 2 s wait, then the connection
    // error.
    if (!odpowiedz.tresc) {
        czekanie::spij(2000ms);
        return Blad{blad_polaczenia};
    }
    return Tresc{std::move(*odpowiedz.tresc), odpowiedz.numer};
}

// Odpowiedź, która jest jak jej brak: nie JSON, nie obiekt ze status albo "ERROR" bez komunikatu i kodu.
bool jak_bez_odpowiedzi(std::string_view tresc) {
    // Tells a reply that only looks like an error apart from a real service error. For example,
    // {"status":"ERROR"} gives true, so po_odpowiedzi waits instead of logging. status is reused
    // only to test whether error_code is a string.
    simdjson::dom::parser parser;
    std::string_view status;
    const std::optional<simdjson::dom::object> obiekt = obiekt_ze_statusem(parser, tresc, status);
    if (!obiekt) {
        return true;
    }
    simdjson::dom::element pole;
    return status == "ERROR" && (*obiekt)["error_message"].get(pole) != simdjson::SUCCESS &&
           (*obiekt)["error_code"].get_string().get(status) != simdjson::SUCCESS;
}

// Wspólny koniec obu zapytań: błąd połączenia czeka 2 s, błąd usługi idzie do dziennika, odmowa zaczyna
// przerwę, a odczytany "SUCCESS" kończy ją w limicie.
template <typename Wynik>
Wynik po_odpowiedzi(Wynik wynik, std::string_view tresc, limit_zapytan::Numer numer, bool sukces) {
    if (auto* blad = std::get_if<Blad>(&wynik)) {
        // A service error that is not a refusal but reads as no answer waits 2 s, the same as the
        // missing-body path in wyslij. Other errors go to the log, and a refusal also starts the
        // limiter's pause.
        if (!blad->odmowa_limitu && jak_bez_odpowiedzi(tresc)) {
            czekanie::spij(2000ms);
        } else {
            dziennik::wypisz(blad->tekst);
            if (blad->odmowa_limitu) {
                limit_zapytan::odmowa(blad->tekst);
            }
        }
    } else if (sukces) {
        limit_zapytan::dobra_odpowiedz(numer);
    }
    return wynik;
}

}  // namespace

std::string parametry(long long od) {
    // For example, od = 15 gives {"last_log_id":15}.
    return "{\"last_log_id\":" + std::to_string(od) + "}";
}

Odczyt odczyt_odpowiedzi(std::string_view tresc, long long od) {
    simdjson::dom::parser parser;
    std::string_view status;
    const std::optional<simdjson::dom::object> obiekt = obiekt_ze_statusem(parser, tresc, status);
    if (!obiekt) {
        return Blad{blad_polaczenia};
    }
    if (status == "ERROR") {
        return blad_uslugi(*obiekt);
    }
    simdjson::dom::array logi;
    if (status != "SUCCESS" || (*obiekt)["logs"].get_array().get(logi) != simdjson::SUCCESS) {
        return Nieczytelna{};
    }
    Zdarzenia wynik;
    // Starting at od − 1 makes the first id at least od, and each later id must be strictly
    // greater. With od = 10, ids 10, 12 pass, but 9 first, or 12 then 12, do not.
    long long poprzednie = od - 1;
    for (simdjson::dom::element log : logi) {
        simdjson::dom::object zdarzenie;
        if (log.get_object().get(zdarzenie) != simdjson::SUCCESS) {
            return Nieczytelna{};
        }
        simdjson::dom::element pole;
        std::optional<long long> id;
        // log_id wins when present; if it is not an integer, id is not tried and the event is
        // rejected.
        if (zdarzenie["log_id"].get(pole) == simdjson::SUCCESS || zdarzenie["id"].get(pole) == simdjson::SUCCESS) {
            id = calkowita(pole);
        }
        std::optional<long long> typ;
        if (zdarzenie["log_type"].get(pole) == simdjson::SUCCESS) {
            typ = calkowita(pole);
        }
        std::optional<std::string> zamowienie;
        if (zdarzenie["order_id"].get(pole) == simdjson::SUCCESS) {
            zamowienie = klucz(pole);
        }
        // One bad event rejects the whole batch, so a partial list is never returned. The order
        // key "0" counts as missing, and the type must fit in int.
        if (!id || !typ || !zamowienie || *zamowienie == "0" || *id <= poprzednie ||
            *typ < 0 || *typ > std::numeric_limits<int>::max()) {
            return Nieczytelna{};
        }
        Zdarzenie z;
        z.id = *id;
        z.typ = static_cast<int>(*typ);
        z.order_id = std::move(*zamowienie);
        if (zdarzenie["object_id"].get(pole) == simdjson::SUCCESS) {
            // A non-key object_id (null, an empty string, an object) becomes empty, as do 0 and
            // "0".
            z.object_id = klucz(pole).value_or("");
            if (z.object_id == "0") {
                z.object_id.clear();
            }
        }
        if (zdarzenie["date"].get(pole) == simdjson::SUCCESS) {
            // The date is kept as its JSON text, so a string date keeps its quotes.
            z.data = simdjson::minify(pole);
        }
        poprzednie = z.id;
        wynik.lista.push_back(std::move(z));
    }
    return wynik;
}

std::string parametry_zamowienia(const std::string& order_id) {
    std::string tekst = "{\"order_id\":";
    // The 18-digit limit matches calkowita, so the number sent reads back as the same key. For
    // example, "123" gives {"order_id":123}, while "A-1" and an empty id go as JSON strings.
    const bool cyfry = !order_id.empty() && order_id.size() <= 18 &&
                       order_id.find_first_not_of("0123456789") == std::string::npos;
    if (cyfry) {
        tekst += order_id;
    } else {
        zapytanie_api::dopisz_napis_json(tekst, order_id);
    }
    tekst += "}";
    return tekst;
}

Stan odczyt_zamowienia(std::string_view tresc, const std::string& order_id) {
    simdjson::dom::parser parser;
    std::string_view status;
    const std::optional<simdjson::dom::object> obiekt = obiekt_ze_statusem(parser, tresc, status);
    if (!obiekt) {
        return Blad{blad_polaczenia};
    }
    if (status == "ERROR") {
        return blad_uslugi(*obiekt);
    }
    simdjson::dom::array zamowienia;
    if (status != "SUCCESS" || (*obiekt)["orders"].get_array().get(zamowienia) != simdjson::SUCCESS) {
        return Nieczytelna{};
    }
    for (simdjson::dom::element element : zamowienia) {
        simdjson::dom::element pole;
        // Matching goes by key, so a string "123" in the reply equals the number 123. Elements
        // without order_id, including non-objects, are skipped, and the first match wins.
        if (element["order_id"].get(pole) != simdjson::SUCCESS || klucz(pole) != order_id) {
            continue;
        }
        simdjson::dom::element status_zamowienia;
        simdjson::dom::element w_statusie;
        std::optional<std::string> status_id;
        if (element["order_status_id"].get(status_zamowienia) == simdjson::SUCCESS) {
            status_id = klucz(status_zamowienia);
        }
        if (!status_id || element["date_in_status"].get(w_statusie) != simdjson::SUCCESS) {
            return Nieczytelna{};
        }
        Zamowienie z{*status_id, simdjson::minify(w_statusie), std::nullopt};
        if (element["date_confirmed"].get(pole) == simdjson::SUCCESS) {
            // A date_confirmed that is not an integer stays empty rather than making the reply
            // unreadable.
            z.date_confirmed = calkowita(pole);
        }
        return std::optional<Zamowienie>(std::move(z));
    }
    // An order absent from the reply is an empty optional, which still counts as a successful
    // read.
    return std::optional<Zamowienie>();
}

Odczyt czytaj(long long od) {
    // An error from sending is returned as is and does not pass through po_odpowiedzi. sukces is
    // computed before the result is moved.
    std::variant<Tresc, Blad> odpowiedz = wyslij("getJournalList", parametry(od));
    if (auto* blad = std::get_if<Blad>(&odpowiedz)) {
        return std::move(*blad);
    }
    const Tresc& t = std::get<Tresc>(odpowiedz);
    Odczyt wynik = odczyt_odpowiedzi(t.tresc, od);
    const bool sukces = std::holds_alternative<Zdarzenia>(wynik);
    return po_odpowiedzi(std::move(wynik), t.tresc, t.numer, sukces);
}

Stan zamowienie(const std::string& order_id) {
    std::variant<Tresc, Blad> odpowiedz = wyslij("getOrders", parametry_zamowienia(order_id));
    if (auto* blad = std::get_if<Blad>(&odpowiedz)) {
        return std::move(*blad);
    }
    const Tresc& t = std::get<Tresc>(odpowiedz);
    Stan wynik = odczyt_zamowienia(t.tresc, order_id);
    // Both a found order and an empty optional count as success for the limiter.
    const bool sukces = std::holds_alternative<std::optional<Zamowienie>>(wynik);
    return po_odpowiedzi(std::move(wynik), t.tresc, t.numer, sukces);
}

}  // namespace dziennik_zdarzen
