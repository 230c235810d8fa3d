#pragma once
// Lista statusów zamówień konta (getOrderStatusList) jako wybory "nazwa id>id".
#include <optional>
#include <string>
#include <vector>

namespace odczyt_statusow {

// Lista wyborów statusu (może być pusta) albo nic, gdy pobranie się nie udało.
std::optional<std::vector<std::string>> odczyt_statusow_proces();

}  // namespace odczyt_statusow
