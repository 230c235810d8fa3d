// Odświeżanie kafelków w każdym cyklu pętli i powiadomienia o wzroście.
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <array>
#include <chrono>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <variant>

#include "config.h"
#include "czekanie.h"
#include "dziennik.h"
#include "dzwiek.h"
#include "liczenie_dziennika.h"
#include "limit_zapytan.h"
#include "liczby.h"
#include "motyw.h"
#include "odczyt_ilosci.h"
#include "token_api.h"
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

// Stałe teksty: podpowiedzi paska stanu, gdy nic nie zostało policzone; bajt w bajt, bo sprawdza je tabela
// stałych tekstów, a nazwy menu są te, które widzi użytkownik.
constexpr const char* tekst_bez_tokenu = "Brak tokena BaseLinker: wpisz go w Opcje → Ustawienia";
constexpr const char* tekst_bez_statusow = "Żaden kafelek nie ma statusu: wybierz statusy w Opcje → Ustawienia";

// Token na ten cykl (token_api::do_wyslania): pusty po oczyszczeniu to brak tokenu, ze znakiem sterującym
// w środku to token, którego się nie wysyła. Nieodczytany z powodu pliku ustawień (zajęty, nieczytelny,
// uszkodzony): kafelki dostają tekst problemu; bez wartości (NULL) zostaje licznikowi.
enum class Token { dobry, brak, ze_znakiem_sterujacym, nieczytelny };

Token stan_tokenu(std::optional<config::Problem>& problem_pliku) {
    const config::Odczyt odczyt = config::odczyt(config::Klucz::token);
    if (odczyt.problem) {
        problem_pliku = odczyt.problem;
        return Token::nieczytelny;
    }
    const std::optional<std::string>& token = odczyt.wartosc;
    if (!token) {
        return Token::dobry;
    }
    switch (token_api::do_wyslania(*token).stan) {
        case token_api::Stan::dobry:
            return Token::dobry;
        case token_api::Stan::brak:
            return Token::brak;
        case token_api::Stan::ze_znakiem_sterujacym:
            break;
    }
    return Token::ze_znakiem_sterujacym;
}

// Wyniki cyklu i kafelek, który rozstrzyga o cyklu: pierwszy ze statusem (zwykle kafelek 1). Gdy żaden
// nie ma statusu, nie ma go wcale, a token mówi, co pokazać zamiast "OK".
// problem_pliku: plik ustawień nie dał się odczytać (dalszych odczytów cykl już nie próbuje, bo każdy
// czekałby na blokadę tak samo); kafelki od tego miejsca i pasek stanu mówią, co z plikiem.
struct Cykl {
    Wyniki wyniki;
    std::optional<int> wiodacy;
    Token token = Token::dobry;
    std::optional<config::Problem> problem_pliku;
};

odczyt_ilosci::Blad blad_pliku(config::Problem problem) {
    return odczyt_ilosci::Blad{std::string(config::tekst_problemu(problem))};
}

