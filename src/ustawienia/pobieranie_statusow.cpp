#include "pobieranie_statusow.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "elementy_okna.h"
#include "liczby.h"
#include "liczenie_dziennika.h"
#include "limit_zapytan.h"
#include "odczyt_statusow.h"
#include "opis_limitu.h"
#include "pole_tokena.h"
#include "powiadomienie.h"
#include "ustawienia.h"

namespace pobieranie_statusow {
namespace {

// Stałe teksty: linie "Pobrane statusy: …" bajt w bajt, bo po nich czytelnicy dziennika poznają przebieg
// otwarcia okna.

// Komunikat usługi z ostatniego pobrania listy, na które odpowiedziała "ERROR" (np. zły token); linia
// pod limitem pokazuje go zamiast wyliczenia, aż do następnego udanego pobrania.
std::optional<std::string> blad_uslugi;

// Pobranie, któremu nie pozwolił limit zapytań, idzie jeszcze raz samo, gdy w limicie znów jest miejsce
// (dziecko okna: ponawia tylko, dopóki okno jest otwarte).
QTimer* ponowne_pobranie = nullptr;

// Najdłuższa przerwa między sprawdzeniami limitu przed ponownym pobraniem: limit liczy czas swoim zegarem,
// więc zegar QTimer tylko co jakiś czas pyta, czy miejsce już jest.
constexpr int najdluzej_do_sprawdzenia_ms = 500;

// Odpowiedź "ERROR" zostawia komunikat usługi w linii pod limitem, udane pobranie go zdejmuje; pobranie bez
// odpowiedzi usługi (połączenie, nieczytelna tresc) niczego tu nie zmienia.
void zapamietaj_blad_uslugi(const odczyt_statusow::Wynik& wynik) {
    if (wynik.blad_uslugi) {
        blad_uslugi = wynik.blad_uslugi;
    } else if (wynik.wybory) {
        blad_uslugi.reset();
    }
    odswiez_opis_limitu();
}

void zaplanuj_ponowne_pobranie() {
    if (!ponowne_pobranie) {
        return;
    }
    const long long za = limit_zapytan::do_miejsca_okna().count();
    ponowne_pobranie->start(static_cast<int>(std::clamp<long long>(za, 1, najdluzej_do_sprawdzenia_ms)));
}

// Nowe wybory czterech list statusów z pobrania po przerwie w pisaniu albo z ponownego pobrania.
void zamien_wybory_statusow(const Pobranie& pobranie) {
    if (std::holds_alternative<Pominiete>(pobranie)) {
        return;  // wybory zostają, jakie były
    }
    const auto* wybory = std::get_if<std::optional<std::vector<std::string>>>(&pobranie);
    const QStringList nowe =
        wybory && *wybory ? elementy_okna::jako_lista(**wybory) : QStringList{elementy_okna::nieaktywne};
    for (int n = 1; n <= 4; ++n) {
        if (QComboBox* lista = elementy_okna::lista_statusu(n)) {
            elementy_okna::zamien_wybory(lista, nowe);
        }
    }
}

// Ponowne pobranie po odmowie limitu. Gdy użytkownik właśnie pisze token, pobierze go przerwa w pisaniu.
void ponow_pobranie() {
    if (!ustawienia::okno_ustawienia || pole_tokena::pisze_sie()) {
        return;
    }
    zamien_wybory_statusow(pobierz(true));
}

}  // namespace

void przygotuj(QWidget* okno) {
    ponowne_pobranie = new QTimer(okno);
    ponowne_pobranie->setSingleShot(true);
    QObject::connect(ponowne_pobranie, &QTimer::timeout, [] { ponow_pobranie(); });
}

Pobranie pobierz(bool po_cichu) {
    const std::optional<std::string> token = pole_tokena::token_z_pola();
    if (!token || token->empty()) {
        if (ponowne_pobranie) {
            ponowne_pobranie->stop();
        }
        blad_uslugi.reset();
        odswiez_opis_limitu();
        return Bez_tokenu{};
    }
    limit_zapytan::Zgoda zgoda = limit_zapytan::zajmij(limit_zapytan::Kto::okno);
    if (const auto* przerwa = std::get_if<limit_zapytan::Przerwa>(&zgoda)) {
        if (!po_cichu) {
            powiadomienie::pokaz(ustawienia::tytul_limitu,
                                 QString::fromUtf8(ustawienia::tresc_przerwy) +
                                     QString::fromStdString(limit_zapytan::godzina_proby(*przerwa)));
        }
        zaplanuj_ponowne_pobranie();
        return Pominiete{};
    }
    if (std::holds_alternative<limit_zapytan::Pelny>(zgoda)) {
        if (!po_cichu) {
            powiadomienie::pokaz(ustawienia::tytul_limitu, ustawienia::tresc_pelnego_limitu);
        }
        zaplanuj_ponowne_pobranie();
        return Pominiete{};
    }
    if (ponowne_pobranie) {
        ponowne_pobranie->stop();
    }
    elementy_okna::Kursor_oczekiwania kursor;
    odczyt_statusow::Wynik wynik = odczyt_statusow::pobierz(std::move(std::get<limit_zapytan::Miejsce>(zgoda)));
    zapamietaj_blad_uslugi(wynik);
    return std::move(wynik.wybory);
}

std::string opis_wyniku(const Pobranie& pobranie) {
    if (std::holds_alternative<Pominiete>(pobranie)) {
        return "Pobrane statusy: brak, nie wysłano zapytania (limit zapytań)";
    }
    if (std::holds_alternative<Bez_tokenu>(pobranie)) {
        return "Pobrane statusy: brak, nie wysłano zapytania (brak tokenu)";
    }
    // Znaki nowej linii w nazwach wypisuje z ucieczką dziennik.
    const auto& wybory = std::get<std::optional<std::vector<std::string>>>(pobranie);
    if (!wybory) {
        return "Pobrane statusy: brak, nie udało się pobrać listy";
    }
    std::string linia = "Pobrane statusy: [";
    for (size_t i = 0; i < wybory->size(); ++i) {
        if (i > 0) {
            linia += ", ";
        }
        linia += (*wybory)[i];
    }
    linia += "]";
    return linia;
}

QStringList wybory(const Pobranie& pobranie) {
    const auto* pobrana = std::get_if<std::optional<std::vector<std::string>>>(&pobranie);
    return pobrana && *pobrana ? elementy_okna::jako_lista(**pobrana) : QStringList{};
}

void po_przerwie_w_pisaniu() {
    zamien_wybory_statusow(pobierz());
}

void odswiez_opis_limitu() {
    using ustawienia::limit_zapytan_label_1_combo;
    using ustawienia::odczekanie_label_1_combo;
    if (!ustawienia::limit_zapytan_opis || !odczekanie_label_1_combo || !limit_zapytan_label_1_combo) {
        return;
    }
    ustawienia::limit_zapytan_opis->setText(elementy_okna::tekst(opis_limitu::tekst(
        blad_uslugi, limit_zapytan::ostatni_cykl(),
        liczby::sekundy_odczekania(odczekanie_label_1_combo->currentText().toStdString()),
        limit_zapytan::limit_z_ustawienia(limit_zapytan_label_1_combo->currentText().toStdString()),
        liczenie_dziennika::tryb())));
}

void wyzeruj() {
    blad_uslugi.reset();
    ponowne_pobranie = nullptr;
}

}  // namespace pobieranie_statusow
