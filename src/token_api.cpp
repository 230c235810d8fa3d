/*
 * Trims ASCII whitespace from both ends and scans for ASCII control bytes. Results are views into
 * the caller's text, so that text must outlive them.
 */
#include "token_api.h"

namespace token_api {

std::string_view bez_odstepow(std::string_view token) {
    constexpr std::string_view odstepy = " \t\n\r\v\f";
    const auto poczatek = token.find_first_not_of(odstepy);
    if (poczatek == std::string_view::npos) {
        // All-whitespace or empty input gives an empty view.
        return token.substr(token.size());
    }
    const auto koniec = token.find_last_not_of(odstepy);
    return token.substr(poczatek, koniec - poczatek + 1);
}

bool ma_znak_sterujacy(std::string_view token) {
    for (const unsigned char znak : token) {
        if (znak < 0x20 || znak == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace token_api
