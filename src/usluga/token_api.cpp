#include "token_api.h"

#include <QChar>
#include <optional>

namespace token_api {
namespace {

// Znak, którego nie ma w żadnym tokenie: odstęp albo separator, znak formatujący, znak sterujący.
bool do_zdjecia(char32_t znak) {
    switch (QChar::category(znak)) {
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Format:
        case QChar::Other_Control:
            return true;
        default:
            return false;
    }
}

// Bajt kontynuacji UTF-8 (10xxxxxx).
bool kontynuacja(unsigned char bajt) {
    return (bajt & 0xC0) == 0x80;
}

struct Znak {
    char32_t kod = 0;
    std::size_t dlugosc = 0;
};

// Znak UTF-8 od początku tekstu; nic, gdy to nie poprawny UTF-8 (także za długi zapis i surogaty).
std::optional<Znak> pierwszy_znak(std::string_view tekst) {
    if (tekst.empty()) {
        return std::nullopt;
    }
    const auto b0 = static_cast<unsigned char>(tekst[0]);
    std::size_t dlugosc = 0;
    char32_t kod = 0;
    if (b0 < 0x80) {
        return Znak{b0, 1};
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        dlugosc = 2;
        kod = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        dlugosc = 3;
        kod = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        dlugosc = 4;
        kod = b0 & 0x07;
    } else {
        return std::nullopt;
    }
    if (tekst.size() < dlugosc) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < dlugosc; ++i) {
        const auto b = static_cast<unsigned char>(tekst[i]);
        if (!kontynuacja(b)) {
            return std::nullopt;
        }
        kod = (kod << 6) | (b & 0x3F);
    }
    constexpr char32_t najmniejszy[] = {0, 0, 0x80, 0x800, 0x10000};
    if (kod < najmniejszy[dlugosc] || kod > 0x10FFFF || (kod >= 0xD800 && kod <= 0xDFFF)) {
        return std::nullopt;
    }
    return Znak{kod, dlugosc};
}

// Znak UTF-8 na końcu tekstu: od ostatniego bajtu, który nie jest kontynuacją (najwyżej 4 bajty wstecz).
std::optional<Znak> ostatni_znak(std::string_view tekst) {
    std::size_t od = tekst.size();
    while (od > 0 && tekst.size() - od < 4) {
        --od;
        if (!kontynuacja(static_cast<unsigned char>(tekst[od]))) {
            const std::optional<Znak> znak = pierwszy_znak(tekst.substr(od));
            if (znak && znak->dlugosc == tekst.size() - od) {
                return znak;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Czy tekst ma bajt sterujący ASCII (0x00-0x1F albo 0x7F). Bajty UTF-8 spoza ASCII nimi nie są.
bool ma_znak_sterujacy(std::string_view token) {
    for (const unsigned char znak : token) {
        if (znak < 0x20 || znak == 0x7F) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string_view oczyszczony(std::string_view token) {
    while (const std::optional<Znak> znak = pierwszy_znak(token)) {
        if (!do_zdjecia(znak->kod)) {
            break;
        }
        token.remove_prefix(znak->dlugosc);
    }
    while (const std::optional<Znak> znak = ostatni_znak(token)) {
        if (!do_zdjecia(znak->kod)) {
            break;
        }
        token.remove_suffix(znak->dlugosc);
    }
    return token;
}

Do_wyslania do_wyslania(std::string_view z_pliku) {
    Do_wyslania wynik;
    wynik.wartosc = std::string(oczyszczony(z_pliku));
    if (wynik.wartosc.empty()) {
        wynik.stan = Stan::brak;
    } else if (ma_znak_sterujacy(wynik.wartosc)) {
        wynik.stan = Stan::ze_znakiem_sterujacym;
    } else {
        wynik.stan = Stan::dobry;
    }
    return wynik;
}

}  // namespace token_api
