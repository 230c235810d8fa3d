// Dziennik zdarzeń konta: odczyt odpowiedzi getJournalList i getOrders z order_id, oraz zapytania przez
// limit wobec podróbki usługi.
#include "dziennik_zdarzen.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "config.h"
#include "czekanie.h"
#include "falszywy_baselinker.h"
#include "limit_zapytan.h"
#include "pomoce.h"

namespace {

using namespace std::chrono_literals;
namespace dz = dziennik_zdarzen;
namespace fb = falszywy_baselinker;

// Numeric ids go into the JSON unquoted, so 456270 stays a number. An order id that is not all
// digits stays a JSON string with its quote escaped.
TEST(DziennikZdarzen, Parametry) {
    EXPECT_EQ(dz::parametry(1), R"({"last_log_id":1})");
    EXPECT_EQ(dz::parametry(456270), R"({"last_log_id":456270})");
    EXPECT_EQ(dz::parametry_zamowienia("6911942"), R"({"order_id":6911942})");
    EXPECT_EQ(dz::parametry_zamowienia("A\"1"), R"({"order_id":"A\"1"})");
}

// Zdarzenia z id pod log_id albo id, liczbami albo napisami z cyframi; object_id 0 to brak.
TEST(DziennikZdarzen, OdczytZdarzen) {
    // The second argument is the requested last_log_id. The first event's id, 456269, equals it,
    // so an event at exactly the requested id is kept.
    const dz::Odczyt odczyt = dz::odczyt_odpowiedzi(
        R"({"status":"SUCCESS","logs":[)"
        R"({"log_id":456269,"log_type":18,"order_id":6911942,"object_id":101,"date":1516369200},)"
        R"({"id":"456270","log_type":"1","order_id":"6911943","object_id":0,"date":1516369300},)"
        R"({"log_id":456280,"log_type":5,"order_id":7,"object_id":"8"}]})",
        456269);
    ASSERT_TRUE(std::holds_alternative<dz::Zdarzenia>(odczyt));
    const auto& lista = std::get<dz::Zdarzenia>(odczyt).lista;
    // All three events survive, even though they mix the log_id and id keys and give values as
    // JSON numbers or as digit strings.
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0].id, 456269);
    EXPECT_EQ(lista[0].typ, 18);
    EXPECT_EQ(lista[0].order_id, "6911942");
    EXPECT_EQ(lista[0].object_id, "101");
    EXPECT_EQ(lista[0].data, "1516369200");
    EXPECT_EQ(lista[1].id, 456270);
    EXPECT_EQ(lista[1].typ, 1);
    EXPECT_EQ(lista[1].order_id, "6911943");
    // An object_id of 0 reads as an empty string. The string "8" in the third event keeps its
    // value.
    EXPECT_EQ(lista[1].object_id, "");
    EXPECT_EQ(lista[2].object_id, "8");
    // A missing date reads as an empty string and does not make the response Nieczytelna.
    EXPECT_EQ(lista[2].data, "");
    // An empty logs array is a valid empty result, not Nieczytelna.
    EXPECT_TRUE(std::get<dz::Zdarzenia>(dz::odczyt_odpowiedzi(R"({"status":"SUCCESS","logs":[]})", 1)).lista.empty());
}

