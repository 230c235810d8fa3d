// Licznik zamówień wobec podróbki usługi przez prawdziwe HTTPS, z plikiem ustawień w katalogu tymczasowym.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config.h"
#include "czekanie.h"
#include "falszywy_baselinker.h"
#include "limit_zapytan.h"
#include "odczyt_ilosci.h"
#include "odczyt_statusow.h"
#include "pomoce.h"
#include "zapytanie_api.h"

namespace {

using namespace std::chrono_literals;
namespace fb = falszywy_baselinker;
using odczyt_ilosci::Blad;
using odczyt_ilosci::Ilosc;

// Each request must carry exactly this value in the token header. TearDown rejects any log line
// containing its "tajny" prefix, so the value must keep that prefix for the leak check to mean
// anything; tokens written later in the file keep it for the same reason.
const std::string token_testowy = "tajny-token-7f3a";
// This is the single text returned for every transport, timeout or parse failure, and tests
// compare the whole Blad::tekst against it. One service-error case returns these same words on
// purpose, to show that an ERROR message is passed through rather than classified by its text.
const std::string blad_polaczenia = "Błąd połączenia";

// Własne kodowanie formularza testu (litery, cyfry, - . _ ~ bez zmian, spacja jako '+', reszta %XX).
std::string zakoduj(std::string_view tekst) {
    // These are uppercase hex digits indexed by nibble: '"' (0x22) becomes "%22" and '{' (0x7B)
    // becomes "%7B". Expected bodies only match if the client uses the same case.
    static constexpr char cyfry[] = "0123456789ABCDEF";
    std::string wynik;
    // Iterating as unsigned char keeps UTF-8 bytes such as those of 'ż' non-negative. That matters
    // for std::isalnum and for the nibble indexing below.
    for (unsigned char c : tekst) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            wynik.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            wynik.push_back('+');
        } else {
            // For example ':' (0x3A) becomes "%3A": c >> 4 gives 3 and c & 15 gives 10, which maps
            // to 'A'.
            wynik += {'%', cyfry[c >> 4], cyfry[c & 15]};
        }
    }
    return wynik;
}

// The caller passes id_json already quoted and escaped, while od is the textual number. For id
// "17" from 1 this gives {"status_id":"17","date_confirmed_from":"1"}, which is the same text
// TekstBajtPoBajcie expects from odczyt_ilosci::parametry.
std::string parametry_tekst(const std::string& id_json, const std::string& od) {
    return "{\"status_id\":" + id_json + ",\"date_confirmed_from\":\"" + od + "\"}";
}

// The first two arguments are raw JSON value text, so "500" is a number and "\"500\"" is a string.
// The empty third field adds no extra member, so orders built here have no order_id.
fb::Zamowienie zam(std::string date_in_status, std::string date_confirmed) {
    return {std::move(date_in_status), std::move(date_confirmed), ""};
}

// Each test gets a fresh settings database holding the test token, a client pointed at this test
// server, and a sleeper that only records durations. No test really waits unless it removes the
// recorder, and the log starts empty.
class OdczytIlosci : public ::testing::Test {
protected:
    // Kodowanie odpowiedzi podróbki (gdy klient je przyjmuje); testy z parametrem sprawdzają każde.
    virtual fb::Kompresja kompresja() const { return fb::Kompresja::gzip; }

    void SetUp() override {
        // The shared request limit is cleared first, so a pause started by an earlier test cannot
        // block this test's requests.
        limit_zapytan::wyczysc();
        // The database is created after the katalog member exists, which is declared first and so
        // built before SetUp. The token is written next, and every counting call reads it from
        // there.
        config::tworzenie_bazy();
        config::dodanie_pozycji(config::Klucz::token, token_testowy);
        // wskaz directs the client's endpoint at this server. Tests that point it elsewhere must
        // call it again before ending.
        serwer.wskaz();
        // The server answers in this encoding only when the client offers it, and
        // sprawdz_zapytania checks that every request accepted it.
        serwer.ustaw_kompresje(kompresja());
        // Sleeps are recorded under the mutex because counting may run on another thread. A
        // connection failure is expected to add exactly one 2000 ms entry, and every other outcome
        // none.
        czekanie::ustaw_usypiacz([this](std::chrono::milliseconds czas) {
            std::lock_guard<std::mutex> lock(blokada_snow);
            sny.push_back(czas);
        });
        dziennik.wyczysc();
    }

    void TearDown() override {
        // The sleeper captures this fixture, so it must be removed before the fixture is
        // destroyed. Otherwise a later call would reach freed memory.
        czekanie::ustaw_usypiacz(nullptr);
        // Every captured log line is checked for the token prefix. A token leaking into the log
        // fails whichever test caused it.
        for (const auto& linia : dziennik.linie()) {
            EXPECT_EQ(linia.find("tajny"), std::string::npos) << linia;
        }
    }

    // A copy is returned under the lock so callers never read the vector while another thread
    // appends to it.
    std::vector<std::chrono::milliseconds> zadane_sny() {
        std::lock_guard<std::mutex> lock(blokada_snow);
        return sny;
    }

    // Każde zapytanie: POST na /connector.php, token w nagłówku, dokładnie ta treść formularza.
    void sprawdz_zapytania(const std::string& id_json, const std::vector<std::string>& od,
                           const std::string& token = token_testowy) {
        // The count must equal od.size(), so each expected date_confirmed_from maps to exactly one
        // request. The ASSERT only returns from this helper, and the calling test continues.
        auto zapytania = serwer.zapytania();
        ASSERT_EQ(zapytania.size(), od.size());
        for (std::size_t i = 0; i < od.size(); ++i) {
            SCOPED_TRACE("zapytanie " + std::to_string(i));
            const auto& z = zapytania[i];
            EXPECT_EQ(z.metoda_http, "POST");
            EXPECT_EQ(z.sciezka, "/connector.php");
            // Exactly one header is required, which rules out a duplicate token header as well as
            // a missing one.
            EXPECT_EQ(z.ile_naglowkow("X-BLToken"), 1u);
            EXPECT_EQ(z.naglowek("X-BLToken"), token);
            // The body must match byte for byte, including form encoding and the order of JSON
            // keys.
            EXPECT_EQ(z.tresc, "method=getOrders&parameters=" + zakoduj(parametry_tekst(id_json, od[i])));
            // The token may travel only in the header, never in the form body.
            EXPECT_EQ(z.tresc.find(token), std::string::npos);
            EXPECT_EQ(z.kodowanie_odpowiedzi, fb::nazwa(kompresja()));
        }
    }

    // The temporary working directory holds the settings file, which is named zelvano.db under
    // sciezka.
    pomoce::Katalog_roboczy katalog;
    // The log capture is cleared in SetUp and is read by tests and by TearDown.
    pomoce::Zapis_dziennika dziennik;
    fb::Serwer serwer;
    // This mutex guards sny against the recording sleeper called from counting threads.
    std::mutex blokada_snow;
    std::vector<std::chrono::milliseconds> sny;
};

// Te same przypadki ze stronami niespakowanymi i spakowanymi każdym kodowaniem podróbki.
class OdczytIlosciKodowania : public OdczytIlosci, public ::testing::WithParamInterface<fb::Kompresja> {
protected:
    // Each suite instance takes its encoding from the test parameter. This overrides the gzip
    // default, so every TEST_P case runs against plain, gzip, br and zstd responses.
    fb::Kompresja kompresja() const override { return GetParam(); }
};

// Test names must be identifiers, so the uncompressed case is named "bez" and the others use
// nazwa() of their encoding.
INSTANTIATE_TEST_SUITE_P(Kodowania, OdczytIlosciKodowania,
                         ::testing::Values(fb::Kompresja::brak, fb::Kompresja::gzip, fb::Kompresja::br,
                                           fb::Kompresja::zstd),
                         [](const auto& info) { return info.param == fb::Kompresja::brak ? "bez" : fb::nazwa(info.param); });

