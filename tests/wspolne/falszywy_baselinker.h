#pragma once
// Podróbka usługi BaseLinkera dla testów: serwer HTTPS (cpp-httplib) na 127.0.0.1 z testowymi certyfikatami.
//
// Każdy test układa odpowiedzi sam: kolejkę odpowiedzi (po jednej na zapytanie), a gdy kolejka pusta,
// funkcję obsługi (zapytanie -> odpowiedź), a bez niej odpowiedź domyślną. Każde zapytanie jest zapisywane:
// metoda HTTP, ścieżka, nagłówki, surowa treść, odkodowane pola formularza i port klienta (jeden port
// klienta na całe liczenie = jedno połączenie, jedno uzgodnienie TLS).
//
// Przykład:
//     falszywy_baselinker::Serwer serwer;            // losowy wolny port, właściwy certyfikat
//     serwer.wskaz();                                // program łączy się z podróbką (do końca życia serwera)
//     serwer.dodaj(falszywy_baselinker::strona_zamowien({{"100", "500"}}));
//     serwer.dodaj(falszywy_baselinker::strona_zamowien({}));
//     serwer.ustaw_obsluge([](const falszywy_baselinker::Zapytanie& z) {
//         return falszywy_baselinker::blad("nieznana metoda " + z.metoda.value_or(""));
//     });
//     ... wywołanie programu ...
//     auto zapytania = serwer.zapytania();
//     EXPECT_EQ(zapytania[0].parametry, R"({"status_id":"17","date_confirmed_from":"1"})");
//     EXPECT_EQ(zapytania[0].naglowek("X-BLToken"), "tajny");
//     EXPECT_EQ(serwer.ile_polaczen(), 1u);
//
// Pakowanie odpowiedzi: jak usługa, która pakuje, podróbka pakuje treść kodowaniem z ustaw_kompresje
// (na start gzip), gdy klient je wymienia w Accept-Encoding; Kompresja::brak wysyła treść niespakowaną.
// Zapis zapytania mówi, jakim kodowaniem poszła odpowiedź.
//
// Testy całego programu: program_e2e::Program program(ekran, katalog.sciezka, serwer.adres());
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace falszywy_baselinker {

// Kodowanie treści odpowiedzi (Content-Encoding).
enum class Kompresja { brak, gzip, deflate, br, zstd };

struct Odpowiedz {
    int status_http = 200;
    std::string tresc;
    std::string typ = "application/json";
    // Czas przed odpowiedzią (przerywany przy zatrzymaniu serwera).
    std::chrono::milliseconds opoznienie{0};
    // Wysyła nagłówki (z pełną długością treści) i połowę treści, po czym zrywa połączenie.
    bool zerwij = false;
    // Zamyka połączenie zaraz po przeczytaniu (i zapisaniu) zapytania, bez żadnej odpowiedzi: jak usługa,
    // która zamyka utrzymywane połączenie w chwili, gdy klient już wysłał. Klient, który wysłał tym
    // połączeniem już wcześniej, curl wysyła wtedy to samo zapytanie drugi raz nowym połączeniem.
    bool zamknij_po_odczycie = false;
    // Treść już spakowana tym kodowaniem: idzie bez zmian z nagłówkiem Content-Encoding, bez względu
    // na Accept-Encoding klienta. Bez tego podróbka pakuje sama według ustaw_kompresje.
    std::optional<Kompresja> spakowana;
};

struct Zapytanie {
    // Chwila przyjęcia zapytania przez podróbkę, zegarem programu (czekanie::teraz).
    std::chrono::steady_clock::time_point kiedy{};
    std::string metoda_http;
    std::string sciezka;
    // Nagłówki tak, jak je podaje cpp-httplib 0.11: nagłówek z pustą wartością jest pomijany,
    // a wartość przechodzi przez odkodowanie %XX.
    std::vector<std::pair<std::string, std::string>> naglowki;
    std::string tresc;
    // Pola formularza po odkodowaniu (%XX i '+'), w kolejności z treści.
    std::vector<std::pair<std::string, std::string>> pola;
    std::optional<std::string> metoda;     // pole method
    std::optional<std::string> parametry;  // pole parameters
    int port_klienta = -1;
    // Content-Encoding odpowiedzi na to zapytanie; pusty napis: niespakowana.
    std::string kodowanie_odpowiedzi;

    // Pierwszy nagłówek o tej nazwie (bez względu na wielkość liter); nic, gdy go nie ma.
    std::optional<std::string> naglowek(std::string_view nazwa) const;
    std::size_t ile_naglowkow(std::string_view nazwa) const;
};

enum class Certyfikat {
    wlasciwy,  // serwer.pem podpisany testowym CA
    obcy,      // obcy.pem z własnym podpisem: klient ma go odrzucić
};

using Obsluga = std::function<Odpowiedz(const Zapytanie&)>;

// Limit zapytań usługi: najwyżej na_minute zapytań jednego tokenu w każdych kolejnych 60 s (zegarem
// programu, czekanie::teraz, więc testy mogą go przesuwać). Zapytanie ponad limit blokuje token na czas
// blokady; w tym czasie każde zapytanie z tym tokenem dostaje odmowę i się nie liczy. Odmowa ma postać
// usługi, z końcem blokady w error_message (odmowa_limitu z chwilą).
struct Limit {
    int na_minute = 100;
    std::chrono::milliseconds blokada{std::chrono::minutes(5)};
};

class Serwer {
public:
    // Słucha na porcie, który wybiera system. Przy niepowodzeniu startu przerywa program (błąd testu,
    // nie produktu). Stały port tylko we własnej przestrzeni nazw sieci: test zainstalowanego pakietu,
    // którego program łączy się z prawdziwym adresem usługi na porcie 443.
    explicit Serwer(Certyfikat certyfikat = Certyfikat::wlasciwy, int port = 0);
    ~Serwer();
    Serwer(const Serwer&) = delete;
    Serwer& operator=(const Serwer&) = delete;

    int port() const { return port_; }
    // "https://127.0.0.1:PORT/connector.php" (w Windows localhost zamiast 127.0.0.1, zob. gniazda.h)
    std::string adres() const;
    // Testowe CA, którym program ma weryfikować certyfikat.
    static std::string plik_ca();
    // Kieruje program na tę podróbkę (zapytanie_api::ustaw_punkt_koncowy); destruktor przywraca domyślny.
    void wskaz();

    void dodaj(Odpowiedz odpowiedz);
    void dodaj(const std::vector<Odpowiedz>& odpowiedzi);
    // Używana, gdy kolejka jest pusta.
    void ustaw_obsluge(Obsluga obsluga);
    // Gdy kolejka pusta i brak obsługi; na start: pusta strona zamówień.
    void ustaw_domyslna(Odpowiedz odpowiedz);
    // Kodowanie odpowiedzi, gdy klient je przyjmuje; na start gzip. Kompresja::brak: nigdy nie pakuje.
    void ustaw_kompresje(Kompresja kompresja);
    // Zamyka wszystkie otwarte połączenia klientów, jak usługa po czasie bezczynności.
    void rozlacz_klientow();
    // Włącza limit zapytań (bez wywołania: bez limitu). Odmowa przychodzi przed kolejką i obsługą.
    void ustaw_limit(Limit limit);
    // Token zablokowany od teraz na podany czas, jakby przed chwilą przekroczył limit.
    void zablokuj_token(const std::string& token, std::chrono::milliseconds na_ile);
    // Ile zapytań dostało odmowę za limit.
    std::size_t ile_odmow() const;
    // Najwięcej zapytań przyjętych w jakichkolwiek kolejnych 60 s (wśród zapisanych).
    std::size_t najwiecej_w_minucie() const;

    std::vector<Zapytanie> zapytania() const;
    std::size_t ile_zapytan() const;
    // Różne porty klientów wśród zapisanych zapytań, czyli liczba połączeń (uzgodnień TLS).
    std::set<int> porty_klientow() const;
    std::size_t ile_polaczen() const;
    // Czyści zapis zapytań (nie kolejkę).
    void wyczysc_zapis();

private:
    // Zapisuje zapytanie i oddaje jego numer w zapisie.
    std::size_t obsluz(const Zapytanie& zapytanie, Odpowiedz& odpowiedz);
    bool czekaj(std::chrono::milliseconds czas);

    std::unique_ptr<httplib::SSLServer> serwer_;
    std::thread watek_;
    int port_ = 0;
    bool wskazany_ = false;

    mutable std::mutex blokada_;
    std::condition_variable zatrzymanie_;
    bool zatrzymany_ = false;
    std::deque<Odpowiedz> kolejka_;
    Obsluga obsluga_;
    Odpowiedz domyslna_;
    Kompresja kompresja_ = Kompresja::gzip;
    std::vector<Zapytanie> zapisane_;
    std::set<std::pair<std::intptr_t, int>> gniazda_klientow_;  // (gniazdo, port klienta)
    std::optional<Limit> limit_;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> przyjete_;  // token -> chwile w minucie
    std::map<std::string, std::chrono::steady_clock::time_point> zablokowane_;           // token -> koniec blokady
    std::size_t odmowy_ = 0;
};

// Adres, pod którym nikt nie słucha: port zajęty na czas życia, bez listen, więc każda próba połączenia
// jest od razu odrzucona i żaden inny proces nie otworzy na nim serwera.
class Bez_uslugi {
public:
    Bez_uslugi();
    ~Bez_uslugi();
    Bez_uslugi(const Bez_uslugi&) = delete;
    Bez_uslugi& operator=(const Bez_uslugi&) = delete;

    int port() const { return port_; }
    // "https://127.0.0.1:PORT/connector.php" (w Windows localhost, jak Serwer::adres)
    std::string adres() const;

private:
    std::intptr_t gniazdo_ = -1;
    int port_ = 0;
};

// Zamówienie na stronie getOrders: wartości jako gotowy tekst JSON (np. "500" albo "\"500\"").
struct Zamowienie {
    std::string date_in_status;
    std::string date_confirmed;
    // Dodatkowe pola obiektu, gotowy tekst JSON bez nawiasów (np. "\"order_id\":7"); może być puste.
    std::string reszta;
};

// Tekst JSON: liczba i napis z ucieczkami.
std::string liczba(long long wartosc);
std::string napis(std::string_view tekst);

// {"status":"SUCCESS","orders":[...]}
std::string tresc_strony_zamowien(const std::vector<Zamowienie>& zamowienia);
Odpowiedz strona_zamowien(const std::vector<Zamowienie>& zamowienia);
// {"status":"ERROR","error_code":"ERROR_X","error_message":"..."}
Odpowiedz blad(std::string_view komunikat);
// {"status":"SUCCESS","statuses":[{"id":...,"name":...,"color":"#..."}]}; id i name jako gotowy tekst JSON.
struct Status {
    std::string id;
    std::string name;
};
Odpowiedz lista_statusow(const std::vector<Status>& statusy);
// Odmowa usługi za przekroczony limit: "ERROR" z error_code ERROR_BLOCKED_TOKEN i error_message
// tekst_odmowy, bez chwili końca blokady.
Odpowiedz odmowa_limitu();
inline constexpr std::string_view tekst_odmowy = "Token zablokowany: przekroczono limit zapytań na minutę";
// Odmowa w postaci usługi: error_message komunikat_blokady(koniec).
Odpowiedz odmowa_limitu(std::chrono::system_clock::time_point koniec);
// "Query limit exceeded, token blocked until 2026-12-17 14:05:30": koniec blokady czasem polskim
// (czas_polski), zaokrąglony w górę do pełnej sekundy.
std::string komunikat_blokady(std::chrono::system_clock::time_point koniec);
// Chwila jako czas w Polsce, "YYYY-MM-DD HH:MM:SS" (CET, a od ostatniej niedzieli marca 01:00 UTC do
// ostatniej niedzieli października 01:00 UTC CEST), ucięta do pełnej sekundy.
std::string czas_polski(std::chrono::sys_seconds chwila);
// Odmowa bez error_message (tylko status i error_code ERROR_BLOCKED_TOKEN).
Odpowiedz odmowa_limitu_bez_komunikatu();

// Konto jak prawdziwa usługa: dla każdego id statusu jego zamówienia (order_id i date_confirmed), strony
// getOrders po 100 od date_confirmed_from włącznie, od najwcześniejszej daty (w jednej sekundzie w kolejności
// podanej), oraz lista statusów na getOrderStatusList.
struct Zamowienie_konta {
    long long order_id = 0;
    long long date_confirmed = 0;
};
using Zamowienia_konta = std::map<std::string, std::vector<Zamowienie_konta>>;
Obsluga konto(Zamowienia_konta zamowienia, std::vector<Status> statusy = {});
// n zamówień statusu, potwierdzonych co minutę od chwili poczatek, z order_id od pierwszy_id.
std::vector<Zamowienie_konta> zamowienia_co_minute(int n, long long poczatek, long long pierwszy_id);

// Konto, które się zmienia, z dziennikiem zdarzeń (getJournalList), jak opisują go publiczne klienty usługi:
// zdarzenia z rosnącymi id (od pierwsze_zdarzenie), last_log_id włącznie, 0 albo brak odrzucany "ERROR"
// z "last_log_id should be greater than zero", najwyżej zdarzen_na_odpowiedz zdarzeń w odpowiedzi (ze
// zdarzeniami starszymi niż 3 dni pominiętymi); wyłączony dziennik odpowiada pustym logs. Poza tym
// getOrders po statusie jak konto (strony po 100 od date_confirmed_from) i getOrders z order_id (to jedno
// zamówienie z order_status_id albo pusta lista), getOrderStatusList ze statusów. Zmiany zapisują
// zdarzenia: nowe zamówienie 1, zmiana statusu 18 (object_id nowy status), usunięcie 4; pomin_nastepne
// zostawia następne zdarzenie poza dziennikiem (zmiana jest, zdarzenia nie ma). Bezpieczne z wielu wątków.
// Zamówienia mają różne order_id.
class Konto_z_dziennikiem {
public:
    static constexpr long long pierwsze_zdarzenie = 456000;
    static constexpr std::size_t zdarzen_na_odpowiedz = 100;

    explicit Konto_z_dziennikiem(bool dziennik_wlaczony = true, std::vector<Status> statusy = {});
    // n zamówień statusu potwierdzonych co minutę od poczatek, bez zdarzeń (sprzed dziennika); oddaje
    // pierwszy order_id.
    long long dodaj_istniejace(const std::string& status, int n, long long poczatek = 1'700'000'000);
    // Nowe potwierdzone zamówienie w statusie (zdarzenie 1); oddaje jego order_id.
    long long nowe(const std::string& status);
    void zmien_status(long long order_id, const std::string& status);
    void usun(long long order_id);
    // Zdarzenie dowolnego rodzaju bez zmiany zamówień (np. 3, płatność).
    void zdarzenie(int typ, long long order_id, long long object_id = 0);
    void pomin_nastepne();
    void wlacz_dziennik(bool wlaczony);
    long long ile(const std::string& status) const;
    Obsluga obsluga();

private:
    struct Zam {
        std::string status;
        long long date_confirmed = 0;
        long long date_in_status = 0;
    };
    struct Zdarzenie {
        long long id;
        int typ;
        long long order_id;
        std::string object_id;
        long long data;
    };
    void zapisz(int typ, long long order_id, std::string object_id);
    Odpowiedz odpowiedz(const Zapytanie& z);

    mutable std::mutex blokada_;
    bool wlaczony_;
    bool pomin_ = false;
    std::vector<Status> statusy_;
    std::map<long long, Zam> zamowienia_;
    std::vector<Zdarzenie> dziennik_;
    long long nastepny_id_ = pierwsze_zdarzenie;
    long long nastepne_zamowienie_ = 5000;
    long long zegar_ = 1'800'000'000;
};

Odpowiedz surowa(std::string tresc, int status_http = 200);

// Nazwa kodowania w nagłówkach HTTP: "gzip", "deflate", "br", "zstd"; dla braku pusty napis.
std::string nazwa(Kompresja kompresja);
// Nazwa w opisach testów z parametrem ("brak" dla braku).
std::ostream& operator<<(std::ostream& strumien, Kompresja kompresja);
// Treść spakowana danym kodowaniem (deflate w opakowaniu zlib, jak w HTTP).
std::string spakuj(Kompresja kompresja, std::string_view tresc);
// Spakowana odpowiedź, która po rozpakowaniu ma rozmiar bajtów: {"status":"SUCCESS","<czlon>":[]} ze spacjami
// w środku, czyli poprawny JSON. Pakowana strumieniem, bez trzymania rozpakowanej treści w pamięci.
Odpowiedz bomba(Kompresja kompresja, std::string_view czlon, std::size_t rozmiar);

}  // namespace falszywy_baselinker
