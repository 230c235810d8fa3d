// Odświeżanie kafelków w każdym cyklu pętli i powiadomienia o wzroście.
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <array>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <variant>

#include "config.h"
#include "czekanie.h"
#include "dziennik.h"
#include "dzwiek.h"
#include "limit_zapytan.h"
#include "liczby.h"
#include "motyw.h"
#include "odczyt_ilosci.h"
#include "watek_gui.h"
#include "zelvano.h"

namespace zelvano {
namespace {

constexpr const char* plik_dzwieku = "data/noty.wav";
constexpr int liczba_mrugniec = 4;
constexpr std::chrono::milliseconds czas_mrugniecia{200};
// Stałe teksty: flaga dźwięku z ustawień i stan połączenia na pasku; bajt w bajt, bo "TAK" zapisuje
// okno ustawień, a "OK" zna użytkownik.
constexpr const char* dzwiek_wlaczony = "TAK";
constexpr const char* tekst_ok = "OK";

using Wyniki = std::array<odczyt_ilosci::Wynik, 4>;

// Poprzednia liczba z tekstu etykiety: tylko same cyfry ("..", pusty tekst i tekst błędu to nie liczba).
std::optional<long long> liczba_z_samych_cyfr(const QString& tekst) {
    return liczby::z_cyfr(tekst.toStdString(), std::numeric_limits<long long>::max());
}

// Wartości date_in_status w kolejności liczenia, w postaci otrzymanego tekstu JSON: "[a, b, c]".
std::string lista_dat(const std::vector<std::string>& daty) {
    std::string linia = "[";
    for (std::size_t i = 0; i < daty.size(); ++i) {
        if (i > 0) {
            linia += ", ";
        }
        linia += daty[i];
    }
    linia += "]";
    return linia;
}

// Kafelek bez wybranego statusu: nowy plik ma pusty id, zapis "NIEAKTYWNE" daje "0". Takiego kafelka
// nie liczy się w usłudze: każde zapytanie zabierałoby miejsce w limicie zapytań, a pusty albo zerowy
// status_id usługa mogłaby wziąć za brak filtra i stronicować całą historię konta.
bool bez_statusu(const std::optional<std::string>& status_id) {
    return status_id && (status_id->empty() || *status_id == "0");
}

bool wzrost(const QString& poprzedni_tekst, const odczyt_ilosci::Wynik& wynik) {
    const auto* ilosc = std::get_if<odczyt_ilosci::Ilosc>(&wynik);
    if (!ilosc) {
        return false;
    }
    const std::optional<long long> poprzednia = liczba_z_samych_cyfr(poprzedni_tekst);
    return poprzednia && ilosc->ilosc > *poprzednia;
}

QString tekst_wyniku(const odczyt_ilosci::Wynik& wynik) {
    if (const auto* ilosc = std::get_if<odczyt_ilosci::Ilosc>(&wynik)) {
        return QString::number(ilosc->ilosc);
    }
    return QString::fromStdString(std::get<odczyt_ilosci::Blad>(wynik).tekst);
}

// Mrugnięcie belki i dźwięk kafelka n (gdy jego flaga to dokładnie "TAK"), każde na własnym wątku.
void powiadom_o_wzroscie(int n) {
    QLabel* belka = status_label(n);
    try {
        std::thread(mrugnanie_belka, belka).detach();
    } catch (const std::system_error&) {
        // Bez wątku nie ma mrugnięcia; kafelek i tak dostaje nową liczbę.
    }
    const std::optional<std::string> flaga = config::odczyt_bazy(config::klucz_status_sound(n));
    if (flaga && *flaga == dzwiek_wlaczony) {
        dzwiek::odtworz_w_tle(plik_dzwieku);
    }
}

}  // namespace

void mrugnanie_belka(QLabel* label) {
    // Słaby uchwyt belki powstaje przy pierwszej zmianie, na wątku GUI, właścicielu belki.
    QPointer<QLabel> belka;
    bool pierwsza = true;
    // Tło belki na wątku GUI; false, gdy belki już nie ma albo aplikacja się kończy.
    const auto ustaw_tlo = [&](const char* kolor) {
        if (!QCoreApplication::instance() || QCoreApplication::closingDown()) {
            return false;
        }
        bool jest = false;
        watek_gui::wykonaj([&] {
            if (pierwsza) {
                belka = label;
                pierwsza = false;
            }
            if (belka) {
                motyw::ustaw_tlo(belka, QColor(kolor));
                jest = true;
            }
        });
        return jest;
    };
    for (int i = 0; i < liczba_mrugniec; ++i) {
        if (!ustaw_tlo(kolor_mrugniecia)) {
            break;
        }
        czekanie::spij(czas_mrugniecia);
        if (!ustaw_tlo(kolor_belki)) {
            break;
        }
        czekanie::spij(czas_mrugniecia);
    }
    // Uchwyt zwalniany tam, gdzie powstał: na wątku GUI.
    if (QCoreApplication::instance() && !QCoreApplication::closingDown()) {
        watek_gui::wykonaj([&] { belka.clear(); });
    }
}

void update_dane() {
    // 1. Wszystkie cztery liczenia, zanim cokolwiek na pulpicie się zmieni.
    // Odmowa usługi za przekroczony limit kończy liczenie cyklu: kafelki jeszcze niepytane dostają ten
    // sam tekst bez pytania, bo każde kolejne zapytanie przedłużałoby blokadę tokena.
    Wyniki wyniki;
    const odczyt_ilosci::Blad* odmowa = nullptr;
    // Kafelek bez statusu ma 0 bez pytania, także po odmowie: jego liczba nie zależy od usługi.
    for (int n = 1; n <= 4; ++n) {
        const std::optional<std::string> status_id = config::odczyt_bazy(config::klucz_status_id(n));
        if (bez_statusu(status_id)) {
            wyniki[n - 1] = odczyt_ilosci::Ilosc{};
            continue;
        }
        if (odmowa) {
            wyniki[n - 1] = *odmowa;
            continue;
        }
        wyniki[n - 1] = odczyt_ilosci::odczyt_ilosci(status_id);
        const auto* blad = std::get_if<odczyt_ilosci::Blad>(&wyniki[n - 1]);
        if (blad && blad->odmowa_limitu) {
            odmowa = blad;
        }
    }

    // 2. Daty wejścia w status zamówień kafelka 1.
    const auto* ilosc_1 = std::get_if<odczyt_ilosci::Ilosc>(&wyniki[0]);
    if (ilosc_1) {
        dziennik::wypisz(lista_dat(ilosc_1->daty_w_statusie));
    }

    // 3. Cykl udany, gdy kafelek 1 się policzył.
    if (ilosc_1) {
        // 4. Poprzednie wartości to obecne teksty etykiet liczb.
        const std::array<QString, 4> poprzednie = watek_gui::wykonaj_z_wynikiem([] {
            std::array<QString, 4> teksty;
            for (int n = 1; n <= 4; ++n) {
                teksty[n - 1] = status_label_ilosc(n)->text();
            }
            return teksty;
        });
        std::array<QString, 4> nowe;
        for (int n = 1; n <= 4; ++n) {
            if (wzrost(poprzednie[n - 1], wyniki[n - 1])) {
                powiadom_o_wzroscie(n);
            }
            nowe[n - 1] = tekst_wyniku(wyniki[n - 1]);
        }
        watek_gui::wykonaj([&nowe] {
            for (int n = 1; n <= 4; ++n) {
                ustaw_liczbe(n, nowe[n - 1]);
            }
            status_label_ilosc_5->setText(tekst_ok);
        });
    } else {
        // 5. Nieudany cykl: puste liczby, na pasku stanu cały tekst błędu kafelka 1, bez powiadomień;
        // po odmowie za limit także chwila następnej próby.
        QString blad = tekst_wyniku(wyniki[0]);
        if (std::get<odczyt_ilosci::Blad>(wyniki[0]).odmowa_limitu) {
            if (const std::optional<limit_zapytan::Przerwa> przerwa = limit_zapytan::przerwa()) {
                blad += QString::fromUtf8(" – ponowna próba o ") +
                        QString::fromStdString(limit_zapytan::godzina_proby(*przerwa));
            }
        }
        watek_gui::wykonaj([&blad] {
            for (int n = 1; n <= 4; ++n) {
                status_label_ilosc(n)->setText(QString());
            }
            status_label_ilosc_5->setText(blad);
        });
    }

    // 6. Na koniec nazwy statusów na belkach, odczytane od nowa; nieczytelna nazwa zostawia dotychczasową.
    std::array<std::optional<std::string>, 4> nazwy;
    for (int n = 1; n <= 4; ++n) {
        nazwy[n - 1] = config::odczyt_bazy(config::klucz_status(n));
    }
    watek_gui::wykonaj([&nazwy] {
        for (int n = 1; n <= 4; ++n) {
            if (nazwy[n - 1]) {
                status_label(n)->setText(QString::fromStdString(*nazwy[n - 1]));
            }
        }
    });
}

}  // namespace zelvano
