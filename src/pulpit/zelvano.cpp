#include "zelvano.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>
#include <variant>

#include "config.h"
#include "czuwanie.h"
#include "czekanie.h"
#include "droga_startu.h"
#include "dziennik.h"
#include "limit_zapytan.h"
#include "liczby.h"
#include "jezyk.h"
#include "koniec_sesji.h"
#include "motyw.h"
#include "odczyt_statusow.h"
#include "powiadomienie.h"
#include "prosba_pelnego_ekranu.h"
#include "start_po_zalogowaniu.h"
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

void petla_po_zbudowaniu_okna(const std::shared_future<void>& okno_zbudowane,
                              const std::function<void()>& praca_cyklu) {
    czekanie::spij(czas_osiadania);
    // Okno buduje wątek GUI dopiero po powiadomieniu z próby połączenia, a to może się pokazywać dowolnie
    // długo (sesja po zalogowaniu, gdy menedżer okien jeszcze wstaje): przed oknem nie ma kafelków.
    okno_zbudowane.wait();
    petla_odswiezania(praca_cyklu);
}

namespace {

// Wpis startu po zalogowaniu, którego brak, choć ustawienie go chce (Windows: deinstalator usuwa skrót,
// ustawienia zostają, więc po ponownej instalacji nic by się nie uruchamiało), wraca przy starcie.
void przywroc_start_po_zalogowaniu() {
    const auto wynik = start_po_zalogowaniu::przywroc([]() -> std::optional<start_po_zalogowaniu::Ustawienie> {
        const std::optional<std::string> start = config::odczyt_bazy(config::Klucz::uruchamiaj_po_zalogowaniu);
        if (!start) {
            return std::nullopt;
        }
        return start_po_zalogowaniu::Ustawienie{
            *start == "TAK", config::odczyt_bazy(config::Klucz::pelny_ekran_po_zalogowaniu) == "TAK"};
    });
    if (wynik) {
        dziennik::wypisz(std::visit([](const auto& w) { return w.opis; }, *wynik));
    }
}

// Kroki startu na wątku startowym, potem pętla odświeżania bez końca, gdy okno już jest.
void watek_startowy(const std::function<void()>& uruchom_gui, const std::shared_future<void>& okno_zbudowane) {
    // Próba połączenia; jej wynik się nie liczy, widać ją tylko w dzienniku i powiadomieniu.
    odczyt_statusow::odczyt_statusow_proces();
    config::tworzenie_bazy();
    config::dodanie_kolejnych(config::Klucz::odczekanie, "5");
    config::dodanie_kolejnych(config::Klucz::limit_zapytan, "60");
    config::dodanie_kolejnych(config::Klucz::uruchamiaj_po_zalogowaniu, "NIE");
    config::dodanie_kolejnych(config::Klucz::pelny_ekran_po_zalogowaniu, "NIE");
    przywroc_start_po_zalogowaniu();
    wczytaj_limit_zapytan();
    uruchom_gui();
    petla_po_zbudowaniu_okna(okno_zbudowane, update_dane);
}

}  // namespace

int uruchom(const char* nazwa_programu) {
    int argc = 1;
    char* argv[] = {const_cast<char*>(nazwa_programu), nullptr};
    QApplication aplikacja(argc, argv);
    motyw::zastosuj(aplikacja);
    jezyk::zastosuj(aplikacja);
    // Pulpit uruchomiony nie przez uruchamiacz (dwuklik w pliku pulpitu) mówi, skąd go uruchomić, i kończy
    // się, zanim cokolwiek utworzy (plik ustawień, dane).
    if (!droga_startu::moze_dzialac()) {
        powiadomienie::pokaz(droga_startu::tytul_odmowy, droga_startu::tresc_odmowy);
        QTimer::singleShot(powiadomienie::czas_ms + 300, &aplikacja, &QCoreApplication::quit);
        QApplication::exec();
        return 1;
    }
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
    // Pętla odświeżania rusza dopiero wtedy, gdy okno z kafelkami jest zbudowane.
    QEventLoop przed_startem;
    std::promise<void> okno_zbudowane;
    std::thread(watek_startowy,
                [&przed_startem] { watek_gui::wyslij([&przed_startem] { przed_startem.quit(); }); },
                okno_zbudowane.get_future().share())
        .detach();
    przed_startem.exec();

    start([&okno_zbudowane] { okno_zbudowane.set_value(); });
    // Koniec od razu: nic nie jest zatrzymywane ani sprzątane, pozostałe wątki kończą się z procesem.
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace zelvano
