#pragma once
// Licznik zamówień w jednym statusie: getOrders strona po stronie, aż do pustej strony.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace odczyt_ilosci {

// Policzone zamówienie z order_id: klucz (order_id bez cudzysłowu, więc 7 i "7" to to samo), date_in_status
// jako otrzymany tekst JSON i date_confirmed (nic, gdy nie jest liczbą całkowitą).
struct Zamowienie {
    std::string order_id;
    std::string date_in_status;
    std::optional<long long> date_confirmed;
};

// Policzone zamówienia: liczba i wartości date_in_status jako otrzymany tekst JSON, w kolejności liczenia;
// zamowienia to te z nich, które miały order_id, w tej samej kolejności (mniej niż ilosc, gdy któremuś
// brakowało order_id).
struct Ilosc {
    long long ilosc = 0;
    std::vector<std::string> daty_w_statusie;
    std::vector<Zamowienie> zamowienia;
};

// Tekst błędu: error_message usługi albo "Błąd połączenia". odmowa_limitu: usługa odmówiła, bo token
// przekroczył limit zapytań (odmowa_uslugi::jest_odmowa: error_code ERROR_BLOCKED_TOKEN albo komunikat
// "Query limit exceeded"), albo trwa przerwa po takiej odmowie.
struct Blad {
    std::string tekst;
    bool odmowa_limitu = false;
};

using Wynik = std::variant<Ilosc, Blad>;

// Tyle zamówień daje usługa na jednej stronie getOrders.
inline constexpr std::size_t rozmiar_strony = 100;

// Limit czasu jednej strony getOrders: strona do 100 zamówień bywa duża (setki KB), a usługa wolna.
inline constexpr std::chrono::milliseconds limit_czasu_getorders{10000};

// Tekst pola parameters dla getOrders: {"status_id":"<id>","date_confirmed_from":"<od>"} bez odstępów,
// id z ucieczkami JSON (cudzysłów, ukośnik wsteczny, znaki sterujące), reszta bajtów bez zmian.
std::string parametry(const std::string& status_id, long long date_confirmed_from);

// Liczy zamówienia w statusie, strona po stronie do pustej strony. Brak id kończy się bez zapytania jak
// błąd połączenia; token, którego nie dało się odczytać z pliku ustawień, bez zapytania i od razu daje
// tekst problemu pliku (config::tekst_problemu); zapisany pusty tekst idzie jak każdy inny.
// Po błędzie połączenia odczekuje 2 s i oddaje "Błąd połączenia"; po "ERROR" wypisuje error_message
// do dziennika i oddaje go od razu.
//
// Stronicowanie: po stronie krótszej niż rozmiar_strony następna zaczyna się od date_confirmed ostatniego
// zamówienia plus 1. Po pełnej stronie zamówienia potwierdzone w tej samej sekundzie mogły zostać za jej
// końcem, więc następna zaczyna się od tej sekundy, a zamówienie liczy się raz według order_id. Pełna
// strona z jedną sekundą albo z zamówieniem bez order_id idzie dalej od sekundy plus 1 (inaczej
// stronicowanie stałoby w miejscu albo liczyło powtórki); zamówienie bez order_id liczy się zawsze.
//
// Każda strona czeka najpierw na miejsce w limicie zapytań (limit_zapytan, jako pętla); ponowne wysłanie
// strony przez curl idzie tylko z własnym miejscem (miejsce_na_ponowienie). W przerwie po odmowie nic nie
// wysyła i oddaje od razu tekst odmowy z odmowa_limitu. Odpowiedź "ERROR", która jest odmową za limit
// (odmowa_uslugi::jest_odmowa), zaczyna przerwę (wypisana i oddana jak każdy "ERROR", z odmowa_limitu; bez
// error_message albo z pustym: z tekstem limit_zapytan::tekst_odmowy_bez_komunikatu); odpowiedź "SUCCESS" mówi limitowi,
// że blokada minęła (dobra_odpowiedz z numerem tej strony).
Wynik odczyt_ilosci(const std::optional<std::string>& status_id);

}  // namespace odczyt_ilosci
