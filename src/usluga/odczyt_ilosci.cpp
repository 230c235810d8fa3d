#include "odczyt_ilosci.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "config.h"
#include "czekanie.h"
#include "dziennik.h"
#include "liczby.h"
#include "limit_zapytan.h"
#include "odmowa_uslugi.h"
#include "zapytanie_api.h"

namespace odczyt_ilosci {
namespace {

using namespace std::chrono_literals;

// Stały tekst kafelka przy błędzie połączenia; bajt w bajt, bo użytkownik zna go z kafelka i paska stanu.
const char* const blad_polaczenia = "Błąd połączenia";

// Po błędzie połączenia licznik odczekuje na wątku wołającym i nic nie pisze do dziennika.
Wynik blad_po_odczekaniu() {
    czekanie::spij(2000ms);
    return Blad{blad_polaczenia};
}

// Wartość całkowita date_confirmed: liczba JSON bez części ułamkowej albo tekst z liczbą dziesiętną.
std::optional<long long> wartosc_calkowita(simdjson::dom::element wartosc) {
    switch (wartosc.type()) {
        case simdjson::dom::element_type::INT64:
            return static_cast<long long>(wartosc.get_int64().value_unsafe());
        case simdjson::dom::element_type::UINT64: {
            std::uint64_t u = wartosc.get_uint64().value_unsafe();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) {
                return std::nullopt;
            }
            return static_cast<long long>(u);
        }
        case simdjson::dom::element_type::DOUBLE: {
            double d = std::trunc(wartosc.get_double().value_unsafe());
            // Zakres long long: [-2^63, 2^63).
            if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) {
                return std::nullopt;
            }
            return static_cast<long long>(d);
        }
        case simdjson::dom::element_type::STRING:
            return liczby::ze_znakiem(wartosc.get_string().value_unsafe());
        default:
            return std::nullopt;
    }
}

// Tożsamość zamówienia: order_id jako napis bez cudzysłowu albo tekst JSON liczby, więc 7 i "7" to to samo.
std::string klucz_zamowienia(simdjson::dom::element numer) {
    std::string_view napis;
    if (numer.get_string().get(napis) == simdjson::SUCCESS) {
        return std::string(napis);
    }
    return simdjson::minify(numer);
}

}  // namespace

std::string parametry(const std::string& status_id, long long date_confirmed_from) {
    std::string tekst = "{\"status_id\":";
    zapytanie_api::dopisz_napis_json(tekst, status_id);
    tekst += ",\"date_confirmed_from\":\"";
    tekst += std::to_string(date_confirmed_from);
    tekst += "\"}";
    return tekst;
}

