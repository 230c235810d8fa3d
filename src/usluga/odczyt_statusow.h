#pragma once
// Lista statusów zamówień konta (getOrderStatusList) jako wybory "nazwa id>id".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "limit_zapytan.h"

namespace odczyt_statusow {

// Tytuł i treść powiadomienia, gdy nie da się pobrać listy; bajt w bajt, bo użytkownicy i ich instrukcje
// znają je w tej postaci (pisownia "Sprawdz" też).
inline constexpr std::string_view tytul_bledu = "Błąd połączenia";
inline constexpr std::string_view tresc_bledu =
    "Nie udało się pobrać statusów z systemu BaseLinker. Sprawdz poprawność wpisanego tokena oraz upewnij się że "
    "API działa poprawnie";

// Stałe teksty: cztery znaki między nazwą a id w wyborze statusu; bajt w bajt, bo wybór trafia do pliku
// ustawień (nazwa z odstępem na końcu), a zapis odczytuje z niego id.
inline constexpr std::string_view separator_wyboru = " id>";

// Wybór statusu z nazwy i id: nazwa, " id>", id, bez ucieczek i bez obcinania ("Nowe", "17" -> "Nowe id>17").
std::string wybor_statusu(std::string_view nazwa, std::string_view id);

// Nazwa i id z wyboru statusu, jak je zapisuje okno ustawień.
struct Status_z_wyboru {
    std::string nazwa;  // tekst przed ostatnim " id>" razem z jego odstępem, więc kończy się odstępem
    std::string id;     // tekst po ostatnim " id>"
    bool operator==(const Status_z_wyboru&) const = default;
};
// Dzieli wybór przy ostatnim " id>", bo nazwa statusu może sama zawierać " id>", a id (liczba albo tekst
// usługi) nie: "Zwrot id>pilny id>5" to nazwa "Zwrot id>pilny " i id "5". Nic, gdy " id>" w tekście nie ma.
std::optional<Status_z_wyboru> status_z_wyboru(std::string_view wybor);

// Pobiera listę statusów konta (getOrderStatusList) z tokenem z ustawień, na wątku wywołującym (jego własnym
// utrzymywanym połączeniem), i czeka na odpowiedź. Oddaje wybory "nazwa id>id" w kolejności usługi, od
// pierwszego statusu do pierwszego bez name albo id (lista może być pusta). Wypisuje całą odpowiedź jako
// zwarty JSON, potem linię "nazwa id" na status i listę wyborów jako tablicę JSON. Oddaje nic:
//  - z powiadomieniem tytul_bledu / tresc_bledu, gdy token się nie odczytał, połączenie zawiodło albo
//    odpowiedź nie jest obiektem JSON z polem status;
//  - bez powiadomienia, gdy status to nie "SUCCESS" (np. "ERROR" usługi).
// Najpierw zajmuje miejsce w limicie zapytań jak pętla odświeżania (czeka na nie); w przerwie po
// odmowie usługi nic nie wysyła i oddaje nic, bez powiadomienia. Dla wątku startowego (próba połączenia).
// Nie rzuca.
std::optional<std::vector<std::string>> odczyt_statusow_proces();
// To samo z miejscem w limicie, które wołający już zajął (okno ustawień, które nie może czekać);
// miejsce zwalnia się z końcem odpowiedzi. Ponowne wysłanie przez curl idzie tylko z własnym miejscem
// (miejsce_na_ponowienie, jako okno w tej wersji, jako pętla w tej wyżej). Odpowiedź "ERROR", która jest odmową
// za limit (odmowa_uslugi::jest_odmowa: error_code ERROR_BLOCKED_TOKEN albo komunikat "Query limit
// exceeded" z dowolnym kodem), zaczyna przerwę w limicie (bez error_message z tekstem
// limit_zapytan::tekst_odmowy_bez_komunikatu), "SUCCESS" mówi limitowi, że blokada minęła
// (dobra_odpowiedz z numerem tego zapytania).
std::optional<std::vector<std::string>> odczyt_statusow_proces(limit_zapytan::Miejsce miejsce);

// Wynik pobrania dla okna ustawień: lista tak jak z odczyt_statusow_proces, a gdy usługa odpowiedziała
// statusem "ERROR", także jej komunikat (error_message; bez niego error_code; bez obu pusty tekst).
struct Wynik {
    std::optional<std::vector<std::string>> wybory;
    std::optional<std::string> blad_uslugi;
};
// To samo pobranie co odczyt_statusow_proces(miejsce), z tymi samymi liniami dziennika, powiadomieniem
// i skutkami w limicie zapytań; oddaje też komunikat usługi. Nie rzuca.
Wynik pobierz(limit_zapytan::Miejsce miejsce);

}  // namespace odczyt_statusow
