/*
 * Both functions return fixed results: an empty parameter text and the connection error.
 */
#include "odczyt_ilosci.h"

namespace odczyt_ilosci {

std::string parametry(const std::string&, long long) { return {}; }

Wynik odczyt_ilosci(const std::optional<std::string>&) { return Blad{"Błąd połączenia"}; }

}  // namespace odczyt_ilosci
