#pragma once
// Limit zapytań do usługi. BaseLinker przyjmuje najwyżej 100 zapytań na minutę na jeden token, licząc
// razem wszystkie programy sprzedawcy, które go używają; ponad to odpowiada "ERROR" z kodem
// ERROR_BLOCKED_TOKEN i blokuje token na jakiś czas, a z nim fakturowanie, magazyn i sklep sprzedawcy.
// Dlatego każde zapytanie programu zajmuje najpierw miejsce w jednym limicie całego procesu: w żadnych
// kolejnych 60 s nie idzie ich więcej, niż mówi ustawienie limit_zapytan, ze wszystkich wątków razem,
// także gdy curl wysyła to samo zapytanie drugi raz nowym połączeniem (miejsce_na_ponowienie).
// Po odmowie usługi program nie wysyła nic przez przerwę: do chwili, którą usługa podaje w
// error_message (czas polski, czas_blokady.h), i kilka sekund dłużej; bez takiej chwili 60 s, potem dwa razy dłużej przy
// każdej kolejnej odmowie, najwyżej 10 minut. Odpowiedź "SUCCESS" na zapytanie, które zajęło miejsce po
// odmowie, wraca do 60 s; odpowiedź na zapytanie sprzed odmowy (drugi wątek) niczego nie zmienia.
//
// Zapytanie liczy się od chwili zajęcia miejsca do końca odpowiedzi, a z minuty wypada dopiero 60 s po
// tym końcu: usługa widzi je gdzieś pomiędzy, więc jej okno nigdy nie zobaczy więcej niż nasze.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "czekanie.h"