// Wszystkie cztery liczenia, zanim cokolwiek na pulpicie się zmieni. Kafelek bez statusu ma 0 bez pytania,
// także po odmowie: jego liczba nie zależy od usługi. Bez tokenu albo z tokenem, którego nie da się
// wysłać, kafelki ze statusem dostają tekst, co zrobić, bez pytania. Statusy kafelków liczy
// liczenie_dziennika, każdy raz na cykl (z dziennika zdarzeń konta, gdzie działa, albo stronicowaniem).
// Odmowa usługi za przekroczony limit kończy liczenie cyklu: kafelki jeszcze niepytane dostają ten sam
// tekst bez pytania, bo każde kolejne zapytanie przedłużałoby blokadę tokena.
Cykl policz_kafelki() {
    Cykl cykl;
    std::array<std::optional<std::string>, 4> ids;
    std::array<bool, 4> do_liczenia{};
    std::vector<std::string> statusy;
    for (int n = 1; n <= 4; ++n) {
        odczyt_ilosci::Wynik& wynik = cykl.wyniki[n - 1];
        const config::Odczyt odczyt_id =
            cykl.problem_pliku ? config::Odczyt{} : config::odczyt(config::klucz_status_id(n));
        if (odczyt_id.problem) {
            cykl.problem_pliku = odczyt_id.problem;
        }
        if (cykl.problem_pliku) {
            // Kafelek, którego id nie odczytano, liczy się jak kafelek ze statusem: o cyklu mówi plik.
            wynik = blad_pliku(*cykl.problem_pliku);
            cykl.wiodacy = cykl.wiodacy.value_or(n);
            continue;
        }
        ids[n - 1] = odczyt_id.wartosc;
        if (bez_statusu(ids[n - 1])) {
            wynik = odczyt_ilosci::Ilosc{};
            continue;
        }
        if (!cykl.wiodacy) {
            // Token czytany dopiero tu: cykl bez kafelka ze statusem nie potrzebuje go do liczenia.
            cykl.wiodacy = n;
            cykl.token = stan_tokenu(cykl.problem_pliku);
        }
        if (cykl.token == Token::nieczytelny) {
            wynik = blad_pliku(*cykl.problem_pliku);
        } else if (cykl.token == Token::brak) {
            wynik = odczyt_ilosci::Blad{tekst_bez_tokenu};
        } else if (cykl.token == Token::ze_znakiem_sterujacym) {
            wynik = odczyt_ilosci::Blad{token_api::tekst_znaku_sterujacego};
        } else {
            do_liczenia[n - 1] = true;
            if (ids[n - 1]) {
                statusy.push_back(*ids[n - 1]);
            }
        }
    }
    if (!cykl.wiodacy) {
        cykl.token = stan_tokenu(cykl.problem_pliku);
    }
    const std::map<std::string, odczyt_ilosci::Wynik> policzone =
        statusy.empty() ? std::map<std::string, odczyt_ilosci::Wynik>{}
                        : liczenie_dziennika::cykl(statusy, liczenie_dziennika::uslugi_uslugi());
    const odczyt_ilosci::Blad* odmowa = nullptr;
    for (const auto& [status, wynik] : policzone) {
        const auto* blad = std::get_if<odczyt_ilosci::Blad>(&wynik);
        if (blad && blad->odmowa_limitu) {
            odmowa = blad;
        }
    }
    for (int n = 1; n <= 4; ++n) {
        if (!do_liczenia[n - 1]) {
            continue;
        }
        if (ids[n - 1]) {
            cykl.wyniki[n - 1] = policzone.at(*ids[n - 1]);
        } else if (odmowa) {
            cykl.wyniki[n - 1] = *odmowa;
        } else {
            // Id, którego nie dało się odczytać: licznik kończy bez zapytania, jak błąd połączenia.
            cykl.wyniki[n - 1] = odczyt_ilosci::odczyt_ilosci(std::nullopt);
        }
    }
    return cykl;
}

// Daty wejścia w status zamówień kafelka 1, gdy się policzył (także kafelka bez statusu: pusta lista).
void wypisz_daty_kafelka_1(const odczyt_ilosci::Wynik& wynik_1) {
    if (const auto* ilosc = std::get_if<odczyt_ilosci::Ilosc>(&wynik_1)) {
        dziennik::wypisz(lista_dat(ilosc->daty_w_statusie));
    }
}

// Liczby kafelków i tekst paska stanu naraz, na wątku GUI.
void ustaw_pulpit(const std::array<QString, 4>& liczby, const QString& pasek) {
    watek_gui::wykonaj([&liczby, &pasek] {
        for (int n = 1; n <= 4; ++n) {
            ustaw_liczbe(n, liczby[n - 1]);
        }
        status_label_ilosc_5->setText(pasek);
    });
}

