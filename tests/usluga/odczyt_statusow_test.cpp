// Lista statusów: zapytanie getOrderStatusList do podróbki usługi przez prawdziwe HTTPS, wybory statusów,
// linie dziennika i powiadomienie o błędzie połączenia.
#include "odczyt_statusow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "config.h"
#include "falszywy_baselinker.h"
#include "limit_zapytan.h"
#include "pomoce.h"
#include "powiadomienie.h"
#include "zapytanie_api.h"

namespace {

using falszywy_baselinker::Odpowiedz;
using falszywy_baselinker::surowa;
using Wybory = std::vector<std::string>;
using Lista = std::optional<Wybory>;

// The token written to the settings in SetUp. Tests check that it arrives in the X-BLToken header
// and that it never appears in any log line.
const std::string token = "tajny-token-123";
// Tekst powiadomienia przypina bajt w bajt tests/pulpit/teksty_test.cpp.
const QString tytul =
    QString::fromUtf8(odczyt_statusow::tytul_bledu.data(), static_cast<qsizetype>(odczyt_statusow::tytul_bledu.size()));
// Both texts are built from the module's own UTF-8 views with an explicit length. The expected
// notification therefore uses exactly the bytes odczyt_statusow shows.
const QString tresc_bledu =
    QString::fromUtf8(odczyt_statusow::tresc_bledu.data(), static_cast<qsizetype>(odczyt_statusow::tresc_bledu.size()));

// Fixture that gives each test a fresh working directory, log capture, a settings database holding
// the token, and notification capture.
class StatusyTest : public ::testing::Test {
protected:
    // The order matters. katalog comes first so the database is created inside it. The token is
    // stored before any call can read it. The log is cleared so that lines written during setup
    // never show up in expectations.
    void SetUp() override {
        katalog.emplace();
        dziennik.emplace();
        config::tworzenie_bazy();
        config::dodanie_pozycji(config::Klucz::token, token);
        dziennik->wyczysc();
        powiadomienia.emplace();
    }
    // Teardown reverses the creation order, so notification and log capture end before the working
    // directory goes away.
    void TearDown() override {
        powiadomienia.reset();
        dziennik.reset();
        katalog.reset();
    }

