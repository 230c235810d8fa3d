#pragma once
// Pomoce testów całego programu: własny serwer X (Xvfb) z menedżerem okien (openbox), uruchomienie
// zelvano_e2e w katalogu roboczym z przechwyceniem wyjścia linia po linii, sterowanie myszą i klawiaturą
// przez xdotool, zrzuty ekranu i czekanie na koniec procesu.
//
// Wszystkie procesy pomocnicze dostają DISPLAY tylko dla siebie; proces testów zostaje na platformie
// offscreen. Wszystko, co tu zostało uruchomione, jest zabijane w destruktorach.
#include <sys/types.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace falszywy_baselinker {
class Bez_uslugi;
}

namespace program_e2e {

using Zegar = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Wynik polecenia pomocniczego (xdotool, wmctrl, import...).
struct Wynik_polecenia {
    int kod = -1;  // kod wyjścia; -1, gdy polecenie nie ruszyło, przekroczyło czas albo zostało zabite
    std::string wyjscie;
};

struct Geometria {
    int x = 0;
    int y = 0;
    int szerokosc = 0;
    int wysokosc = 0;
};

// Jedyny serwer dźwięku testów (dźwięku i całego programu): własny PulseAudio z pustym wyjściem
// (module-null-sink) we własnym katalogu tymczasowym, bez sesji D-Bus i bez pamięci współdzielonej,
// działa także jako root. Zabijany w destruktorze.
struct Serwer_dzwieku {
    Serwer_dzwieku();
    ~Serwer_dzwieku();
    Serwer_dzwieku(const Serwer_dzwieku&) = delete;
    Serwer_dzwieku& operator=(const Serwer_dzwieku&) = delete;

    // true, gdy serwer przyjmuje klientów (pactl info).
    bool gotowy() const { return blad.empty(); }
    // Wartość PULSE_SERVER dla klientów: "unix:KATALOG/run/pulse.sock".
    std::string adres() const;
    // Wyjście błędów serwera (do komunikatów testów).
    std::string dziennik() const;

    std::filesystem::path katalog;
    std::string blad;
    // Niepusty, gdy na tej maszynie nie ma programu pulseaudio albo pactl (scripts/instaluj_zaleznosci.sh
    // nie instaluje ich, gdy usunęłyby serwer dźwięku pulpitu): test pomija się z nim (POMIN_Z_POWODEM).
    std::string powod_pominiecia;
    pid_t pid = -1;
};

// Prywatny serwer X z menedżerem okien. Numer ekranu wybiera sam Xvfb (-displayfd).
// Z dzwiekiem == true uruchamia też serwer dźwięku pulseaudio z pustym wyjściem (null sink).
struct Ekran {
    // rozmiar: ekranu Xvfb, "SZERxWYS".
    explicit Ekran(bool dzwiek = false, const std::string& rozmiar = "1280x1024");
    ~Ekran();
    Ekran(const Ekran&) = delete;
    Ekran& operator=(const Ekran&) = delete;

    // true, gdy Xvfb i openbox działają (i pulseaudio, jeśli był potrzebny).
    bool gotowy() const { return blad.empty(); }

    // Środowisko dla procesów uruchamianych na tym ekranie: DISPLAY, QT_QPA_PLATFORM=xcb, własne
    // XDG_RUNTIME_DIR i XDG_CONFIG_HOME (katalog/run, katalog/config) i (z dźwiękiem) PULSE_SERVER.
    std::vector<std::string> srodowisko() const;

    // Polecenie na tym ekranie; zabite po przekroczeniu limitu.
    Wynik_polecenia polecenie(const std::vector<std::string>& argv,
                              std::chrono::milliseconds limit = 10s) const;

