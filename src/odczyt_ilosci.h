#pragma once
// Licznik zamówień w jednym statusie: getOrders strona po stronie, aż do pustej strony.
#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace odczyt_ilosci {

// Policzone zamówienia: liczba i wartości date_in_status jako otrzymany tekst JSON, w kolejności liczenia.
struct Ilosc {
    long long ilosc = 0;
    std::vector<std::string> daty_w_statusie;
};

// Tekst błędu: error_message usługi albo "Błąd połączenia".
struct Blad {
    std::string tekst;
};

using Wynik = std::variant<Ilosc, Blad>;

// Limit czasu jednej strony getOrders: strona do 100 zamówień bywa duża (setki KB), a usługa wolna.
inline constexpr std::chrono::milliseconds limit_czasu_getorders{10000};

// Tekst pola parameters dla getOrders: {"status_id":"<id>","date_confirmed_from":"<od>"} bez odstępów,
// id z ucieczkami JSON (cudzysłów, ukośnik wsteczny, znaki sterujące), reszta bajtów bez zmian.
std::string parametry(const std::string& status_id, long long date_confirmed_from);

// Liczy zamówienia w statusie, strona po stronie do pustej strony. Brak id albo tokenu (nieudany odczyt
// ustawień) kończy się bez zapytania jak błąd połączenia; zapisany pusty tekst idzie jak każdy inny.
// Po błędzie połączenia odczekuje 2 s i oddaje "Błąd połączenia"; po "ERROR" wypisuje error_message
// do dziennika i oddaje go od razu.
Wynik odczyt_ilosci(const std::optional<std::string>& status_id);

}  // namespace odczyt_ilosci