Wynik odczyt_ilosci(const std::optional<std::string>& status_id) {
    // Nieudany odczyt id albo tokenu (np. plik ustawień zajęty dłużej niż 5 s) to co innego niż zapisany
    // pusty tekst: z pustym id usługa liczyłaby inne zamówienia i kafelek pokazałby obcą liczbę pod "OK".
    // Nic nie wysyłamy i kończymy jak po błędzie połączenia. Bez id nie ma po co czytać tokenu.
    if (!status_id) {
        return blad_po_odczekaniu();
    }
    // Token raz na wywołanie: ten sam na każdej stronie. Nieodczytany mówi, co z plikiem ustawień (to nie
    // błąd połączenia), bez zapytania.
    const config::Odczyt odczyt_tokenu = config::odczyt(config::Klucz::token);
    if (odczyt_tokenu.problem) {
        return Blad{std::string(config::tekst_problemu(*odczyt_tokenu.problem))};
    }
    const std::optional<std::string>& token = odczyt_tokenu.wartosc;
    if (!token) {
        return blad_po_odczekaniu();
    }
    const std::string& id = *status_id;

    // Połączenie wątku pętli zostaje otwarte między stronami, liczeniami i cyklami.
    zapytanie_api::Polaczenie& polaczenie = zapytanie_api::polaczenie_watku();
    simdjson::dom::parser parser;
    Ilosc wynik;
    std::unordered_set<std::string> policzone;  // order_id policzonych zamówień
    long long od = 1;                           // date_confirmed_from następnej strony

    for (;;) {
        limit_zapytan::Zgoda zgoda = limit_zapytan::zajmij(limit_zapytan::Kto::petla);
        if (auto* przerwa = std::get_if<limit_zapytan::Przerwa>(&zgoda)) {
            return Blad{std::move(przerwa->tekst), true};
        }
        // Miejsce (i miejsca ponowień curl) zwalnia się z końcem odpowiedzi: od niego liczy się minuta.
        const auto [odpowiedz, numer] = limit_zapytan::w_miejscu(
            std::move(std::get<limit_zapytan::Miejsce>(zgoda)), limit_zapytan::Kto::petla,
            [&](const zapytanie_api::Ponowienie& ponowienie) {
                return zapytanie_api::wyslij(polaczenie, token, "getOrders", parametry(id, od), limit_czasu_getorders,
                                             ponowienie);
            });
        if (!odpowiedz) {
            return blad_po_odczekaniu();
        }
        simdjson::dom::element dokument;
        if (parser.parse(*odpowiedz).get(dokument) != simdjson::SUCCESS) {
            return blad_po_odczekaniu();
        }
        simdjson::dom::object obiekt;
        simdjson::dom::element status;
        if (dokument.get_object().get(obiekt) != simdjson::SUCCESS ||
            obiekt["status"].get(status) != simdjson::SUCCESS) {
            return blad_po_odczekaniu();
        }
        std::string_view status_tekst;
        bool status_napisem = status.get_string().get(status_tekst) == simdjson::SUCCESS;

        if (status_napisem && status_tekst == "ERROR") {
            std::string_view kod;
            std::string_view komunikat_limitu;
            const bool z_kodem = obiekt["error_code"].get_string().get(kod) == simdjson::SUCCESS;
            const bool z_napisem = obiekt["error_message"].get_string().get(komunikat_limitu) == simdjson::SUCCESS;
            const bool odmowa = odmowa_uslugi::jest_odmowa(z_kodem ? std::optional(kod) : std::nullopt,
                                                           z_napisem ? std::optional(komunikat_limitu) : std::nullopt);
            simdjson::dom::element komunikat;
            std::string tekst;
            if (obiekt["error_message"].get(komunikat) == simdjson::SUCCESS) {
                std::string_view komunikat_napis;
                // Komunikat niebędący napisem: jego tekst JSON.
                tekst = komunikat.get_string().get(komunikat_napis) == simdjson::SUCCESS
                            ? std::string(komunikat_napis)
                            : simdjson::minify(komunikat);
            } else if (!odmowa) {
                return blad_po_odczekaniu();
            }
            if (odmowa) {
                // Odmowa bez komunikatu (albo z pustym) to wciąż odmowa: przerwa, nie błąd połączenia.
                tekst = limit_zapytan::tekst_odmowy(tekst);
            }
            dziennik::wypisz(tekst);
            if (odmowa) {
                limit_zapytan::odmowa(tekst);
            }
            return Blad{std::move(tekst), odmowa};
        }

        simdjson::dom::array zamowienia;
        if (obiekt["orders"].get_array().get(zamowienia) != simdjson::SUCCESS) {
            return blad_po_odczekaniu();
        }
        if (status_napisem && status_tekst == "SUCCESS") {
            limit_zapytan::dobra_odpowiedz(numer);
        }
        if (zamowienia.size() == 0) {
            return wynik;
        }
        if (!status_napisem || status_tekst != "SUCCESS") {
            // Ani SUCCESS, ani ERROR: nic nie liczy i nie przesuwa pozycji, więc ta sama strona
            // wracałaby bez końca.
            return blad_po_odczekaniu();
        }

        const bool pelna = zamowienia.size() >= rozmiar_strony;
        bool wszystkie_z_id = true;
        std::vector<simdjson::dom::element> daty_potwierdzenia;
        daty_potwierdzenia.reserve(zamowienia.size());
        for (simdjson::dom::element zamowienie : zamowienia) {
            simdjson::dom::element w_statusie;
            simdjson::dom::element potwierdzone;
            if (zamowienie["date_in_status"].get(w_statusie) != simdjson::SUCCESS ||
                zamowienie["date_confirmed"].get(potwierdzone) != simdjson::SUCCESS) {
                return blad_po_odczekaniu();
            }
            daty_potwierdzenia.push_back(potwierdzone);
            simdjson::dom::element numer;
            if (zamowienie["order_id"].get(numer) != simdjson::SUCCESS) {
                wszystkie_z_id = false;
            } else {
                std::string klucz = klucz_zamowienia(numer);
                if (!policzone.insert(klucz).second) {
                    continue;  // to samo zamówienie z poprzedniej strony, z sekundy na jej granicy
                }
                wynik.zamowienia.push_back({std::move(klucz), simdjson::minify(w_statusie), wartosc_calkowita(potwierdzone)});
            }
            wynik.daty_w_statusie.push_back(simdjson::minify(w_statusie));
            ++wynik.ilosc;
        }

        // Pozycja to date_confirmed ostatniego zamówienia strony (nie największe).
        std::optional<long long> pozycja = wartosc_calkowita(daty_potwierdzenia.back());
        if (!pozycja || *pozycja == std::numeric_limits<long long>::max()) {
            return blad_po_odczekaniu();
        }
        // Cała strona z jednej sekundy: z niej dalej się nie da. Sprawdzane tylko po pełnej stronie z order_id.
        const auto jedna_sekunda = [&] {
            return std::all_of(daty_potwierdzenia.begin(), daty_potwierdzenia.end(),
                               [&](simdjson::dom::element d) { return wartosc_calkowita(d) == pozycja; });
        };
        const long long nastepne = pelna && wszystkie_z_id && !jedna_sekunda() ? *pozycja : *pozycja + 1;
        // Usługa obiecuje daty od date_confirmed_from wzwyż, więc pozycja zawsze rośnie; strona,
        // która jej nie przesuwa, powtarzałaby się bez końca.
        if (nastepne <= od) {
            return blad_po_odczekaniu();
        }
        od = nastepne;
    }
}

}  // namespace odczyt_ilosci