// The size checks show there are no stray bytes. date_confirmed_from is passed as a number but
// written as a JSON string: 1 becomes "1" and 1700000001 becomes "1700000001".
TEST(ParametryGetOrders, TekstBajtPoBajcie) {
    EXPECT_EQ(odczyt_ilosci::parametry("17", 1), R"({"status_id":"17","date_confirmed_from":"1"})");
    EXPECT_EQ(odczyt_ilosci::parametry("17", 1).size(), 44u);
    EXPECT_EQ(odczyt_ilosci::parametry("", 1), R"({"status_id":"","date_confirmed_from":"1"})");
    EXPECT_EQ(odczyt_ilosci::parametry("", 1).size(), 42u);
    EXPECT_EQ(odczyt_ilosci::parametry("5", 1700000001), R"({"status_id":"5","date_confirmed_from":"1700000001"})");
    // Ucieczki JSON (także bajt zerowy); reszta (UTF-8, DEL, ukośnik zwykły) bez zmian.
    EXPECT_EQ(odczyt_ilosci::parametry(std::string("a\"b\\c/ż\b\f\n\r\t\x01\x1f\x7f", 17), 2),
              "{\"status_id\":\"a\\\"b\\\\c/ż\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\\u0000\",\"date_confirmed_from\":\"2\"}");
}

// This is one counting scenario: the status id passed in, the id text expected in the sent JSON,
// the queued pages, the expected count, the date_in_status values as JSON text, and the expected
// from-value of each request.
struct Przypadek_liczenia {
    const char* nazwa;
    std::optional<std::string> status_id;
    std::string id_json;  // status_id w wysłanym JSON
    std::vector<fb::Odpowiedz> strony;
    long long ilosc;
    // These are JSON texts of each date_in_status, minified: the object "{ \"a\" : [1, 2] }" is
    // expected back as {"a":[1,2]}, and a string keeps its quotes.
    std::vector<std::string> daty;
    std::vector<std::string> od;  // date_confirmed_from kolejnych zapytań
};

