// Położenie okna w Windows: menedżer okien to sam system, który każdą zmianę miejsca zgłasza oknu
// (WM_MOVE), więc położenie według Qt jest położeniem według serwera okien.
#include "polozenie_okna.h"

#include <QGuiApplication>
#include <QWidget>

namespace polozenie_okna {

std::optional<QPoint> srodek(const QWidget* okno) {
    if (!okno || QGuiApplication::platformName() != QLatin1String("windows") ||
        !okno->testAttribute(Qt::WA_WState_Created)) {
        return std::nullopt;
    }
    return okno->mapToGlobal(QPoint(okno->width() / 2, okno->height() / 2));
}

std::optional<QPoint> srodek_okna_procesu(qint64) {
    return std::nullopt;
}

// Qt bierze obszar roboczy każdego monitora od systemu (bez paska zadań).
std::optional<QRect> obszar_roboczy(const QRect&) {
    return std::nullopt;
}

}  // namespace polozenie_okna
