/*
 * Wraps a widget in a zero-spacing horizontal layout whose margins supply the outer gap, then
 * places that layout in one grid row spanning kolumn columns.
 */
#include "uklad.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QWidget>

namespace uklad {

void umiesc(QGridLayout* siatka, QWidget* widzet, int kolumna, int wiersz, Qt::Alignment wyrownanie, int odstep_x,
            int odstep_y, int kolumn) {
    // The grid takes ownership of this layout through addLayout, so it is not deleted here.
    auto* komorka = new QHBoxLayout;
    komorka->setContentsMargins(odstep_x, odstep_y, odstep_x, odstep_y);
    komorka->setSpacing(0);
    komorka->addWidget(widzet, 0, wyrownanie);
    siatka->addLayout(komorka, wiersz, kolumna, 1, kolumn);
}

}  // namespace uklad