// Only an empty page ends counting. Each next request starts at the last order's date_confirmed
// plus 1, not the largest one. Number-like strings are accepted, fractions are truncated, and the
// HTTP status code is ignored.
TEST_P(OdczytIlosciKodowania, LiczyStronaPoStronie) {
    const fb::Odpowiedz pusta = fb::strona_zamowien({});
    // This page holds a valid order but has HTTP 500. It is still counted, and its date_confirmed
    // 40 gives the next from 41.
    fb::Odpowiedz blad_http = fb::strona_zamowien({zam("7", "40")});
    blad_http.status_http = 500;
    fb::Odpowiedz pusta_500 = pusta;
    pusta_500.status_http = 503;
    // Traced from the cases: pages ending at 500 give from 501. "+0000000777" gives 778, "500.99"
    // truncates to 500 and gives 501, and "6e2" gives 601. 9223372036854775806 gives exactly the
    // long long maximum. A WARNING status with an empty orders list ends counting and keeps the
    // count of 2.
    const Przypadek_liczenia przypadki[] = {
        {"pusta pierwsza strona", "17", "\"17\"", {pusta}, 0, {}, {"1"}},
        {"trzy zamówienia do 500",
         "17",
         "\"17\"",
         {fb::strona_zamowien({zam("1700000001", "100"), zam("\"2024-01-02\"", "300"), zam("{ \"a\" : [1, 2] }", "500")}),
          pusta},
         3,
         {"1700000001", "\"2024-01-02\"", "{\"a\":[1,2]}"},
         {"1", "501"}},
        {"ostatnie, nie największe",
         "17",
         "\"17\"",
         {fb::strona_zamowien({zam("1", "900"), zam("2", "200"), zam("3", "500")}), pusta},
         3,
         {"1", "2", "3"},
         {"1", "501"}},
        {"tekst z cyframi jak liczba",
         "3",
         "\"3\"",
         {fb::strona_zamowien({zam("1", "\"500\"")}), fb::strona_zamowien({zam("2", "\"+0000000777\"")}), pusta},
         2,
         {"1", "2"},
         {"1", "501", "778"}},
        {"litery w środkowym zamówieniu nie szkodzą",
         "3",
         "\"3\"",
         {fb::strona_zamowien({zam("1", "100"), zam("2", "\"abc\""), zam("3", "500")}), pusta},
         3,
         {"1", "2", "3"},
         {"1", "501"}},
        {"ułamek obcięty, zapis wykładniczy",
         "3",
         "\"3\"",
         {fb::strona_zamowien({zam("1", "500.99")}), fb::strona_zamowien({zam("2", "6e2")}), pusta},
         2,
         {"1", "2"},
         {"1", "501", "601"}},
        {"mniejsza strona nie kończy, dopiero pusta",
         "3",
         "\"3\"",
         {fb::strona_zamowien({zam("1", "10"), zam("2", "20"), zam("3", "30")}), fb::strona_zamowien({zam("4", "40")}),
          fb::strona_zamowien({zam("5", "9223372036854775806")}), pusta},
         5,
         {"1", "2", "3", "4", "5"},
         {"1", "31", "41", "9223372036854775807"}},
        {"kod HTTP bez znaczenia", "3", "\"3\"", {blad_http, pusta_500}, 1, {"7"}, {"1", "41"}},
        {"puste id", "", "\"\"", {fb::strona_zamowien({zam("1", "5")}), pusta}, 1, {"1"}, {"1", "6"}},
        {"id z cudzysłowem i ukośnikiem", "a\"b\\c", "\"a\\\"b\\\\c\"", {pusta}, 0, {}, {"1"}},
        {"nieznany status z pustą listą kończy z dotychczasową liczbą",
         "3",
         "\"3\"",
         {fb::strona_zamowien({zam("1", "5"), zam("2", "6")}), fb::surowa(R"({"status":"WARNING","orders":[]})")},
         2,
         {"1", "2"},
         {"1", "7"}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Recorded requests are cleared per case, so sprawdz_zapytania and the connection count
        // see only this case's pages.
        serwer.wyczysc_zapis();
        serwer.dodaj(p.strony);
        auto wynik = odczyt_ilosci::odczyt_ilosci(p.status_id);
        auto* ilosc = std::get_if<Ilosc>(&wynik);
        // On failure the streamed Blad text shows why counting did not return a number.
        ASSERT_NE(ilosc, nullptr) << std::get<Blad>(wynik).tekst;
        EXPECT_EQ(ilosc->ilosc, p.ilosc);
        EXPECT_EQ(ilosc->daty_w_statusie, p.daty);
        sprawdz_zapytania(p.id_json, p.od);
        // Wszystkie strony jednego liczenia jednym połączeniem (jedno uzgodnienie TLS).
        EXPECT_EQ(serwer.ile_polaczen(), 1u);
    }
    // No case, including the HTTP 500 pages, may sleep or log.
    EXPECT_TRUE(zadane_sny().empty());
    EXPECT_TRUE(dziennik.linie().empty());
}

// The id tries to close the string and add its own date_confirmed_from. The server's parsed
// parameters must still be an object of exactly two keys, with status_id equal to the whole id and
// the from-value still "1".
TEST_F(OdczytIlosci, IdZCudzyslowemDajePoprawnyJson) {
    const std::string id = "x\"}, \"date_confirmed_from\":\"0";
    ASSERT_TRUE(std::holds_alternative<Ilosc>(odczyt_ilosci::odczyt_ilosci(id)));
    auto zapytania = serwer.zapytania();
    ASSERT_EQ(zapytania.size(), 1u);
    // parametry holds the decoded parameters field of the form. It is empty when the request had
    // none.
    ASSERT_TRUE(zapytania[0].parametry);
    simdjson::dom::parser parser;
    simdjson::dom::object obiekt;
    ASSERT_EQ(parser.parse(*zapytania[0].parametry).get_object().get(obiekt), simdjson::SUCCESS);
    EXPECT_EQ(obiekt.size(), 2u);
    std::string_view status_id;
    std::string_view od;
    ASSERT_EQ(obiekt["status_id"].get_string().get(status_id), simdjson::SUCCESS);
    ASSERT_EQ(obiekt["date_confirmed_from"].get_string().get(od), simdjson::SUCCESS);
    EXPECT_EQ(status_id, id);
    EXPECT_EQ(od, "1");
}

// zapytan is how many requests went out before failing. A value of 2 means the first page was
// accepted and the failure on the second discarded its count.
struct Przypadek_bledu_polaczenia {
    const char* nazwa;
    std::vector<fb::Odpowiedz> strony;
    std::size_t zapytan;
};

// Every malformed, truncated, oversized or non-advancing answer gives the same connection-error
// text, exactly one 2000 ms wait and no log line. This holds even when an earlier page was already
// counted.
TEST_P(OdczytIlosciKodowania, BladPolaczeniaPoOdczekaniu) {
    const fb::Odpowiedz strona = fb::strona_zamowien({zam("1", "100"), zam("2", "500")});
    // Cała byłaby poprawną stroną; zerwana w połowie nie jest odpowiedzią.
    fb::Odpowiedz zerwana = fb::strona_zamowien({zam("3", "600"), zam("4", "900")});
    // The response is cut off mid-body. Whole, it would be a valid page.
    zerwana.zerwij = true;
    // Traced from the cases: two identical pages leave the next from at 501, and a last date 200
    // after 500 moves it back, so both fail. The value 9223372036854775807 fails because adding 1
    // for the next page would overflow. Zero and negative dates are rejected on the first page.
    const Przypadek_bledu_polaczenia przypadki[] = {
        {"nie JSON", {strona, fb::surowa("<html>Bad Gateway</html>", 502)}, 2},
        {"pusta treść", {fb::surowa("")}, 1},
        {"JSON, ale nie obiekt", {fb::surowa(R"([{"status":"SUCCESS","orders":[]}])")}, 1},
        {"obiekt bez status", {fb::surowa(R"({"orders":[]})")}, 1},
        {"SUCCESS bez orders", {strona, fb::surowa(R"({"status":"SUCCESS"})")}, 2},
        {"orders nie tablicą", {fb::surowa(R"({"status":"SUCCESS","orders":{}})")}, 1},
        {"zamówienie bez date_in_status", {fb::surowa(R"({"status":"SUCCESS","orders":[{"date_confirmed":5}]})")}, 1},
        {"zamówienie bez date_confirmed", {fb::surowa(R"({"status":"SUCCESS","orders":[{"date_in_status":5}]})")}, 1},
        {"zamówienie nie obiektem", {fb::surowa(R"({"status":"SUCCESS","orders":[5]})")}, 1},
        {"litery w ostatnim zamówieniu", {fb::strona_zamowien({zam("1", "100"), zam("2", "\"50a\"")})}, 1},
        {"tekst ze spacją", {fb::strona_zamowien({zam("1", "\" 500\"")})}, 1},
        {"sam znak", {fb::strona_zamowien({zam("1", "\"-\"")})}, 1},
        {"null", {fb::strona_zamowien({zam("1", "null")})}, 1},
        {"prawda", {fb::strona_zamowien({zam("1", "true")})}, 1},
        {"obiekt", {fb::strona_zamowien({zam("1", "{\"t\":5}")})}, 1},
        {"poza zakresem uint64", {fb::strona_zamowien({zam("1", "18446744073709551615")})}, 1},
        {"tekst poza zakresem", {fb::strona_zamowien({zam("1", "\"9223372036854775808\"")})}, 1},
        {"ułamek poza zakresem", {fb::strona_zamowien({zam("1", "1e300")})}, 1},
        {"pozycja+1 przepełnia", {fb::strona_zamowien({zam("1", "9223372036854775807")})}, 1},
        {"ERROR bez error_message", {strona, fb::surowa(R"({"status":"ERROR","error_code":"X"})")}, 2},
        {"nieznany status bez orders", {fb::surowa(R"({"status":"WARNING"})")}, 1},
        {"nieznany status z zamówieniami",
         {strona, fb::surowa(R"({"status":"WARNING","orders":[{"date_in_status":1,"date_confirmed":900}]})")},
         2},
        {"status nie napisem z zamówieniami",
         {fb::surowa(R"({"status":1,"orders":[{"date_in_status":1,"date_confirmed":9}]})")},
         1},
        {"strona nie przesuwa pozycji", {strona, strona}, 2},
        {"pozycja cofa się", {strona, fb::strona_zamowien({zam("3", "200")})}, 2},
        {"pozycja 0 na pierwszej stronie", {fb::strona_zamowien({zam("1", "0")})}, 1},
        {"pozycja ujemna", {fb::strona_zamowien({zam("1", "-5")})}, 1},
        {"zerwane w połowie odpowiedzi", {strona, zerwana}, 2},
        // Poprawny JSON (pusta strona z odstępami), ale o bajt za długi.
        {"odpowiedź ponad limit treści",
         {fb::surowa(R"({"status":"SUCCESS","orders":[]})" + std::string(zapytanie_api::limit_tresci, ' '))},
         1},
        // Mała spakowana pusta strona, która rozpakowuje się ponad limit.
        {"bomba pakowania", {fb::bomba(fb::Kompresja::gzip, "orders", 2 * zapytanie_api::limit_tresci)}, 1},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        // Recordings are reset per case so the single 2000 ms entry and the request count belong
        // to this case alone.
        serwer.wyczysc_zapis();
        {
            std::lock_guard<std::mutex> lock(blokada_snow);
            sny.clear();
        }
        serwer.dodaj(p.strony);
        auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
        auto* blad = std::get_if<Blad>(&wynik);
        ASSERT_NE(blad, nullptr);
        EXPECT_EQ(blad->tekst, blad_polaczenia);
        // The request count shows where counting stopped, for example 2 when the bad answer was
        // the second page.
        EXPECT_EQ(serwer.ile_zapytan(), p.zapytan);
        EXPECT_EQ(zadane_sny(), std::vector<std::chrono::milliseconds>{2000ms});
        EXPECT_TRUE(dziennik.linie().empty());
    }
}

// A service ERROR returns its error_message unchanged with no wait. It is logged as exactly one
// line, and every queued page has been requested.
TEST_P(OdczytIlosciKodowania, BladUslugiZwracaKomunikatBezOdczekania) {
    struct Przypadek {
        const char* nazwa;
        std::vector<fb::Odpowiedz> strony;
        std::string komunikat;
        // The log line differs from the returned text only when the message contains line breaks,
        // which are written escaped so the log entry stays on one line.
        std::optional<std::string> linia = std::nullopt;  // linia dziennika, gdy inna niż komunikat
    };
    const Przypadek przypadki[] = {
        {"na drugiej stronie",
         {fb::strona_zamowien({zam("1", "100"), zam("2", "500")}), fb::blad("Nieprawidłowy token API")},
         "Nieprawidłowy token API"},
        {"same cyfry to wciąż błąd", {fb::blad("12345")}, "12345"},
        {"tekst jak błąd połączenia, kod HTTP bez znaczenia",
         {fb::surowa(R"({"status":"ERROR","error_message":"Błąd połączenia"})", 401)},
         blad_polaczenia},
        {"pusty komunikat", {fb::blad("")}, ""},
        {"komunikat liczbą: jego tekst JSON", {fb::surowa(R"({"status":"ERROR","error_message":42})")}, "42"},
        // Komunikat z nową linią wraca bez zmian (pasek stanu pokaże go w całości); w dzienniku to jedna linia.
        {"komunikat z nową linią", {fb::blad("Zły token\nspróbuj\r\nznowu")}, "Zły token\nspróbuj\r\nznowu",
         R"(Zły token\nspróbuj\r\nznowu)"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        serwer.wyczysc_zapis();
        // The log is cleared per case because each case must leave exactly one line.
        dziennik.wyczysc();
        serwer.dodaj(p.strony);
        auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
        auto* blad = std::get_if<Blad>(&wynik);
        ASSERT_NE(blad, nullptr);
        EXPECT_EQ(blad->tekst, p.komunikat);
        // value_or falls back to the returned text when the case gives no separate log line.
        EXPECT_EQ(dziennik.linie(), std::vector<std::string>{p.linia.value_or(p.komunikat)});
        EXPECT_EQ(serwer.ile_zapytan(), p.strony.size());
    }
    // A service error never triggers the connection-error wait, in any case.
    EXPECT_TRUE(zadane_sny().empty());
}

// Stronicowanie wobec konta, które stronicuje jak usługa (po 100 od date_confirmed_from włącznie).
// Zamówienia potwierdzone w jednej sekundzie na granicy stron liczą się wszystkie i raz.
TEST_F(OdczytIlosci, ZamowieniaZJednejSekundyNaGranicyStron) {
    // Trace for "153": 97 orders fill page 1 with 3 of the 6 same-second orders. That full page
    // restarts at sekunda inclusive, and page 2 returns those 6 plus 50 more, with the 3 repeats
    // recognised and counted once. The short page then gives sekunda + 50*60 + 1, and an empty
    // page ends.
    const long long sekunda = 1'700'100'000;
    // 97 co minutę, 6 w jednej sekundzie (pozycje 98..103), potem 50 co minutę.
    std::vector<fb::Zamowienie_konta> status_153 = fb::zamowienia_co_minute(97, sekunda - 97 * 60, 1);
    // Six orders share one second, with ids 98 to 103 continuing the numbering of the first 97.
    for (int i = 0; i < 6; ++i) {
        status_153.push_back({98 + i, sekunda});
    }
    // The 50 later orders start one minute after the shared second, with ids from 104.
    for (const auto& z : fb::zamowienia_co_minute(50, sekunda + 60, 104)) {
        status_153.push_back(z);
    }
    // 200 zamówień w różnych sekundach: każda pełna strona zaczyna następną od swojej ostatniej sekundy,
    // więc jej ostatnie zamówienie wraca na początku następnej i liczy się raz.
    const auto status_200 = fb::zamowienia_co_minute(200, 1000, 1);
    // 100 zamówień w jednej sekundzie i jeszcze 5 w niej: z tej sekundy dalej się nie da, więc +1.
    std::vector<fb::Zamowienie_konta> status_sekunda;
    // Trace for "1s": page 1 holds 100 orders all at 5000, so restarting at 5000 would repeat it.
    // The client moves to 5001 and the other 5 are never seen. Page 2 holds the order at 5001,
    // which gives 5002, for 100 + 1 = 101.
    for (int i = 0; i < 105; ++i) {
        status_sekunda.push_back({1 + i, 5000});
    }
    status_sekunda.push_back({500, 5001});
    // The handler pages each status id like the service: 100 per page from date_confirmed_from
    // inclusive.
    serwer.ustaw_obsluge(fb::konto({{"153", status_153}, {"200", status_200}, {"1s", status_sekunda}}));

    const struct {
        const char* id;
        long long ilosc;
        std::vector<std::string> od;
    } przypadki[] = {
        {"153", 153, {"1", std::to_string(sekunda), std::to_string(sekunda + 50 * 60 + 1)}},
        {"200", 200,
         {"1", std::to_string(1000 + 99 * 60), std::to_string(1000 + 198 * 60), std::to_string(1000 + 199 * 60 + 1)}},
        {"1s", 101, {"1", "5001", "5002"}},
    };
    // Each status is counted separately. The number of returned dates must equal the count, so no
    // repeat at a page boundary is listed twice.
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.id);
        serwer.wyczysc_zapis();
        const odczyt_ilosci::Wynik wynik = odczyt_ilosci::odczyt_ilosci(std::string(p.id));
        ASSERT_TRUE(std::holds_alternative<Ilosc>(wynik)) << std::get<Blad>(wynik).tekst;
        const Ilosc& ilosc = std::get<Ilosc>(wynik);
        EXPECT_EQ(ilosc.ilosc, p.ilosc);
        EXPECT_EQ(ilosc.daty_w_statusie.size(), static_cast<std::size_t>(p.ilosc));
        sprawdz_zapytania("\"" + std::string(p.id) + "\"", p.od);
    }
    EXPECT_TRUE(zadane_sny().empty());
}

