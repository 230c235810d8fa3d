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

inline constexpr std::chrono::milliseconds limit_czasu_getorders{10000};

// Tekst pola parameters dla getOrders.
std::string parametry(const std::string& status_id, long long date_confirmed_from);

Wynik odczyt_ilosci(const std::optional<std::string>& status_id);

}  // namespace odczyt_ilosci
