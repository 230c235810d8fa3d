// Położenie okna na X11: xcb_translate_coordinates do korzenia ekranu, na połączeniu Qt.
#include "polozenie_okna.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>

namespace polozenie_okna {

std::optional<QPoint> srodek(const QWidget* okno) {
    // Checking WA_WState_Created first keeps winId() below from creating a native window just to
    // answer the query.
    if (!okno || QGuiApplication::platformName() != QLatin1String("xcb") || !okno->testAttribute(Qt::WA_WState_Created)) {
        return std::nullopt;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* polaczenie = x11 ? x11->connection() : nullptr;
    if (!polaczenie) {
        return std::nullopt;
    }
    const xcb_screen_iterator_t ekrany = xcb_setup_roots_iterator(xcb_get_setup(polaczenie));
    if (ekrany.rem <= 0) {
        return std::nullopt;
    }
    // Współrzędne Qt są w pikselach niezależnych od skali; przy skali 1 (X11 bez QT_SCALE_FACTOR) te same.
    const qreal skala = okno->devicePixelRatioF();
    // Translates the window-local point at half the size in device pixels into root coordinates.
    // For example, an 800x600 window at scale 1 asks for (400,300). X11 coordinates are 16-bit,
    // hence the casts.
    const auto ciastko = xcb_translate_coordinates(polaczenie, static_cast<xcb_window_t>(okno->winId()), ekrany.data->root,
                                                   static_cast<int16_t>(okno->width() * skala / 2),
                                                   static_cast<int16_t>(okno->height() * skala / 2));
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> odpowiedz(
        xcb_translate_coordinates_reply(polaczenie, ciastko, nullptr), &std::free);
    if (!odpowiedz) {
        return std::nullopt;
    }
    // Divides back by the scale into Qt's device-independent pixels. For example, dst_x 1920 at
    // scale 2 gives 960.
    return QPoint(static_cast<int>(odpowiedz->dst_x / skala), static_cast<int>(odpowiedz->dst_y / skala));
}

}  // namespace polozenie_okna