// Pełna strona, na której zamówienie nie ma order_id: nie da się poznać powtórek, więc następna strona
// od sekundy plus 1, jak po krótkiej; zamówienie bez order_id liczy się jak każde.
TEST_F(OdczytIlosci, PelnaStronaZZamowieniemBezIdIdzieOdSekundyPlusJeden) {
    // Order 40 has no order_id, so the full page cannot be checked for repeats. Its last date 100
    // + 99 = 199 gives the next from 200, as after a short page.
    std::vector<fb::Zamowienie> pelna;
    for (int i = 0; i < 100; ++i) {
        pelna.push_back({fb::liczba(i), fb::liczba(100 + i), i == 40 ? "" : "\"order_id\":" + fb::liczba(i)});
    }
    serwer.dodaj({fb::strona_zamowien(pelna), fb::strona_zamowien({})});
    const odczyt_ilosci::Wynik wynik = odczyt_ilosci::odczyt_ilosci(std::string("9"));
    ASSERT_TRUE(std::holds_alternative<Ilosc>(wynik));
    EXPECT_EQ(std::get<Ilosc>(wynik).ilosc, 100);
    sprawdz_zapytania("\"9\"", {"1", "200"});
}

// Odmowa za limit: tekst w dzienniku i jako błąd z odmowa_limitu, od razu, bez odczekania; potem przez
// przerwę nic nie wychodzi, a licznik oddaje od razu ten sam tekst. Zwykły "ERROR" przerwy nie zaczyna.
TEST_F(OdczytIlosci, OdmowaZaLimitZaczynaPrzerweBezZapytan) {
    // A plain ERROR that is not a limit refusal must neither set odmowa_limitu nor start a pause.
    serwer.dodaj(fb::blad("zły status"));
    const odczyt_ilosci::Wynik zwykly = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    ASSERT_TRUE(std::holds_alternative<Blad>(zwykly));
    EXPECT_FALSE(std::get<Blad>(zwykly).odmowa_limitu);
    EXPECT_FALSE(limit_zapytan::przerwa().has_value());

    serwer.dodaj(fb::strona_zamowien({zam("1", "10")}));
    // The refusal comes on the second page. The result is the refusal, not the one order already
    // counted.
    serwer.dodaj(fb::odmowa_limitu());
    const odczyt_ilosci::Wynik odmowa = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    ASSERT_TRUE(std::holds_alternative<Blad>(odmowa));
    EXPECT_EQ(std::get<Blad>(odmowa).tekst, fb::tekst_odmowy);
    EXPECT_TRUE(std::get<Blad>(odmowa).odmowa_limitu);
    EXPECT_EQ(dziennik.linie().back(), fb::tekst_odmowy);
    ASSERT_TRUE(limit_zapytan::przerwa().has_value());

    // From here nothing may be sent, logged or slept while the pause lasts. The counter answers at
    // once with the stored refusal text.
    serwer.wyczysc_zapis();
    dziennik.wyczysc();
    const odczyt_ilosci::Wynik w_przerwie = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    ASSERT_TRUE(std::holds_alternative<Blad>(w_przerwie));
    EXPECT_EQ(std::get<Blad>(w_przerwie).tekst, fb::tekst_odmowy);
    EXPECT_TRUE(std::get<Blad>(w_przerwie).odmowa_limitu);
    EXPECT_EQ(serwer.ile_zapytan(), 0u);
    EXPECT_TRUE(dziennik.linie().empty());
    EXPECT_TRUE(zadane_sny().empty());

    // Po przerwie (tu: limit od nowa) liczenie znów pyta.
    limit_zapytan::wyczysc();
    // With the limit cleared, counting sends one request again.
    const odczyt_ilosci::Wynik po = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    ASSERT_TRUE(std::holds_alternative<Ilosc>(po));
    EXPECT_EQ(serwer.ile_zapytan(), 1u);
}

// The token is read once at the start of a call. A value written during paging affects only the
// next call.
TEST_F(OdczytIlosci, TokenCzytanyRazNaWywolanie) {
    // Podczas stronicowania ktoś zapisuje nowy token: to wywołanie wysyła dalej stary.
    serwer.ustaw_obsluge([](const fb::Zapytanie& z) {
        // The new token is written only while serving the first page, which is the request from
        // "1".
        if (z.parametry && z.parametry->find("\"date_confirmed_from\":\"1\"") != std::string::npos) {
            config::dodanie_pozycji(config::Klucz::token, "tajny-nowy");
            return fb::strona_zamowien({zam("1", "100")});
        }
        return fb::strona_zamowien({});
    });
    auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    ASSERT_TRUE(std::holds_alternative<Ilosc>(wynik));
    EXPECT_EQ(std::get<Ilosc>(wynik).ilosc, 1);
    // Both requests of this call still carry the old token, which is the default argument of
    // sprawdz_zapytania.
    sprawdz_zapytania("\"17\"", {"1", "101"});

    serwer.wyczysc_zapis();
    // Clearing the handler returns the server to its queue of responses for the next call, which
    // must use the new token.
    serwer.ustaw_obsluge(nullptr);
    ASSERT_TRUE(std::holds_alternative<Ilosc>(odczyt_ilosci::odczyt_ilosci(std::string("17"))));
    sprawdz_zapytania("\"17\"", {"1"}, "tajny-nowy");
}

