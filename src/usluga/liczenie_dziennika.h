#pragma once
// Liczby kafelków jednego cyklu: stronicowanie getOrders (odczyt_ilosci) jako prawda, a na koncie, którego
// dziennik zdarzeń działa, między przeliczeniami jeden odczyt dziennika na cykl.
//
// Każdy status liczy się raz na cykl, nawet gdy stoi na dwóch kafelkach. Dopóki dziennik nie zgłosił
// żadnego zdarzenia (na koncie, gdzie pomoc usługi go nie włączyła, jest zawsze pusty, tak samo jak na
// cichym koncie), każdy cykl stronicuje wszystko jak dotąd, a co pytanie_dziennika_co pyta dziennik raz
// (od ostatniej pozycji; pierwszy raz pytanie_dziennika_co po pierwszym cyklu, więc start i krótka praca
// wysyłają dokładnie te zapytania co dotąd). Od pierwszego zdarzenia cykl czyta dziennik od ostatniej pozycji (aż odpowiedź
// nie przyniesie nic nowego) i przesuwa zbiory order_id statusów: zmiana statusu (18) przenosi zamówienie
// do zbioru nowego statusu, a utworzenie, potwierdzenie, scalenie, podział i kopia (1, 2, 5, 6, 17) oraz
// usunięcie (4) i zmiana statusu zamówienia spoza zbiorów pytają getOrders o to jedno zamówienie (i o
// object_id), gdzie stoi. Stronicowanie przelicza statusy: na starcie dziennika, dla statusu nowego na
// kafelku, po każdym nieudanym zapytaniu cyklu i przerwie po odmowie, po odpowiedzi dziennika, której nie
// da się wziąć za pewną, i co najmniej co przeliczenie_co. Pozycja dziennika jest brana przed
// przeliczeniem, więc nic z jego czasu nie przepada.
//
// Przeliczenie, które znajdzie w statusie inną liczbę niż ze zbiorów, pisze linię niezgodnosci i bierze
// przeliczenie; druga niezgodność (albo nieczytelna odpowiedź dziennika) w ciągu okno_niezgodnosci
// przełącza na samo stronicowanie na okno_niezgodnosci.
//
// Stan żyje w jednostce, na wątku pętli; tryb() można czytać z każdego wątku.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dziennik_zdarzen.h"
#include "odczyt_ilosci.h"

namespace liczenie_dziennika {

inline constexpr std::chrono::minutes przeliczenie_co{10};
inline constexpr std::chrono::minutes pytanie_dziennika_co{5};
inline constexpr std::chrono::hours okno_niezgodnosci{1};
// Najwięcej odpowiedzi dziennika w jednym cyklu (3 dni zdarzeń dużego konta); po nich reszta w następnym.
inline constexpr int najwiecej_odczytow = 200;

// Zapytania cyklu: strony jednego statusu, jeden odczyt dziennika od pozycji, stan jednego zamówienia.
struct Uslugi {
    std::function<odczyt_ilosci::Wynik(const std::string& status_id)> stronicuj;
    std::function<dziennik_zdarzen::Odczyt(long long od)> czytaj_dziennik;
    std::function<dziennik_zdarzen::Stan(const std::string& order_id)> zamowienie;
};
// Prawdziwe: odczyt_ilosci::odczyt_ilosci, dziennik_zdarzen::czytaj, dziennik_zdarzen::zamowienie.
Uslugi uslugi_uslugi();

// Jak liczył się cykl: stronicowaniem, o dzienniku nic jeszcze nie wiadomo (przed pierwszym pytaniem
// albo w godzinie po niezgodnościach); stronicowaniem, bo dziennik odpowiedział pusto, a nie zgłosił
// jeszcze żadnego zdarzenia (na koncie zapewne wyłączony); z dziennika.
enum class Tryb { stronicowanie, bez_dziennika, dziennik };

// Wynik każdego statusu z listy (raz na status, także powtórzonego). Ilosc z dziennika ma daty
// date_in_status w kolejności date_confirmed (jak stronicowanie); zmiana statusu bierze za nową datę
// date zdarzenia. Odmowa za limit kończy zapytania cyklu: statusy jeszcze niepytane dostają ten sam
// Blad bez pytania. W trybie dziennika nieudany odczyt dziennika albo zamówienia daje jego Blad każdemu
// statusowi (cykl nieudany jak po nieudanej stronie). Zegar: czekanie::teraz. Na wątku pętli.
std::map<std::string, odczyt_ilosci::Wynik> cykl(const std::vector<std::string>& statusy, const Uslugi& uslugi);

// Jak liczył się ostatni cykl.
Tryb tryb();

// Linia niezgodności: "Dziennik zdarzeń nie wyjaśnił liczby w statusie 101: z dziennika 5, z przeliczenia 6".
std::string linia_niezgodnosci(const std::string& status_id, long long z_dziennika, long long z_przeliczenia);

// Dla testów: zapomina wszystko (jak nowy proces).
void wyczysc();

}  // namespace liczenie_dziennika
