// Liczby z samych cyfr: jeden parser tekstów ustawień, liczb na kafelkach i liczb w odpowiedziach usługi.
#include "liczby.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

// Limits of long long, used as bounds and expected results at both ends of the range.
constexpr long long najwiekszy_ll = std::numeric_limits<long long>::max();
constexpr long long najmniejszy_ll = std::numeric_limits<long long>::min();

// Each case is a text, an upper bound and the expected result: only ASCII digits are accepted,
// leading zeros are allowed, and the value must not exceed the bound. "9223372036854775808", one
// above the largest long long, and a twenty-digit number are refused rather than wrapped. The
// string built with an explicit length of 2 keeps the NUL inside the text, so it is refused.
TEST(Liczby, ZCyfrTylkoCyfryIDoGranicy) {
    const struct {
        std::string tekst;
        long long najwieksza;
        std::optional<long long> wynik;
    } przypadki[] = {
        {"0", 100, 0},
        {"7", 100, 7},
        {"007", 100, 7},
        {"100", 100, 100},
        {"101", 100, std::nullopt},
        {"9", 5, std::nullopt},  // jedna cyfra ponad małą granicę
        {"5", 5, 5},
        {"0000000000000000000000000005", 5, 5},  // długie zera nie przepełniają
        {"9223372036854775807", najwiekszy_ll, najwiekszy_ll},
        {"9223372036854775808", najwiekszy_ll, std::nullopt},
        {"99999999999999999999", najwiekszy_ll, std::nullopt},
        {"", 100, std::nullopt},
        {" 5", 100, std::nullopt},
        {"5 ", 100, std::nullopt},
        {"+5", 100, std::nullopt},
        {"-5", 100, std::nullopt},
        {"5.0", 100, std::nullopt},
        {"..", 100, std::nullopt},
        {"\xd9\xa5", 100, std::nullopt},  // cyfra arabska 5: nie ASCII
        {std::string("5\0", 2), 100, std::nullopt},
        {"0", 0, 0},
        {"1", 0, std::nullopt},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(liczby::z_cyfr(p.tekst, p.najwieksza), p.wynik) << '"' << p.tekst << "\" do " << p.najwieksza;
    }
}

// One optional leading sign, then digits only. "-9223372036854775808" must give the smallest long
// long even though its magnitude is one above the largest, and padding it with zeros must not
// change that; "-0" gives 0.
TEST(Liczby, ZeZnakiemWCalymZakresieLongLong) {
    const struct {
        std::string tekst;
        std::optional<long long> wynik;
    } przypadki[] = {
        {"0", 0},
        {"42", 42},
        {"+42", 42},
        {"-42", -42},
        {"-0", 0},
        {"+007", 7},
        {"-007", -7},
        {"9223372036854775807", najwiekszy_ll},
        {"+9223372036854775807", najwiekszy_ll},
        {"9223372036854775808", std::nullopt},  // o jeden ponad największą
        {"+9223372036854775808", std::nullopt},
        {"-9223372036854775807", -najwiekszy_ll},
        {"-9223372036854775808", najmniejszy_ll},  // najmniejsza: moduł nie mieści się w long long
        {"-00000000000000000000009223372036854775808", najmniejszy_ll},
        {"-9223372036854775809", std::nullopt},
        {"-99999999999999999999", std::nullopt},
        {"18446744073709551616", std::nullopt},  // 2^64: nie zawija się do 0
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"--5", std::nullopt},
        {"+-5", std::nullopt},
        {"5-", std::nullopt},
        {" 5", std::nullopt},
        {"- 5", std::nullopt},
        {"5.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"\xd9\xa5", std::nullopt},      // cyfra arabska 5
        {"-\xef\xbc\x95", std::nullopt},  // cyfra pełnej szerokości 5
        {std::string("-5\0", 3), std::nullopt},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(liczby::ze_znakiem(p.tekst), p.wynik) << '"' << p.tekst << '"';
    }
}

// Walks all 256 char values from -128 to 127, so bytes at or above 0x80 are checked too when char
// is signed. Only '0' to '9' may pass, and they are collected in order.
TEST(Liczby, CyfraToTylkoZnakOdZeraDoDziewieciu) {
    std::string cyfry;
    for (int znak = -128; znak < 128; ++znak) {
        if (liczby::cyfra(static_cast<char>(znak))) {
            cyfry += static_cast<char>(znak);
        }
    }
    EXPECT_EQ(cyfry, "0123456789");
}

// Accepted waits run from 1 to 86400 seconds of plain digits, e.g. "007" gives 7. A missing value,
// an empty string, 0, 86401, a sign, a space, a fraction or an overflowing number all fall back to
// 5.
TEST(Liczby, SekundyOdczekaniaZTekstuUstawienia) {
    const struct {
        std::optional<std::string> tekst;
        long long sekundy;
    } przypadki[] = {
        {"5", 5},       {"30", 30},     {"120", 120},  {"007", 7}, {"86400", 86400},
        // Tego okno ustawień nie zapisuje; pętla czeka wtedy domyślne 5 s.
        {std::nullopt, 5}, {"", 5},     {"abc", 5},    {"5.5", 5}, {" 30", 5}, {"86401", 5},
        {"-3", 5},      {"0", 5},       {"99999999999999999999", 5},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(liczby::sekundy_odczekania(p.tekst), p.sekundy) << p.tekst.value_or("(brak)");
    }
}

}  // namespace