// Nieudany odczyt tokenu albo id (brak tabeli, plik zajęty dłużej niż 5 s) to nie pusty tekst: licznik
// nic nie wysyła. Bez id kończy jak po błędzie połączenia; tokenu nie odczytał sam, więc od razu mówi, co
// z plikiem ustawień. Zapisany pusty token i puste id idą jak każde inne.
TEST_F(OdczytIlosci, NieczytelnyTokenAlboIdNicNieWysyla) {
    // bez_tabeli deletes the settings file before the case. It is not recreated, so later cases
    // also run without it, and only status_id decides the expected outcome.
    struct Przypadek {
        const char* nazwa;
        bool bez_tabeli;
        std::optional<std::string> status_id;
    };
    const Przypadek przypadki[] = {
        {"brak tokenu", true, std::string("17")},
        {"brak id", false, std::nullopt},
        {"brak obu", true, std::nullopt},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        if (p.bez_tabeli) {
            std::filesystem::remove(katalog.sciezka / "zelvano.db");
        }
        serwer.wyczysc_zapis();
        {
            std::lock_guard<std::mutex> lock(blokada_snow);
            sny.clear();
        }
        auto wynik = odczyt_ilosci::odczyt_ilosci(p.status_id);
        ASSERT_TRUE(std::holds_alternative<Blad>(wynik));
        // With an id given, the failure is reading the token: the settings-problem text with no
        // wait. Without an id, the call ends like a connection error with one 2000 ms wait.
        // Neither sends a request.
        const bool token_z_pliku = p.status_id.has_value();
        EXPECT_EQ(std::get<Blad>(wynik).tekst,
                  token_z_pliku ? std::string(config::tekst_problemu(config::Problem::bez_ustawien)) : blad_polaczenia);
        EXPECT_EQ(serwer.ile_zapytan(), 0u);
        EXPECT_EQ(zadane_sny(), token_z_pliku ? std::vector<std::chrono::milliseconds>{}
                                              : std::vector<std::chrono::milliseconds>{2000ms});
    }
}

TEST_F(OdczytIlosci, ZapisanyPustyTokenIPusteIdIdaJakKazde) {
    // An empty stored token is a value that was read, not a failed read, so the request still goes
    // out.
    config::dodanie_pozycji(config::Klucz::token, "");
    auto wynik = odczyt_ilosci::odczyt_ilosci(std::string(""));
    ASSERT_TRUE(std::holds_alternative<Ilosc>(wynik));
    auto zapytania = serwer.zapytania();
    ASSERT_EQ(zapytania.size(), 1u);
    // cpp-httplib pomija nagłówek o pustej wartości: żadna wartość tokenu nie przyszła.
    EXPECT_EQ(zapytania[0].ile_naglowkow("X-BLToken"), 0u);
    // An empty id is sent as "" in the JSON, not omitted.
    EXPECT_EQ(zapytania[0].tresc, "method=getOrders&parameters=" + zakoduj(parametry_tekst("\"\"", "1")));
    EXPECT_TRUE(zadane_sny().empty());
}

// Plik ustawień, którego proces nie może zapisać: licznik i tak czyta i wysyła zapisany token.
TEST_F(OdczytIlosci, PlikTylkoDoOdczytuDajeZapisanyToken) {
    pomoce::Inny_katalog tylko_odczyt(pomoce::Inny_katalog::Rodzaj::tylko_do_odczytu);
    // The test is skipped when powod_pominiecia gives a reason the read-only directory could not
    // be set up.
    POMIN_Z_POWODEM(tylko_odczyt.powod_pominiecia);
    ASSERT_TRUE(tylko_odczyt.gotowe()) << tylko_odczyt.blad;
    serwer.dodaj(fb::strona_zamowien({zam("1", "100")}));
    auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    ASSERT_TRUE(std::holds_alternative<Ilosc>(wynik));
    EXPECT_EQ(std::get<Ilosc>(wynik).ilosc, 1);
    // Reading needs no write access. The stored token is sent on both requests.
    sprawdz_zapytania("\"17\"", {"1", "101"});
    EXPECT_TRUE(dziennik.linie().empty());
}

TEST_F(OdczytIlosci, TokenZeZnakiemKoncaLiniiNieWychodzi) {
    // Wstawiłby do zapytania własny nagłówek: zapytanie nie jest wysyłane, to brak odpowiedzi.
    config::dodanie_pozycji(config::Klucz::token, "tajny\r\nX-Inny: 1");
    auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    ASSERT_TRUE(std::holds_alternative<Blad>(wynik));
    EXPECT_EQ(std::get<Blad>(wynik).tekst, blad_polaczenia);
    EXPECT_EQ(serwer.ile_zapytan(), 0u);
    EXPECT_EQ(zadane_sny(), std::vector<std::chrono::milliseconds>{2000ms});
}

TEST_F(OdczytIlosci, ObcyCertyfikatINiedostepnaUsluga) {
    {
        // This server's certificate is not signed by the CA the client trusts, so the handshake
        // fails before any request is handled.
        fb::Serwer obcy(fb::Certyfikat::obcy);
        obcy.wskaz();
        auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
        ASSERT_TRUE(std::holds_alternative<Blad>(wynik));
        EXPECT_EQ(std::get<Blad>(wynik).tekst, blad_polaczenia);
        // Zapytanie nie przeszło uzgodnienia TLS, więc nie dotarło do obsługi.
        EXPECT_EQ(obcy.ile_zapytan(), 0u);
    }
    fb::Bez_uslugi bez_uslugi;
    // Once obcy is gone, the endpoint is set to an address with nothing listening, with the usual
    // CA. The two failed calls each add one 2000 ms entry.
    zapytanie_api::ustaw_punkt_koncowy({bez_uslugi.adres(), fb::Serwer::plik_ca()});
    auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    ASSERT_TRUE(std::holds_alternative<Blad>(wynik));
    EXPECT_EQ(std::get<Blad>(wynik).tekst, blad_polaczenia);
    EXPECT_EQ(zadane_sny(), (std::vector<std::chrono::milliseconds>{2000ms, 2000ms}));
    EXPECT_TRUE(dziennik.linie().empty());
    // The fixture's server is restored as the endpoint for whatever runs next.
    serwer.wskaz();
}

TEST_F(OdczytIlosci, OdpowiedzWolniejszaNizLimitCzasu) {
    fb::Odpowiedz wolna = fb::strona_zamowien({});
    // The second page is delayed 1.5 s past the client's limit. Elapsed time just above the limit
    // and below the delay shows the client gave up instead of waiting for the answer.
    wolna.opoznienie = odczyt_ilosci::limit_czasu_getorders + 1500ms;
    serwer.dodaj(fb::strona_zamowien({zam("1", "100")}));
    serwer.dodaj(wolna);
    auto start = std::chrono::steady_clock::now();
    auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    auto czas = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(std::holds_alternative<Blad>(wynik));
    EXPECT_EQ(std::get<Blad>(wynik).tekst, blad_polaczenia);
    EXPECT_GE(czas, odczyt_ilosci::limit_czasu_getorders - 100ms);
    EXPECT_LT(czas, odczyt_ilosci::limit_czasu_getorders + 1500ms);
    // The timeout counts as a connection error, so the one recorded wait is 2000 ms. It is
    // recorded, not slept, so it does not add to the elapsed time.
    EXPECT_EQ(zadane_sny(), std::vector<std::chrono::milliseconds>{2000ms});
}

// Jedyny test z prawdziwym odczekaniem 2 s.
TEST_F(OdczytIlosci, PrawdziweOdczekanieDwochSekundPoBledziePolaczenia) {
    // The recorder is removed, so the 2000 ms wait after the failure really sleeps. Elapsed time
    // between 1.9 s and 5 s confirms it.
    czekanie::ustaw_usypiacz(nullptr);
    serwer.dodaj(fb::surowa("to nie jest JSON"));
    auto start = std::chrono::steady_clock::now();
    auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    auto czas = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(std::holds_alternative<Blad>(wynik));
    EXPECT_EQ(std::get<Blad>(wynik).tekst, blad_polaczenia);
    EXPECT_GE(czas, 1900ms);
    EXPECT_LT(czas, 5000ms);
    EXPECT_TRUE(dziennik.linie().empty());
}

