// Fuzzing listy statusów: jedno wejście to ustawienia i odpowiedź getOrderStatusList.
//
// Wejście dzielone bajtem 0x1e: [flagi + token] [odpowiedź]. Bez drugiej części nie ma odpowiedzi;
// odpowiedź zaczynająca się bajtem 0x15 przychodzi w połowie i połączenie się zrywa.
#include <simdjson.h>

#include <cstdint>

#include "odczyt_statusow.h"
#include "formularz.h"
#include "wspolne_fuzz.h"
#include "zapytanie_api.h"

namespace {

using namespace wspolne_fuzz;

// Each input ends in one of three cases: no list with exactly one error notification, no list and
// no notification, or a list.
enum class Oczekiwane { brak_z_powiadomieniem, brak_bez_powiadomienia, lista };

// Co widać z zewnątrz w odpowiedzi: czy ma być lista, a jeśli tak, ile elementów statuses ma name i id
// (do pierwszego, który ich nie ma).
Oczekiwane oczekiwane(simdjson::dom::parser& parser, const std::optional<zastepstwa::Strona>& odpowiedz,
                      std::size_t& pelnych) {
    // `pelnych` is reset here, so a caller's earlier value never carries over into the list case.
    pelnych = 0;
    // No response, whether because no request went out or no page was queued, and a page torn
    // halfway both count as a connection failure that must show the notification.
    if (!odpowiedz || odpowiedz->zerwana) {
        return Oczekiwane::brak_z_powiadomieniem;
    }
    simdjson::dom::element dokument;
    simdjson::dom::object obiekt;
    simdjson::dom::element status;
    // Text that does not parse, a top-level value that is not an object, or an object with no
    // status field are treated like a failed connection.
    if (parser.parse(odpowiedz->tresc).get(dokument) != simdjson::SUCCESS ||
        dokument.get_object().get(obiekt) != simdjson::SUCCESS || obiekt["status"].get(status) != simdjson::SUCCESS) {
        return Oczekiwane::brak_z_powiadomieniem;
    }
    std::string_view tekst;
    // A status that is not a string, or any string other than "SUCCESS" (for example "ERROR"),
    // gives no list and no notification.
    if (status.get_string().get(tekst) != simdjson::SUCCESS || tekst != "SUCCESS") {
        return Oczekiwane::brak_bez_powiadomienia;
    }
    simdjson::dom::array statusy;
    if (obiekt["statuses"].get_array().get(statusy) == simdjson::SUCCESS) {
        // Counting stops at the first element that is not an object or lacks name or id. For
        // [{name,id},{name,id},{id},{name,id}] the count is 2, and the fourth element is never
        // reached.
        for (const simdjson::dom::element e : statusy) {
            simdjson::dom::object s;
            simdjson::dom::element pole;
            if (e.get_object().get(s) != simdjson::SUCCESS || s["name"].get(pole) != simdjson::SUCCESS ||
                s["id"].get(pole) != simdjson::SUCCESS) {
                break;
            }
            ++pelnych;
        }
    }
    return Oczekiwane::lista;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dane, std::size_t rozmiar) {
    // `czesci` always returns at least one part, even for empty input, so `c[0]` exists.
    const std::vector<std::string> c = zastepstwa::czesci(dane, rozmiar);
    const Flagi f = flagi(c[0]);
    const std::string token = po_flagach(c[0]);
    const std::vector<zastepstwa::Strona> s = strony(c, 1);

    wyczysc();
    zastepstwa::ustaw_token(f.brak_tokenu ? std::nullopt : std::optional<std::string>(token));
    zastepstwa::ustaw_strony(s, f.kawalek, f.dlugosc_znana);

    const std::optional<std::vector<std::string>> wynik = odczyt_statusow::odczyt_statusow_proces();

    const auto zapytania = zastepstwa::zapytania();
    // When reading the token fails, the header is expected to carry an empty token.
    const std::string wyslany_token = f.brak_tokenu ? std::string() : token;
    // Jedno połączenie wątku zostaje na następne pobrania; nowe nie przybywają.
    wymagaj(zastepstwa::otwarte_uchwyty() == 1, "jedno utrzymywane połączenie wątku po pobraniu listy");
    wymagaj(wyjscia.uspienia.empty(), "lista statusów nie odczekuje");
    sprawdz_dziennik();
    // A token containing a control character must not be sent at all, so zero requests are
    // expected. Otherwise exactly one request is expected.
    wymagaj(zapytania.size() == (bezpieczny_naglowek(wyslany_token) ? 1u : 0u),
            "jedno zapytanie, żadne z tokenem ze znakiem sterującym");
    for (const auto& z : zapytania) {
        wymagaj(z.post && z.weryfikacja, "POST z weryfikacją certyfikatu");
        wymagaj(z.adres == zapytanie_api::punkt_koncowy().adres, "adres usługi");
        wymagaj(z.limit_ms == 2000, "limit czasu 2 s");
        wymagaj(formularz::pole(z.tresc, "method") == "getOrderStatusList", "metoda", z.tresc);
        wymagaj(!formularz::pole(z.tresc, "parameters"), "bez pola parameters", z.tresc);
        sprawdz_naglowki(z, wyslany_token);
    }

    simdjson::dom::parser parser;
    std::size_t pelnych = 0;
    // The first page is looked at only if a request actually went out. A withheld token therefore
    // leads to the notification case, even if a page was queued.
    const Oczekiwane o = oczekiwane(parser, zapytania.empty() || s.empty() ? std::nullopt : std::optional(s[0]), pelnych);

    // Powiadomienie tylko wtedy, gdy nie ma wyniku, i wtedy dokładnie jedno, z tekstem błędu.
    if (wynik) {
        wymagaj(wyjscia.powiadomienia.empty(), "powiadomienie tylko bez wyniku");
    }
    if (o == Oczekiwane::brak_z_powiadomieniem) {
        wymagaj(!wynik, "bez odpowiedzi nie ma listy");
        wymagaj(wyjscia.powiadomienia.size() == 1 &&
                    wyjscia.powiadomienia[0].first == odczyt_statusow::tytul_bledu &&
                    wyjscia.powiadomienia[0].second == odczyt_statusow::tresc_bledu,
                "jedno powiadomienie o błędzie połączenia");
    } else if (o == Oczekiwane::brak_bez_powiadomienia) {
        wymagaj(!wynik && wyjscia.powiadomienia.empty(), "status inny niż SUCCESS: nic, bez powiadomienia");
    } else {
        wymagaj(wynik.has_value(), "SUCCESS daje listę");
        // The list size must equal the leading run of complete statuses counted by `oczekiwane`.
        wymagaj(wynik->size() == pelnych, "jeden wybór na każdy status z name i id, do pierwszego bez nich");
        for (const auto& w : *wynik) {
            wymagaj(w.find(" id>") != std::string::npos, "wybór w postaci \"nazwa id>id\"", w);
        }
    }
    return 0;
}
