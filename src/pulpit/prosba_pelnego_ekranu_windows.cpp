// Prośba o pełny ekran w Windows: zarejestrowana wiadomość okna, przechwytywana filtrem zdarzeń natywnych Qt
// na wątku GUI; okno, do którego przyszła, dostaje pełny ekran od Qt jak z menu pulpitu.
#include "prosba_pelnego_ekranu.h"

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

#include "protokol.h"

namespace prosba_pelnego_ekranu {
namespace {

class Filtr_prosby : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& rodzaj, void* wiadomosc, qintptr* wynik) override {
        const MSG* msg = static_cast<const MSG*>(wiadomosc);
        if (rodzaj != "windows_generic_MSG" || prosba == 0 || msg->message != prosba) {
            return false;
        }
        if (QWidget* okno = QWidget::find(reinterpret_cast<WId>(msg->hwnd))) {
            QWidget* glowne = okno->window();
            glowne->setWindowState(glowne->windowState() | Qt::WindowFullScreen);
        }
        if (wynik) {
            *wynik = 0;
        }
        return true;
    }

    const UINT prosba = RegisterWindowMessageW(protokol::wiadomosc_pelnego_ekranu);
};

}  // namespace

void przyjmuj(QCoreApplication& aplikacja) {
    // Filtr żyje do końca procesu.
    aplikacja.installNativeEventFilter(new Filtr_prosby);
}

}  // namespace prosba_pelnego_ekranu
