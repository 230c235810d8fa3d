// Lokalna usługa do benchmarku: getOrders przez HTTPS z 10 000 zamówień (100 stron po 100) w stałym porządku.
// Zamówienia są generowane deterministycznie, podobne do prawdziwych (adresy, produkty, wiele pól).
// Użycie: serwer_bench KATALOG_CERTYFIKATOW PLIK_PORTU
// Do pliku portu wpisuje port, gdy już słucha. GET /stan oddaje {"zapytania":N,"polaczenia":M} i zeruje liczniki;
// GET /od oddaje kolejne date_confirmed_from pełnego liczenia (dla odniesienia z curl).
#include <httplib.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int liczba_zamowien = 10000;
constexpr int na_stronie = 100;
constexpr long long pierwsza_data = 1700000000;

struct Losowe {
    std::uint64_t stan;
    std::uint64_t nastepna() {
        stan = stan * 6364136223846793005ULL + 1442695040888963407ULL;
        return stan >> 33;
    }
    int z_zakresu(int od, int do_) { return od + static_cast<int>(nastepna() % static_cast<std::uint64_t>(do_ - od + 1)); }
};

const char* const imiona[] = {"Anna", "Piotr", "Katarzyna", "Michał", "Małgorzata", "Łukasz", "Agnieszka", "Paweł"};
const char* const nazwiska[] = {"Nowak", "Kowalski", "Wiśniewska", "Wójcik", "Kamińska", "Lewandowski", "Zieliński"};
const char* const miasta[] = {"Warszawa", "Kraków", "Łódź", "Wrocław", "Poznań", "Gdańsk", "Szczecin", "Bydgoszcz"};
const char* const ulice[] = {"Marszałkowska", "Długa", "Piękna", "Słoneczna", "Kwiatowa", "Leśna", "Ogrodowa"};
const char* const produkty[] = {"Kubek ceramiczny 350 ml", "Koszulka bawełniana \\\"Lato\\\" rozm. M",
                                "Ładowarka USB-C 65W", "Zestaw śrubokrętów 24 el.", "Herbata liściasta 100 g",
                                "Plecak miejski 20 l", "Świeca sojowa \\/ wanilia", "Etui na telefon"};
const char* const zrodla[] = {"shop", "allegro", "amazon", "personal"};
const char* const dostawy[] = {"Kurier DPD", "InPost Paczkomaty 24/7", "Poczta Polska", "Odbiór osobisty"};

std::string tekst(const char* s) { return std::string("\"") + s + "\""; }

std::string zamowienie(int i) {
    Losowe los{static_cast<std::uint64_t>(i) * 2654435761ULL + 17};
    const long long potwierdzone = pierwsza_data + static_cast<long long>(i) * 37;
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
    z.reserve(3000);
    z += "{\"order_id\":" + std::to_string(5000000 + i);
    z += ",\"shop_order_id\":" + std::to_string(1000 + i);
    z += ",\"external_order_id\":\"" + std::to_string(7000000000LL + i * 13) + "\"";
    z += ",\"order_source\":" + tekst(zrodla[i % 4]);
    z += ",\"order_source_id\":" + std::to_string(los.z_zakresu(1, 9000));
    z += ",\"order_source_info\":\"-\"";
    z += ",\"order_status_id\":17";
    z += ",\"confirmed\":true";
    z += ",\"date_confirmed\":" + std::to_string(potwierdzone);
    z += ",\"date_add\":" + std::to_string(dodane);
    z += ",\"date_in_status\":" + std::to_string(w_statusie);
    z += ",\"user_login\":\"klient_" + std::to_string(i) + "\"";
    z += ",\"phone\":\"+48 " + std::to_string(los.z_zakresu(500, 899)) + " " + std::to_string(los.z_zakresu(100, 999)) +
         " " + std::to_string(los.z_zakresu(100, 999)) + "\"";
    z += ",\"email\":\"klient" + std::to_string(i) + "@example.pl\"";
    z += ",\"user_comments\":\"Proszę o dostawę po 16:00, dzwonić domofonem\"";
    z += ",\"admin_comments\":\"\"";
    z += ",\"currency\":\"PLN\"";
    z += ",\"payment_method\":\"Przelewy24\"";
    z += ",\"payment_method_cod\":\"0\"";
    z += ",\"payment_done\":" + std::to_string(los.z_zakresu(10, 900)) + "." + std::to_string(los.z_zakresu(10, 99));
    z += ",\"delivery_method_id\":" + std::to_string(los.z_zakresu(1, 40));
    z += ",\"delivery_method\":" + tekst(dostawy[los.nastepna() % 4]);
    z += ",\"delivery_price\":" + std::to_string(los.z_zakresu(0, 25)) + ".99";
    z += ",\"delivery_package_module\":\"inpost\"";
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
    z += ",\"order_page\":\"https:\\/\\/orders-e.baselinker.com\\/" + std::to_string(5000000 + i) + "\\/abc" +
         std::to_string(los.nastepna() % 100000) + "\\/\"";
    z += ",\"pick_state\":0,\"pack_state\":0";
    z += ",\"custom_extra_fields\":{\"" + std::to_string(los.z_zakresu(100, 200)) + "\":\"pilne\"}";
    z += ",\"products\":[";
    int ile_produktow = los.z_zakresu(2, 4);
    for (int p = 0; p < ile_produktow; ++p) {
        if (p) z += ",";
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
        z += ",\"price_brutto\":" + std::to_string(los.z_zakresu(5, 400)) + "." + std::to_string(los.z_zakresu(10, 99));
        z += ",\"tax_rate\":23,\"quantity\":" + std::to_string(los.z_zakresu(1, 3));
        z += ",\"weight\":" + std::to_string(los.z_zakresu(1, 5)) + ".5,\"bundle_id\":0}";
    }
    z += "]}";
    return z;
}

