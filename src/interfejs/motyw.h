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

// Stały kolor roli (każda rola ma swój), ten sam przy każdym wywołaniu. Bez stanu i bez aplikacji Qt:
// woła się z każdego wątku, także przed utworzeniem QApplication.
QColor kolor(Rola rola);

// Rodzina czcionki całego interfejsu i kafelków. Bez Ariala w systemie fontconfig podaje w jej miejsce
// Liberation Sans o tych samych wymiarach (zależność pakietu fonts-liberation2).
inline constexpr const char* rodzina_czcionki = "Arial";

// Styl Fusion, paleta motywu i czcionka bezszeryfowa rodziny rodzina_czcionki (w rozmiarze, jaki daje
// platforma) dla całej aplikacji. Czcionki nie bierze z "sans-serif" fontconfiga: w systemie z samymi
// czcionkami Liberation byłaby to Liberation Mono.
void zastosuj(QApplication& aplikacja);

// Kolor tekstu i tła jednego widżetu (np. etykiety na kafelku), tło malowane jak w ustaw_tlo. Widżet
// niepusty, na wątku GUI.
void ustaw_kolory(QWidget* widzet, const QColor& tekst, const QColor& tlo);

// Samo tło jednego widżetu (rola Window jego palety; tekst bez zmian). Widżet maluje je sam
// (autoFillBackground), więc nie prześwituje przez nie tło rodzica. Widżet niepusty, na wątku GUI.
void ustaw_tlo(QWidget* widzet, const QColor& tlo);

// Kolor tła widżetu: rola Window jego palety, własnej (ustaw_tlo, ustaw_kolory) albo
// odziedziczonej po rodzicu i aplikacji. Nic nie zmienia. Widżet niepusty, na wątku GUI.
QColor tlo(const QWidget* widzet);

// Podpowiedź w kolorze roli, z tekstem w kolorze odwrotnym.
void ustaw_podpowiedz(QWidget* widzet, const QString& tekst, Rola rola);

}  // namespace motyw
