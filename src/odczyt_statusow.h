#pragma once
// Lista statusów zamówień konta (getOrderStatusList) jako wybory "nazwa id>id".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "limit_zapytan.h"

namespace odczyt_statusow {

// Tytuł i treść powiadomienia, gdy nie da się pobrać listy.
// Stałe teksty: powiadomienie o błędzie połączenia; bajt w bajt (README: Stałe teksty).
inline constexpr std::string_view tytul_bledu = "Błąd połączenia";
inline constexpr std::string_view tresc_bledu =
    "Nie udało się pobrać statusów z systemu BaseLinker. Sprawdz poprawność wpisanego tokena oraz upewnij się że "
    "API działa poprawnie";

// Lista wyborów statusu (może być pusta) albo nic, gdy pobranie się nie udało. Zajmuje najpierw miejsce
// w limicie zapytań jak pętla odświeżania (czeka na nie); w przerwie po odmowie usługi nic nie wysyła
// i oddaje nic, bez powiadomienia. Dla wątku startowego (próba połączenia).
std::optional<std::vector<std::string>> odczyt_statusow_proces();
// To samo z miejscem w limicie, które wołający już zajął (okno ustawień, które nie może czekać);
// miejsce zwalnia się z końcem odpowiedzi. Odpowiedź "ERROR" z error_code ERROR_BLOCKED_TOKEN zaczyna
// przerwę w limicie, "SUCCESS" ją kończy.
std::optional<std::vector<std::string>> odczyt_statusow_proces(limit_zapytan::Miejsce miejsce);

}  // namespace odczyt_statusow