// Konto z liczbą zamówień w statusach; zamówienie i (od 1) ma date_confirmed 1000 + i, strony po 100.
fb::Odpowiedz strona_konta(const fb::Zapytanie& z, const std::map<std::string, int>& konto) {
    // Parameters that are not a JSON object with string status_id and date_confirmed_from get an
    // ERROR response.
    simdjson::dom::parser parser;
    simdjson::dom::object parametry;
    std::string_view id;
    std::string_view od;
    if (!z.parametry || parser.parse(*z.parametry).get_object().get(parametry) != simdjson::SUCCESS ||
        parametry["status_id"].get_string().get(id) != simdjson::SUCCESS ||
        parametry["date_confirmed_from"].get_string().get(od) != simdjson::SUCCESS) {
        return fb::blad("złe parametry");
    }
    const auto it = konto.find(std::string(id));
    // An unknown status id behaves as having no orders, so it returns one empty page.
    const int ile = it == konto.end() ? 0 : it->second;
    std::vector<fb::Zamowienie> zamowienia;
    // The first order index is from - 1000, at least 1. From 1 this gives orders 1 to 100. The
    // last date 1100 gives 1101, which is order 101. For 250 orders that is three pages (the last
    // ends at 1250) and then an empty page from 1251.
    for (int i = std::max(1, std::stoi(std::string(od)) - 1000); i <= ile && zamowienia.size() < 100; ++i) {
        // No order_id is included, so each full page moves on by last date + 1.
        zamowienia.push_back(zam(fb::liczba(1700000000 + i), fb::liczba(1000 + i)));
    }
    return fb::strona_zamowien(zamowienia);
}

// Cykle pętli odświeżania: cztery liczenia po kolei na jednym wątku, jak na wątku pętli; między cyklami
// można coś zrobić (np. zamknąć połączenia po stronie usługi).
std::vector<std::array<long long, 4>> cykle_na_jednym_watku(int ile, const std::function<void(int)>& miedzy) {
    // All cycles run on one new thread. It is joined before wyniki is returned, so reading the
    // vector afterwards does not race the writer.
    std::vector<std::array<long long, 4>> wyniki;
    std::thread petla([&] {
        for (int c = 0; c < ile; ++c) {
            // miedzy runs between cycles only, so ile cycles call it ile - 1 times.
            if (c > 0) {
                miedzy(c);
            }
            std::array<long long, 4> liczby{};
            for (int n = 0; n < 4; ++n) {
                auto wynik = odczyt_ilosci::odczyt_ilosci(std::to_string(101 + n));
                // A failed count is stored as -1, which can never equal a real count.
                liczby[n] = std::holds_alternative<Ilosc>(wynik) ? std::get<Ilosc>(wynik).ilosc : -1;
            }
            wyniki.push_back(liczby);
        }
    });
    petla.join();
    return wyniki;
}

// Per the paging of strona_konta: 250 orders take 4 requests, 3 take 2, 0 takes 1 and 1 takes 2.
// That sums to zapytan_cyklu = 9.
const std::map<std::string, int> male_konto = {{"101", 250}, {"102", 3}, {"103", 0}, {"104", 1}};
// Zapytań na cykl małego konta: 3 strony i pusta, strona i pusta, pusta, strona i pusta.
constexpr std::size_t zapytan_cyklu = 9;

TEST_P(OdczytIlosciKodowania, KolejneCykleJednymPolaczeniem) {
    serwer.ustaw_obsluge([](const fb::Zapytanie& z) { return strona_konta(z, male_konto); });
    std::vector<std::size_t> po_cyklu;
    // The request count is recorded before cycles 2 and 3, so it must be 9 and then 18.
    const auto wyniki = cykle_na_jednym_watku(3, [&](int) { po_cyklu.push_back(serwer.ile_zapytan()); });
    const std::array<long long, 4> oczekiwane{250, 3, 0, 1};
    EXPECT_EQ(wyniki, (std::vector<std::array<long long, 4>>(3, oczekiwane)));
    EXPECT_EQ(po_cyklu, (std::vector<std::size_t>{zapytan_cyklu, 2 * zapytan_cyklu}));
    const auto zapytania = serwer.zapytania();
    ASSERT_EQ(zapytania.size(), 3 * zapytan_cyklu);
    // Wszystkie strony, wszystkie liczenia i wszystkie trzy cykle z jednego portu klienta: jedno uzgodnienie TLS.
    EXPECT_EQ(serwer.ile_polaczen(), 1u);
    for (const auto& z : zapytania) {
        EXPECT_EQ(z.naglowek("X-BLToken"), token_testowy);
        EXPECT_EQ(z.kodowanie_odpowiedzi, fb::nazwa(kompresja()));
    }
    EXPECT_TRUE(zadane_sny().empty());
}

TEST_P(OdczytIlosciKodowania, UslugaZamykaPolaczenieMiedzyCyklamiNastepneLiczenieLaczySieOdNowa) {
    // Closing clients between cycles forces the next count to reconnect. The reconnect must
    // succeed without a wait.
    serwer.ustaw_obsluge([](const fb::Zapytanie& z) { return strona_konta(z, male_konto); });
    const auto wyniki = cykle_na_jednym_watku(2, [&](int) { serwer.rozlacz_klientow(); });
    const std::array<long long, 4> oczekiwane{250, 3, 0, 1};
    EXPECT_EQ(wyniki, (std::vector<std::array<long long, 4>>(2, oczekiwane)));
    const auto zapytania = serwer.zapytania();
    ASSERT_EQ(zapytania.size(), 2 * zapytan_cyklu);
    // Każdy cykl jednym połączeniem; drugi nowym, bo usługa zamknęła pierwsze.
    std::set<int> pierwszy;
    std::set<int> drugi;
    for (std::size_t i = 0; i < zapytania.size(); ++i) {
        (i < zapytan_cyklu ? pierwszy : drugi).insert(zapytania[i].port_klienta);
    }
    EXPECT_EQ(pierwszy.size(), 1u);
    EXPECT_EQ(drugi.size(), 1u);
    EXPECT_NE(pierwszy, drugi);
    // Ponowne połączenie nie jest błędem połączenia: bez odczekania.
    EXPECT_TRUE(zadane_sny().empty());
}

TEST_F(OdczytIlosci, NowyPunktKoncowyToNowePolaczenie) {
    // 120 orders take three requests on the first server: pages of 100 and 20, then an empty page.
    serwer.ustaw_obsluge([](const fb::Zapytanie& z) { return strona_konta(z, {{"17", 120}}); });
    ASSERT_TRUE(std::holds_alternative<Ilosc>(odczyt_ilosci::odczyt_ilosci(std::string("17"))));
    fb::Serwer drugi;
    // After the endpoint changes, the kept connection to the old server must not be reused. The 5
    // orders take two requests over one new connection.
    drugi.wskaz();
    drugi.ustaw_obsluge([](const fb::Zapytanie& z) { return strona_konta(z, {{"17", 5}}); });
    auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    ASSERT_TRUE(std::holds_alternative<Ilosc>(wynik));
    EXPECT_EQ(std::get<Ilosc>(wynik).ilosc, 5);
    EXPECT_EQ(serwer.ile_zapytan(), 3u);
    EXPECT_EQ(drugi.ile_zapytan(), 2u);
    EXPECT_EQ(drugi.ile_polaczen(), 1u);
}


// Zegar programu i podróbki: prawdziwy czas plus wszystko, co przespano (wszystkie wątki razem) albo co
// test przesunął. Zapytania trwają naprawdę, czekanie na limit tylko przesuwa zegar.
struct Przesuwany_zegar {
    // The clock and sleeper are installed for the object's lifetime. This replaces the fixture's
    // sleep recorder, so zadane_sny stays empty in tests that use it.
    Przesuwany_zegar() {
        czekanie::ustaw_zegar([this] { return std::chrono::steady_clock::now() + przesuniecie(); });
        czekanie::ustaw_usypiacz([this](std::chrono::milliseconds czas) { przesun(czas); });
    }
    // Both hooks capture this, so threads calling them must finish before the clock goes out of
    // scope.
    ~Przesuwany_zegar() {
        czekanie::ustaw_zegar(nullptr);
        czekanie::ustaw_usypiacz(nullptr);
    }
    // Shifts accumulate under the lock because sleeps from several threads and direct shifts from
    // the test all add to the same total.
    void przesun(std::chrono::nanoseconds o) {
        std::lock_guard<std::mutex> lock(blokada);
        razem += o;
    }
    std::chrono::nanoseconds przesuniecie() {
        std::lock_guard<std::mutex> lock(blokada);
        return razem;
    }
    std::mutex blokada;
    std::chrono::nanoseconds razem{0};
};