    // The members are optionals so SetUp and TearDown control their exact lifetimes, and a test
    // can re-emplace powiadomienia to start a fresh recording.
    std::optional<pomoce::Katalog_roboczy> katalog;
    std::optional<pomoce::Zapis_dziennika> dziennik;
    std::optional<pomoce::Zapis_powiadomien> powiadomienia;
};

// Jedna odpowiedź usługi i wszystko, co z niej wynika.
struct Przypadek {
    // Case name, shown through SCOPED_TRACE when an expectation fails.
    const char* nazwa;
    // The single response the server returns for the one request of this case.
    Odpowiedz odpowiedz;
    // nullopt means no usable list. An empty vector means a successful response with nothing to
    // choose.
    Lista wynik;
    // Log lines in order: the response in compact form, one "name id" line per accepted status,
    // then the choices as a JSON array. The list is empty when the body is not JSON at all.
    std::vector<std::string> linie;
    // Whether exactly one notification {tytul, tresc_bledu} is expected; otherwise none must be
    // recorded.
    bool powiadomienie;
};

// Built once, on first use, and returned by reference, so it lives for the whole run.
const std::vector<Przypadek>& przypadki() {
    // Reading the table: a missing id, a missing name or a non-object element stops the list
    // there. In "trzeci_bez_id", A and B are kept, while Trzeci and the later Czwarty are dropped.
    // A "statuses" that is absent or not an array gives an empty list. The HTTP code is ignored
    // ("sukces_z_kodem_http_500"). A status other than exactly "SUCCESS" gives nullopt with only
    // the response logged and no notification. Bodies that are not JSON, truncated, not an object,
    // or lack "status" produce the notification.
    static const std::vector<Przypadek> lista = {
        {"dwa_statusy",
         surowa(R"({"status":"SUCCESS","statuses":[{"id":17,"name":"Nowe","color":"#5cb85c"},)"
                R"({"id":"3","name":"Wysłane","name_for_customer":"W drodze"}]})"),
         Wybory{"Nowe id>17", "Wysłane id>3"},
         {R"({"status":"SUCCESS","statuses":[{"id":17,"name":"Nowe","color":"#5cb85c"},)"
          R"({"id":"3","name":"Wysłane","name_for_customer":"W drodze"}]})",
          "Nowe 17", "Wysłane 3", R"(["Nowe id>17","Wysłane id>3"])"},
         false},
        {"z_pomocnika_podrobki", falszywy_baselinker::lista_statusow({{"1", "\"Nowe\""}, {"\"2\"", "\"Stare\""}}),
         Wybory{"Nowe id>1", "Stare id>2"},
         {R"({"status":"SUCCESS","statuses":[{"id":1,"name":"Nowe","name_for_customer":"Nowe","color":"#5cb85c"},)"
          R"({"id":"2","name":"Stare","name_for_customer":"Stare","color":"#5cb85c"}]})",
          "Nowe 1", "Stare 2", R"(["Nowe id>1","Stare id>2"])"},
         false},
        {"pusta_lista", surowa(R"({"status":"SUCCESS","statuses":[]})"), Wybory{},
         {R"({"status":"SUCCESS","statuses":[]})", "[]"}, false},
        {"bez_statuses", surowa(R"({"status":"SUCCESS"})"), Wybory{}, {R"({"status":"SUCCESS"})", "[]"}, false},
        {"statuses_nie_tablica", surowa(R"({"status":"SUCCESS","statuses":{"id":1,"name":"A"}})"), Wybory{},
         {R"({"status":"SUCCESS","statuses":{"id":1,"name":"A"}})", "[]"}, false},
        {"trzeci_bez_id",
         surowa(R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"},{"id":2,"name":"B"},{"name":"Trzeci"},)"
                R"({"id":4,"name":"Czwarty"}]})"),
         Wybory{"A id>1", "B id>2"},
         {R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"},{"id":2,"name":"B"},{"name":"Trzeci"},)"
          R"({"id":4,"name":"Czwarty"}]})",
          "A 1", "B 2", R"(["A id>1","B id>2"])"},
         false},
        {"drugi_bez_name", surowa(R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"},{"id":2},{"id":3,"name":"C"}]})"),
         Wybory{"A id>1"},
         {R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"},{"id":2},{"id":3,"name":"C"}]})", "A 1",
          R"(["A id>1"])"},
         false},
        {"element_nie_obiekt", surowa(R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"},7,{"id":3,"name":"C"}]})"),
         Wybory{"A id>1"},
         {R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"},7,{"id":3,"name":"C"}]})", "A 1", R"(["A id>1"])"},
         false},
        {"id_liczba_i_tekst", surowa(R"({"status":"SUCCESS","statuses":[{"id":17,"name":"Nowe"},{"id":"17","name":"Nowe"}]})"),
         Wybory{"Nowe id>17", "Nowe id>17"},
         {R"({"status":"SUCCESS","statuses":[{"id":17,"name":"Nowe"},{"id":"17","name":"Nowe"}]})", "Nowe 17",
          "Nowe 17", R"(["Nowe id>17","Nowe id>17"])"},
         false},
        {"nazwa_z_id", surowa(R"({"status":"SUCCESS","statuses":[{"id":5,"name":"Zwrot id>9"}]})"),
         Wybory{"Zwrot id>9 id>5"},
         {R"({"status":"SUCCESS","statuses":[{"id":5,"name":"Zwrot id>9"}]})", "Zwrot id>9 5",
          R"(["Zwrot id>9 id>5"])"},
         false},
        // Nic nie jest przycinane ani zmieniane w wyborze; lista w dzienniku zostaje w jednej linii, a linia
        // statusu pokazuje nową linię nazwy jako \n.
        {"nazwa_z_nowa_linia_i_cudzyslowem",
         surowa(R"({"status":"SUCCESS","statuses":[{"id":" 8 ","name":" a\nb \"c\" \\ "}]})"),
         Wybory{" a\nb \"c\" \\  id> 8 "},
         {R"({"status":"SUCCESS","statuses":[{"id":" 8 ","name":" a\nb \"c\" \\ "}]})", R"( a\nb "c" \   8 )",
          R"([" a\nb \"c\" \\  id> 8 "])"},
         false},
        {"nietypowe_wartosci",
         surowa(R"({"status":"SUCCESS","statuses":[{"id":-3,"name":12},{"id":18446744073709551615,"name":"duze"},)"
                R"({"id":1.5,"name":true},{"id":null,"name":{"a":[1, 2]}}]})"),
         Wybory{"12 id>-3", "duze id>18446744073709551615", "true id>1.5", R"({"a":[1,2]} id>null)"},
         {R"({"status":"SUCCESS","statuses":[{"id":-3,"name":12},{"id":18446744073709551615,"name":"duze"},)"
          R"({"id":1.5,"name":true},{"id":null,"name":{"a":[1,2]}}]})",
          "12 -3", "duze 18446744073709551615", "true 1.5", R"({"a":[1,2]} null)",
          R"(["12 id>-3","duze id>18446744073709551615","true id>1.5","{\"a\":[1,2]} id>null"])"},
         false},
        {"odpowiedz_wielowierszowa", surowa("{\n  \"status\" : \"SUCCESS\",\n  \"statuses\" : [\n"
                                            "    { \"id\" : 1, \"name\" : \"Nowe\" }\n  ]\n}\n"),
         Wybory{"Nowe id>1"},
         {R"({"status":"SUCCESS","statuses":[{"id":1,"name":"Nowe"}]})", "Nowe 1", R"(["Nowe id>1"])"}, false},
        {"sukces_z_kodem_http_500", surowa(R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"}]})", 500),
         Wybory{"A id>1"}, {R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"}]})", "A 1", R"(["A id>1"])"},
         false},
        {"error", surowa(R"({"status":"ERROR","error_code":"ERROR_BAD_TOKEN","error_message":"Nieprawidłowy token"})"),
         std::nullopt, {R"({"status":"ERROR","error_code":"ERROR_BAD_TOKEN","error_message":"Nieprawidłowy token"})"},
         false},
        {"error_ze_statuses", surowa(R"({"status":"ERROR","statuses":[{"id":1,"name":"A"}]})"), std::nullopt,
         {R"({"status":"ERROR","statuses":[{"id":1,"name":"A"}]})"}, false},
        {"inny_status", surowa(R"({"status":"WARNING","statuses":[]})"), std::nullopt,
         {R"({"status":"WARNING","statuses":[]})"}, false},
        {"status_nie_tekst", surowa(R"({"status":1,"statuses":[]})"), std::nullopt, {R"({"status":1,"statuses":[]})"},
         false},
        {"status_malymi_literami", surowa(R"({"status":"success","statuses":[]})"), std::nullopt,
         {R"({"status":"success","statuses":[]})"}, false},
        {"nie_json", surowa("<html>502 Bad Gateway</html>", 502), std::nullopt, {}, true},
        {"pusta_tresc", surowa(""), std::nullopt, {}, true},
        {"uciety_json", surowa(R"({"status":"SUCCESS","statuses":[)"), std::nullopt, {}, true},
        {"tablica", surowa(R"([{"status":"SUCCESS","statuses":[]}])"), std::nullopt,
         {R"([{"status":"SUCCESS","statuses":[]}])"}, true},
        {"obiekt_bez_status", surowa(R"({"statuses":[{"id":1,"name":"A"}]})"), std::nullopt,
         {R"({"statuses":[{"id":1,"name":"A"}]})"}, true},
        {"sam_napis", surowa(R"("SUCCESS")"), std::nullopt, {R"("SUCCESS")"}, true},
    };
    // The reference stays valid because lista is a function-local static.
    return lista;
}