std::vector<long long> daty;          // date_confirmed kolejnych zamówień, rosnąco
std::vector<std::string> zamowienia;  // gotowy JSON zamówień

int cyfra16(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string odkoduj(const std::string& s) {
    std::string w;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            w += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && cyfra16(s[i + 1]) >= 0 && cyfra16(s[i + 2]) >= 0) {
            w += static_cast<char>(cyfra16(s[i + 1]) * 16 + cyfra16(s[i + 2]));
            i += 2;
        } else {
            w += s[i];
        }
    }
    return w;
}

// date_confirmed_from z pola parameters; brak: 0.
long long od_z_tresci(const std::string& tresc) {
    auto p = tresc.find("parameters=");
    if (p == std::string::npos) return 0;
    std::string parametry = odkoduj(tresc.substr(p + 11, tresc.find('&', p) - (p + 11)));
    const std::string klucz = "\"date_confirmed_from\":\"";
    auto k = parametry.find(klucz);
    if (k == std::string::npos) return 0;
    return std::atoll(parametry.c_str() + k + klucz.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "użycie: %s KATALOG_CERTYFIKATOW PLIK_PORTU\n", argv[0]);
        return 2;
    }
    for (int i = 0; i < liczba_zamowien; ++i) {
        daty.push_back(pierwsza_data + static_cast<long long>(i) * 37);
        zamowienia.push_back(zamowienie(i));
    }
    // Strony są stałe: gotowe odpowiedzi według indeksu pierwszego zamówienia.
    std::vector<std::string> strony((liczba_zamowien + na_stronie - 1) / na_stronie + 1);
    auto strona = [&](int start) -> const std::string& {
        static const std::string pusta = R"({"status":"SUCCESS","orders":[]})";
        if (start >= liczba_zamowien) return pusta;
        // Zapytania benchmarku trafiają zawsze w początek strony; inne budowane na bieżąco nie są potrzebne.
        return strony[start / na_stronie];
    };
    for (int s = 0; s * na_stronie < liczba_zamowien; ++s) {
        std::string t = R"({"status":"SUCCESS","orders":[)";
        for (int i = s * na_stronie; i < std::min(liczba_zamowien, (s + 1) * na_stronie); ++i) {
            if (i != s * na_stronie) t += ",";
            t += zamowienia[i];
        }
        t += "]}";
        strony[s] = std::move(t);
    }

    std::string katalog = argv[1];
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
    serwer.set_keep_alive_max_count(100000);
    serwer.set_keep_alive_timeout(30);

    std::mutex blokada;
    long long zapytania = 0;
    // Klienci benchmarku pytają po kolei, więc nowe połączenie to zmiana portu klienta lub sesji TLS
    // względem poprzedniego zapytania (zbiór portów zaniżałby liczbę, gdy porty wracają do użytku).
    long long polaczenia = 0;
    std::pair<int, const void*> poprzednie{-1, nullptr};

    serwer.Post("/connector.php", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(blokada);
            ++zapytania;
            std::pair<int, const void*> biezace{req.remote_port, req.ssl};
            if (biezace != poprzednie) {
                ++polaczenia;
                poprzednie = biezace;
            }
        }
        long long od = od_z_tresci(req.body);
        int start = static_cast<int>(std::lower_bound(daty.begin(), daty.end(), od) - daty.begin());
        if (start % na_stronie != 0 && start < liczba_zamowien) {
            // Spoza przewidzianego stronicowania: zbudowana na bieżąco.
            std::string t = R"({"status":"SUCCESS","orders":[)";
            for (int i = start; i < std::min(liczba_zamowien, start + na_stronie); ++i) {
                if (i != start) t += ",";
                t += zamowienia[i];
            }
            t += "]}";
            res.set_content(t, "application/json");
            return;
        }
        res.set_content(strona(start), "application/json");
    });
    serwer.Get("/stan", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(blokada);
        res.set_content("{\"zapytania\":" + std::to_string(zapytania) + ",\"polaczenia\":" +
                            std::to_string(polaczenia) + "}",
                        "application/json");
        zapytania = 0;
        polaczenia = 0;
        poprzednie = {-1, nullptr};
    });
    serwer.Get("/od", [&](const httplib::Request&, httplib::Response& res) {
        std::string t = "[1";
        for (int s = 1; s * na_stronie <= liczba_zamowien; ++s) {
            t += "," + std::to_string(daty[s * na_stronie - 1] + 1);
        }
        t += "]";
        res.set_content(t, "application/json");
    });

    int port = serwer.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fprintf(stderr, "nie można otworzyć portu\n");
        return 1;
    }
    {
        std::ofstream plik(argv[2]);
        plik << port << "\n";
    }
    std::fprintf(stderr, "serwer_bench: port %d, strona %zu bajtów\n", port, strony[0].size());
    serwer.listen_after_bind();
    return 0;
}