// Czego nie da się wziąć za pewne, to Nieczytelna; "ERROR" i nie JSON to błąd jak strony licznika.
TEST(DziennikZdarzen, NieczytelneIBledy) {
    // Each case breaks one rule at last_log_id 10: logs missing or not an array, a missing id,
    // log_type or order_id, order_id 0, a non-numeric id, a repeated or descending id, an id below
    // the requested one, a non-object entry, or a status of OK.
    const char* nieczytelne[] = {
        R"({"status":"SUCCESS"})",
        R"({"status":"SUCCESS","logs":{}})",
        R"({"status":"SUCCESS","logs":[{"log_type":18,"order_id":1}]})",
        R"({"status":"SUCCESS","logs":[{"log_id":10,"log_type":18}]})",
        R"({"status":"SUCCESS","logs":[{"log_id":10,"order_id":1}]})",
        R"({"status":"SUCCESS","logs":[{"log_id":10,"log_type":18,"order_id":0}]})",
        R"({"status":"SUCCESS","logs":[{"log_id":"x","log_type":18,"order_id":1}]})",
        R"({"status":"SUCCESS","logs":[{"log_id":11,"log_type":1,"order_id":1},{"log_id":11,"log_type":1,"order_id":2}]})",
        R"({"status":"SUCCESS","logs":[{"log_id":12,"log_type":1,"order_id":1},{"log_id":11,"log_type":1,"order_id":2}]})",
        R"({"status":"SUCCESS","logs":[{"log_id":9,"log_type":1,"order_id":1}]})",  // przed last_log_id
        R"({"status":"SUCCESS","logs":[5]})",
        R"({"status":"OK","logs":[]})",
    };
    for (const char* tresc : nieczytelne) {
        // The failing body is streamed into the message, so a broken case names itself.
        EXPECT_TRUE(std::holds_alternative<dz::Nieczytelna>(dz::odczyt_odpowiedzi(tresc, 10))) << tresc;
    }
    const dz::Odczyt blad = dz::odczyt_odpowiedzi(
        R"({"status":"ERROR","error_code":"ERROR_X","error_message":"last_log_id should be greater than zero"})", 0);
    ASSERT_TRUE(std::holds_alternative<dz::Blad>(blad));
    EXPECT_EQ(std::get<dz::Blad>(blad).tekst, "last_log_id should be greater than zero");
    EXPECT_FALSE(std::get<dz::Blad>(blad).odmowa_limitu);
    const dz::Odczyt odmowa = dz::odczyt_odpowiedzi(
        R"({"status":"ERROR","error_code":"ERROR_OTHER","error_message":"Query limit exceeded, token blocked until 2026-12-17 14:05:30"})", 1);
    ASSERT_TRUE(std::holds_alternative<dz::Blad>(odmowa));
    EXPECT_TRUE(std::get<dz::Blad>(odmowa).odmowa_limitu);
    // A body that is not JSON becomes a Blad with the generic connection-error text, not
    // Nieczytelna.
    const dz::Odczyt nie_json = dz::odczyt_odpowiedzi("<html>", 1);
    ASSERT_TRUE(std::holds_alternative<dz::Blad>(nie_json));
    EXPECT_EQ(std::get<dz::Blad>(nie_json).tekst, "Błąd połączenia");
}

TEST(DziennikZdarzen, OdczytZamowienia) {
    // order_status_id and date_in_status come back as strings even when sent as JSON numbers.
    // date_confirmed, sent as a digit string, comes back as a number.
    const dz::Stan jest = dz::odczyt_zamowienia(
        R"({"status":"SUCCESS","orders":[{"order_id":7,"order_status_id":101,"date_in_status":1700,"date_confirmed":"1600"}]})",
        "7");
    ASSERT_TRUE(std::holds_alternative<std::optional<dz::Zamowienie>>(jest));
    const auto& z = std::get<std::optional<dz::Zamowienie>>(jest);
    ASSERT_TRUE(z.has_value());
    EXPECT_EQ(z->status_id, "101");
    EXPECT_EQ(z->date_in_status, "1700");
    EXPECT_EQ(z->date_confirmed, 1600);
    // An empty orders list means the order does not exist. That is an empty optional, not
    // Nieczytelna.
    const dz::Stan nie_ma = dz::odczyt_zamowienia(R"({"status":"SUCCESS","orders":[]})", "7");
    ASSERT_TRUE(std::holds_alternative<std::optional<dz::Zamowienie>>(nie_ma));
    EXPECT_FALSE(std::get<std::optional<dz::Zamowienie>>(nie_ma).has_value());
    // Inne zamówienie w odpowiedzi to nie to.
    const dz::Stan inne = dz::odczyt_zamowienia(
        R"({"status":"SUCCESS","orders":[{"order_id":8,"order_status_id":101,"date_in_status":1}]})", "7");
    EXPECT_FALSE(std::get<std::optional<dz::Zamowienie>>(inne).has_value());
    // A missing orders key, or an order without order_status_id, is Nieczytelna rather than a
    // guessed state.
    EXPECT_TRUE(std::holds_alternative<dz::Nieczytelna>(dz::odczyt_zamowienia(R"({"status":"SUCCESS"})", "7")));
    EXPECT_TRUE(std::holds_alternative<dz::Nieczytelna>(
        dz::odczyt_zamowienia(R"({"status":"SUCCESS","orders":[{"order_id":7,"date_in_status":1}]})", "7")));
}

