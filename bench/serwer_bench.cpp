// Usługa do benchmarku: getOrders przez HTTPS, strony po 100 zamówień w stałym porządku.
// Status 17: 10 000 pełnych zamówień (adresy, produkty, wiele pól; około 255 KB strona). Małe konto: statusy
// 101..104 z 250, 3, 0 i 1 krótszym zamówieniem; duże konto: 201..204 po 2500. Zamówienia są generowane
// deterministycznie, a strony (także spakowane) gotowe od startu.
// Użycie: serwer_bench KATALOG_CERTYFIKATOW PLIK_PORTU [ADRES [KODOWANIE]]
// KODOWANIE (gzip, br, zstd): odpowiedzi spakowane nim, gdy klient je przyjmuje; bez niego niespakowane.
// Do pliku portu wpisuje port, gdy już słucha. GET /stan oddaje zapytania, połączenia, bajty treści JSON
// i bajty wysłanych treści i zeruje liczniki; GET /od?status=ID oddaje kolejne date_confirmed_from pełnego
// liczenia statusu (dla odniesienia z curl).
#include <brotli/encode.h>
#include <httplib.h>
#include <netinet/tcp.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "formularz.h"

namespace {

// Status 17 holds this many full orders, so with pages that overlap by one order its full count
// needs 102 pages plus a final empty one.
constexpr int liczba_zamowien = 10000;
// Page size shared by page building and by strona_od. The lookup in the request handler relies on
// prepared pages starting every 99 orders, which follows from this value.
constexpr std::size_t na_stronie = 100;
// date_confirmed of order 0. Order i gets pierwsza_data + 37·i, so dates rise strictly by 37 s;
// order 99, for example, is confirmed at 1700003663.
constexpr long long pierwsza_data = 1700000000;

// Deterministic generator. The same seed always yields the same sequence, so an order's JSON
// depends only on its index and generator kind.
struct Losowe {
    std::uint64_t stan;
    std::uint64_t nastepna() {
        // 64-bit linear congruential step. Unsigned overflow wraps modulo 2^64, which is defined
        // behaviour.
        stan = stan * 6364136223846793005ULL + 1442695040888963407ULL;
        // Returns the top 31 bits of the state.
        return stan >> 33;
    }
    // Inclusive range: z_zakresu(10, 99) is 10 plus the next value modulo 90. It requires do_ >=
    // od, because a negative span breaks the modulus.
    int z_zakresu(int od, int do_) { return od + static_cast<int>(nastepna() % static_cast<std::uint64_t>(do_ - od + 1)); }
};

// The word tables are indexed by nastepna() modulo a count written at each use (8, 7, 8, 7, 8, 4,
// 4). A new entry is never drawn unless that modulus changes too.
const char* const imiona[] = {"Anna", "Piotr", "Katarzyna", "Michał", "Małgorzata", "Łukasz", "Agnieszka", "Paweł"};
const char* const nazwiska[] = {"Nowak", "Kowalski", "Wiśniewska", "Wójcik", "Kamińska", "Lewandowski", "Zieliński"};
const char* const miasta[] = {"Warszawa", "Kraków", "Łódź", "Wrocław", "Poznań", "Gdańsk", "Szczecin", "Bydgoszcz"};
const char* const ulice[] = {"Marszałkowska", "Długa", "Piękna", "Słoneczna", "Kwiatowa", "Leśna", "Ogrodowa"};
// Product names already contain JSON escapes (\" and \/), because tekst() adds quotes but escapes
// nothing.
const char* const produkty[] = {"Kubek ceramiczny 350 ml", "Koszulka bawełniana \\\"Lato\\\" rozm. M",
                                "Ładowarka USB-C 65W", "Zestaw śrubokrętów 24 el.", "Herbata liściasta 100 g",
                                "Plecak miejski 20 l", "Świeca sojowa \\/ wanilia", "Etui na telefon"};
const char* const zrodla[] = {"shop", "allegro", "amazon", "personal"};
const char* const dostawy[] = {"Kurier DPD", "InPost Paczkomaty 24/7", "Poczta Polska", "Odbiór osobisty"};

// Wraps the text in quotes as is, so it must already be valid JSON string content.
std::string tekst(const char* s) { return std::string("\"") + s + "\""; }

// Numery zamówienia i początek jego JSON (order_id, shop_order_id, external_order_id, order_source): pełne
// i krótsze zamówienia mają własne zakresy numerów.
struct Numery {
    // Each base is added to the order index. external_order_id also grows by krok_external per
    // order, so full order 3 gets 7000000000 + 3·13 = 7000000039.
    int order_id;
    int shop_order_id;
    long long external_order_id;
    long long krok_external;
};
// Opens the JSON object but does not close it; the caller appends the remaining fields and the
// closing brace. order_source cycles through the four sources by i % 4.
void dopisz_poczatek(std::string& z, int i, const Numery& n) {
    z += "{\"order_id\":" + std::to_string(n.order_id + i);
    z += ",\"shop_order_id\":" + std::to_string(n.shop_order_id + i);
    z += ",\"external_order_id\":\"" + std::to_string(n.external_order_id + i * n.krok_external) + "\"";
    z += ",\"order_source\":" + tekst(zrodla[i % 4]);
}

// Kupujący: user_login, phone (z losowych cyfr) i email.
void dopisz_kupujacego(std::string& z, int i, Losowe& los) {
    // The phone number consumes three draws, so the order of draws here shapes every value drawn
    // after it.
    z += ",\"user_login\":\"klient_" + std::to_string(i) + "\"";
    z += ",\"phone\":\"+48 " + std::to_string(los.z_zakresu(500, 899)) + " " + std::to_string(los.z_zakresu(100, 999)) +
         " " + std::to_string(los.z_zakresu(100, 999)) + "\"";
    z += ",\"email\":\"klient" + std::to_string(i) + "@example.pl\"";
}

// Kwota z groszami w zakresie od..do złotych, np. 123.45. Grosze losowane przed złotymi: w tej kolejności
// losował je wcześniejszy zapis (GCC liczy składniki + od prawej), więc zamówienia i strony są bajt w bajt
// te same co we wcześniejszych pomiarach.
std::string kwota(Losowe& los, int od, int do_) {
    const int grosze = los.z_zakresu(10, 99);
    const int zlote = los.z_zakresu(od, do_);
    return std::to_string(zlote) + "." + std::to_string(grosze);
}

// Builds one full order. Every random field comes from los, seeded by the index, in append order.
// Adding, removing or reordering a draw changes every later field, and with it page bytes and
// sizes.
std::string zamowienie(int i) {
    Losowe los{static_cast<std::uint64_t>(i) * 2654435761ULL + 17};
    // Must match the date formula in zbuduj_status. The handler's lower_bound searches st.daty,
    // while the pages carry these JSON dates.
    const long long potwierdzone = pierwsza_data + static_cast<long long>(i) * 37;
    // date_add falls 60 s to one day before confirmation; date_in_status falls up to 600000 s
    // after it.
    const long long dodane = potwierdzone - los.z_zakresu(60, 86400);
    const long long w_statusie = potwierdzone + los.z_zakresu(0, 600000);
    std::string imie = imiona[los.nastepna() % 8];
    std::string nazwisko = nazwiska[los.nastepna() % 7];
    std::string miasto = miasta[los.nastepna() % 8];
    std::string ulica = std::string(ulice[los.nastepna() % 7]) + " " + std::to_string(los.z_zakresu(1, 200)) + "/" +
                        std::to_string(los.z_zakresu(1, 80));
    std::string kod = std::to_string(los.z_zakresu(10, 99)) + "-" + std::to_string(los.z_zakresu(100, 999));
    std::string pelne = imie + " " + nazwisko;
    std::string z;
    // Capacity hint only: a full order with several products can exceed it, and the string then
    // simply grows.
    z.reserve(3000);
    // Full orders use their own number bases, separate from the short orders' bases.
    dopisz_poczatek(z, i, {5000000, 1000, 7000000000LL, 13});
    z += ",\"order_source_id\":" + std::to_string(los.z_zakresu(1, 9000));
    z += ",\"order_source_info\":\"-\"";
    z += ",\"order_status_id\":17";
    z += ",\"confirmed\":true";
    z += ",\"date_confirmed\":" + std::to_string(potwierdzone);
    z += ",\"date_add\":" + std::to_string(dodane);
    z += ",\"date_in_status\":" + std::to_string(w_statusie);
    dopisz_kupujacego(z, i, los);
    z += ",\"user_comments\":\"Proszę o dostawę po 16:00, dzwonić domofonem\"";
    z += ",\"admin_comments\":\"\"";
    z += ",\"currency\":\"PLN\"";
    z += ",\"payment_method\":\"Przelewy24\"";
    z += ",\"payment_method_cod\":\"0\"";
    z += ",\"payment_done\":" + kwota(los, 10, 900);
    z += ",\"delivery_method_id\":" + std::to_string(los.z_zakresu(1, 40));
    z += ",\"delivery_method\":" + tekst(dostawy[los.nastepna() % 4]);
    z += ",\"delivery_price\":" + std::to_string(los.z_zakresu(0, 25)) + ".99";
    z += ",\"delivery_package_module\":\"inpost\"";
    // i·7919 stays within int for indices up to 9999, at about 79 million.
    z += ",\"delivery_package_nr\":\"6" + std::to_string(100000000000LL + i * 7919) + "\"";
    z += ",\"delivery_fullname\":\"" + pelne + "\"";
    z += ",\"delivery_company\":\"\"";
    z += ",\"delivery_address\":\"" + ulica + "\"";
    z += ",\"delivery_city\":\"" + miasto + "\"";
    z += ",\"delivery_state\":\"\"";
    z += ",\"delivery_postcode\":\"" + kod + "\"";
    z += ",\"delivery_country_code\":\"PL\"";
    z += ",\"delivery_country\":\"Polska\"";
    z += ",\"delivery_point_id\":\"WAW" + std::to_string(los.z_zakresu(10, 999)) + "M\"";
    z += ",\"delivery_point_name\":\"Paczkomat WAW" + std::to_string(los.z_zakresu(10, 999)) + "M\"";
    z += ",\"delivery_point_address\":\"" + ulica + "\"";
    z += ",\"delivery_point_postcode\":\"" + kod + "\"";
    z += ",\"delivery_point_city\":\"" + miasto + "\"";
    z += ",\"invoice_fullname\":\"" + pelne + "\"";
    // The same i % 5 == 0 test drives company, NIP and want_invoice, so every fifth order,
    // including order 0, is consistently an invoice order.
    z += ",\"invoice_company\":\"" + (i % 5 == 0 ? nazwisko + " Sp. z o.o." : std::string()) + "\"";
    z += ",\"invoice_nip\":\"" + (i % 5 == 0 ? std::to_string(5250000000LL + i) : std::string()) + "\"";
    z += ",\"invoice_address\":\"" + ulica + "\"";
    z += ",\"invoice_city\":\"" + miasto + "\"";
    z += ",\"invoice_state\":\"\"";
    z += ",\"invoice_postcode\":\"" + kod + "\"";
    z += ",\"invoice_country_code\":\"PL\"";
    z += ",\"invoice_country\":\"Polska\"";
    z += ",\"want_invoice\":\"" + std::string(i % 5 == 0 ? "1" : "0") + "\"";
    z += ",\"extra_field_1\":\"\",\"extra_field_2\":\"\"";
    // The doubled backslashes in the C++ literal put \/ into the JSON, an escaped slash that
    // parsers read as a plain slash.
    z += ",\"order_page\":\"https:\\/\\/orders-e.baselinker.com\\/" + std::to_string(5000000 + i) + "\\/abc" +
         std::to_string(los.nastepna() % 100000) + "\\/\"";
    z += ",\"pick_state\":0,\"pack_state\":0";
    z += ",\"custom_extra_fields\":{\"" + std::to_string(los.z_zakresu(100, 200)) + "\":\"pilne\"}";
    z += ",\"products\":[";
    // Two to four products. order_product_id = 90000000 + 4i + p, and p < 4, so the IDs never
    // collide between orders.
    int ile_produktow = los.z_zakresu(2, 4);
    for (int p = 0; p < ile_produktow; ++p) {
        if (p) z += ",";
        // nr picks the product and also fixes its product_id, variant_id, attributes, sku and ean,
        // so one product always carries the same codes.
        int nr = static_cast<int>(los.nastepna() % 8);
        z += "{\"storage\":\"db\",\"storage_id\":1";
        z += ",\"order_product_id\":" + std::to_string(90000000 + i * 4 + p);
        z += ",\"product_id\":\"" + std::to_string(3000 + nr * 11) + "\"";
        z += ",\"variant_id\":" + std::to_string(nr % 3 == 0 ? 0 : 40 + nr);
        z += ",\"name\":" + tekst(produkty[nr]);
        z += ",\"attributes\":\"Kolor: " + std::string(nr % 2 ? "czarny" : "biały") + "\"";
        z += ",\"sku\":\"SKU-" + std::to_string(10000 + nr * 37) + "\"";
        z += ",\"ean\":\"590" + std::to_string(1000000000LL + nr * 123457) + "\"";
        z += ",\"location\":\"A-" + std::to_string(nr) + "-" + std::to_string(los.z_zakresu(1, 9)) + "\"";
        z += ",\"warehouse_id\":0,\"auction_id\":\"" + std::to_string(los.nastepna() % 1000000000) + "\"";
        z += ",\"price_brutto\":" + kwota(los, 5, 400);
        z += ",\"tax_rate\":23,\"quantity\":" + std::to_string(los.z_zakresu(1, 3));
        z += ",\"weight\":" + std::to_string(los.z_zakresu(1, 5)) + ".5,\"bundle_id\":0}";
    }
    // Closes the products array and the order object opened in dopisz_poczatek.
    z += "]}";
    return z;
}

// Krótsze zamówienie (około 730 bajtów): najczęściej czytane pola, jeden produkt.
std::string zamowienie_krotkie(int i) {
    // A seed offset different from the full order's, so short orders do not replay the full
    // order's draws.
    Losowe los{static_cast<std::uint64_t>(i) * 2654435761ULL + 29};
    const long long potwierdzone = pierwsza_data + static_cast<long long>(i) * 37;
    std::string imie = imiona[los.nastepna() % 8];
    std::string nazwisko = nazwiska[los.nastepna() % 7];
    std::string z;
    z.reserve(900);
    // Short orders have their own number bases, so their IDs differ from those of full orders with
    // the same index.
    dopisz_poczatek(z, i, {6000000, 2000, 8000000000LL, 17});
    z += ",\"order_status_id\":17,\"confirmed\":true";
    z += ",\"date_confirmed\":" + std::to_string(potwierdzone);
    // The draws run inside the appends, so the order of the appends fixes the order of the draws.
    z += ",\"date_add\":" + std::to_string(potwierdzone - los.z_zakresu(60, 86400));
    z += ",\"date_in_status\":" + std::to_string(potwierdzone + los.z_zakresu(0, 600000));
    dopisz_kupujacego(z, i, los);
    z += ",\"currency\":\"PLN\",\"payment_method\":\"Przelewy24\"";
    z += ",\"payment_done\":" + kwota(los, 10, 900);
    z += ",\"delivery_method\":" + tekst(dostawy[los.nastepna() % 4]);
    z += ",\"delivery_price\":" + std::to_string(los.z_zakresu(0, 25)) + ".99";
    z += ",\"delivery_fullname\":\"" + imie + " " + nazwisko + "\"";
    z += ",\"delivery_address\":\"" + std::string(ulice[los.nastepna() % 7]) + " " +
         std::to_string(los.z_zakresu(1, 200)) + "\"";
    z += ",\"delivery_city\":" + tekst(miasta[los.nastepna() % 8]);
    z += ",\"delivery_postcode\":\"" + std::to_string(los.z_zakresu(10, 99)) + "-" +
         std::to_string(los.z_zakresu(100, 999)) + "\"";
    z += ",\"delivery_country_code\":\"PL\"";
    int nr = static_cast<int>(los.nastepna() % 8);
    z += ",\"products\":[{\"product_id\":\"" + std::to_string(3000 + nr * 11) + "\"";
    z += ",\"name\":" + tekst(produkty[nr]);
    z += ",\"sku\":\"SKU-" + std::to_string(10000 + nr * 37) + "\"";
    z += ",\"price_brutto\":" + kwota(los, 5, 400);
    z += ",\"tax_rate\":23,\"quantity\":" + std::to_string(los.z_zakresu(1, 3)) + "}]}";
    return z;
}

// Spakowana treść (jednym wywołaniem); pusta, gdy kodowanie nieznane.
std::string spakuj(const std::string& kodowanie, const std::string& tresc) {
    // An empty kodowanie also returns empty. main then fills spakowane with empty strings, which
    // are never sent because spakowana is false.
    std::string wynik;
    if (kodowanie == "gzip") {
        z_stream z{};
        // windowBits 31 is 15 plus 16, which makes zlib write a gzip wrapper rather than raw zlib;
        // memory level 8.
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        // deflateBound gives the worst-case size, so one deflate call with Z_FINISH fits the whole
        // output.
        wynik.resize(deflateBound(&z, tresc.size()));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(tresc.data()));
        z.avail_in = static_cast<uInt>(tresc.size());
        z.next_out = reinterpret_cast<Bytef*>(wynik.data());
        z.avail_out = static_cast<uInt>(wynik.size());
        deflate(&z, Z_FINISH);
        // Trims the buffer to the bytes actually produced.
        wynik.resize(z.total_out);
        deflateEnd(&z);
    } else if (kodowanie == "br") {
        // rozmiar is an in/out argument: it starts as the buffer capacity and the encoder sets it
        // to the real size. Quality is 5, text mode.
        std::size_t rozmiar = BrotliEncoderMaxCompressedSize(tresc.size());
        wynik.resize(rozmiar);
        BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, tresc.size(),
                              reinterpret_cast<const std::uint8_t*>(tresc.data()), &rozmiar,
                              reinterpret_cast<std::uint8_t*>(wynik.data()));
        wynik.resize(rozmiar);
    } else if (kodowanie == "zstd") {
        wynik.resize(ZSTD_compressBound(tresc.size()));
        // ZSTD_compress returns the compressed length, used to shrink the buffer; level 3.
        wynik.resize(ZSTD_compress(wynik.data(), wynik.size(), tresc.data(), tresc.size(), 3));
    }
    return wynik;
}