namespace limit_zapytan {

inline constexpr int domyslny_limit = 60;
inline constexpr int najwiekszy_limit = 100;
inline constexpr std::chrono::seconds okno{60};
inline constexpr std::chrono::seconds pierwsza_przerwa{60};
inline constexpr std::chrono::seconds najdluzsza_przerwa{600};
// error_code odmowy usługi po przekroczeniu limitu.
inline constexpr std::string_view kod_odmowy = "ERROR_BLOCKED_TOKEN";
// O tyle przerwa trwa dłużej niż do chwili podanej przez usługę: jej zegar i nasz nie chodzą co do
// sekundy razem, a podana chwila jest ucięta do pełnej sekundy.
inline constexpr std::chrono::seconds zapas_po_blokadzie{5};
// Podana chwila dalej niż tyle od teraz (albo już miniona) to zły zegar którejś strony: zwykła przerwa.
inline constexpr std::chrono::hours najdalsza_blokada{24};
// Stałe teksty: tekst kafelka i paska stanu po odmowie bez error_message; bajt w bajt, bo stoi obok
// tekstów usługi i powiadomienia "Limit zapytań", które zna użytkownik.
inline constexpr std::string_view tekst_odmowy_bez_komunikatu =
    "BaseLinker czasowo zablokował token za zbyt wiele zapytań";

// Limit z tekstu ustawienia limit_zapytan: liczba całkowita od 1 do 100 z samych cyfr. Brak wartości
// i każdy inny tekst (pusty, z odstępem, ułamek, 0, 101) dają domyślne 60.
int limit_z_ustawienia(const std::optional<std::string>& tekst);

// Ustawia limit na minutę (poza 1..100: domyślne 60); działa od następnego zajęcia miejsca, w obu
// wątkach, także dla pętli, która właśnie czeka na miejsce. Okno ustawień woła to po zapisie limitu.
// Do pierwszego ustawienia: 60.
void ustaw_limit(int na_minute);
// Limit w użyciu (ostatni z ustaw_limit albo wczytaj_limit; do pierwszego 60).
int limit();
// Ile zapytań (obu wołających, także trwających) liczy się teraz w ostatnich 60 s.
int zajete_w_minucie();
// Limit z odczytu ustawienia (limit_z_ustawienia): start i pętla po każdym cyklu. odczyt (plik ustawień,
// do kilku sekund) idzie bez blokady; jego wynik przepada, gdy w tym czasie ktoś wywołał ustaw_limit, bo
// zapis okna ustawień jest nowszy niż to, co odczyt zastał w pliku.
void wczytaj_limit(const std::function<std::optional<std::string>()>& odczyt);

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
// Przerwa po odmowie usługi: tekst odmowy (error_message), chwila następnej próby i, gdy usługa ją
// podała, chwila końca blokady według usługi (bez zapasu_po_blokadzie).
struct Przerwa {
    std::string tekst;
    czekanie::Zegar::time_point koniec;
    std::optional<std::chrono::sys_seconds> koniec_blokady;
};
using Zgoda = std::variant<Miejsce, Pelny, Przerwa>;

// Zajmuje miejsce na jedno zapytanie. Kto::petla czeka (uśpieniem z czekanie, po najwyżej 250 ms naraz,
// więc limit podniesiony w czasie czekania działa od razu), aż w ostatnich 60 s będzie mniej niż limit
// minus zapas zapytań, i nigdy nie oddaje Pelny; czekanie nie pisze nic do dziennika. Kto::okno nie czeka: Pelny, gdy w ostatnich 60 s jest już limit zapytań. W czasie przerwy
// po odmowie obaj dostają od razu Przerwa i nic nie wysyłają (także gdy przerwa zaczęła się w trakcie
// czekania pętli). Miejsce trzeba trzymać do końca odpowiedzi.
Zgoda zajmij(Kto kto);

// Miejsce na ponowne wysłanie tego samego zapytania (curl łączy się wtedy na nowo, gdy utrzymywane
// połączenie padło po wysłaniu): bez czekania, także dla pętli, w jej części limitu. Zajęte miejsce
// dopisuje do miejsca; trzyma je wołający do końca odpowiedzi, razem z pierwszym. false (bez ponowienia),
// gdy nie ma miejsca albo trwa przerwa.
bool miejsce_na_ponowienie(Kto kto, std::vector<Miejsce>& miejsca);

// Numer zapytania w kolejności zajmowania miejsc (rośnie, także między wątkami). Potrzebny
// dobra_odpowiedz już po zwolnieniu miejsca. Puste miejsce ma numer 0 (sprzed każdej odmowy).
using Numer = std::uint64_t;
Numer numer(const Miejsce& miejsce);

// Jedno wysłanie zapytania (zapytanie_api::wyslij): dostaje pytanie o zgodę na ponowne wysłanie tego
// samego zapytania (true: wolno) i oddaje treść odpowiedzi, nic, gdy jej nie było.
using Wysylka = std::function<std::optional<std::string>(const std::function<bool()>& ponowienie)>;
// Treść odpowiedzi (nic, gdy jej nie było) i numer miejsca ostatniego wysłania, dla dobra_odpowiedz.
struct Odpowiedz {
    std::optional<std::string> tresc;
    Numer numer = 0;
};
// Zapytanie w zajętym już miejscu: wysylka idzie raz, a każde jej ponowne wysłanie tylko z własnym miejscem
// (miejsce_na_ponowienie jako kto; bez niego ponowienia nie ma). Wszystkie te miejsca zwalniają się, gdy
// wysylka wróci: to koniec odpowiedzi, od którego liczy się ich minuta. Numer to numer ostatniego z nich.
Odpowiedz w_miejscu(Miejsce miejsce, Kto kto, const Wysylka& wysylka);

// Tekst odmowy do pokazania: error_message usługi, a gdy go nie ma albo jest pusty (same odstępy),
// tekst_odmowy_bez_komunikatu.
std::string tekst_odmowy(std::optional<std::string_view> komunikat);

// Odpowiedź z kodem odmowy, tekst to jej error_message. Gdy w tekście jest chwila końca blokady
// (czas_blokady::koniec_blokady_z_komunikatu), która nie minęła i jest najwyżej 24 h przed nami, przerwa trwa do niej
// i zapas_po_blokadzie dłużej (trwająca przerwa kończy się wtedy nie wcześniej niż tam). Bez takiej
// chwili zaczyna przerwę 60 s, potem 120, 240, 480, 600 (każda rozpoczęta przerwa podwaja następną),
// chyba że przerwa już trwa; wtedy tylko zapamiętuje tekst. Nic nie pisze do dziennika.
void odmowa(std::string tekst);
// Odpowiedź "SUCCESS" na zapytanie numer_zapytania: gdy zajęło ono miejsce po odmowie, która zaczęła
// ostatnią przerwę, przerwa się kończy, a następna odmowa zacznie znów od 60 s. Odpowiedź na zapytanie
// sprzed tej odmowy (trwało w drugim wątku) nie zmienia niczego.
void dobra_odpowiedz(Numer numer_zapytania);
// Trwająca przerwa; nic poza nią.
std::optional<Przerwa> przerwa();
// Godzina następnej próby w czasie lokalnym tej maszyny, "14:05:30": koniec blokady podany przez usługę,
// a bez niego koniec przerwy. W godzinie, która jesienią wypada dwa razy, z przesunięciem strefy, np.
// "02:30:00 UTC+1" (czas_blokady::godzina).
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
