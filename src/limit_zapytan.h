#pragma once
// Limit zapytań do usługi. BaseLinker przyjmuje najwyżej 100 zapytań na minutę na jeden token, licząc
// razem wszystkie programy sprzedawcy, które go używają; ponad to odpowiada "ERROR" z kodem
// ERROR_BLOCKED_TOKEN i blokuje token na jakiś czas, a z nim fakturowanie, magazyn i sklep sprzedawcy.
// Dlatego każde zapytanie programu zajmuje najpierw miejsce w jednym limicie całego procesu: w żadnych
// kolejnych 60 s nie idzie ich więcej, niż mówi ustawienie limit_zapytan, ze wszystkich wątków razem.
// Po odmowie usługi program nie wysyła nic przez przerwę: 60 s, potem dwa razy dłużej przy każdej
// kolejnej odmowie, najwyżej 10 minut; pierwsza odpowiedź "SUCCESS" przywraca zwykły rytm.
//
// Zapytanie liczy się od chwili zajęcia miejsca do końca odpowiedzi, a z minuty wypada dopiero 60 s po
// tym końcu: usługa widzi je gdzieś pomiędzy, więc jej okno nigdy nie zobaczy więcej niż nasze.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "czekanie.h"

namespace limit_zapytan {

inline constexpr int domyslny_limit = 60;
inline constexpr int najwiekszy_limit = 100;
inline constexpr std::chrono::seconds okno{60};
inline constexpr std::chrono::seconds pierwsza_przerwa{60};
inline constexpr std::chrono::seconds najdluzsza_przerwa{600};
// error_code odmowy usługi po przekroczeniu limitu.
inline constexpr std::string_view kod_odmowy = "ERROR_BLOCKED_TOKEN";

// Limit z tekstu ustawienia limit_zapytan: liczba całkowita od 1 do 100 z samych cyfr. Brak wartości
// i każdy inny tekst (pusty, z odstępem, ułamek, 0, 101) dają domyślne 60.
int limit_z_ustawienia(const std::optional<std::string>& tekst);

// Ustawia limit na minutę (poza 1..100: domyślne 60); działa od następnego zajęcia miejsca.
// Pętla odświeżania woła to na starcie i po każdym cyklu z odczytem ustawienia. Do tego czasu: 60.
void ustaw_limit(int na_minute);

// Ile miejsc z limitu pętla odświeżania zostawia wolnych dla okna ustawień (otwarcie, przerwa w pisaniu
// tokena): najwyżej 3, a przy małym limicie ćwierć, tak że pętla ma zawsze choć jedno.
int zapas(int na_minute);

// Kto pyta: pętla odświeżania czeka na miejsce (bez zapasu okna), okno ustawień nie czeka nigdy.
enum class Kto { petla, okno };

// Zajęte miejsce jednego zapytania; zwolnienie zapisuje koniec zapytania, od którego liczy się jego minuta.
struct Wpis;
struct Koniec_zapytania {
    void operator()(Wpis* wpis) const;
};
using Miejsce = std::unique_ptr<Wpis, Koniec_zapytania>;
// Brak miejsca teraz (tylko dla okna ustawień).
struct Pelny {};
// Przerwa po odmowie usługi: tekst odmowy (error_message) i chwila następnej próby.
struct Przerwa {
    std::string tekst;
    czekanie::Zegar::time_point koniec;
};
using Zgoda = std::variant<Miejsce, Pelny, Przerwa>;

// Zajmuje miejsce na jedno zapytanie. Kto::petla czeka (uśpieniem z czekanie), aż w ostatnich 60 s
// będzie mniej niż limit minus zapas zapytań, i nigdy nie oddaje Pelny; czekanie nie pisze nic do
// dziennika. Kto::okno nie czeka: Pelny, gdy w ostatnich 60 s jest już limit zapytań. W czasie przerwy
// po odmowie obaj dostają od razu Przerwa i nic nie wysyłają (także gdy przerwa zaczęła się w trakcie
// czekania pętli). Miejsce trzeba trzymać do końca odpowiedzi.
Zgoda zajmij(Kto kto);

// Odpowiedź z kodem odmowy: zaczyna przerwę (60 s, potem 120, 240, 480, 600), chyba że już trwa;
// wtedy tylko zapamiętuje tekst. Nic nie pisze do dziennika.
void odmowa(std::string tekst);
// Odpowiedź "SUCCESS": kończy przerwę, jeśli trwa, a następna odmowa zacznie znów od 60 s.
void dobra_odpowiedz();
// Trwająca przerwa; nic poza nią.
std::optional<Przerwa> przerwa();
// Godzina końca przerwy, czyli następnej próby, w czasie lokalnym: "14:05:30".
std::string godzina_proby(const Przerwa& przerwa);

// Zapotrzebowanie ostatniego pełnego cyklu pętli: zapytania i czas pracy bez czekania na miejsce.
struct Cykl {
    int zapytania = 0;
    std::chrono::milliseconds praca{0};
};
// Pętla odświeżania woła je wokół pracy każdego cyklu; liczą się miejsca zajęte przez Kto::petla.
void poczatek_cyklu();
void koniec_cyklu();
// Nic przed końcem pierwszego cyklu.
std::optional<Cykl> ostatni_cykl();

// Jak często kafelki naprawdę się odświeżą: co najmniej odczekanie plus praca cyklu, a gdy cykl
// potrzebuje więcej zapytań, niż pętla ma w limicie przez ten czas, tyle, ile trwa zebranie ich w limicie
// (60 s * zapytania / (limit - zapas)). Zaokrąglone do pełnych sekund.
std::chrono::seconds odswiezanie_co(const Cykl& cykl, long long odczekanie_s, int na_minute);

// Za ile Kto::okno dostałoby miejsce: zero, gdy już teraz; przy pełnej minucie do zwolnienia najbliższego
// miejsca (gdy trwają same niezakończone zapytania, krótka chwila do ponownego sprawdzenia), w przerwie po
// odmowie do jej końca. Niczego nie zajmuje.
std::chrono::milliseconds do_miejsca_okna();

// Dla testów: zapomina zapytania, przerwę, cykle i wraca do limitu 60.
void wyczysc();

}  // namespace limit_zapytan