// Dwa wątki: liczenie pętli ma zapytanie w toku (usługa odpowiada po 800 ms), gdy pobranie okna dostaje
// odmowę. "SUCCESS" pętli przychodzi po odmowie, ale zapytanie wyszło przed nią: przerwa trwa dalej i nic
// nie wychodzi, a następna odmowa po przerwie trwa 120 s, nie znowu 60.
TEST_F(OdczytIlosci, SukcesZapytaniaSprzedOdmowyNieKonczyPrzerwy) {
    // Counting runs on one thread and the status list on another. The 60 s and 120 s pause lengths
    // are read on this shifted clock.
    Przesuwany_zegar zegar;
    std::atomic<int> getorders{0};
    // The handler runs on server threads, so the getOrders counter is atomic. Only the first
    // getOrders is answered, after 800 ms with an empty page. Every later request gets a refusal.
    serwer.ustaw_obsluge([&getorders](const fb::Zapytanie& z) {
        if (z.metoda == "getOrderStatusList") {
            return fb::odmowa_limitu();
        }
        if (getorders++ == 0) {
            fb::Odpowiedz wolna = fb::strona_zamowien({});
            wolna.opoznienie = 800ms;
            return wolna;
        }
        return fb::odmowa_limitu();
    });
    odczyt_ilosci::Wynik w_toku;
    std::thread petla([&w_toku] { w_toku = odczyt_ilosci::odczyt_ilosci(std::string("17")); });
    // The window's request starts only after the server has received the counting request, so the
    // refusal comes while that request is still in flight.
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return serwer.ile_zapytan() >= 1; }, 5s));
    limit_zapytan::Zgoda zgoda = limit_zapytan::zajmij(limit_zapytan::Kto::okno);
    ASSERT_TRUE(std::holds_alternative<limit_zapytan::Miejsce>(zgoda));
    // The window takes its own limit slot. Its status list request is refused, which starts the
    // pause.
    EXPECT_FALSE(odczyt_statusow::odczyt_statusow_proces(std::move(std::get<limit_zapytan::Miejsce>(zgoda))));
    // The refusal moment is taken from the shifted clock, so the pause end can be compared against
    // it.
    const auto odmowa = czekanie::teraz();
    petla.join();
    ASSERT_TRUE(std::holds_alternative<Ilosc>(w_toku));
    // The counting thread's later success must not end the pause, because its request left before
    // the refusal.
    ASSERT_TRUE(limit_zapytan::przerwa().has_value()) << "\"SUCCESS\" zapytania sprzed odmowy skończył przerwę";
    EXPECT_NEAR(std::chrono::duration<double>(limit_zapytan::przerwa()->koniec - odmowa).count(), 60.0, 1.0);
    const auto w_przerwie = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    EXPECT_TRUE(std::get<Blad>(w_przerwie).odmowa_limitu);
    // Within the pause, counting sends nothing. The two requests are the slow getOrders and the
    // refused status list.
    EXPECT_EQ(serwer.ile_zapytan(), 2u);

    // Moving past the 60 s pause lets counting send again. Its refusal doubles the next pause to
    // 120 s.
    zegar.przesun(61s);
    const auto druga = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    const auto chwila_drugiej = czekanie::teraz();
    ASSERT_TRUE(std::holds_alternative<Blad>(druga));
    EXPECT_TRUE(std::get<Blad>(druga).odmowa_limitu);
    ASSERT_TRUE(limit_zapytan::przerwa().has_value());
    EXPECT_NEAR(std::chrono::duration<double>(limit_zapytan::przerwa()->koniec - chwila_drugiej).count(), 120.0, 1.0);
    EXPECT_EQ(serwer.ile_zapytan(), 3u);
}

// Usługa blokuje token i mówi w komunikacie do kiedy (czas polski): przerwa trwa do tej chwili i kilka
// sekund dłużej, nie 60 s, a godzina próby to ta chwila w czasie lokalnym.
TEST_F(OdczytIlosci, PrzerwaDoChwiliPodanejPrzezUsluge) {
    // The server blocks the token for 150 s and names the end moment in its refusal message.
    serwer.zablokuj_token(token_testowy, 150s);
    const auto odmowa = czekanie::teraz();
    const auto sciana = std::chrono::system_clock::now();
    const auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    ASSERT_TRUE(std::holds_alternative<Blad>(wynik));
    const std::string tekst = std::get<Blad>(wynik).tekst;
    const std::string poczatek = "Query limit exceeded, token blocked until ";
    ASSERT_TRUE(tekst.starts_with(poczatek)) << tekst;
    EXPECT_TRUE(std::get<Blad>(wynik).odmowa_limitu);
    const auto przerwa = limit_zapytan::przerwa();
    ASSERT_TRUE(przerwa.has_value());
    const double dlugosc = std::chrono::duration<double>(przerwa->koniec - odmowa).count();
    std::printf("[ przerwa   ] %s: przerwa %.1f s\n", tekst.c_str(), dlugosc);
    // The pause must last from the named moment plus a few seconds, between 152 and 158 s here,
    // instead of the plain 60 s.
    EXPECT_GE(dlugosc, 152.0);
    EXPECT_LE(dlugosc, 158.0);
    // Podana chwila (sekunda z komunikatu): jedna z dwóch sekund wokół teraz + 150 s; pasek stanu
    // i powiadomienie pokazują ją w czasie lokalnym tej maszyny.
    std::optional<std::chrono::sys_seconds> podana;
    // The message gives whole seconds, so the candidates are ceil(now + 150 s) and one second
    // either side. A message matching none fails the next assertion.
    for (const auto o : {0s, 1s, -1s}) {
        const auto kandydat = std::chrono::ceil<std::chrono::seconds>(sciana + 150s) + o;
        if (tekst == fb::komunikat_blokady(kandydat)) {
            podana = kandydat;
        }
    }
    ASSERT_TRUE(podana.has_value()) << tekst;
    const std::time_t t = std::chrono::system_clock::to_time_t(*podana);
    std::tm lokalny{};
    // localtime_r converts to this machine's local time, which godzina_proby must also use in
    // HH:MM:SS form.
    localtime_r(&t, &lokalny);
    char godzina[16];
    std::strftime(godzina, sizeof godzina, "%H:%M:%S", &lokalny);
    EXPECT_EQ(limit_zapytan::godzina_proby(*przerwa), godzina);
}

// Odmowa bez error_message (albo z pustym czy z samych odstępów) to też odmowa: przerwa w limicie i własny
// tekst kafelka, nie błąd połączenia ani pusty tekst; tak samo w liczeniu i w liście statusów.
TEST_F(OdczytIlosci, OdmowaBezKomunikatuZaczynaPrzerwe) {
    // This fixed text is used whenever a refusal carries no usable message: missing, empty, or
    // only spaces and newlines.
    const std::string tekst = "BaseLinker czasowo zablokował token za zbyt wiele zapytań";
    const std::pair<const char*, fb::Odpowiedz> odmowy[] = {
        {"bez error_message", fb::odmowa_limitu_bez_komunikatu()},
        {"pusty error_message",
         fb::surowa(R"({"status":"ERROR","error_code":"ERROR_BLOCKED_TOKEN","error_message":""})")},
        {"error_message z odstępów",
         fb::surowa(R"({"status":"ERROR","error_code":"ERROR_BLOCKED_TOKEN","error_message":" \n"})")},
    };
    for (const auto& [opis, odpowiedz] : odmowy) {
        SCOPED_TRACE(opis);
        // The limit is cleared per case, so each refusal starts its own pause.
        limit_zapytan::wyczysc();
        serwer.wyczysc_zapis();
        serwer.dodaj(odpowiedz);
        const auto wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
        ASSERT_TRUE(std::holds_alternative<Blad>(wynik));
        EXPECT_EQ(std::get<Blad>(wynik).tekst, tekst);
        EXPECT_TRUE(std::get<Blad>(wynik).odmowa_limitu);
        // A refusal must not fall into the connection-error path, which would record a 2000 ms
        // wait.
        EXPECT_TRUE(zadane_sny().empty()) << "odczekanie jak po błędzie połączenia";
        ASSERT_TRUE(limit_zapytan::przerwa().has_value());
        EXPECT_EQ(limit_zapytan::przerwa()->tekst, tekst);
        EXPECT_EQ(dziennik.linie().back(), tekst);

        limit_zapytan::wyczysc();
        serwer.dodaj(odpowiedz);
        // The status list path must treat the same answer the same way: it returns false and sets
        // the pause with the same text.
        EXPECT_FALSE(odczyt_statusow::odczyt_statusow_proces());
        ASSERT_TRUE(limit_zapytan::przerwa().has_value());
        EXPECT_EQ(limit_zapytan::przerwa()->tekst, tekst);
        const auto w_przerwie = odczyt_ilosci::odczyt_ilosci(std::string("17"));
        EXPECT_EQ(std::get<Blad>(w_przerwie).tekst, tekst);
        // Counting during that pause sends nothing. The two requests are one from counting and one
        // from the status list.
        EXPECT_EQ(serwer.ile_zapytan(), 2u);
    }
}

