// Koperta zapytania wobec podróbki usługi przez prawdziwe HTTPS.
#include <gtest/gtest.h>

#include <string>

#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "zapytanie_api.h"

namespace {

using namespace std::chrono_literals;
namespace fb = falszywy_baselinker;

TEST(ZapytanieApi, TrescFormularzaKodujeWszystkoPozaZnakamiNiezastrzezonymi) {
    EXPECT_EQ(zapytanie_api::tresc_formularza("getOrderStatusList", std::nullopt), "method=getOrderStatusList");
    EXPECT_EQ(zapytanie_api::tresc_formularza("getOrders", R"({"status_id":"a b","x":"~-._"})"),
              "method=getOrders&parameters=%7B%22status_id%22%3A%22a+b%22%2C%22x%22%3A%22~-._%22%7D");
    // Bajty UTF-8 po kolei, wielkie litery; & = + % zakodowane, więc nie rozbiją pól.
    EXPECT_EQ(zapytanie_api::tresc_formularza("m", std::string_view("ż&=+%\n")),
              "method=m&parameters=%C5%BC%26%3D%2B%25%0A");
    EXPECT_EQ(zapytanie_api::tresc_formularza("m", std::string_view("")), "method=m&parameters=");
}

TEST(ZapytanieApi, PostZTokenemWNaglowkuIFormularzemWTresci) {
    fb::Serwer serwer;
    serwer.wskaz();
    serwer.dodaj(fb::surowa("pierwsza", 200));
    serwer.dodaj(fb::surowa(R"({"status":"SUCCESS"})", 500));
    auto polaczenie = zapytanie_api::nowe_polaczenie();
    auto r1 = zapytanie_api::wyslij(polaczenie, std::string("tajny-token"), "getOrders",
                                    std::string_view(R"({"a":"ą &"})"), 2000ms);
    auto r2 = zapytanie_api::wyslij(polaczenie, std::string("tajny-token"), "getOrderStatusList", std::nullopt,
                                    2000ms);
    ASSERT_TRUE(r1);
    EXPECT_EQ(*r1, "pierwsza");
    // Treść oddana bez względu na kod HTTP.
    ASSERT_TRUE(r2);
    EXPECT_EQ(*r2, R"({"status":"SUCCESS"})");

    auto zapytania = serwer.zapytania();
    ASSERT_EQ(zapytania.size(), 2u);
    for (const auto& z : zapytania) {
        EXPECT_EQ(z.metoda_http, "POST");
        EXPECT_EQ(z.sciezka, "/connector.php");
        EXPECT_EQ(z.ile_naglowkow("X-BLToken"), 1u);
        EXPECT_EQ(z.naglowek("X-BLToken"), "tajny-token");
        EXPECT_EQ(z.naglowek("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(z.tresc.find("tajny"), std::string::npos);
    }
    EXPECT_EQ(zapytania[0].tresc, "method=getOrders&parameters=%7B%22a%22%3A%22%C4%85+%26%22%7D");
    EXPECT_EQ(zapytania[0].metoda, "getOrders");
    EXPECT_EQ(zapytania[0].parametry, R"({"a":"ą &"})");
    ASSERT_EQ(zapytania[1].pola.size(), 1u);
    EXPECT_EQ(zapytania[1].tresc, "method=getOrderStatusList");
    EXPECT_FALSE(zapytania[1].parametry);
    // Jedno połączenie na oba zapytania.
    EXPECT_EQ(serwer.ile_polaczen(), 1u);
}

// cpp-httplib 0.11 pomija przy odczycie nagłówki z pustą wartością, więc podróbka nie widzi
// "X-BLToken:" wcale; sprawdzalne jest, że zapytanie poszło i nie niesie żadnej wartości tokenu.
TEST(ZapytanieApi, BrakTokenuToPustyNaglowek) {
    fb::Serwer serwer;
    serwer.wskaz();
    auto polaczenie = zapytanie_api::nowe_polaczenie();
    ASSERT_TRUE(zapytanie_api::wyslij(polaczenie, std::nullopt, "getOrderStatusList", std::nullopt, 2000ms));
    ASSERT_TRUE(zapytanie_api::wyslij(polaczenie, std::string(), "getOrderStatusList", std::nullopt, 2000ms));
    auto zapytania = serwer.zapytania();
    ASSERT_EQ(zapytania.size(), 2u);
    for (const auto& z : zapytania) {
        EXPECT_EQ(z.ile_naglowkow("X-BLToken"), 0u);
        EXPECT_EQ(z.tresc, "method=getOrderStatusList");
    }
}

// Znak sterujący w środku tokenu: zapytanie nie idzie (CR i LF dopisałyby cudze nagłówki).
TEST(ZapytanieApi, TokenZeZnakiemSterujacymWSrodkuNieJestWysylany) {
    fb::Serwer serwer;
    serwer.wskaz();
    auto polaczenie = zapytanie_api::nowe_polaczenie();
    for (std::string token : {std::string("a\r\nX-Inny: 1"), std::string("a\nb"), std::string("a\rb"),
                              std::string("a\0b", 3), std::string("a\tb"), std::string("a\x01" "b"),
                              std::string("a\x7f" "b"), std::string(" a\nb\n")}) {
        EXPECT_FALSE(zapytanie_api::wyslij(polaczenie, token, "getOrderStatusList", std::nullopt, 2000ms));
    }
    EXPECT_EQ(serwer.ile_zapytan(), 0u);
}

// Odstępy i znaki niewidoczne na końcach tokenu (wklejenie ze strony, token zapisany przez starszą wersję)
// nie idą do nagłówka: odstępy Unicode (U+00A0, U+3000), separatory linii i akapitu (U+2028, U+2029), znaki
// formatujące (U+200B, U+200E, U+FEFF, U+E0001) i sterujące C1 (U+0085). Sam odstęp to brak tokenu; znak
// niewidoczny w środku zostaje, a niepoprawny UTF-8 na końcu nie jest ucinany.
TEST(ZapytanieApi, TokenIdzieBezOdstepowNaKoncach) {
    fb::Serwer serwer;
    serwer.wskaz();
    auto polaczenie = zapytanie_api::nowe_polaczenie();
    const std::pair<std::string, std::optional<std::string>> przypadki[] = {
        {"ABC-123\n", "ABC-123"},           {"ABC-123\r\n", "ABC-123"},    {" \tABC-123 \t", "ABC-123"},
        {"\nABC 123\n", "ABC 123"},         {"zażółć\n", "zażółć"},        {" \r\n\t", std::nullopt},
        {"\u00A0ABC-123\u00A0", "ABC-123"}, {"\u200BABC-123\u200B", "ABC-123"},
        {"ABC-123\u2028", "ABC-123"},       {"\uFEFFABC-123\u2029", "ABC-123"},
        {"\u3000ABC-123\u0085", "ABC-123"}, {"\u200EABC-123\U000E0001", "ABC-123"},
        {"ABC\u200B123 \u00A0\u200B\n", "ABC\u200B123"},   {"\u00A0\u200B\u2028\uFEFF", std::nullopt},
        {"ABC-123\xC2", "ABC-123\xC2"},    {"ABC-123\u00A0\xA0", "ABC-123\u00A0\xA0"},
    };
    for (const auto& [token, w_naglowku] : przypadki) {
        SCOPED_TRACE(token);
        serwer.wyczysc_zapis();
        ASSERT_TRUE(zapytanie_api::wyslij(polaczenie, token, "getOrderStatusList", std::nullopt, 2000ms));
        ASSERT_EQ(serwer.ile_zapytan(), 1u);
        EXPECT_EQ(serwer.zapytania()[0].naglowek("X-BLToken"), w_naglowku);
    }
}

struct Przypadek_braku_odpowiedzi {
    const char* nazwa;
    fb::Certyfikat certyfikat;
    fb::Odpowiedz odpowiedz;
    std::chrono::milliseconds limit;
};

TEST(ZapytanieApi, BrakOdpowiedzi) {
    fb::Odpowiedz wolna = fb::surowa("{}");
    wolna.opoznienie = 1500ms;
    fb::Odpowiedz zerwana = fb::surowa(std::string(10000, 'x'));
    zerwana.zerwij = true;
    fb::Odpowiedz za_duza = fb::surowa(std::string(zapytanie_api::limit_tresci + 1, 'x'));
    fb::Odpowiedz w_limicie = fb::surowa(std::string(zapytanie_api::limit_tresci, 'x'));
    Przypadek_braku_odpowiedzi przypadki[] = {
        {"obcy certyfikat", fb::Certyfikat::obcy, fb::surowa("{}"), 2000ms},
        {"wolniej niż limit", fb::Certyfikat::wlasciwy, wolna, 300ms},
        {"zerwane w połowie", fb::Certyfikat::wlasciwy, zerwana, 2000ms},
        {"ponad limit treści", fb::Certyfikat::wlasciwy, za_duza, 10000ms},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        fb::Serwer serwer(p.certyfikat);
        serwer.wskaz();
        serwer.dodaj(p.odpowiedz);
        auto polaczenie = zapytanie_api::nowe_polaczenie();
        EXPECT_FALSE(zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders", std::nullopt, p.limit));
    }
    // Dokładnie na limicie treść jeszcze przechodzi.
    fb::Serwer serwer;
    serwer.wskaz();
    serwer.dodaj(w_limicie);
    auto polaczenie = zapytanie_api::nowe_polaczenie();
    auto r = zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders", std::nullopt, 10000ms);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), zapytanie_api::limit_tresci);
}

// Odpowiedź spakowana każdym kodowaniem, które zapytanie przyjmuje, i niespakowana: ta sama treść.
TEST(ZapytanieApi, PrzyjmujeKodowaniaIOddajeRozpakowanaTresc) {
    // Treść większa niż jeden kawałek rozpakowania curl, z bajtami UTF-8.
    std::string tresc = R"({"status":"SUCCESS","orders":[)";
    for (int i = 0; i < 2000; ++i) {
        tresc += (i ? "," : "") + std::string(R"({"date_in_status":)") + std::to_string(1700000000 + i * 7) +
                 R"(,"date_confirmed":)" + std::to_string(1000 + i) + R"(,"uwagi":"Łódź, ul. Żółta )" +
                 std::to_string(i) + "\"}";
    }
    tresc += "]}";
    for (fb::Kompresja k : {fb::Kompresja::brak, fb::Kompresja::gzip, fb::Kompresja::deflate, fb::Kompresja::br,
                            fb::Kompresja::zstd}) {
        SCOPED_TRACE(fb::nazwa(k));
        fb::Serwer serwer;
        serwer.wskaz();
        serwer.ustaw_kompresje(k);
        serwer.dodaj(fb::surowa(tresc));
        serwer.dodaj(fb::surowa("", 200));
        auto polaczenie = zapytanie_api::nowe_polaczenie();
        auto r = zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders", std::nullopt, 2000ms);
        auto pusta = zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders", std::nullopt, 2000ms);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, tresc);
        ASSERT_TRUE(pusta);
        EXPECT_EQ(*pusta, "");
        auto zapytania = serwer.zapytania();
        ASSERT_EQ(zapytania.size(), 2u);
        for (const auto& z : zapytania) {
            // Każde zapytanie wymienia wszystkie cztery kodowania.
            const std::string przyjmowane = z.naglowek("Accept-Encoding").value_or("");
            for (const char* kodowanie : {"gzip", "deflate", "br", "zstd"}) {
                EXPECT_NE(przyjmowane.find(kodowanie), std::string::npos) << przyjmowane;
            }
            EXPECT_EQ(z.kodowanie_odpowiedzi, fb::nazwa(k));
        }
    }
    // Uszkodzona spakowana treść to brak odpowiedzi.
    fb::Serwer serwer;
    serwer.wskaz();
    std::string spakowana = fb::spakuj(fb::Kompresja::gzip, tresc);
    for (std::size_t i = spakowana.size() / 2; i < spakowana.size() / 2 + 64; ++i) {
        spakowana[i] = static_cast<char>(spakowana[i] ^ 0x5a);
    }
    fb::Odpowiedz uszkodzona = fb::surowa(spakowana);
    uszkodzona.spakowana = fb::Kompresja::gzip;
    serwer.dodaj(uszkodzona);
    auto polaczenie = zapytanie_api::nowe_polaczenie();
    EXPECT_FALSE(zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders", std::nullopt, 2000ms));
}

// Mała spakowana odpowiedź, która rozpakowuje się do czterokrotności limitu: brak odpowiedzi, a proces
// nie trzyma naraz więcej niż limit (z zapasem na okno rozpakowania w curl). Bez limitu rozpakowanych
// bajtów ta sama odpowiedź byłaby poprawnym JSON-em i zajęłaby 128 MiB. Gdzie systemu nie da się zapytać
// o szczyt pamięci, sprawdza sam brak odpowiedzi i na końcu pomija pomiar z powodem.
TEST(ZapytanieApi, BombaPakowaniaKonczySieNaLimicieRozpakowanychBajtow) {
    const std::string bez_pomiaru = pomoce::powod_bez_pomiaru_pamieci();
    pomoce::przygotuj_pomiar_pamieci();
    for (fb::Kompresja k : {fb::Kompresja::gzip, fb::Kompresja::br, fb::Kompresja::zstd}) {
        SCOPED_TRACE(fb::nazwa(k));
        fb::Serwer serwer;
        serwer.wskaz();
        // Ta sama bomba w limicie przechodzi: to poprawny JSON.
        serwer.dodaj(fb::bomba(k, "orders", 1 << 20));
        const fb::Odpowiedz bomba = fb::bomba(k, "orders", 4 * zapytanie_api::limit_tresci);
        EXPECT_LT(bomba.tresc.size(), 1u << 20);
        serwer.dodaj(bomba);
        auto polaczenie = zapytanie_api::nowe_polaczenie();
        auto mala = zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders", std::nullopt, 10000ms);
        ASSERT_TRUE(mala);
        EXPECT_EQ(mala->size(), 1u << 20);
        EXPECT_EQ(mala->rfind(R"({"status":"SUCCESS","orders":[])", 0), 0u);
        EXPECT_EQ(mala->back(), '}');

        if (!bez_pomiaru.empty()) {
            EXPECT_FALSE(zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders", std::nullopt, 10000ms));
            EXPECT_EQ(serwer.zapytania().back().kodowanie_odpowiedzi, fb::nazwa(k));
            continue;
        }
        pomoce::wyzeruj_szczyt_pamieci();
        const std::size_t przed = pomoce::pamiec_procesu().biezaca;
        ASSERT_GT(przed, 0u);
        ASSERT_LE(pomoce::pamiec_procesu().szczyt, przed + (1u << 20));
        EXPECT_FALSE(zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders", std::nullopt, 10000ms));
        const std::size_t wzrost = pomoce::pamiec_procesu().szczyt - przed;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // Sanitizery trzymają zwolnioną pamięć i cień każdej zapisanej: szczyt nic tu nie mówi.
        (void)wzrost;
#else
        EXPECT_LT(wzrost, zapytanie_api::limit_tresci + 8u * 1024u * 1024u) << "wzrost " << wzrost;
#endif
        EXPECT_EQ(serwer.zapytania().back().kodowanie_odpowiedzi, fb::nazwa(k));
    }
    POMIN_Z_POWODEM(bez_pomiaru);
}

TEST(ZapytanieApi, NiedostepnyPunktKoncowy) {
    fb::Bez_uslugi bez_uslugi;
    zapytanie_api::ustaw_punkt_koncowy({bez_uslugi.adres(), fb::Serwer::plik_ca()});
    auto polaczenie = zapytanie_api::nowe_polaczenie();
    EXPECT_FALSE(zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders", std::nullopt, 2000ms));
    zapytanie_api::ustaw_punkt_koncowy(zapytanie_api::domyslny_punkt_koncowy());
}

// Utrzymywane połączenie, które usługa zamyka zaraz po przeczytaniu zapytania: curl wysłałby to samo
// zapytanie drugi raz nowym połączeniem, a usługa policzyłaby oba. Drugie wysłanie idzie tylko za zgodą
// ponowienia, pytanego raz na każde ponowne wysłanie; bez zgody (i bez ponowienia) zapytanie kończy się bez
// odpowiedzi, a usługa dostaje tylko to, które przeczytała.
TEST(ZapytanieApi, PonowneWyslaniePoZamknieciuPolaczeniaTylkoZaZgoda) {
    const struct {
        const char* opis;
        std::optional<bool> zgoda;  // nic: bez ponowienia
        std::size_t przyjetych;     // przez usługę, razem z pierwszym (otwierającym połączenie)
        int pytan;
        bool odpowiedz;
    } przypadki[] = {
        {"zgoda", true, 3, 1, true},
        {"odmowa", false, 2, 1, false},
        {"bez ponowienia", std::nullopt, 2, 0, false},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.opis);
        fb::Serwer serwer;
        serwer.wskaz();
        fb::Odpowiedz zamkniecie;
        zamkniecie.zamknij_po_odczycie = true;
        serwer.dodaj({fb::surowa("pierwsza"), zamkniecie});
        if (p.zgoda == true) {
            serwer.dodaj(fb::surowa("po ponowieniu"));
        }
        auto polaczenie = zapytanie_api::nowe_polaczenie();
        ASSERT_TRUE(zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders", std::nullopt, 2000ms));
        int pytan = 0;
        zapytanie_api::Ponowienie ponowienie;
        if (p.zgoda) {
            ponowienie = [&pytan, zgoda = *p.zgoda] {
                ++pytan;
                return zgoda;
            };
        }
        const auto r = zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders",
                                             std::string_view(R"({"a":"1"})"), 2000ms, ponowienie);
        EXPECT_EQ(pytan, p.pytan);
        EXPECT_EQ(serwer.ile_zapytan(), p.przyjetych);
        ASSERT_EQ(r.has_value(), p.odpowiedz);
        if (r) {
            EXPECT_EQ(*r, "po ponowieniu");
            const auto zapytania = serwer.zapytania();
            EXPECT_EQ(zapytania[1].tresc, zapytania[2].tresc);  // to samo zapytanie drugi raz
            EXPECT_NE(zapytania[1].port_klienta, zapytania[2].port_klienta);
        }
        // Połączenie działa dalej: następne zapytanie idzie raz i dostaje odpowiedź.
        serwer.wyczysc_zapis();
        serwer.dodaj(fb::surowa("dalej"));
        EXPECT_EQ(zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders", std::nullopt, 2000ms), "dalej");
        EXPECT_EQ(serwer.ile_zapytan(), 1u);
    }
}

// Pierwsze zapytanie nowego połączenia, które usługa zamyka po przeczytaniu, curl kończy bez ponowienia.
TEST(ZapytanieApi, PierwszeZapytaniePolaczeniaNiePytaOPonowienie) {
    fb::Serwer serwer;
    serwer.wskaz();
    fb::Odpowiedz zamkniecie;
    zamkniecie.zamknij_po_odczycie = true;
    serwer.dodaj(zamkniecie);
    auto polaczenie = zapytanie_api::nowe_polaczenie();
    int pytan = 0;
    EXPECT_FALSE(zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders", std::nullopt, 2000ms, [&pytan] {
        ++pytan;
        return true;
    }));
    EXPECT_EQ(pytan, 0);
    EXPECT_EQ(serwer.ile_zapytan(), 1u);
}

}  // namespace

namespace {

// Podróbka zatrzymuje się od razu, także gdy klient trzyma jeszcze otwarte połączenie.
TEST(FalszywyBaselinker, ZatrzymanieMimoOtwartegoPolaczenia) {
    auto polaczenie = zapytanie_api::nowe_polaczenie();
    auto start = std::chrono::steady_clock::now();
    {
        falszywy_baselinker::Serwer serwer;
        serwer.wskaz();
        polaczenie = zapytanie_api::nowe_polaczenie();
        ASSERT_TRUE(zapytanie_api::wyslij(polaczenie, std::string("t"), "getOrders", std::nullopt,
                                          std::chrono::milliseconds(2000)));
        start = std::chrono::steady_clock::now();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // Destruktor przywrócił domyślny punkt końcowy.
    EXPECT_EQ(zapytanie_api::punkt_koncowy().adres, zapytanie_api::domyslny_punkt_koncowy().adres);
}

}  // namespace