// Tekst paska stanu po błędzie: cały tekst błędu, a po odmowie za limit także chwila następnej próby.
QString tekst_paska(const odczyt_ilosci::Blad& blad) {
    QString pasek = QString::fromStdString(blad.tekst);
    if (blad.odmowa_limitu) {
        if (const std::optional<limit_zapytan::Przerwa> przerwa = limit_zapytan::przerwa()) {
            pasek += QString::fromUtf8(" – ponowna próba o ") +
                     QString::fromStdString(limit_zapytan::godzina_proby(*przerwa));
        }
    }
    return pasek;
}

// Odmowa za limit w którymkolwiek kafelku cyklu (liczenie kończy się na pierwszej).
const odczyt_ilosci::Blad* odmowa_w_cyklu(const Wyniki& wyniki) {
    for (const odczyt_ilosci::Wynik& wynik : wyniki) {
        const auto* blad = std::get_if<odczyt_ilosci::Blad>(&wynik);
        if (blad && blad->odmowa_limitu) {
            return blad;
        }
    }
    return nullptr;
}

// Udany cykl: poprzednie wartości to obecne teksty etykiet liczb; wzrost powiadamia, potem nowe liczby
// (albo tekst błędu kafelka) i "OK". Gdy odmowa za limit trafiła kafelek za wiodącym, pasek mówi o niej
// (z chwilą następnej próby) zamiast "OK": kafelki bez liczby nie odświeżą się aż do końca przerwy.
void pokaz_udany_cykl(const Wyniki& wyniki) {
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
    const odczyt_ilosci::Blad* odmowa = odmowa_w_cyklu(wyniki);
    ustaw_pulpit(nowe, odmowa ? tekst_paska(*odmowa) : QString(tekst_ok));
}

// Nieudany cykl: puste liczby, na pasku stanu cały tekst błędu kafelka wiodącego, bez powiadomień; po
// odmowie za limit także chwila następnej próby.
void pokaz_nieudany_cykl(const odczyt_ilosci::Blad& blad) {
    ustaw_pulpit({}, tekst_paska(blad));
}

// Żaden kafelek nie ma statusu: zera bez pytania usługi, a pasek mówi, co ustawić (najpierw token).
void pokaz_bez_liczenia(const Cykl& cykl) {
    std::array<QString, 4> zera;
    for (int n = 1; n <= 4; ++n) {
        zera[n - 1] = tekst_wyniku(cykl.wyniki[n - 1]);
    }
    if (cykl.problem_pliku) {
        ustaw_pulpit(zera, QString::fromStdString(std::string(config::tekst_problemu(*cykl.problem_pliku))));
        return;
    }
    const char* podpowiedz = cykl.token == Token::brak                    ? tekst_bez_tokenu
                             : cykl.token == Token::ze_znakiem_sterujacym ? token_api::tekst_znaku_sterujacego
                                                                          : tekst_bez_statusow;
    ustaw_pulpit(zera, QString::fromUtf8(podpowiedz));
}

// Na koniec nazwy statusów na belkach, odczytane od nowa; nieczytelna nazwa zostawia dotychczasową.
void odswiez_nazwy() {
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
    const Cykl cykl = policz_kafelki();
    wypisz_daty_kafelka_1(cykl.wyniki[0]);
    if (!cykl.wiodacy) {
        pokaz_bez_liczenia(cykl);
    } else if (std::holds_alternative<odczyt_ilosci::Ilosc>(cykl.wyniki[*cykl.wiodacy - 1])) {
        pokaz_udany_cykl(cykl.wyniki);
    } else {
        pokaz_nieudany_cykl(std::get<odczyt_ilosci::Blad>(cykl.wyniki[*cykl.wiodacy - 1]));
    }
    // Plik, którego nie dało się odczytać, nie da nazw (każdy odczyt czekałby na blokadę): belki zostają.
    if (!cykl.problem_pliku) {
        odswiez_nazwy();
    }
}

}  // namespace zelvano