// Te same przypadki z odpowiedzią niespakowaną i spakowaną każdym kodowaniem podróbki.
class StatusyKodowania : public StatusyTest, public ::testing::WithParamInterface<falszywy_baselinker::Kompresja> {};

// Every TEST_P of StatusyKodowania runs four times: uncompressed, then gzip, br and zstd.
INSTANTIATE_TEST_SUITE_P(Kodowania, StatusyKodowania,
                         ::testing::Values(falszywy_baselinker::Kompresja::brak, falszywy_baselinker::Kompresja::gzip,
                                           falszywy_baselinker::Kompresja::br, falszywy_baselinker::Kompresja::zstd),
                         [](const auto& info) {
                             // The uncompressed run gets the suffix "bez"; the others use the
                             // encoding name from nazwa, for example ".../gzip".
                             return info.param == falszywy_baselinker::Kompresja::brak
                                        ? "bez"
                                        : falszywy_baselinker::nazwa(info.param);
                         });

// All cases run inside one test body, so each encoding instance covers the whole table.
TEST_P(StatusyKodowania, KazdaOdpowiedzDajeSwojWynikLinieIPowiadomienie) {
    // A failing ASSERT_EQ below returns from the test body, so the remaining cases of that
    // encoding are skipped.
    for (const Przypadek& p : przypadki()) {
        SCOPED_TRACE(p.nazwa);
        // A new server per case keeps the request count and the queued response specific to that
        // case.
        falszywy_baselinker::Serwer serwer;
        serwer.wskaz();
        serwer.ustaw_kompresje(GetParam());
        serwer.dodaj(p.odpowiedz);
        // The log and notification capture are reset per case, so lines and notifications from
        // earlier cases do not accumulate.
        dziennik->wyczysc();
        powiadomienia.emplace();

        // Each call must make exactly one request; this is asserted after the checks.
        const Lista wynik = odczyt_statusow::odczyt_statusow_proces();

        EXPECT_EQ(wynik, p.wynik);
        EXPECT_EQ(dziennik->linie(), p.linie);
        if (p.powiadomienie) {
            EXPECT_EQ(powiadomienia->lista(), (pomoce::Zapis_powiadomien::Lista{{tytul, tresc_bledu}}));
        } else {
            EXPECT_TRUE(powiadomienia->lista().empty());
        }
        ASSERT_EQ(serwer.ile_zapytan(), 1u);
        // Confirms the server really answered in the encoding under test, so the client's decoding
        // of that encoding was exercised.
        EXPECT_EQ(serwer.zapytania()[0].kodowanie_odpowiedzi, falszywy_baselinker::nazwa(GetParam()));
    }
}

