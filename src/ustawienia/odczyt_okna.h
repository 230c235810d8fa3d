#pragma once
// Odczyt okna ustawień klucz po kluczu: wartość z pliku do widżetu, a gdy odczyt zawiedzie, zastępstwo
// zapamiętane jako nieodczytane, dopóki użytkownik sam nie zmieni widżetu. Zapis pyta tu, czy klucz
// pominąć, żeby zastępstwo nie nadpisało wartości w pliku, której nikt nie widział.
#include <QString>

#include "config.h"
#include "zapis_ustawien.h"

class QComboBox;

namespace odczyt_okna {

// Wartość klucza do widżetu (zapis_ustawien::odczytaj, z jego liniami dziennika); gdy odczyt zawiedzie,
// zastepczy, a klucz z tym zastępstwem trafia do nieodczytanych.
QString zapisane(config::Klucz klucz, const char* zastepczy);

// Klucz przestaje być nieodczytany: użytkownik sam zmienił jego widżet, od tej chwili to jego wartość.
void zmieniony(config::Klucz klucz);

// Wybór użytkownika na liście (sygnał activated) to odtąd wartość klucza (zmieniony).
void zmiana_uzytkownika(QComboBox* lista, config::Klucz klucz);

// true, gdy klucza nie zapisujemy, bo widżet pokazuje (biezacy) zastępstwo wartości nieodczytanej przy
// otwarciu (zapis_ustawien::pomija_zastepstwo, z jego linią dziennika).
bool pomija_zastepstwo(zapis_ustawien::Zapisy& zapisy, config::Klucz klucz, const QString& biezacy);

// Nowe okno: żaden klucz nie jest nieodczytany.
void wyzeruj();

}  // namespace odczyt_okna
