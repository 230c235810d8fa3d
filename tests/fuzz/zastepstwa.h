#pragma once
// Zastępstwa programów fuzzingu, linkowane w miejsce prawdziwych: przesył libcurl (jedyne wyjście do sieci)
// i odczyt ustawień. Reszta licznika i listy statusów, łącznie z kopertą zapytania, jest prawdziwa.
//
// Każde curl_easy_perform bierze następną stronę z kolejki i oddaje ją funkcji zapisu programu kawałkami
// zadanej długości; gdy kolejka jest pusta, przesył kończy się błędem połączenia.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zastepstwa {

struct Strona {
    std::string tresc;
    // Połowa treści, potem zerwane połączenie (przesył kończy się błędem).
    bool zerwana = false;
};

// Zapytanie tak, jak program ustawił je w uchwycie curl w chwili przesyłu.
struct Zapytanie {
    std::string adres;
    std::string tresc;  // treść POST
    bool post = false;
    std::vector<std::string> naglowki;
    long limit_ms = 0;
    bool weryfikacja = false;  // CURLOPT_SSL_VERIFYPEER i VERIFYHOST właściwe
};

// kawalek: długość jednego wywołania funkcji zapisu (0: całość naraz); dlugosc_znana: czy przesył
// podaje długość treści (CURLINFO_CONTENT_LENGTH_DOWNLOAD_T).
void ustaw_strony(std::vector<Strona> strony, std::size_t kawalek, bool dlugosc_znana);
std::vector<Zapytanie> zapytania();
// Uchwyty curl utworzone, a niezwolnione.
int otwarte_uchwyty();

// Odczyt ustawień: wartość tokena (nic: nieudany odczyt).
void ustaw_token(std::optional<std::string> token);

// Dzieli wejście na części według bajtu rozdzielającego (0x1e).
inline constexpr char rozdzielacz = '\x1e';
// Strona zaczynająca się tym bajtem jest zerwana (sam bajt nie należy do treści).
inline constexpr char znak_zerwania = '\x15';
std::vector<std::string> czesci(const unsigned char* dane, std::size_t rozmiar);

}  // namespace zastepstwa
