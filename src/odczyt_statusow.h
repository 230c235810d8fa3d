#pragma once
// Lista statusów zamówień konta (getOrderStatusList) jako wybory "nazwa id>id".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odczyt_statusow {

// Tytuł i treść powiadomienia, gdy nie da się pobrać listy.
// Stałe teksty: powiadomienie o błędzie połączenia; bajt w bajt (README: Stałe teksty).
inline constexpr std::string_view tytul_bledu = "Błąd połączenia";
inline constexpr std::string_view tresc_bledu =
    "Nie udało się pobrać statusów z systemu BaseLinker. Sprawdz poprawność wpisanego tokena oraz upewnij się że "
    "API działa poprawnie";

// Lista wyborów statusu (może być pusta) albo nic, gdy pobranie się nie udało.
std::optional<std::vector<std::string>> odczyt_statusow_proces();

}  // namespace odczyt_statusow
