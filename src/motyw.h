#pragma once
// Jasny motyw całego GUI: styl Fusion, jedna paleta i nazwane role kolorów.
#include <QColor>

class QApplication;
class QWidget;

namespace motyw {

enum class Rola {
    tekst,          // zwykły tekst
    niebezpieczny,  // liczby na kafelkach
    jasny,          // napisy na czarnym tle
    drugorzedny,    // tło zwykłych podpowiedzi
    ostrzezenie,    // tło podpowiedzi ostrzegawczej
    odwrotny,       // tekst na tle drugorzędnym i ostrzegawczym
    tlo,            // tło okien i pól
};

QColor kolor(Rola rola);

// Rodzina czcionki całego interfejsu i kafelków. Bez Ariala w systemie fontconfig podaje w jej miejsce
// Liberation Sans o tych samych wymiarach (zależność pakietu fonts-liberation2).
inline constexpr const char* rodzina_czcionki = "Arial";

// Styl Fusion, paleta motywu i czcionka bezszeryfowa rodziny rodzina_czcionki (w rozmiarze, jaki daje
// platforma) dla całej aplikacji. Czcionki nie bierze z "sans-serif" fontconfiga: w systemie z samymi
// czcionkami Liberation byłaby to Liberation Mono.
void zastosuj(QApplication& aplikacja);

// Kolor tekstu i tła jednego widżetu (np. etykiety na kafelku).
void ustaw_kolory(QWidget* widzet, const QColor& tekst, const QColor& tlo);
void ustaw_tlo(QWidget* widzet, const QColor& tlo);
QColor tlo(const QWidget* widzet);

// Podpowiedź w kolorze roli, z tekstem w kolorze odwrotnym.
void ustaw_podpowiedz(QWidget* widzet, const QString& tekst, Rola rola);

}  // namespace motyw
