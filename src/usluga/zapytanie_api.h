#pragma once
// Koperta zapytania do API BaseLinkera: POST formularza przez HTTPS z nagłówkiem X-BLToken.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zapytanie_api {

// Adres usługi i plik CA, którym weryfikuje się jej certyfikat (pusty: systemowy magazyn).
struct Punkt_koncowy {
    std::string adres;
    std::string plik_ca;
    bool operator==(const Punkt_koncowy&) const = default;
};

// Prawdziwa usługa (adres_api.cpp); wersja do testów całego programu ma tu własne źródło.
Punkt_koncowy domyslny_punkt_koncowy();
// Punkt końcowy w użyciu; zmiana działa od następnego połączenia.
Punkt_koncowy punkt_koncowy();
// Dla testów i benchmarku: kieruje zapytania na podróbkę usługi.
void ustaw_punkt_koncowy(Punkt_koncowy punkt);

// Połączenie utrzymywane między kolejnymi zapytaniami (jedno uzgodnienie TLS): uchwyt curl z jego
// otwartym połączeniem i sesją TLS. Gdy usługa zamknie połączenie, curl łączy się na nowo sam; gdy
// zamknie je już po przeczytaniu zapytania, curl wysyła to samo zapytanie jeszcze raz nowym
// połączeniem, ale tylko za zgodą Ponowienie (usługa liczy każde takie zapytanie do limitu).
struct Sesja;
struct Zwalniacz_sesji {
    void operator()(Sesja* sesja) const;
};
using Polaczenie = std::unique_ptr<Sesja, Zwalniacz_sesji>;
Polaczenie nowe_polaczenie();
// Połączenie wątku wołającego, utrzymywane przez całe życie wątku: przez strony liczenia, cztery
// liczenia cyklu i kolejne cykle pętli odświeżania (a na wątku GUI przez kolejne pobrania listy
// statusów). Nic poza połączeniem nie przechodzi między wywołaniami. Po zmianie punktu końcowego
// oddaje nowe połączenie.
Polaczenie& polaczenie_watku();

// Największa przyjmowana treść odpowiedzi po rozpakowaniu; dłuższa to brak odpowiedzi. Zapytanie
// przyjmuje kodowania gzip, deflate, br i zstd; treść jest liczona i trzymana już rozpakowana, więc
// mała spakowana odpowiedź, która rozpakowuje się ponad limit, kończy się w limicie.
inline constexpr std::size_t limit_tresci = 32u * 1024u * 1024u;

// Pytanie przed ponownym wysłaniem tego samego zapytania (nie przed pierwszym): true pozwala, false
// kończy zapytanie bez odpowiedzi. Woła je wątek wysyłający, w trakcie wyslij.
using Ponowienie = std::function<bool()>;

// Wysyła metodę (z parametrami JSON, jeśli są) i oddaje rozpakowaną treść odpowiedzi bez względu
// na kod HTTP. Każde wysłanie na łącze poza pierwszym (ponowienie curl po padniętym utrzymywanym
// połączeniu) idzie tylko, gdy ponowienie na nie pozwoli; puste ponowienie nie pozwala nigdy. Nic, gdy nie
// było odpowiedzi: brak połączenia, zły certyfikat, przekroczony limit czasu, zerwane połączenie,
// uszkodzona spakowana treść, odpowiedź większa niż limit_tresci albo token ze znakiem sterującym w środku
// (CR albo LF dopisałby do zapytania cudze nagłówki), którego się nie wysyła.
// Token trafia wyłącznie do nagłówka X-BLToken, sprawdzony i oczyszczony przez token_api::do_wyslania;
// brak tokenu (także sam odstęp) to nagłówek z pustą wartością.
std::optional<std::string> wyslij(Polaczenie& polaczenie, const std::optional<std::string>& token,
                                  std::string_view metoda, std::optional<std::string_view> parametry,
                                  std::chrono::milliseconds limit_czasu, const Ponowienie& ponowienie = {});

// Treść formularza: pola method i (gdy są) parameters, zakodowane procentowo w UTF-8.
std::string tresc_formularza(std::string_view metoda, std::optional<std::string_view> parametry);

// Dopisuje tekst jako napis JSON w cudzysłowie; ucieczki dostają tylko cudzysłów,
// ukośnik wsteczny i znaki sterujące, każdy inny bajt zostaje bez zmian.
void dopisz_napis_json(std::string& cel, std::string_view tekst);

}  // namespace zapytanie_api