// Jedno miejsce, jedno zapytanie na łączu: usługa zamyka utrzymywane połączenie zaraz po przeczytaniu co
// drugiego zapytania, więc curl wysyła je jeszcze raz nowym połączeniem. Pętla liczy na jednym wątku,
// okno pobiera listę statusów na drugim, limit 10 na minutę. Usługa nie dostaje w żadnych 60 s więcej niż
// 10 zapytań, a każde, które dostała, miało miejsce w limicie.
TEST_F(OdczytIlosci, PonowienieCurlZajmujeMiejsceWLimicie) {
    // The limit is 10 per minute on the shifted clock. The window thread shifts it 7 s per turn,
    // so minutes pass during the 40 counts.
    Przesuwany_zegar zegar;
    limit_zapytan::ustaw_limit(10);
    std::mutex blokada;
    std::set<int> porty;
    int zapytan_petli = 0;
    std::atomic<int> zamknietych{0};
    serwer.ustaw_obsluge([&](const fb::Zapytanie& z) {
        if (z.metoda == "getOrderStatusList") {
            return fb::lista_statusow({{"17", fb::napis("Nowe")}});
        }
        // Handler calls may run on several server threads, so the port set and loop counter share
        // this lock.
        std::lock_guard<std::mutex> lock(blokada);
        // Zamknięte tylko połączenie, którym już coś poszło: takie curl ponawia.
        const bool utrzymywane = !porty.insert(z.port_klienta).second;
        if (utrzymywane && ++zapytan_petli % 2 == 0) {
            ++zamknietych;
            fb::Odpowiedz zamkniecie;
            zamkniecie.zamknij_po_odczycie = true;
            return zamkniecie;
        }
        return fb::strona_zamowien({});
    });
    std::atomic<bool> koniec{false};
    std::atomic<int> miejsc_okna{0};
    std::thread okno([&] {
        while (!koniec) {
            // The window sends only when it gets a slot. Refused turns are skipped, and
            // miejsc_okna counts only the slots granted.
            limit_zapytan::Zgoda zgoda = limit_zapytan::zajmij(limit_zapytan::Kto::okno);
            if (auto* miejsce = std::get_if<limit_zapytan::Miejsce>(&zgoda)) {
                ++miejsc_okna;
                odczyt_statusow::odczyt_statusow_proces(std::move(*miejsce));
            }
            std::this_thread::sleep_for(20ms);
            zegar.przesun(7s);
        }
    });
    // The bracketed cycle makes ostatni_cykl()->zapytania count the slots taken by the 40 counting
    // calls, including retries. Their results are ignored.
    limit_zapytan::poczatek_cyklu();
    for (int i = 0; i < 40; ++i) {
        odczyt_ilosci::odczyt_ilosci(std::string("17"));
    }
    limit_zapytan::koniec_cyklu();
    koniec = true;
    okno.join();
    const int miejsc = limit_zapytan::ostatni_cykl()->zapytania + miejsc_okna;
    std::printf("[ ponowienia ] usługa dostała %zu zapytań, limit policzył %d miejsc (pętla %d, okno %d), "
                "zamkniętych połączeń: %d, najwięcej w 60 s: %zu przy limicie 10\n",
                serwer.ile_zapytan(), miejsc, limit_zapytan::ostatni_cykl()->zapytania, miejsc_okna.load(),
                zamknietych.load(), serwer.najwiecej_w_minucie());
    EXPECT_GE(zamknietych, 10);
    // Every request the server received must match a slot, retries included, so the sum of loop
    // and window slots equals the server's count.
    EXPECT_EQ(serwer.ile_zapytan(), static_cast<std::size_t>(miejsc));
    EXPECT_LE(serwer.najwiecej_w_minucie(), 10u);
}

}  // namespace

namespace {

// Odmowa za limit po kodzie albo po komunikacie "Query limit exceeded", bez względu na kod; inny "ERROR"
// to zwykły błąd usługi bez przerwy.
TEST_F(OdczytIlosci, OdmowaPoKodzieAlboKomunikacieLimitu) {
    // Traced from the cases: the refusal code alone, or an error_message starting with "Query
    // limit exceeded" under any code or none, is a refusal. Any other ERROR is not.
    struct Przypadek {
        const char* opis;
        std::string tresc;
        bool odmowa;
    };
    const Przypadek przypadki[] = {
        {"kod odmowy", R"({"status":"ERROR","error_code":"ERROR_BLOCKED_TOKEN","error_message":"x"})", true},
        {"inny kod, komunikat limitu",
         R"({"status":"ERROR","error_code":"ERROR_TOO_MANY_REQUESTS","error_message":"Query limit exceeded, token blocked until 2099-01-01 00:00:00"})",
         true},
        {"bez kodu, komunikat limitu", R"({"status":"ERROR","error_message":"Query limit exceeded"})", true},
        {"inny kod, inny komunikat", R"({"status":"ERROR","error_code":"ERROR_X","error_message":"Invalid status"})", false},
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.opis);
        limit_zapytan::wyczysc();
        serwer.dodaj(fb::surowa(p.tresc));
        const odczyt_ilosci::Wynik wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
        ASSERT_TRUE(std::holds_alternative<Blad>(wynik));
        EXPECT_EQ(std::get<Blad>(wynik).odmowa_limitu, p.odmowa);
        // A pause exists exactly when the result was flagged as a limit refusal.
        EXPECT_EQ(limit_zapytan::przerwa().has_value(), p.odmowa);
    }
    // The limit is left cleared, so the last refusal's pause does not outlive the test.
    limit_zapytan::wyczysc();
}

// Policzone zamówienia z order_id wracają z kluczem (liczba i napis to to samo), date_in_status
// i date_confirmed; zamówienie bez order_id liczy się, ale nie ma go na liście.
TEST_F(OdczytIlosci, ZamowieniaZOrderId) {
    // The order ids 7 (a number) and "8" (a string) are both returned as the text "7" and "8". The
    // order without order_id is counted but not listed. The string date "\"300\"" is read as 300.
    serwer.dodaj(fb::strona_zamowien({{"11", "100", "\"order_id\":7"}, {"12", "200", ""}, {"13", "\"300\"", "\"order_id\":\"8\""}}));
    serwer.dodaj(fb::strona_zamowien({}));
    const odczyt_ilosci::Wynik wynik = odczyt_ilosci::odczyt_ilosci(std::string("17"));
    ASSERT_TRUE(std::holds_alternative<Ilosc>(wynik));
    const Ilosc& ilosc = std::get<Ilosc>(wynik);
    EXPECT_EQ(ilosc.ilosc, 3);
    ASSERT_EQ(ilosc.zamowienia.size(), 2u);
    EXPECT_EQ(ilosc.zamowienia[0].order_id, "7");
    // date_in_status is returned as JSON text, so the number 11 comes back as "11".
    EXPECT_EQ(ilosc.zamowienia[0].date_in_status, "11");
    EXPECT_EQ(ilosc.zamowienia[0].date_confirmed, 100);
    EXPECT_EQ(ilosc.zamowienia[1].order_id, "8");
    EXPECT_EQ(ilosc.zamowienia[1].date_confirmed, 300);
}

}  // namespace