// The two responses are served in the order they were added. The first call gets an empty success,
// which must be a value with no elements. The second gets ERROR, which must be nullopt.
TEST_P(StatusyKodowania, PustaListaToNieBrakWartosci) {
    falszywy_baselinker::Serwer serwer;
    serwer.wskaz();
    serwer.ustaw_kompresje(GetParam());
    serwer.dodaj(surowa(R"({"status":"SUCCESS","statuses":[]})"));
    serwer.dodaj(surowa(R"({"status":"ERROR","error_message":"x"})"));
    const Lista pusta = odczyt_statusow::odczyt_statusow_proces();
    const Lista brak = odczyt_statusow::odczyt_statusow_proces();
    ASSERT_TRUE(pusta.has_value());
    EXPECT_TRUE(pusta->empty());
    EXPECT_FALSE(brak.has_value());
}

// Checks the request's shape and that the token is sent only in a header.
TEST_F(StatusyTest, ZapytanieToSamoMethodZTokenemWNaglowkuATokenNieTrafiaDoDziennika) {
    falszywy_baselinker::Serwer serwer;
    serwer.wskaz();
    // Odpowiedź z tokenem w środku nie dotyczy programu; program sam tokenu nigdzie nie wypisuje.
    serwer.dodaj(surowa(R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"}]})"));
    // The call must succeed, so the log lines scanned below come from a complete normal run.
    ASSERT_TRUE(odczyt_statusow::odczyt_statusow_proces().has_value());

    const auto zapytania = serwer.zapytania();
    ASSERT_EQ(zapytania.size(), 1u);
    const auto& z = zapytania[0];
    EXPECT_EQ(z.metoda_http, "POST");
    EXPECT_EQ(z.sciezka, "/connector.php");
    EXPECT_EQ(z.tresc, "method=getOrderStatusList");
    // pola is the decoded form body. It has exactly one field, so the token is not part of the
    // body.
    EXPECT_EQ(z.pola, (std::vector<std::pair<std::string, std::string>>{{"method", "getOrderStatusList"}}));
    EXPECT_FALSE(z.parametry.has_value());
    EXPECT_EQ(z.naglowek("X-BLToken"), token);
    // The header must be sent once, not duplicated.
    EXPECT_EQ(z.ile_naglowkow("X-BLToken"), 1u);
    EXPECT_EQ(z.naglowek("Content-Type"), "application/x-www-form-urlencoded");
    // Every log line is scanned, including the logged response.
    for (const std::string& linia : dziennik->linie()) {
        EXPECT_EQ(linia.find(token), std::string::npos) << linia;
    }
}

// Kolejne pobrania na jednym wątku (jak na wątku GUI) idą jednym połączeniem; gdy usługa je zamknie,
// następne pobranie łączy się od nowa i działa.
TEST_P(StatusyKodowania, KolejnePobraniaJednymPolaczeniemPoZamknieciuNowym) {
    falszywy_baselinker::Serwer serwer;
    serwer.wskaz();
    serwer.ustaw_kompresje(GetParam());
    // The same body is needed for all three calls, so a default response is set instead of
    // queueing three.
    serwer.ustaw_domyslna(surowa(R"({"status":"SUCCESS","statuses":[{"id":17,"name":"Nowe"}]})"));
    std::vector<Lista> wyniki;
    // The worker thread makes all three calls one after another. wyniki is touched only by that
    // thread until the join, so it needs no lock.
    std::thread watek([&] {
        for (int i = 0; i < 3; ++i) {
            if (i == 2) {
                // Before the third call the server drops its clients, so that call has to open a
                // new connection.
                serwer.rozlacz_klientow();
            }
            wyniki.push_back(odczyt_statusow::odczyt_statusow_proces());
        }
    });
    watek.join();
    EXPECT_EQ(wyniki, std::vector<Lista>(3, Lista(Wybory{"Nowe id>17"})));
    const auto zapytania = serwer.zapytania();
    ASSERT_EQ(zapytania.size(), 3u);
    // An equal client port means calls 1 and 2 shared one connection. A different port for call 3
    // shows it reconnected, and it still returned the list.
    EXPECT_EQ(zapytania[0].port_klienta, zapytania[1].port_klienta);
    EXPECT_NE(zapytania[1].port_klienta, zapytania[2].port_klienta);
    EXPECT_TRUE(powiadomienia->lista().empty());
}