// Czy Accept-Encoding zapytania wymienia kodowanie.
bool przyjmuje(const std::string& accept_encoding, const std::string& kodowanie) {
    // Walks the comma-separated tokens, strips leading spaces, cuts each at a space or ';', and
    // compares exactly and case-sensitively. For "gzip, br;q=0.9", looking for "br", the second
    // token becomes " br;q=0.9", then "br", so the result is true. An empty header gives false.
    std::size_t p = 0;
    while (p < accept_encoding.size()) {
        std::size_t k = accept_encoding.find(',', p);
        if (k == std::string::npos) k = accept_encoding.size();
        std::string token = accept_encoding.substr(p, k - p);
        // A token made only of spaces finds no non-space, and erase(0, npos) empties it.
        token.erase(0, token.find_first_not_of(' '));
        token = token.substr(0, token.find_first_of(" ;"));
        if (token == kodowanie) return true;
        p = k + 1;
    }
    return false;
}

// Zamówienia jednego statusu: gotowe strony od każdej wielokrotności 100 (i pusta), niespakowane i spakowane.
struct Status {
    // Runs parallel to zamowienia. It must stay sorted for lower_bound in the handler.
    std::vector<long long> daty;          // date_confirmed kolejnych zamówień, rosnąco
    std::vector<std::string> zamowienia;  // gotowy JSON zamówień
    // Strony pełnego liczenia, jak pyta licznik: po pełnej stronie od sekundy jej ostatniego zamówienia
    // (to zamówienie wraca na początku następnej), po krótkiej od sekundy + 1, czyli pustą.
    std::vector<std::size_t> poczatki;    // indeks pierwszego zamówienia strony; ostatnia pusta
    std::vector<long long> od;            // date_confirmed_from, które ją daje
    // Maps an order index to the number of the prepared page that starts there. The handler uses
    // it to tell prepared pages from page starts it must build.
    std::map<std::size_t, std::size_t> strona_z_poczatku;
    // strony and spakowane are parallel to poczatki and od.
    std::vector<std::string> strony;
    std::vector<std::string> spakowane;
};

