// Położenie okna na X11: xcb_translate_coordinates do korzenia ekranu, na połączeniu Qt; okna innych procesów
// z listy okien menedżera (_NET_CLIENT_LIST), obszar roboczy monitora z _GTK_WORKAREAS_D<pulpit>.
#include "polozenie_okna.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace polozenie_okna {
namespace {

// Reuses Qt's own xcb connection. It is null on any platform other than xcb, which makes every
// caller return nothing there (Wayland, offscreen).
xcb_connection_t* polaczenie_qt() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The root window of the first screen in the connection setup, or XCB_WINDOW_NONE when the setup
// lists no screens.
xcb_window_t korzen(xcb_connection_t* c) {
    const xcb_screen_iterator_t ekrany = xcb_setup_roots_iterator(xcb_get_setup(c));
    return ekrany.rem > 0 ? ekrany.data->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// only_if_exists is 1, so a name the server does not know yields XCB_ATOM_NONE instead of creating
// the atom. A failed request also gives NONE. The reply is released with free.
xcb_atom_t atom(xcb_connection_t* c, const char* nazwa) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(nazwa)), nazwa), nullptr),
        &std::free);
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

using Wlasnosc = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;
// Reads from offset 0 up to dlugosc 32-bit units without deleting the property. A type mismatch
// gives a reply with format 0, which wartosci rejects.
Wlasnosc wlasnosc(xcb_connection_t* c, xcb_window_t okno, xcb_atom_t nazwa, xcb_atom_t typ, uint32_t dlugosc) {
    return Wlasnosc(xcb_get_property_reply(c, xcb_get_property(c, 0, okno, nazwa, typ, 0, dlugosc), nullptr), &std::free);
}

// Wartości 32-bitowe własności; puste, gdy jej nie ma (także atom XCB_ATOM_NONE) albo ma inny format.
std::vector<uint32_t> wartosci(xcb_connection_t* c, xcb_window_t okno, xcb_atom_t nazwa, xcb_atom_t typ, uint32_t dlugosc) {
    if (nazwa == XCB_ATOM_NONE) {
        return {};
    }
    const Wlasnosc w = wlasnosc(c, okno, nazwa, typ, dlugosc);
    if (!w || w->format != 32) {
        return {};
    }
    const auto* dane = static_cast<const uint32_t*>(xcb_get_property_value(w.get()));
    // The value length is in bytes, so dividing by 4 gives the item count; for example, 12 bytes
    // give three windows.
    return {dane, dane + xcb_get_property_value_length(w.get()) / 4};
}

}  // namespace

std::optional<QPoint> srodek_okna_procesu(qint64 pid) {
    xcb_connection_t* c = polaczenie_qt();
    const xcb_window_t k = c ? korzen(c) : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    // Non-positive pids are rejected, so they never match a _NET_WM_PID value.
    if (k == XCB_WINDOW_NONE || pid <= 0) {
        return std::nullopt;
    }
    const xcb_atom_t pid_okna = atom(c, "_NET_WM_PID");
    const xcb_atom_t nazwa_okna = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    // 4096 units caps the list at 4096 windows.
    std::vector<uint32_t> okna = wartosci(c, k, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
    if (okna.empty()) {
        // Menedżer okien bez listy okien (weston pod XWayland): okna najwyższego poziomu i ich dzieci (okno
        // programu w ramce menedżera).
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> drzewo(
            xcb_query_tree_reply(c, xcb_query_tree(c, k), nullptr), &std::free);
        if (drzewo) {
            const xcb_window_t* dzieci = xcb_query_tree_children(drzewo.get());
            for (int i = 0; i < xcb_query_tree_children_length(drzewo.get()); ++i) {
                okna.push_back(dzieci[i]);
                std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> ramka(
                    xcb_query_tree_reply(c, xcb_query_tree(c, dzieci[i]), nullptr), &std::free);
                if (ramka) {
                    const xcb_window_t* w = xcb_query_tree_children(ramka.get());
                    okna.insert(okna.end(), w, w + xcb_query_tree_children_length(ramka.get()));
                }
            }
        }
    }
    for (const uint32_t okno : okna) {
        // Skips windows whose _NET_WM_PID is missing, has a different format, or differs from pid.
        if (wartosci(c, okno, pid_okna, XCB_ATOM_CARDINAL, 1) != std::vector<uint32_t>{static_cast<uint32_t>(pid)}) {
            continue;
        }
        // Reads at most 64 units (256 bytes) of a UTF8_STRING title, then compares it byte for
        // byte with the exact title.
        const Wlasnosc n = wlasnosc(c, okno, nazwa_okna, utf8, 64);
        if (!n || QByteArray(static_cast<const char*>(xcb_get_property_value(n.get())),
                             xcb_get_property_value_length(n.get())) != "Zelvano") {
            continue;
        }
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, okno), nullptr), &std::free);
        // The first window matching both pid and title decides the result. A failed geometry or
        // translation returns nothing rather than trying further windows.
        if (!g) {
            return std::nullopt;
        }
        // Half the width and height are the centre in the window's own coordinates; for example,
        // an 800x600 window gives (400, 300), which is then mapped to root coordinates.
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> t(
            xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, okno, k, static_cast<int16_t>(g->width / 2), static_cast<int16_t>(g->height / 2)),
                nullptr),
            &std::free);
        if (!t) {
            return std::nullopt;
        }
        // Przy skali 1 (X11 bez QT_SCALE_FACTOR) piksele X są pikselami Qt.
        return QPoint(t->dst_x, t->dst_y);
    }
    return std::nullopt;
}