// A compressed body whose expanded size passes the limit is treated like a failed connection:
// nothing is logged and one notification appears.
TEST_F(StatusyTest, SpakowanaOdpowiedzPonadLimitToBladPolaczenia) {
    falszywy_baselinker::Serwer serwer;
    serwer.wskaz();
    // Poprawny JSON z pustą listą, gdyby rozpakować go całego.
    serwer.dodaj(falszywy_baselinker::bomba(falszywy_baselinker::Kompresja::br, "statuses",
                                            2 * zapytanie_api::limit_tresci));
    // nullopt even though the full body would parse to an empty list, so decompression must stop
    // at the limit.
    EXPECT_FALSE(odczyt_statusow::odczyt_statusow_proces().has_value());
    // The body never reaches the logging step.
    EXPECT_TRUE(dziennik->linie().empty());
    EXPECT_EQ(powiadomienia->lista(), (pomoce::Zapis_powiadomien::Lista{{tytul, tresc_bledu}}));
}

// The token is read from the settings on every call: changing it between calls changes the header
// of the second request.
TEST_F(StatusyTest, TokenCzytanyZaKazdymRazemOdNowa) {
    falszywy_baselinker::Serwer serwer;
    serwer.wskaz();
    serwer.ustaw_domyslna(surowa(R"({"status":"SUCCESS","statuses":[]})"));
    // The result is ignored; only the headers sent matter here.
    odczyt_statusow::odczyt_statusow_proces();
    config::dodanie_pozycji(config::Klucz::token, "drugi");
    odczyt_statusow::odczyt_statusow_proces();
    const auto zapytania = serwer.zapytania();
    ASSERT_EQ(zapytania.size(), 2u);
    EXPECT_EQ(zapytania[0].naglowek("X-BLToken"), token);
    EXPECT_EQ(zapytania[1].naglowek("X-BLToken"), "drugi");
}

// With a 3.5 s delay, the call gives up after about 2 s instead of waiting for the response.
TEST_F(StatusyTest, OdpowiedzPoPonadDwochSekundachToBladPolaczenia) {
    falszywy_baselinker::Serwer serwer;
    serwer.wskaz();
    Odpowiedz wolna = surowa(R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"}]})");
    wolna.opoznienie = std::chrono::milliseconds(3500);
    serwer.dodaj(wolna);

    const auto poczatek = std::chrono::steady_clock::now();
    const Lista wynik = odczyt_statusow::odczyt_statusow_proces();
    const auto czas = std::chrono::steady_clock::now() - poczatek;

    EXPECT_FALSE(wynik.has_value());
    // The 1900 ms lower bound leaves slack for timer granularity. The 3200 ms upper bound stays
    // below the 3500 ms delay, so waiting for the full response would fail.
    EXPECT_GE(czas, std::chrono::milliseconds(1900));
    EXPECT_LT(czas, std::chrono::milliseconds(3200));
    // A timeout logs nothing and is reported with the same notification as other connection
    // failures.
    EXPECT_TRUE(dziennik->linie().empty());
    EXPECT_EQ(powiadomienia->lista(), (pomoce::Zapis_powiadomien::Lista{{tytul, tresc_bledu}}));
}

// A 1 s delay is under the timeout, so the list comes back normally with no notification.
TEST_F(StatusyTest, OdpowiedzTuzPrzedLimitemJestPrzyjeta) {
    falszywy_baselinker::Serwer serwer;
    serwer.wskaz();
    Odpowiedz odpowiedz = surowa(R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"}]})");
    odpowiedz.opoznienie = std::chrono::milliseconds(1000);
    serwer.dodaj(odpowiedz);
    EXPECT_EQ(odczyt_statusow::odczyt_statusow_proces(), Lista(Wybory{"A id>1"}));
    EXPECT_TRUE(powiadomienia->lista().empty());
}

