#include "zelvano.h"

#include <QApplication>
#include <QEventLoop>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "config.h"
#include "czuwanie.h"
#include "czekanie.h"
#include "dziennik.h"
#include "limit_zapytan.h"
#include "liczby.h"
#include "jezyk.h"
#include "koniec_sesji.h"
#include "motyw.h"
#include "odczyt_statusow.h"
#include "prosba_pelnego_ekranu.h"
#include "rytm_petli.h"
#include "watek_gui.h"

namespace zelvano {
namespace {

constexpr std::chrono::seconds czas_osiadania{2};

}  // namespace

std::string linia_konca_sesji(const std::string& prosba) {
    // Stałe teksty: linia o końcu na prośbę sesji; bajt w bajt jak w uruchamiaczu, który pisze ją sam,
    // gdy program zginął od takiego sygnału bez własnej obsługi.
    return "Program zakończony przez sesję (" + prosba + ")";
}

void wczytaj_limit_zapytan() {
    limit_zapytan::wczytaj_limit([] { return config::odczyt_bazy(config::Klucz::limit_zapytan); });
}

void petla_odswiezania(const std::function<void()>& praca_cyklu) {
    for (;;) {
        const auto poczatek = czekanie::teraz();
        limit_zapytan::poczatek_cyklu();
        praca_cyklu();
        limit_zapytan::koniec_cyklu();
        // Limit zapytań czytany od nowa po każdym cyklu, jak odczekanie (zapis w oknie ustawień działa
        // od razu, bez czekania na ten odczyt).
        wczytaj_limit_zapytan();
        const long long sekundy = liczby::sekundy_odczekania(config::odczyt_bazy(config::Klucz::odczekanie));
        // Gdy rytm wyznacza limit, cykle idą równo co tyle, ile podaje okno ustawień.
        const std::optional<limit_zapytan::Cykl> cykl = limit_zapytan::ostatni_cykl();
        czekanie::spij(rytm_petli::sen_po_cyklu(
            cykl ? cykl->zapytania : 0,
            std::chrono::duration_cast<std::chrono::milliseconds>(czekanie::teraz() - poczatek), sekundy,
            limit_zapytan::limit(), limit_zapytan::zajete_w_minucie()));
        dziennik::wypisz("Pętla");  // stała linia: po niej czytelnicy dziennika liczą cykle
    }
}

namespace {

// Kroki startu na wątku startowym, potem pętla odświeżania bez końca.
void watek_startowy(const std::function<void()>& uruchom_gui) {
    // Próba połączenia; jej wynik się nie liczy, widać ją tylko w dzienniku i powiadomieniu.
    odczyt_statusow::odczyt_statusow_proces();
    config::tworzenie_bazy();
    config::dodanie_kolejnych(config::Klucz::odczekanie, "5");
    config::dodanie_kolejnych(config::Klucz::limit_zapytan, "60");
    config::dodanie_kolejnych(config::Klucz::uruchamiaj_po_zalogowaniu, "NIE");
    config::dodanie_kolejnych(config::Klucz::pelny_ekran_po_zalogowaniu, "NIE");
    wczytaj_limit_zapytan();
    uruchom_gui();
    czekanie::spij(czas_osiadania);
    petla_odswiezania(update_dane);
}

}  // namespace

int uruchom(const char* nazwa_programu) {
    int argc = 1;
    char* argv[] = {const_cast<char*>(nazwa_programu), nullptr};
    QApplication aplikacja(argc, argv);
    motyw::zastosuj(aplikacja);
    jezyk::zastosuj(aplikacja);
    // Koniec na prośbę sesji jest zwyczajny jak zamknięcie okna: kod 0, a w dzienniku jedna linia, skąd.
    koniec_sesji::przy_koncu([](const std::string& prosba) {
        dziennik::wypisz(linia_konca_sesji(prosba));
        czuwanie::zwolnij();
        std::fflush(stdout);
        std::_Exit(0);
    });
    // Pełny ekran, o który prosi uruchamiacz (--pelny-ekran), tam, gdzie nie robi go menedżer okien.
    prosba_pelnego_ekranu::przyjmuj(aplikacja);

    // Qt chce pętli zdarzeń na pierwszym wątku procesu, więc to on jest wątkiem GUI, a kroki startu
    // i pętla odświeżania idą na osobnym wątku. Do czasu startu okna wątek GUI obsługuje już zdarzenia,
    // żeby powiadomienie z próby połączenia pokazało się, zanim powstanie jakiekolwiek okno.
    QEventLoop przed_startem;
    std::thread(watek_startowy, [&przed_startem] {
        watek_gui::wyslij([&przed_startem] { przed_startem.quit(); });
    }).detach();
    przed_startem.exec();

    start();
    // Koniec od razu: nic nie jest zatrzymywane ani sprzątane, pozostałe wątki kończą się z procesem.
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace zelvano
