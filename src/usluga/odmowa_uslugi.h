#pragma once
// Odmowa usługi za zbyt wiele zapytań, rozpoznawana w odpowiedzi "ERROR": po kodzie albo po komunikacie.
// BaseLinker odmawia z kodem ERROR_BLOCKED_TOKEN i komunikatem "Query limit exceeded, token blocked
// until ..."; ten sam komunikat przychodzi też z innymi kodami, a to wciąż ta sama blokada tokena.
#include <optional>
#include <string_view>

#include "limit_zapytan.h"

namespace odmowa_uslugi {

// Początek komunikatu odmowy za przekroczony limit (w środku komunikatu też się liczy).
inline constexpr std::string_view tekst_limitu = "Query limit exceeded";

// Odpowiedź "ERROR" z takim error_code i error_message (nic: brak członu albo nie napis) to odmowa za
// limit: kod limit_zapytan::kod_odmowy albo komunikat z tekst_limitu, bez względu na kod.
inline bool jest_odmowa(std::optional<std::string_view> kod, std::optional<std::string_view> komunikat) {
    return (kod && *kod == limit_zapytan::kod_odmowy) ||
           (komunikat && komunikat->find(tekst_limitu) != std::string_view::npos);
}

}  // namespace odmowa_uslugi
