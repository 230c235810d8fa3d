#pragma once
// Token API BaseLinkera w drodze do pliku ustawień i z niego do nagłówka X-BLToken: jedno czyszczenie
// (oczyszczony: bez odstępów, znaków formatujących i sterujących Unicode na końcach; kopia ze strony
// często niesie znak nowej linii, spację, niełamliwą spację albo znak zerowej szerokości) i jedno
// sprawdzenie przed wysłaniem (do_wyslania: token ze znakiem sterującym w środku nie idzie nigdzie).
#include <string>
#include <string_view>

namespace token_api {

// Stałe teksty: tekst kafelków i paska stanu, gdy token ma w środku znak sterujący; bajt w bajt, bo
// sprawdza go tabela stałych tekstów.
inline constexpr const char* tekst_znaku_sterujacego =
    "Token zawiera niedozwolony znak: wpisz go ponownie w Opcje → Ustawienia";

// Najdłuższy tekst pola tokena w znakach (UTF-16): tyle, ile mieści zwykłe pole tekstowe Qt. Dłuższego
// wklejenia pole nie przyjmuje wcale (zamiast uciąć je po cichu).
inline constexpr int najdluzszy_token = 32767;

// Jedyne czyszczenie tokenu: tekst UTF-8 bez znaków, które nie mogą należeć do tokenu, na początku i na
// końcu: odstępów i separatorów Unicode (kategorie Zs, Zl, Zp: spacja, U+00A0, U+3000, U+2028, U+2029),
// znaków formatujących (Cf: U+200B, U+200E, U+2060, U+FEFF, …) i sterujących C0 i C1 (Cc: tabulator,
// znaki końca linii, U+0085, …). Środek zostaje bez zmian; niepoprawny UTF-8 na końcu kończy czyszczenie
// tego końca.
std::string_view oczyszczony(std::string_view token);

// Token z pliku ustawień w drodze do nagłówka X-BLToken, jedyne sprawdzenie przed wysłaniem: wartosc to
// oczyszczony(z_pliku) (plik zapisany przez starszą wersję mógł zachować znaki na końcach). brak: po
// czyszczeniu nic nie zostało; ze_znakiem_sterujacym: w środku jest bajt sterujący ASCII (CR albo LF
// dopisałby do zapytania cudze nagłówki), takiego tokenu się nie wysyła.
enum class Stan { dobry, brak, ze_znakiem_sterujacym };
struct Do_wyslania {
    Stan stan = Stan::brak;
    std::string wartosc;
};
Do_wyslania do_wyslania(std::string_view z_pliku);

}  // namespace token_api