// Served for an unknown status, and as the final page of every status. strona_od with a start past
// the end yields the same text.
const std::string pusta_strona = R"({"status":"SUCCESS","orders":[]})";

// Up to na_stronie orders from start, joined by commas.
std::string strona_od(const Status& st, std::size_t start) {
    std::string t = R"({"status":"SUCCESS","orders":[)";
    for (std::size_t i = start; i < std::min(st.zamowienia.size(), start + na_stronie); ++i) {
        if (i != start) t += ",";
        t += st.zamowienia[i];
    }
    t += "]}";
    return t;
}

// Full pages step by 99, so each page's last order opens the next page. The short final page is
// followed by an empty one. For 250 orders: starts 0, 99, 198 (52 orders) and 250 (empty), with od
// values 1, daty[99], daty[198] and daty[249]+1. With 0 orders there is only the empty page at od
// 1.
Status zbuduj_status(int ile, bool pelne, const std::string& kodowanie) {
    Status st;
    for (int i = 0; i < ile; ++i) {
        st.daty.push_back(pierwsza_data + static_cast<long long>(i) * 37);
        st.zamowienia.push_back(pelne ? zamowienie(i) : zamowienie_krotkie(i));
    }
    const std::size_t n = st.zamowienia.size();
    std::size_t start = 0;
    long long od = 1;
    while (start < n) {
        st.poczatki.push_back(start);
        st.od.push_back(od);
        st.strony.push_back(strona_od(st, start));
        const bool pelna = n - start >= na_stronie;
        od = pelna ? st.daty[start + na_stronie - 1] : st.daty[n - 1] + 1;
        start = pelna ? start + na_stronie - 1 : n;
    }
    st.poczatki.push_back(n);
    st.od.push_back(od);
    st.strony.push_back(pusta_strona);
    // Indexes pages by first order. The final empty page sits under n, which no other page starts
    // at.
    for (std::size_t i = 0; i < st.poczatki.size(); ++i) {
        st.strona_z_poczatku[st.poczatki[i]] = i;
    }
    // Compresses every page at startup, so the handler only picks ready bytes for requests that
    // hit a page start.
    for (const auto& strona : st.strony) {
        st.spakowane.push_back(spakuj(kodowanie, strona));
    }
    return st;
}