    // Okna widoczne pasujące do wyrażenia nazwy (xdotool search --onlyvisible --name).
    std::vector<std::string> okna(const std::string& nazwa) const;
    // Okna widoczne procesu o danym pid (według _NET_WM_PID).
    std::vector<std::string> okna_procesu(pid_t pid) const;
    std::string nazwa_okna(const std::string& id) const;
    // Jedyne szukanie okna po tytule: widoczne okno procesu o dokładnie tym tytule (okno główne, ustawień,
    // powiadomienie...); nic po upływie limitu.
    std::optional<std::string> czekaj_na_okno(pid_t pid, const std::string& tytul,
                                              std::chrono::milliseconds limit) const;
    // Nowe widoczne okno procesu, którego nie było w przed (np. rozwinięte menu); nic po upływie limitu.
    std::optional<std::string> czekaj_na_nowe_okno(pid_t pid, const std::vector<std::string>& przed,
                                                   std::chrono::milliseconds limit) const;
    // Położenie i rozmiar wnętrza okna na ekranie (bez ramki menedżera okien).
    std::optional<Geometria> geometria(const std::string& id) const;

    bool klik(int x, int y) const;
    // Klawisze oddzielone spacjami, po kolei (np. "Tab Tab Down", "alt+F4").
    bool klawisz(const std::string& klawisze, const std::optional<std::string>& okno = std::nullopt) const;
    bool wpisz(const std::string& tekst, const std::optional<std::string>& okno = std::nullopt) const;
    bool aktywuj(const std::string& id) const;
    // Zamyka okno tak, jak przycisk zamknięcia na belce: przez menedżera okien (WM_DELETE_WINDOW).
    bool zamknij_przez_menedzera(const std::string& id) const;

    // Zrzut całego ekranu do pliku PNG; obraz pusty, gdy się nie udało.
    QImage zrzut(const std::filesystem::path& plik) const;
    QImage zrzut() const;
    // Szybki odczyt prostokąta ekranu prosto z serwera X (GetImage), bez zapisu do pliku: do próbkowania
    // kolorów co kilkanaście milisekund. Obraz pusty, gdy się nie udało.
    QImage obraz(const Geometria& obszar) const;

    std::string powod_pominiecia;  // jak Serwer_dzwieku::powod_pominiecia (tylko z dźwiękiem)
    std::string display;  // ":N"
    std::filesystem::path katalog;  // katalog tymczasowy ekranu (konfiguracja openboxa, zrzuty, gniazda)
    std::string blad;
    pid_t pid_xvfb = -1;
    pid_t pid_openbox = -1;
    std::unique_ptr<Serwer_dzwieku> serwer_dzwieku;  // tylko z dźwiękiem

private:
    struct Polaczenie_x;
    mutable std::mutex blokada_x;
    mutable std::shared_ptr<Polaczenie_x> polaczenie_x;
};

// Prywatna szyna sesji D-Bus (dbus-daemon z własnym plikiem konfiguracji, bez usług uruchamianych na żądanie)
// i na niej zastępcy usług sesji z python3-dbusmock. Każdy zastępca zapisuje wywołania swoich metod do
// dziennika w katalogu szyny. Wszystko zabijane w destruktorze.
struct Szyna_sesji {
    // Usługi sesji, które umieją wstrzymać wygaszanie, jak w GNOME 43 z Debiana 12: portal pulpitu (Inhibit
    // zwraca uchwyt prośby, zwalniany jego metodą Close, ale niczego nie trzyma), menedżer sesji GNOME
    // (Inhibit/Uninhibit z ciasteczkiem 7, prośba bez nazwy programu to błąd, GetInhibitors podaje obiekty
    // trzymanych próśb z GetAppId, GetReason i GetFlags), menedżer sesji GNOME, który odmawia każdej prośby,
    // i wygaszacz freedesktop (Inhibit/UnInhibit z ciasteczkiem 9); powłoka GNOME (org.gnome.Shell) z otwartym
    // przeglądem okien (własność OverviewActive, true), jak tuż po zalogowaniu.
    enum class Usluga { portal, gnome, gnome_odmawia, wygaszacz, powloka };
    // Wartość własności interfejsu zastępcy ("true", "false", liczba...), pusta, gdy nie odpowiada.
    std::string wlasnosc(Usluga usluga, const std::string& nazwa) const;
    // Prośby trzymane teraz przez menedżera sesji GNOME: "APP_ID|POWÓD|FLAGI" każdej (GetInhibitors);
    // nic, gdy nie odpowiada.
    std::optional<std::vector<std::string>> trzymane_przez_gnome() const;

