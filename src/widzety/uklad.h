#pragma once
// Układ okien: pole siatki z odstępem na zewnątrz widżetu, wspólne dla okna głównego i okna ustawień.
#include <Qt>

class QGridLayout;
class QWidget;

namespace uklad {

// Widżet w polu siatki (kolumna, wiersz, na kolumn kolumn) z odstępem na zewnątrz: odstep_x z lewej
// i prawej, odstep_y z góry i z dołu. Wyrównanie puste: widżet wypełnia pole.
void umiesc(QGridLayout* siatka, QWidget* widzet, int kolumna, int wiersz, Qt::Alignment wyrownanie, int odstep_x,
            int odstep_y, int kolumn = 1);

}  // namespace uklad