// Two connection failures: an untrusted server certificate, and an address where nothing listens.
TEST_F(StatusyTest, ObcyCertyfikatIBrakUslugiToBladPolaczenia) {
    {
        SCOPED_TRACE("obcy certyfikat");
        falszywy_baselinker::Serwer serwer(falszywy_baselinker::Certyfikat::obcy);
        serwer.wskaz();
        serwer.ustaw_domyslna(surowa(R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"}]})"));
        EXPECT_FALSE(odczyt_statusow::odczyt_statusow_proces().has_value());
        // Zero recorded requests shows the TLS handshake failed before any HTTP request reached
        // the server.
        EXPECT_EQ(serwer.ile_zapytan(), 0u);
        EXPECT_TRUE(dziennik->linie().empty());
        EXPECT_EQ(powiadomienia->lista(), (pomoce::Zapis_powiadomien::Lista{{tytul, tresc_bledu}}));
    }
    {
        SCOPED_TRACE("nikt nie słucha");
        // Fresh capture, so this block counts only its own notification.
        powiadomienia.emplace();
        falszywy_baselinker::Bez_uslugi bez_uslugi;
        // Points the client at an address with nothing listening, keeping the test CA file.
        zapytanie_api::ustaw_punkt_koncowy({bez_uslugi.adres(), falszywy_baselinker::Serwer::plik_ca()});
        EXPECT_FALSE(odczyt_statusow::odczyt_statusow_proces().has_value());
        // Restores the default endpoint for later tests. EXPECT_FALSE does not return, so this
        // line always runs.
        zapytanie_api::ustaw_punkt_koncowy(zapytanie_api::domyslny_punkt_koncowy());
        EXPECT_TRUE(dziennik->linie().empty());
        EXPECT_EQ(powiadomienia->lista(), (pomoce::Zapis_powiadomien::Lista{{tytul, tresc_bledu}}));
    }
}