std::optional<QRect> obszar_roboczy(const QRect& monitor) {
    xcb_connection_t* c = polaczenie_qt();
    const xcb_window_t k = c ? korzen(c) : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    if (k == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    const std::vector<uint32_t> pulpit = wartosci(c, k, atom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 1);
    // The current desktop defaults to 0 when the property is missing; desktop 1 reads
    // _GTK_WORKAREAS_D1.
    const std::string nazwa = "_GTK_WORKAREAS_D" + std::to_string(pulpit.empty() ? 0u : pulpit.front());
    // 4*64 units allow up to 64 rectangles.
    const std::vector<uint32_t> obszary = wartosci(c, k, atom(c, nazwa.c_str()), XCB_ATOM_CARDINAL, 4 * 64);
    // Prostokąty po cztery liczby (x, y, szerokość, wysokość), po jednym na monitor: ten, który najwięcej
    // wspólnego ma z monitorem.
    std::optional<QRect> wynik;
    long long najwiecej = 0;
    // i + 3 < size keeps only complete quadruples; a trailing partial one is ignored.
    for (size_t i = 0; i + 3 < obszary.size(); i += 4) {
        const QRect r(static_cast<int>(obszary[i]), static_cast<int>(obszary[i + 1]), static_cast<int>(obszary[i + 2]),
                      static_cast<int>(obszary[i + 3]));
        const QRect wspolny = r & monitor;
        const long long pole = static_cast<long long>(wspolny.width()) * wspolny.height();
        // The strict comparison keeps the first rectangle on a tie. For example, with monitor
        // (0,0,1920x1080), the rectangle (0,27,1920x1053) overlaps by 1920*1053, while
        // (1920,0,1280x1024) does not overlap at all. The result is the overlap clipped to the
        // monitor, and nothing when no rectangle overlaps.
        if (!wspolny.isEmpty() && pole > najwiecej) {
            najwiecej = pole;
            wynik = wspolny;
        }
    }
    return wynik;
}

std::optional<QPoint> srodek(const QWidget* okno) {
    // Checking the created flag first matters because winId() would otherwise create a native
    // window as a side effect.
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
    // Widget sizes are multiplied by the scale to get device pixels. With ratio 2, a 400x300
    // widget gives offsets (400, 300).
    const auto ciastko = xcb_translate_coordinates(polaczenie, static_cast<xcb_window_t>(okno->winId()), ekrany.data->root,
                                                   static_cast<int16_t>(okno->width() * skala / 2),
                                                   static_cast<int16_t>(okno->height() * skala / 2));
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> odpowiedz(
        xcb_translate_coordinates_reply(polaczenie, ciastko, nullptr), &std::free);
    if (!odpowiedz) {
        return std::nullopt;
    }
    // Dividing back by the scale returns Qt coordinates; the integer cast truncates any fraction.
    return QPoint(static_cast<int>(odpowiedz->dst_x / skala), static_cast<int>(odpowiedz->dst_y / skala));
}

}  // namespace polozenie_okna
