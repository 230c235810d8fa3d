#pragma once
// Pomoce testów z Qt i plikiem ustawień, nad podstawą bez Qt (podstawa.h: katalog roboczy, zapis dziennika,
// nazwy przypadków, katalogi certyfikatów i źródeł): katalog roboczy tylko do odczytu albo pełny, zapis
// powiadomień, blokada pliku ustawień przez inny proces, plik ustawień przed startem, czekanie na warunek
// z pętlą zdarzeń Qt, praca na osobnym wątku, wybory listy rozwijanej.
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "config.h"
#include "podstawa.h"

class Powiadomienie;
class QComboBox;

// GoogleTest pokazuje QString w komunikacie o niezgodności jako tekst (bez tego: bajty obiektu).
inline void PrintTo(const QString& tekst, std::ostream* strumien) {
    *strumien << '"' << tekst.toStdString() << '"';
}

namespace pomoce {

// Na czas życia zbiera powiadomienia (tytuł, treść) zamiast je pokazywać, z każdego wątku, w kolejności
// pokazania. Jeden naraz: zniszczenie przywraca pokazywanie na ekranie.
struct Zapis_powiadomien {
    using Lista = std::vector<std::pair<QString, QString>>;

    Zapis_powiadomien();
    ~Zapis_powiadomien();
    Zapis_powiadomien(const Zapis_powiadomien&) = delete;
    Zapis_powiadomien& operator=(const Zapis_powiadomien&) = delete;

    Lista lista() const;
    void wyczysc();
    // Zebrane dotąd, a zapis zaczyna od nowa.
    Lista zabierz();

    mutable std::mutex blokada;
    Lista zebrane;
};

// Na czas życia wątek, który go utworzył (i procesy oraz wątki, które ten potem uruchomi), widzi katalog
// roboczy inaczej niż reszta procesu, we własnej przestrzeni montowań. Testy idą jako root, więc tryb pliku
// nie zatrzymuje zapisu: zatrzymuje go dopiero montowanie.
//  - tylko_do_odczytu: katalog roboczy zamontowany na sobie, potem ponownie tylko do odczytu;
//  - pelny_dysk: katalog roboczy na małym tmpfs z kopią zelvano.db (jeśli była), zapełnionym do
//    ostatniego bajtu plikiem "wypelnienie".
// Z od_razu == false zmiana zatrzymuje się przed ostatnim krokiem (katalog na nowym montowaniu jest jeszcze
// zapisywalny i ma wolne miejsce), a kończy ją dokoncz(), np. gdy program już działa.
// Po zniszczeniu wątek wraca do zwykłej przestrzeni montowań i do katalogu roboczego (zmiany zrobione
// na tmpfs przepadają). gotowe() mówi, czy się udało; blad opisuje, co zawiodło. Bez prawa do własnej
// przestrzeni montowań (nie root, bez CAP_SYS_ADMIN) powod_pominiecia mówi to w jednej linii:
// test pomija się z nim (POMIN_Z_POWODEM), zamiast zawieść.
struct Inny_katalog {
    enum class Rodzaj { tylko_do_odczytu, pelny_dysk };
    explicit Inny_katalog(Rodzaj rodzaj, bool od_razu = true);
    ~Inny_katalog();
    Inny_katalog(const Inny_katalog&) = delete;
    Inny_katalog& operator=(const Inny_katalog&) = delete;

    bool gotowe() const { return blad.empty(); }
    // Ostatni krok zmiany: ponowne montowanie tylko do odczytu (ponawiane do 5 s, dopóki jądro odmawia EBUSY,
    // bo ktoś ma na nim plik otwarty do zapisu) albo zapełnienie tmpfs. false z opisem w blad, gdy zawiódł.
    bool dokoncz();
    // pelny_dysk: usuwa zapełnienie, miejsce wraca.
    void zwolnij() const;

    Rodzaj rodzaj;
    std::filesystem::path sciezka;
    std::string blad;
    std::string powod_pominiecia;
    int przestrzen = -1;  // dotychczasowa przestrzeń montowań wątku
};

// Inny proces (python3 z modułem sqlite3) trzyma blokadę zelvano.db w katalogu roboczym przez zadany
// czas: wyłączną (nikt nie czyta ani nie pisze) albo współdzieloną (czytać można, zatwierdzić zapisu nie).
// Wraca, gdy blokada jest założona; zakończ() czeka na koniec procesu (destruktor też).
struct Blokada_innego_procesu {
    Blokada_innego_procesu(double sekundy, bool wylaczna = true);
    ~Blokada_innego_procesu();
    Blokada_innego_procesu(const Blokada_innego_procesu&) = delete;
    Blokada_innego_procesu& operator=(const Blokada_innego_procesu&) = delete;