// Pobranie dla okna ustawień: ta sama lista co odczyt_statusow_proces, a przy "ERROR" komunikat usługi
// (error_message, bez niego error_code). Inny status niż "ERROR" i odpowiedź bez statusu (ta z powiadomieniem
// o błędzie połączenia) nie mają komunikatu.
TEST_F(StatusyTest, PobranieDlaOknaOddajeKomunikatUslugiPrzyError) {
    // Each row gives a body, the expected choices and the expected blad_uslugi. A plain ERROR with
    // neither message nor code yields an empty string, not nullopt.
    const struct {
        const char* tresc;
        Lista wybory;
        std::optional<std::string> blad;
    } przypadki[] = {
        {R"({"status":"ERROR","error_code":"ERROR_BAD_TOKEN","error_message":"Invalid user token"})", std::nullopt,
         "Invalid user token"},
        {R"({"status":"ERROR","error_code":"ERROR_BAD_TOKEN"})", std::nullopt, "ERROR_BAD_TOKEN"},
        {R"({"status":"ERROR","error_message":"Zły \"token\"\nlinia"})", std::nullopt, "Zły \"token\"\nlinia"},
        {R"({"status":"ERROR"})", std::nullopt, ""},
        {R"({"status":"WARNING","error_message":"coś"})", std::nullopt, std::nullopt},
        {R"({"error_message":"bez statusu"})", std::nullopt, std::nullopt},
        {R"({"status":"SUCCESS","statuses":[{"id":1,"name":"A"}]})", Wybory{"A id>1"}, std::nullopt},
        {R"({"status":"SUCCESS","statuses":[]})", Wybory{}, std::nullopt},
    };
    falszywy_baselinker::Serwer serwer;
    serwer.wskaz();
    // One server for all rows. Each row queues two responses: one for pobierz and one for
    // odczyt_statusow_proces.
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.tresc);
        // Clearing the rate-limit state lets zajmij grant a place, asserted below, even if an
        // earlier row left a pause.
        limit_zapytan::wyczysc();
        serwer.dodaj(surowa(p.tresc));
        // zajmij returns a variant. The granted Miejsce is moved into pobierz, which takes it
        // over.
        auto zgoda = limit_zapytan::zajmij(limit_zapytan::Kto::okno);
        ASSERT_TRUE(std::holds_alternative<limit_zapytan::Miejsce>(zgoda));
        const odczyt_statusow::Wynik wynik =
            odczyt_statusow::pobierz(std::move(std::get<limit_zapytan::Miejsce>(zgoda)));
        EXPECT_EQ(wynik.wybory, p.wybory);
        EXPECT_EQ(wynik.blad_uslugi, p.blad);
        // Ta sama odpowiedź przez odczyt_statusow_proces daje tę samą listę.
        serwer.dodaj(surowa(p.tresc));
        // Through odczyt_statusow_proces, rows that are not SUCCESS give nullopt just as wybory
        // does.
        EXPECT_EQ(odczyt_statusow::odczyt_statusow_proces(), p.wybory);
    }
    // Odmowa za limit: komunikat dla okna i przerwa w limicie, jak dotąd.
    limit_zapytan::wyczysc();
    // For a limit refusal, the window gets tekst_odmowy as blad_uslugi, and limit_zapytan records
    // a pause.
    serwer.dodaj(falszywy_baselinker::odmowa_limitu());
    auto zgoda = limit_zapytan::zajmij(limit_zapytan::Kto::okno);
    ASSERT_TRUE(std::holds_alternative<limit_zapytan::Miejsce>(zgoda));
    const odczyt_statusow::Wynik odmowa =
        odczyt_statusow::pobierz(std::move(std::get<limit_zapytan::Miejsce>(zgoda)));
    EXPECT_EQ(odmowa.blad_uslugi, std::string(falszywy_baselinker::tekst_odmowy));
    EXPECT_TRUE(limit_zapytan::przerwa().has_value());
    // Komunikat "Query limit exceeded" z innym kodem to też odmowa.
    limit_zapytan::wyczysc();
    // The message "Query limit exceeded" alone causes the pause, even with a different error_code.
    serwer.dodaj(surowa(R"({"status":"ERROR","error_code":"ERROR_OTHER","error_message":"Query limit exceeded"})"));
    auto zgoda_2 = limit_zapytan::zajmij(limit_zapytan::Kto::okno);
    ASSERT_TRUE(std::holds_alternative<limit_zapytan::Miejsce>(zgoda_2));
    odczyt_statusow::pobierz(std::move(std::get<limit_zapytan::Miejsce>(zgoda_2)));
    EXPECT_TRUE(limit_zapytan::przerwa().has_value());
    // Cleared so no pause leaks into other tests. Both expected notifications come from the row
    // without "status": once through pobierz and once through odczyt_statusow_proces.
    limit_zapytan::wyczysc();
    // Powiadomienie tylko o odpowiedzi bez statusu (po jednym na pobranie), żadne o "ERROR".
    EXPECT_EQ(powiadomienia->lista(), (pomoce::Zapis_powiadomien::Lista{{tytul, tresc_bledu}, {tytul, tresc_bledu}}));
}

// Pierwszy start: tabeli ustawień jeszcze nie ma, więc token się nie czyta, a zapytanie i tak idzie.
TEST(StatusyPierwszyStart, BezTabeliUstawienOdczytTokenaZawodziAleWywolanieKonczySie) {
    // No fixture and no config::tworzenie_bazy call, so the settings table does not exist when the
    // token is read.
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;
    pomoce::Zapis_powiadomien powiadomienia;
    falszywy_baselinker::Serwer serwer;
    serwer.wskaz();
    // The server still answers, so the call completes past the failed token read.
    serwer.dodaj(surowa(R"({"status":"ERROR","error_code":"ERROR_BAD_TOKEN","error_message":"Brak tokena"})"));

    EXPECT_FALSE(odczyt_statusow::odczyt_statusow_proces().has_value());
    // The first line is the token read failure exactly as the code writes it, followed by the
    // logged response. There is no notification because the reply has a status.
    EXPECT_EQ(dziennik.linie(), (std::vector<std::string>{
                                    "Nie mogę ofczytać kolumny token",
                                    R"({"status":"ERROR","error_code":"ERROR_BAD_TOKEN","error_message":"Brak tokena"})"}));
    EXPECT_TRUE(powiadomienia.lista().empty());
    const auto zapytania = serwer.zapytania();
    ASSERT_EQ(zapytania.size(), 1u);
    // The request is still sent with the usual body.
    EXPECT_EQ(zapytania[0].tresc, "method=getOrderStatusList");
}

