#pragma once
// Token API BaseLinkera tak, jak idzie do pliku ustawień i do nagłówka X-BLToken: bez odstępów na końcach
// (kopia ze strony często niesie znak nowej linii albo spację), a token ze znakiem sterującym w środku
// nie idzie nigdzie.
#include <string>
#include <string_view>

namespace token_api {

// Stałe teksty: tekst kafelków i paska stanu, gdy token ma w środku znak sterujący; bajt w bajt, bo
// sprawdza go tabela stałych tekstów.
inline constexpr const char* tekst_znaku_sterujacego =
    "Token zawiera niedozwolony znak: wpisz go ponownie w Opcje → Ustawienia";

// Tekst bez spacji, tabulatorów i znaków końca linii (także \v, \f) na początku i na końcu; reszta bez zmian.
std::string_view bez_odstepow(std::string_view token);

// Czy tekst ma bajt sterujący ASCII (0x00-0x1F albo 0x7F). Bajty UTF-8 spoza ASCII nimi nie są.
bool ma_znak_sterujacy(std::string_view token);

}  // namespace token_api
