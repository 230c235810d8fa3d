#pragma once
// Lista statusów konta dla okna ustawień: pobranie na wątku GUI, które na limit zapytań nie czeka nigdy
// (bez miejsca w limicie powiadomienie "Limit zapytań" i ponowna próba sama, po cichu, gdy miejsce znów
// jest, dopóki okno jest otwarte), jego linia dziennika "Pobrane statusy: …" i linia pod limitem
// (ustawienia::limit_zapytan_opis) z komunikatem usługi po odpowiedzi "ERROR" albo z wyliczeniem odświeżania.
#include <QStringList>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QWidget;

namespace pobieranie_statusow {

// Pobranie, które nie poszło, bo nie pozwolił limit zapytań (powiadomienie już pokazane).
struct Pominiete {};
// Pobranie, którego nie było, bo pole tokena jest puste: usługa odpowiedziałaby tylko błędem tokena,
// którego nikt nie wpisał. Listy dostają to samo co po pobraniu bez wyniku.
struct Bez_tokenu {};
// Wynik pobrania: pominięte, bez tokenu albo wybory "nazwa id>N" (nic, gdy nie udało się pobrać listy).
using Pobranie = std::variant<Pominiete, Bez_tokenu, std::optional<std::vector<std::string>>>;

// Zegar ponownego pobrania po odmowie limitu jako dziecko okna (ponawia tylko, dopóki okno jest otwarte).
// Woła je okno zaraz po powstaniu, przed pierwszym pobraniem.
void przygotuj(QWidget* okno);

// Jedno pobranie listy statusów (odczyt_statusow::pobierz, token z pliku). Z pustym po oczyszczeniu polem
// tokena (pole_tokena::token_z_pola) nie pyta usługi, nie zajmuje miejsca w limicie i zdejmuje komunikat
// usługi z linii pod limitem. Bez miejsca w limicie (limit_zapytan::zajmij dla okna) albo w przerwie po
// odmowie usługi zapytanie nie idzie: powiadomienie "Limit zapytań" (tresc_pelnego_limitu albo
// tresc_przerwy z godziną próby; po_cichu bez powiadomienia) i ponowne pobranie zaplanowane. Przez
// zapytanie kursor oczekiwania.
Pobranie pobierz(bool po_cichu = false);

// Jedna linia dziennika z wynikiem pobrania ("Pobrane statusy: [a, b]" albo "Pobrane statusy: brak, …").
std::string opis_wyniku(const Pobranie& pobranie);

// Wybory list statusów przy otwarciu: pobrane, a bez pobranej listy żadne.
QStringList wybory(const Pobranie& pobranie);

// Po przerwie w pisaniu tokena: jedno pobranie, które wymienia wybory czterech list statusów (bez listy
// "NIEAKTYWNE"; pobranie pominięte przez limit zostawia wybory, jakie były).
void po_przerwie_w_pisaniu();

// Linia pod limitem według komunikatu usługi, ostatniego cyklu pętli i obu list (czasu odświeżania
// i limitu); bez którejś z nich nic nie robi.
void odswiez_opis_limitu();

// Nowe okno: bez komunikatu usługi i bez zegara ponownego pobrania.
void wyzeruj();

}  // namespace pobieranie_statusow