// Prawdziwe powiadomienie: wywołanie wraca, gdy okienko jeszcze jest na ekranie.
class StatusyZOknemTest : public ::testing::Test {
protected:
    // Lists the Powiadomienie windows currently visible.
    static std::vector<Powiadomienie*> widoczne() { return pomoce::widoczne_powiadomienia(); }
    // Finds the labels by object name. ASSERT_TRUE inside this void helper returns only from the
    // helper, not from the test.
    static void sprawdz_tresc(const Powiadomienie* p) {
        auto* t = p->findChild<QLabel*>("powiadomienie_tytul");
        auto* m = p->findChild<QLabel*>("powiadomienie_tresc");
        ASSERT_TRUE(t && m);
        EXPECT_EQ(t->text(), tytul);
        EXPECT_EQ(m->text(), tresc_bledu);
    }
    // Closes every visible notification and processes deferred deletes, so no window remains for
    // the next test.
    void TearDown() override {
        for (Powiadomienie* p : widoczne()) {
            p->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // There is no notification capture here, so real notification windows are created.
    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;
};

// Called on the test's own (GUI) thread. The call returns nullopt while the notification is still
// shown, so it does not wait for the window to close.
TEST_F(StatusyZOknemTest, NaWatkuGuiWracaZanimPowiadomienieSieZamknie) {
    falszywy_baselinker::Serwer serwer;
    serwer.wskaz();
    // A non-JSON body triggers the connection-error notification.
    serwer.dodaj(surowa("nie json"));
    EXPECT_FALSE(odczyt_statusow::odczyt_statusow_proces().has_value());
    const auto okna = widoczne();
    ASSERT_EQ(okna.size(), 1u);
    sprawdz_tresc(okna[0]);
}

// Tak działa próba połączenia przy starcie: wątek inny niż GUI, przed jakimkolwiek oknem.
TEST_F(StatusyZOknemTest, ZWatkuStartowegoPowiadomieniePojawiaSiePoObsludzeZdarzen) {
    falszywy_baselinker::Serwer serwer;
    serwer.wskaz();
    // An object without "status" triggers the notification.
    serwer.dodaj(surowa(R"({"brak":"statusu"})"));
    // Runs the call on another thread, as the startup connection attempt does.
    auto wynik = std::async(std::launch::async, [] { return odczyt_statusow::odczyt_statusow_proces(); });
    // The 10 s bound makes a hang fail the test instead of blocking it.
    ASSERT_EQ(wynik.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(wynik.get().has_value());
    // No window exists right after the worker returns. It appears only once the Qt event loop
    // runs, which czekaj_z_petla_qt does for up to 2 s.
    EXPECT_TRUE(widoczne().empty());
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return widoczne().size() == 1; }, std::chrono::seconds(2)));
    sprawdz_tresc(widoczne()[0]);
}

}  // namespace

namespace {

// Wybór statusu i jego rozbiór przy zapisie: nazwa (z " id>" w środku, pusta, z odstępami) wraca z odstępem
// na końcu, id bez zmian. Tekst bez " id>" (także "id>" bez odstępu przed nim) nie jest wyborem.
TEST(WyborStatusu, RozbiorOddajeNazweZOdstepemIIdPoOstatnimId) {
    // This local Przypadek hides the namespace-level one inside this test.
    struct Przypadek {
        const char* nazwa;
        const char* id;
    };
    // The cases cover a name containing " id>", an empty name, the name "id>", padded values, an
    // empty id and a non-numeric id.
    const Przypadek przypadki[] = {
        {"Nowe", "17"},   {"Zwrot id>pilny", "5"}, {"a id>b id>", "7"}, {"", "3"},
        {"id>", "8"},     {" Nowe ", " 9 "},       {"Wysłane", ""},     {"x", "abc"},
    };
    for (const auto& p : przypadki) {
        // The choice is name + " id>" + id, with nothing trimmed.
        const std::string wybor = odczyt_statusow::wybor_statusu(p.nazwa, p.id);
        SCOPED_TRACE(wybor);
        EXPECT_EQ(wybor, std::string(p.nazwa) + " id>" + p.id);
        // The split uses the last " id>". For "Zwrot id>pilny id>5", nazwa is "Zwrot id>pilny "
        // (keeping the space before the marker) and id is "5".
        const auto status = odczyt_statusow::status_z_wyboru(wybor);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->nazwa, std::string(p.nazwa) + " ");
        EXPECT_EQ(status->id, p.id);
    }
    // Rejected inputs: "abcid>5" and "id>5" have no space before "id>", "Nowe id" lacks ">", and
    // the rest contain no marker at all.
    for (const char* tekst : {"NIEAKTYWNE", "", "Nowe ", "abcid>5", "id>5", "Nowe id"}) {
        EXPECT_EQ(odczyt_statusow::status_z_wyboru(tekst), std::nullopt) << tekst;
    }
}

}  // namespace