// Przez sieć: każdy odczyt zajmuje miejsce w limicie; brak odpowiedzi czeka 2 s i daje "Błąd połączenia";
// "ERROR" idzie do dziennika, a odmowa zaczyna przerwę, w której nic nie idzie.
TEST(DziennikZdarzenUsluga, ZapytaniaPrzezLimit) {
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;
    fb::Serwer serwer;
    serwer.wskaz();
    // The query-limit state is cleared at the start and again at the end, so a break left by
    // another test cannot block these requests.
    limit_zapytan::wyczysc();
    config::tworzenie_bazy();
    // The token stored in the config database must arrive as the X-BLToken header, which is
    // checked below.
    config::dodanie_pozycji(config::Klucz::token, "tajny");
    std::mutex blokada;
    std::vector<std::chrono::milliseconds> sny;
    // The sleeper records requested waits instead of sleeping. The mutex guards the vector in case
    // the sleeper is called from another thread.
    czekanie::ustaw_usypiacz([&](std::chrono::milliseconds czas) {
        std::lock_guard<std::mutex> lock(blokada);
        sny.push_back(czas);
    });
    dziennik.wyczysc();

    serwer.dodaj(fb::surowa(R"({"status":"SUCCESS","logs":[{"log_id":5,"log_type":18,"order_id":7,"object_id":101}]})"));
    const dz::Odczyt odczyt = dz::czytaj(5);
    ASSERT_TRUE(std::holds_alternative<dz::Zdarzenia>(odczyt));
    serwer.dodaj(fb::surowa(R"({"status":"SUCCESS","orders":[]})"));
    EXPECT_TRUE(std::holds_alternative<std::optional<dz::Zamowienie>>(dz::zamowienie("7")));
    auto zapytania = serwer.zapytania();
    ASSERT_EQ(zapytania.size(), 2u);
    EXPECT_EQ(zapytania[0].metoda, "getJournalList");
    EXPECT_EQ(zapytania[0].parametry, R"({"last_log_id":5})");
    EXPECT_EQ(zapytania[0].naglowek("X-BLToken"), "tajny");
    EXPECT_EQ(zapytania[1].metoda, "getOrders");
    EXPECT_EQ(zapytania[1].parametry, R"({"order_id":7})");
    // Successful replies cause no waits.
    EXPECT_TRUE(sny.empty());

    serwer.dodaj(fb::surowa("nie json"));
    // A non-JSON reply waits once for 2000 ms before returning the connection error, and writes
    // nothing to the log.
    const dz::Odczyt zly = dz::czytaj(6);
    ASSERT_TRUE(std::holds_alternative<dz::Blad>(zly));
    EXPECT_EQ(std::get<dz::Blad>(zly).tekst, "Błąd połączenia");
    EXPECT_EQ(sny, (std::vector<std::chrono::milliseconds>{2000ms}));
    EXPECT_TRUE(dziennik.linie().empty());

    // A limit refusal writes its text to the log and starts a break in limit_zapytan.
    serwer.dodaj(fb::odmowa_limitu());
    const dz::Odczyt odmowa = dz::czytaj(6);
    ASSERT_TRUE(std::holds_alternative<dz::Blad>(odmowa));
    EXPECT_TRUE(std::get<dz::Blad>(odmowa).odmowa_limitu);
    EXPECT_EQ(dziennik.linie(), (std::vector<std::string>{std::string(fb::tekst_odmowy)}));
    EXPECT_TRUE(limit_zapytan::przerwa().has_value());
    // While the break is active, the order query returns a limit refusal without reaching the
    // server, so the cleared request record stays empty.
    serwer.wyczysc_zapis();
    EXPECT_TRUE(std::get<dz::Blad>(dz::zamowienie("7")).odmowa_limitu);
    EXPECT_EQ(serwer.ile_zapytan(), 0u);

    // Restoring the default sleeper and clearing the limit keeps later tests from inheriting this
    // test's state.
    czekanie::ustaw_usypiacz(nullptr);
    limit_zapytan::wyczysc();
}

}  // namespace
