#pragma once
// Obsługa jednego rodzaju zdarzeń Qt danego obiektu funkcją (np. zmiana rozmiaru, puszczenie klawisza).
#include <QEvent>
#include <functional>

class QObject;

namespace zdarzenia {

// Funkcja dostaje zdarzenie, zanim obiekt obsłuży je po swojemu; zwykła obsługa nie jest wstrzymywana.
void przy_zdarzeniu(QObject* cel, QEvent::Type typ, std::function<void(QEvent*)> funkcja);

// Jak wyżej, ale funkcja, która odda true, zatrzymuje zdarzenie: obiekt go już nie dostaje.
void zamiast_zdarzenia(QObject* cel, QEvent::Type typ, std::function<bool(QEvent*)> funkcja);

}  // namespace zdarzenia