    Szyna_sesji();
    ~Szyna_sesji();
    Szyna_sesji(const Szyna_sesji&) = delete;
    Szyna_sesji& operator=(const Szyna_sesji&) = delete;

    bool gotowa() const { return blad.empty(); }
    // Uruchamia zastępcę usługi i czeka, aż ma nazwę na szynie i metody; false z opisem w blad.
    bool dodaj(Usluga usluga);
    // Wywołania metod wszystkich zastępców od startu, w kolejności czasu, bez znacznika czasu: np.
    // "Inhibit \"x11:0x400007\" 12 {'reason': ...}", "Close", "Uninhibit 7".
    std::vector<std::string> wywolania() const;
    // Wartość DBUS_SESSION_BUS_ADDRESS dla klientów.
    std::string adres;

    std::filesystem::path katalog;
    std::string blad;
    // Niepusty, gdy nie ma dbus-daemon albo python3 z modułem dbusmock: test pomija się z nim.
    std::string powod_pominiecia;
    pid_t pid_szyny = -1;
    std::vector<pid_t> zastepcy;
};

// Kompozytor Wayland (weston z x11-backend) w oknach ekranu Xvfb, zwykle z powłoką kiosk-shell: każde okno
// najwyższego poziomu bez rodzica dostaje całe wyjście i fokus, jak okno na tablicy ściennej. Klawiatura
// i mysz z xdotool na ekranie Xvfb trafiają przez okno wyjścia do klientów Wayland. Z xwayland == true
// także XWayland (ekran X dla klientów xcb, z wyjściami kompozytora jako monitorami RandR).
struct Kompozytor {
    // wyjscia obok siebie, każde szerokosc x wysokosc; kiosk == false: zwykła powłoka westona (desktop-shell,
    // okna z belką do przeciągania myszą i pasek panelu u góry każdego wyjścia).
    Kompozytor(const Ekran& ekran, int wyjscia, bool xwayland, int szerokosc = 1024, int wysokosc = 768,
               bool kiosk = true);
    ~Kompozytor();
    Kompozytor(const Kompozytor&) = delete;
    Kompozytor& operator=(const Kompozytor&) = delete;

    bool gotowy() const { return blad.empty(); }
    // Zmienne dla klienta Wayland (WAYLAND_DISPLAY, XDG_RUNTIME_DIR, QT_QPA_PLATFORM=wayland, puste
    // DISPLAY), a z XWayland dla klienta xcb (DISPLAY XWaylandu, QT_QPA_PLATFORM=xcb); do Program.
    std::vector<std::string> srodowisko_wayland() const;
    std::vector<std::string> srodowisko_xwayland() const;
    // Okna wyjść kompozytora na ekranie Xvfb, od lewego; położenie wnętrza każdego z nich.
    std::vector<Geometria> wyjscia() const;
    // Polecenie (xdotool, xwininfo...) na ekranie XWaylandu.
    Wynik_polecenia polecenie_xwayland(const std::vector<std::string>& argv, std::chrono::milliseconds limit = 10s) const;