// Wartość tekstowa pola parametrów ("klucz":"wartość"); brak: pusty napis.
std::string pole_parametrow(const std::string& tresc, const std::string& nazwa) {
    const std::string parametry = formularz::pole(tresc, "parameters").value_or("");
    const std::string klucz = "\"" + nazwa + "\":\"";
    auto k = parametry.find(klucz);
    if (k == std::string::npos) return "";
    auto koniec = parametry.find('"', k + klucz.size());
    return parametry.substr(k + klucz.size(), koniec - k - klucz.size());
}

}  // namespace

int main(int argc, char** argv) {
    // Two to four arguments after the program name.
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "użycie: %s KATALOG_CERTYFIKATOW PLIK_PORTU [ADRES [KODOWANIE]]\n", argv[0]);
        return 2;
    }
    // Listens only on the loopback interface unless an address is given.
    const std::string adres = argc > 3 ? argv[3] : "127.0.0.1";
    // Kodowanie odpowiedzi (gzip, br, zstd), gdy klient je przyjmuje; "brak" albo nic: bez pakowania.
    const std::string kodowanie = argc > 4 && std::string(argv[4]) != "brak" ? argv[4] : "";
    // Status 17: 10 000 pełnych zamówień (pomiar lokalny). Małe konto: 101..104; duże: 201..204.
    std::map<std::string, Status> statusy;
    // All pages are built before binding, and the port file is written after, so a client that
    // waits for the file finds every page ready.
    statusy["17"] = zbuduj_status(liczba_zamowien, true, kodowanie);
    const int male[] = {250, 3, 0, 1};
    for (int n = 0; n < 4; ++n) {
        statusy[std::to_string(101 + n)] = zbuduj_status(male[n], false, kodowanie);
        statusy[std::to_string(201 + n)] = zbuduj_status(2500, false, kodowanie);
    }

    std::string katalog = argv[1];
    // Reads serwer.pem and serwer.key from the certificate directory.
    httplib::SSLServer serwer((katalog + "/serwer.pem").c_str(), (katalog + "/serwer.key").c_str());
    if (!serwer.is_valid()) {
        std::fprintf(stderr, "nie można wczytać certyfikatu\n");
        return 1;
    }
    // Jak w prawdziwej usłudze: bez algorytmu Nagle'a (inaczej ogon każdej strony czeka na opóźnione ACK).
    serwer.set_socket_options([](socket_t gniazdo) {
        int tak = 1;
        ::setsockopt(gniazdo, SOL_SOCKET, SO_REUSEADDR, &tak, sizeof tak);
        ::setsockopt(gniazdo, IPPROTO_TCP, TCP_NODELAY, &tak, sizeof tak);
    });
    // Lets one connection carry up to 100000 requests and stay idle for up to 30 s.
    serwer.set_keep_alive_max_count(100000);
    serwer.set_keep_alive_timeout(30);

    // Guards the counters and poprzednie, since the library can run handlers at the same time on
    // its worker threads.
    std::mutex blokada;
    long long zapytania = 0;
    // Klienci benchmarku pytają po kolei, więc nowe połączenie to zmiana portu klienta lub sesji TLS
    // względem poprzedniego zapytania (zbiór portów zaniżałby liczbę, gdy porty wracają do użytku).
    long long polaczenia = 0;
    long long bajty_json = 0;    // treści przed spakowaniem
    long long bajty_tresci = 0;  // treści wysłane (spakowane albo nie)
    // Client port and TLS session of the previous request. The starting pair matches no real
    // request, so the first request counts as a connection.
    std::pair<int, const void*> poprzednie{-1, nullptr};

    serwer.Post("/connector.php", [&](const httplib::Request& req, httplib::Response& res) {
        // A missing date parameter parses as 0; lower_bound then gives 0 and the first page.
        const std::string id = pole_parametrow(req.body, "status_id");
        const long long od = std::atoll(pole_parametrow(req.body, "date_confirmed_from").c_str());
        auto it = statusy.find(id);
        // Gotowa strona albo (spoza przewidzianego stronicowania) zbudowana na bieżąco.
        const std::string* tresc = &pusta_strona;
        std::string na_biezaco;
        // Decided per request. For an unknown status, tresc stays pusta_strona and wysylana stays
        // null, so the fallback below prepares the bytes.
        bool spakowana = !kodowanie.empty() && przyjmuje(req.get_header_value("Accept-Encoding"), kodowanie);
        const std::string* wysylana = nullptr;
        if (it != statusy.end()) {
            const Status& st = it->second;
            // Index of the first order confirmed at or after od. The od values listed by /od land
            // exactly on prepared starts. Any other od, such as one inside a 37 s gap, builds a
            // page on the fly.
            const std::size_t start =
                static_cast<std::size_t>(std::lower_bound(st.daty.begin(), st.daty.end(), od) - st.daty.begin());
            const auto gotowa = st.strona_z_poczatku.find(start);
            if (gotowa != st.strona_z_poczatku.end()) {
                tresc = &st.strony[gotowa->second];
                wysylana = spakowana ? &st.spakowane[gotowa->second] : tresc;
            } else {
                na_biezaco = strona_od(st, start);
                tresc = &na_biezaco;
            }
        }
        // The content provider runs after the handler returns, when na_biezaco is gone. Capturing
        // kopia keeps bytes built on the fly alive, while prepared pages live in statusy for the
        // whole of main.
        std::shared_ptr<std::string> kopia;
        if (!wysylana) {
            kopia = std::make_shared<std::string>(spakowana ? spakuj(kodowanie, *tresc) : *tresc);
            wysylana = kopia.get();
        }
        {
            std::lock_guard<std::mutex> lock(blokada);
            ++zapytania;
            // The session pointer tells apart two connections that reused the same client port.
            std::pair<int, const void*> biezace{req.remote_port, req.ssl};
            if (biezace != poprzednie) {
                ++polaczenia;
                poprzednie = biezace;
            }
            // JSON bytes count the uncompressed page; content bytes count what was actually sent.
            bajty_json += static_cast<long long>(tresc->size());
            bajty_tresci += static_cast<long long>(wysylana->size());
        }
        if (spakowana) {
            res.set_header("Content-Encoding", kodowanie);
        }
        // Treść z dostawcy o znanej długości: cpp-httplib takiej sam nie pakuje.
        res.set_content_provider(wysylana->size(), "application/json",
                                 [wysylana, kopia](std::size_t poz, std::size_t ile, httplib::DataSink& ujscie) {
                                     // Hands the requested range of the ready bytes to the socket.
                                     return ujscie.write(wysylana->data() + poz, ile);
                                 });
    });
    // Reading /stan resets the counters, so each read covers only the interval since the previous
    // one.
    serwer.Get("/stan", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(blokada);
        res.set_content("{\"zapytania\":" + std::to_string(zapytania) + ",\"polaczenia\":" +
                            std::to_string(polaczenia) + ",\"bajty_json\":" + std::to_string(bajty_json) +
                            ",\"bajty_tresci\":" + std::to_string(bajty_tresci) + "}",
                        "text/plain");
        zapytania = 0;
        polaczenia = 0;
        bajty_json = 0;
        bajty_tresci = 0;
        // The request after the reset counts as a new connection again.
        poprzednie = {-1, nullptr};
    });
    // Kolejne date_confirmed_from pełnego liczenia statusu (dla odniesienia z curl): /od?status=17.
    serwer.Get("/od", [&](const httplib::Request& req, httplib::Response& res) {
        // Defaults to status 17; an unknown status gives 404 with an empty body.
        auto it = statusy.find(req.has_param("status") ? req.get_param_value("status") : "17");
        if (it == statusy.end()) {
            res.status = 404;
            return;
        }
        const Status& st = it->second;
        std::string t = "[";
        // One value per prepared page, including the final empty one. Status 101 yields four
        // values: 1, daty[99], daty[198] and daty[249]+1.
        for (std::size_t s = 0; s < st.od.size(); ++s) {
            t += (s ? "," : "") + std::to_string(st.od[s]);
        }
        t += "]";
        res.set_content(t, "text/plain");
    });

    // Any free port on the address; a value of zero or below means binding failed.
    int port = serwer.bind_to_any_port(adres.c_str());
    if (port <= 0) {
        std::fprintf(stderr, "nie można otworzyć portu\n");
        return 1;
    }
    {
        // The file is closed at the end of the block, so a reader never sees a partly written port
        // number.
        std::ofstream plik(argv[2]);
        plik << port << "\n";
    }
    // Reports the size of status 17's first page.
    std::fprintf(stderr, "serwer_bench: %s:%d, strona %zu bajtów, kodowanie %s\n", adres.c_str(), port,
                 statusy["17"].strony[0].size(), kodowanie.empty() ? "brak" : kodowanie.c_str());
    // Blocks while serving requests; main returns only when the server stops.
    serwer.listen_after_bind();
    return 0;
}