    void zakoncz();
    bool zalozona = false;
    FILE* proces = nullptr;
    // Windows: blokady plików należą tam do uchwytu, nie do procesu, więc drugie połączenie na własnym
    // wątku blokuje tak samo jak inny proces (python3 dla Windows tu nie ma).
    std::thread watek;
};

// Plik ustawień w katalogu roboczym taki, jaki zostawia start programu (tabela z jednym wierszem i wszystkimi
// kolumnami, odczekanie "5"), z podanymi wartościami; bez linii dziennika. Dla testów, które zaczynają od już
// ustawionego programu. false, gdy któraś wartość się nie zapisała.
bool zapisz_ustawienia(const std::vector<std::pair<config::Klucz, std::string>>& wartosci = {});

// Plik ustawień w katalogu roboczym zbudowany wprost poleceniami SQL (np. bez którejś kolumny) w miejsce
// dotychczasowego; pusty napis, gdy się udało, inaczej opis błędu SQLite.
std::string plik_ustawien_z_sql(const char* sql);

// Jedyne czekanie na warunek w testach: sprawdza go co krok, a między sprawdzeniami obsługuje zdarzenia
// Qt tego wątku (okna testu, przekazania do wątku GUI), więc nadaje się i dla widżetów w procesie testu,
// i dla całego programu pod Xvfb. Oddaje ostatni wynik warunku: false po upływie limitu. Limit tylko
// ogranicza test, który i tak nie przejdzie: domyślny (30 s) to wielokrotność tego, co zajmuje każde
// czekanie bez podanego limitu na wolnej maszynie, także z sanitizerem i przy każdym rdzeniu zajętym.
bool czekaj_z_petla_qt(const std::function<bool()>& warunek, std::chrono::milliseconds limit = std::chrono::seconds(30),
                       std::chrono::milliseconds krok = std::chrono::milliseconds(10));

// Wykonuje prace na nowym wątku (jak cykl odświeżania w programie), a wątek wołający obsługuje w tym czasie
// zdarzenia Qt (czekaj_z_petla_qt), więc praca może przekazywać wywołania do wątku GUI. Zawsze czeka na koniec
// pracy; false, gdy trwała dłużej niż limit (domyślny jak w czekaj_z_petla_qt).
bool na_osobnym_watku(const std::function<void()>& praca, std::chrono::milliseconds limit = std::chrono::seconds(30));

// Wybory listy rozwijanej w kolejności pozycji (same teksty, bez tekstu pola).
QStringList wybory(const QComboBox* lista);

// Widoczne teraz okienka powiadomień, w kolejności okien najwyższego poziomu.
std::vector<Powiadomienie*> widoczne_powiadomienia();

// Wpis pulpitu (.desktop) sprawdzony przez desktop-file-validate: pusty napis, gdy program nie ma do niego
// żadnej uwagi (kod 0, puste wyjście), inaczej jego kod i wyjście (także, gdy programu nie ma).
std::string uwagi_do_wpisu(const std::filesystem::path& plik);

// Katalog autostartu użytkownika w testach: $XDG_CONFIG_HOME/autostart (XDG_CONFIG_HOME ustawia main testów).
std::filesystem::path katalog_autostartu();

// Wpis startu po zalogowaniu, który zapisuje program: zelvano.desktop w katalogu autostartu (Linux) albo
// skrót Zelvano.lnk w folderze Autostart użytkownika (Windows).
std::filesystem::path wpis_autostartu();

// Pusty, gdy wpis autostartu to plik .desktop (Linux), który testy czytają i sprawdzają
// desktop-file-validate; inaczej powód pominięcia.
std::string powod_bez_wpisu_desktop();

// Pusty, gdy system ma prawa plików POSIX (tryb 0600 sprawdzalny przez stat); inaczej powód, dla którego
// test praw pliku się pomija (Windows: dostęp wyznacza lista ACL katalogu użytkownika, nie tryb pliku).
std::string powod_bez_praw_posix();

// Pusty, gdy testy mogą porównać czas polski z systemowym: plik strefy Europe/Warsaw (tzdata) i program date
// z TZ przez popen; inaczej powód pominięcia.
std::string powod_bez_strefy_systemu();

// Pusty, gdy testy mogą uruchomić python3 jako inny proces na pliku ustawień; inaczej powód pominięcia.
std::string powod_bez_python3();

// Podstawienia rodzin czcionek systemu dla platformy Qt testów; po QApplication, przed pierwszym tekstem.
// Windows, platforma offscreen: jej baza czcionek (FreeType, pliki z QT_QPA_FONTDIR) nie zna podstawień
// z rejestru (HKLM\...\FontSubstitutes), które GDI stosuje dla wtyczki windows, więc dostaje je tu, np.
// Arial -> Liberation Sans z prefiksu Wine. Linux i wtyczka windows: nic (robią to fontconfig i GDI).
void podstaw_czcionki_systemu();
// Pamięć procesu w bajtach: bieżąca i jej szczyt od ostatniego wyzerowania (Linux: VmRSS i VmHWM
// z /proc/self/status). Zera, gdzie systemu nie da się o to zapytać.
struct Pamiec {
    std::size_t biezaca = 0;
    std::size_t szczyt = 0;
};
Pamiec pamiec_procesu();
// Od teraz szczyt liczy się od bieżącej pamięci.
void wyzeruj_szczyt_pamieci();
// Alokator oddaje zwolnione duże bloki od razu systemowi: szczyt pokazuje to, co jest trzymane naraz, a nie
// to, co alokator zatrzymał po poprzednim przypadku. Wołane przed pomiarami.
void przygotuj_pomiar_pamieci();
// Pusty, gdy pamiec_procesu i wyzeruj_szczyt_pamieci działają; inaczej powód pominięcia pomiaru
// (Windows: szczytu zbioru roboczego procesu nie da się wyzerować).
std::string powod_bez_pomiaru_pamieci();


}  // namespace pomoce
