/*
 * The parameterless overload here always returns nothing, as for a failed fetch.
 */
#include "odczyt_statusow.h"

namespace odczyt_statusow {

std::optional<std::vector<std::string>> odczyt_statusow_proces() { return std::nullopt; }

}  // namespace odczyt_statusow
