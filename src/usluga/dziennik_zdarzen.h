#pragma once
// Dziennik zdarzeń konta w usłudze (getJournalList) i stan jednego zamówienia (getOrders z order_id):
// parametry zapytań, odczyt odpowiedzi i ich wysłanie przez limit zapytań jak strona licznika.
//
// Dziennik czyta się od last_log_id włącznie (0 usługa odrzuca), więc następny odczyt zaczyna się od
// ostatniego widzianego id plus 1. Odpowiedź to {"status":"SUCCESS","logs":[...]}, każde zdarzenie z id
// (log_id albo id), log_type, order_id, object_id i date. Usługa trzyma ostatnie 3 dni; na koncie, na którym
// jej pomoc nie włączyła dziennika, logs jest zawsze puste.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "odczyt_ilosci.h"

namespace dziennik_zdarzen {

// Rodzaje zdarzeń (log_type), które przesuwają liczby kafelków.
inline constexpr int utworzenie = 1;
inline constexpr int potwierdzenie = 2;
inline constexpr int usuniecie = 4;
inline constexpr int scalenie = 5;
inline constexpr int podzial = 6;
inline constexpr int kopia = 17;
inline constexpr int zmiana_statusu = 18;
// Najwyższy rodzaj, który zna usługa w swoim opisie (1..21); te bez wpływu na liczby (płatność, faktura,
// paczka, dane dostawy, produkty ...) się pomija.
inline constexpr int najwyzszy_znany = 21;

// Jedno zdarzenie: id, rodzaj, zamówienie i object_id (pusty, gdy go nie ma albo to 0) jako klucze
// w postaci order_id licznika (liczba i napis z tymi samymi cyframi to to samo), date jako tekst JSON.
struct Zdarzenie {
    long long id = 0;
    int typ = 0;
    std::string order_id;
    std::string object_id;
    std::string data;
};

// Odczytane zdarzenia w kolejności odpowiedzi (id rosną).
struct Zdarzenia {
    std::vector<Zdarzenie> lista;
};
// Odpowiedź "SUCCESS", której nie da się wziąć za pewną: bez tablicy logs, zdarzenie bez id, rodzaju albo
// zamówienia, id nie większe od poprzedniego albo mniejsze niż last_log_id zapytania. Licznik przelicza
// wtedy kafelki stronicowaniem, zamiast zgadywać.
struct Nieczytelna {};
// Nieudany odczyt jak nieudana strona licznika: tekst "Błąd połączenia" albo error_message usługi,
// odmowa_limitu jak w odczyt_ilosci::Blad.
using Blad = odczyt_ilosci::Blad;

using Odczyt = std::variant<Zdarzenia, Nieczytelna, Blad>;

// {"last_log_id":<od>} bez odstępów.
std::string parametry(long long od);

// Odczyt treści odpowiedzi na getJournalList od last_log_id od: nie JSON albo nie obiekt ze status to
// Blad "Błąd połączenia" (bez odczekania: to robi wyslanie); "ERROR" to Blad z error_message (bez niego
// z kodem, odmowa_uslugi::jest_odmowa mówi o odmowie); "SUCCESS" to Zdarzenia albo Nieczytelna; każdy
// inny status to Nieczytelna. Bez dziennika i bez stanu.
Odczyt odczyt_odpowiedzi(std::string_view tresc, long long od);

// Stan zamówienia według getOrders z order_id: status, date_in_status jako tekst JSON, date_confirmed.
struct Zamowienie {
    std::string status_id;
    std::string date_in_status;
    std::optional<long long> date_confirmed;
};
// Zamówienie, którego usługa nie zwróciła (usunięte, niepotwierdzone), to nic.
using Stan = std::variant<std::optional<Zamowienie>, Nieczytelna, Blad>;

// {"order_id":<id>} bez odstępów; id z samych cyfr idzie jako liczba, inne jako napis JSON.
std::string parametry_zamowienia(const std::string& order_id);
// Odczyt odpowiedzi getOrders z order_id: w orders zamówienie o tym order_id (z order_status_id,
// date_in_status i date_confirmed) albo nic, gdy go tam nie ma; zamówienie bez order_status_id albo
// date_in_status i "SUCCESS" bez tablicy orders to Nieczytelna; "ERROR" i nie JSON jak wyżej.
Stan odczyt_zamowienia(std::string_view tresc, const std::string& order_id);

// Limit czasu jednego odczytu dziennika i jednego zamówienia.
inline constexpr std::chrono::milliseconds limit_czasu{10000};

// Wysyła getJournalList od od przez limit zapytań (czeka na miejsce jak strona licznika, w przerwie po
// odmowie nic nie wysyła i oddaje Blad z odmowa_limitu) i czyta odpowiedź (odczyt_odpowiedzi). Bez
// odpowiedzi albo z treścią, która nie jest JSON: 2 s czekania i "Błąd połączenia", jak strona licznika.
// "ERROR" wypisuje error_message do dziennika; odmowa za limit zaczyna przerwę. "SUCCESS" mówi limitowi,
// że blokada minęła. Token z ustawień (nieczytelny: jak błąd połączenia, bez zapytania).
Odczyt czytaj(long long od);
// To samo dla getOrders z order_id (odczyt_zamowienia).
Stan zamowienie(const std::string& order_id);

}  // namespace dziennik_zdarzen