    const Ekran& ekran;
    std::string gniazdo;         // nazwa gniazda Wayland w XDG_RUNTIME_DIR ekranu
    std::string display_xwayland;  // ":N", gdy XWayland działa
    std::string blad;
    std::string powod_pominiecia;  // brak westona albo XWayland: test pomija się z nim
    pid_t pid = -1;
};

struct Linia {
    std::string tekst;
    Zegar::time_point czas;
};

// Uruchomiony zelvano_e2e: wyjście linia po linii ze znacznikami czasu, błędy do pliku.
// Adres usługi trafia przed startem do pliku adres_uslugi w katalogu roboczym (stamtąd czyta go
// zelvano_e2e); bez adresu program dostaje adres, pod którym nikt nie słucha, na cały czas życia.
struct Program {
    // dodatkowe_srodowisko: zmienne dopisane do środowiska ekranu (np. DBUS_SESSION_BUS_ADDRESS=...).
    Program(const Ekran& ekran, const std::filesystem::path& katalog_roboczy,
            const std::optional<std::string>& adres_uslugi = std::nullopt,
            const std::vector<std::string>& dodatkowe_srodowisko = {});
    ~Program();  // zabija proces, jeśli jeszcze żyje
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool uruchomiony() const { return pid > 0; }
    std::vector<Linia> linie() const;
    std::vector<std::string> teksty() const;
    // Pierwsza linia o danej treści z indeksem nie mniejszym niż od; nic po upływie limitu
    // albo gdy wyjście się skończyło.
    std::optional<size_t> czekaj_na_linie(const std::string& tekst, std::chrono::milliseconds limit,
                                          size_t od = 0) const;
    bool wyjscie_zamkniete() const;

    // Główne okno programu: ekran.czekaj_na_okno(pid, "Zelvano", limit).
    std::optional<std::string> czekaj_na_okno_glowne(std::chrono::milliseconds limit) const;

    // Kod wyjścia po zakończeniu; po upływie limitu zabija proces i oddaje nic.
    std::optional<int> czekaj_na_koniec(std::chrono::milliseconds limit);
    bool zyje();
    Zegar::time_point czas_konca() const { return koniec; }

    std::string bledy() const;  // zawartość pliku ze standardowym wyjściem błędów

    const Ekran& ekran;
    pid_t pid = -1;
    Zegar::time_point czas_startu;
    std::filesystem::path plik_bledow;

private:
    void czytaj(int fd);

    std::unique_ptr<falszywy_baselinker::Bez_uslugi> bez_uslugi;

    mutable std::mutex blokada;
    mutable std::condition_variable zmiana;
    std::vector<Linia> zebrane;
    bool koniec_wyjscia = false;
    std::thread czytelnik;
    std::optional<int> status;
    Zegar::time_point koniec;
};

// Dowolny proces w tle (np. uruchamiacz zainstalowanego pakietu) z podanym środowiskiem, we własnej grupie
// procesów, z wyjściem do pliku; ginie razem z procesem testów, a destruktor zabija go, jeśli jeszcze żyje.
struct Proces_w_tle {
    Proces_w_tle(const std::vector<std::string>& argv, const std::vector<std::string>& srodowisko,
                 const std::filesystem::path& plik_wyjscia);
    ~Proces_w_tle();
    Proces_w_tle(const Proces_w_tle&) = delete;
    Proces_w_tle& operator=(const Proces_w_tle&) = delete;

    // Kod wyjścia; nic, gdy proces nadal żyje po upływie limitu.
    std::optional<int> czekaj_na_koniec(std::chrono::milliseconds limit);

    pid_t pid = -1;
    std::optional<int> status;
};

// Sekundy od punktu odniesienia (do komunikatów testów).
double sekundy(Zegar::time_point od, Zegar::time_point do_);

// Miejsce na zrzuty ekranu: docs/ w repozytorium, gdy testy uruchomiono z ZELVANO_ZRZUTY=1,
// w przeciwnym razie katalog tymczasowy.
std::filesystem::path plik_zrzutu(const std::string& nazwa);

// Linie do komunikatu testu, po jednej w wierszu.
std::string wypisz(const std::vector<std::string>& linie);
long long ile(const std::vector<std::string>& linie, const std::string& tekst);

// Kolor piksela obrazu jako "#rrggbb" (pusty poza obrazem).
std::string kolor(const QImage& obraz, int x, int y);

// Najmniejszy prostokąt, który obejmuje wszystkie piksele koloru szukany w obszarze w obrazu (poza obrazem
// nic nie liczy); nic, gdy takich pikseli nie ma.
std::optional<Geometria> obszar_koloru(const QImage& obraz, const Geometria& w, const QColor& szukany);

}  // namespace program_e2e
