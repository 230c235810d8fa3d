#include "odczyt_statusow.h"

#include <simdjson.h>

#include <QString>
#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

#include "config.h"
#include "dziennik.h"
#include "limit_zapytan.h"
#include "odmowa_uslugi.h"
#include "powiadomienie.h"
#include "zapytanie_api.h"

namespace odczyt_statusow {
namespace {

using namespace std::chrono_literals;

constexpr auto limit_czasu = 2000ms;

void powiadom_o_bledzie() {
    powiadomienie::pokaz(QString::fromUtf8(tytul_bledu.data(), static_cast<qsizetype>(tytul_bledu.size())),
                         QString::fromUtf8(tresc_bledu.data(), static_cast<qsizetype>(tresc_bledu.size())));
}

// Tekst nazwy albo id: napis JSON bez zmian, liczba całkowita w cyfrach dziesiętnych,
// każda inna wartość (ułamek, true, null, obiekt...) jako jej zwarty tekst JSON.
std::string tekst_wartosci(const simdjson::dom::element& wartosc) {
    std::string_view napis;
    if (wartosc.get_string().get(napis) == simdjson::SUCCESS) {
        return std::string(napis);
    }
    int64_t calkowita = 0;
    if (wartosc.is_int64() && wartosc.get_int64().get(calkowita) == simdjson::SUCCESS) {
        return std::to_string(calkowita);
    }
    uint64_t dodatnia = 0;
    if (wartosc.is_uint64() && wartosc.get_uint64().get(dodatnia) == simdjson::SUCCESS) {
        return std::to_string(dodatnia);
    }
    return simdjson::minify(wartosc);
}

// Gotowa lista w jednej linii: tablica JSON napisów, np. ["Nowe id>17","Wysłane id>3"].
// Stałe teksty: postać linii dziennika i wyborów ("Nowe id>17") w tym pliku; bajt w bajt, bo wybór
// trafia do pliku ustawień, a zapis czyta z niego id po "id>".
std::string linia_listy(const std::vector<std::string>& wybory) {
    std::string linia = "[";
    for (size_t i = 0; i < wybory.size(); ++i) {
        if (i > 0) {
            linia.push_back(',');
        }
        zapytanie_api::dopisz_napis_json(linia, wybory[i]);
    }
    linia.push_back(']');
    return linia;
}

// Przechodzi statuses od pierwszego elementu do pierwszego, z którego nie da się odczytać name i id.
std::vector<std::string> wybory_statusow(const simdjson::dom::object& odpowiedz) {
    std::vector<std::string> wybory;
    simdjson::dom::array statusy;
    if (odpowiedz["statuses"].get_array().get(statusy) != simdjson::SUCCESS) {
        return wybory;
    }
    for (const simdjson::dom::element element : statusy) {
        simdjson::dom::object status;
        simdjson::dom::element nazwa;
        simdjson::dom::element id;
        if (element.get_object().get(status) != simdjson::SUCCESS ||
            status["name"].get(nazwa) != simdjson::SUCCESS || status["id"].get(id) != simdjson::SUCCESS) {
            break;
        }
        const std::string tekst_nazwy = tekst_wartosci(nazwa);
        const std::string tekst_id = tekst_wartosci(id);
        dziennik::wypisz(tekst_nazwy + " " + tekst_id);
        wybory.push_back(wybor_statusu(tekst_nazwy, tekst_id));
    }
    return wybory;
}

// Pobranie z zajętym już miejscem; ponowne wysłanie przez curl zajmuje własne miejsce jako kto.
Wynik pobierz_jako(limit_zapytan::Miejsce miejsce, limit_zapytan::Kto kto) {
    const std::optional<std::string> token = config::odczyt_bazy(config::Klucz::token);
    // Własne połączenie wątku wołającego (wątek GUI albo wątek startowy), utrzymywane między pobraniami.
    zapytanie_api::Polaczenie& polaczenie = zapytanie_api::polaczenie_watku();
    // Koniec zapytania zwalnia miejsca: od teraz liczy się ich minuta.
    const auto [tresc, numer] = limit_zapytan::w_miejscu(
        std::move(miejsce), kto, [&](const zapytanie_api::Ponowienie& ponowienie) {
            return zapytanie_api::wyslij(polaczenie, token, "getOrderStatusList", std::nullopt, limit_czasu,
                                         ponowienie);
        });
    if (!tresc) {
        powiadom_o_bledzie();
        return {};
    }

    simdjson::dom::parser parser;
    simdjson::dom::element dokument;
    if (parser.parse(tresc->data(), tresc->size()).get(dokument) != simdjson::SUCCESS) {
        powiadom_o_bledzie();
        return {};
    }
    // Cała odpowiedź jako zwarty JSON: znaki nowej linii w napisach zostają ucieczkami, więc to jedna linia.
    dziennik::wypisz(simdjson::minify(dokument));

    simdjson::dom::object odpowiedz;
    simdjson::dom::element status;
    if (dokument.get_object().get(odpowiedz) != simdjson::SUCCESS ||
        odpowiedz["status"].get(status) != simdjson::SUCCESS) {
        powiadom_o_bledzie();
        return {};
    }
    std::string_view status_tekst;
    if (status.get_string().get(status_tekst) != simdjson::SUCCESS || status_tekst != "SUCCESS") {
        if (status_tekst != "ERROR") {
            return {};
        }
        std::string_view kod;
        std::string_view komunikat;
        const bool z_kodem = odpowiedz["error_code"].get_string().get(kod) == simdjson::SUCCESS;
        const bool z_komunikatem = odpowiedz["error_message"].get_string().get(komunikat) == simdjson::SUCCESS;
        const std::string blad = z_komunikatem ? std::string(komunikat) : std::string(kod);
        if (odmowa_uslugi::jest_odmowa(z_kodem ? std::optional(kod) : std::nullopt,
                                       z_komunikatem ? std::optional(komunikat) : std::nullopt)) {
            limit_zapytan::odmowa(limit_zapytan::tekst_odmowy(z_komunikatem ? std::optional(komunikat) : std::nullopt));
        }
        return {std::nullopt, blad};
    }
    limit_zapytan::dobra_odpowiedz(numer);

    std::vector<std::string> wybory = wybory_statusow(odpowiedz);
    dziennik::wypisz(linia_listy(wybory));
    return {std::move(wybory), std::nullopt};
}

}  // namespace

std::string wybor_statusu(std::string_view nazwa, std::string_view id) {
    std::string wybor(nazwa);
    wybor += separator_wyboru;
    wybor += id;
    return wybor;
}

std::optional<Status_z_wyboru> status_z_wyboru(std::string_view wybor) {
    const std::size_t pozycja = wybor.rfind(separator_wyboru);
    if (pozycja == std::string_view::npos) {
        return std::nullopt;
    }
    // Odstęp separatora zostaje przy nazwie.
    return Status_z_wyboru{std::string(wybor.substr(0, pozycja + 1)),
                           std::string(wybor.substr(pozycja + separator_wyboru.size()))};
}

std::optional<std::vector<std::string>> odczyt_statusow_proces() {
    limit_zapytan::Zgoda zgoda = limit_zapytan::zajmij(limit_zapytan::Kto::petla);
    auto* miejsce = std::get_if<limit_zapytan::Miejsce>(&zgoda);
    if (!miejsce) {
        return std::nullopt;
    }
    return pobierz_jako(std::move(*miejsce), limit_zapytan::Kto::petla).wybory;
}

std::optional<std::vector<std::string>> odczyt_statusow_proces(limit_zapytan::Miejsce miejsce) {
    return pobierz_jako(std::move(miejsce), limit_zapytan::Kto::okno).wybory;
}

Wynik pobierz(limit_zapytan::Miejsce miejsce) {
    return pobierz_jako(std::move(miejsce), limit_zapytan::Kto::okno);
}

}  // namespace odczyt_statusow
