// Okno pulpitu na ekranie X (DISPLAY, także XWayland) przez xcb i prośby EWMH do menedżera okien:
// _NET_ACTIVE_WINDOW (na wierzch) i _NET_WM_STATE z _NET_WM_STATE_FULLSCREEN (pełny ekran).
#include "okno.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace okno {
namespace {

using namespace std::chrono_literals;

// Jedno połączenie z ekranem X z oknem głównym (korzeniem) ekranu domyślnego.
struct Ekran {
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> polaczenie{nullptr, &xcb_disconnect};
    xcb_window_t korzen = XCB_WINDOW_NONE;

    xcb_connection_t* c() const { return polaczenie.get(); }

    xcb_atom_t atom(const char* nazwa) const {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> odpowiedz(
            xcb_intern_atom_reply(c(), xcb_intern_atom(c(), 0, static_cast<uint16_t>(std::strlen(nazwa)), nazwa),
                                  nullptr),
            &std::free);
        return odpowiedz ? odpowiedz->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    using Wlasnosc = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;
    Wlasnosc wlasnosc(xcb_window_t okno, xcb_atom_t nazwa, xcb_atom_t typ, uint32_t dlugosc) const {
        return Wlasnosc(xcb_get_property_reply(c(), xcb_get_property(c(), 0, okno, nazwa, typ, 0, dlugosc), nullptr),
                        &std::free);
    }

    // Wartości 32-bitowe własności (okna, atomy, liczby); puste, gdy jej nie ma albo ma inny format.
    std::vector<uint32_t> wartosci(xcb_window_t okno, xcb_atom_t nazwa, xcb_atom_t typ, uint32_t dlugosc) const {
        const Wlasnosc w = wlasnosc(okno, nazwa, typ, dlugosc);
        if (!w || w->format != 32) {
            return {};
        }
        const auto* dane = static_cast<const uint32_t*>(xcb_get_property_value(w.get()));
        return {dane, dane + xcb_get_property_value_length(w.get()) / 4};
    }

    // Prośba do menedżera okien o okno (wiadomość klienta do korzenia, jak w EWMH).
    bool popros(xcb_window_t okno, xcb_atom_t typ, const uint32_t (&dane)[5]) const {
        xcb_client_message_event_t zdarzenie{};
        zdarzenie.response_type = XCB_CLIENT_MESSAGE;
        zdarzenie.format = 32;
        zdarzenie.window = okno;
        zdarzenie.type = typ;
        std::memcpy(zdarzenie.data.data32, dane, sizeof dane);
        xcb_send_event(c(), 0, korzen, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&zdarzenie));
        return xcb_flush(c()) > 0;
    }
};

std::optional<Ekran> polacz() {
    int numer_ekranu = 0;
    Ekran ekran;
    ekran.polaczenie.reset(xcb_connect(nullptr, &numer_ekranu));
    if (xcb_connection_has_error(ekran.c())) {
        return std::nullopt;
    }
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(ekran.c()));
    for (int i = 0; i < numer_ekranu && iterator.rem > 0; ++i) {
        xcb_screen_next(&iterator);
    }
    if (iterator.rem <= 0) {
        return std::nullopt;
    }
    ekran.korzen = iterator.data->root;
    return ekran;
}

// Okno procesu z listy okien menedżera (_NET_CLIENT_LIST, po _NET_WM_PID): to o tytule "Zelvano", a bez
// niego (gdy nie tylko_glowne) pierwsze znalezione.
std::optional<xcb_window_t> okno_procesu(const Ekran& ekran, pid_t pid, bool tylko_glowne) {
    const xcb_atom_t pid_okna = ekran.atom("_NET_WM_PID");
    const xcb_atom_t nazwa_okna = ekran.atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = ekran.atom("UTF8_STRING");
    std::optional<xcb_window_t> wybrane;
    for (const xcb_window_t okno : ekran.wartosci(ekran.korzen, ekran.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096)) {
        if (ekran.wartosci(okno, pid_okna, XCB_ATOM_CARDINAL, 1) != std::vector<uint32_t>{static_cast<uint32_t>(pid)}) {
            continue;
        }
        const Ekran::Wlasnosc n = ekran.wlasnosc(okno, nazwa_okna, utf8, 64);
        const bool glowne = n && std::string(static_cast<const char*>(xcb_get_property_value(n.get())),
                                             static_cast<size_t>(xcb_get_property_value_length(n.get()))) == "Zelvano";
        if (glowne) {
            return okno;
        }
        if (!wybrane && !tylko_glowne) {
            wybrane = okno;
        }
    }
    return wybrane;
}

// Menedżer okien potrafi pominąć pojedynczą prośbę (openbox przy zminimalizowanym oknie, w części prób),
// więc idzie ona co 100 ms, aż skutek będzie widać, najwyżej przez 2 s.
template <typename Prosba, typename Skutek>
bool ponawiaj(const Prosba& prosba, const Skutek& skutek) {
    for (int proba = 0; proba < 20; ++proba) {
        if (!prosba()) {
            return false;
        }
        std::this_thread::sleep_for(100ms);
        if (skutek()) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool podnies(pid_t pid) {
    if (pid <= 0) {
        return false;
    }
    const std::optional<Ekran> ekran = polacz();
    if (!ekran) {
        return false;
    }
    const xcb_atom_t aktywne = ekran->atom("_NET_ACTIVE_WINDOW");
    // Na wierzch idzie też inne okno procesu (np. okno ustawień), gdy głównego jeszcze nie ma.
    const std::optional<xcb_window_t> okno = okno_procesu(*ekran, pid, false);
    if (aktywne == XCB_ATOM_NONE || !okno) {
        return false;
    }
    // Prośba jak od paska zadań (źródło 2): użytkownik sam chciał tego okna, wybierając program z menu.
    return ponawiaj([&] { return ekran->popros(*okno, aktywne, {2, XCB_CURRENT_TIME, 0, 0, 0}); },
                    [&] {
                        return ekran->wartosci(ekran->korzen, aktywne, XCB_ATOM_WINDOW, 1) ==
                               std::vector<uint32_t>{*okno};
                    });
}

bool pelny_ekran(pid_t pid, std::chrono::milliseconds czekanie, const std::atomic<bool>& przerwij) {
    if (pid <= 0) {
        return false;
    }
    const std::optional<Ekran> ekran = polacz();
    if (!ekran) {
        return false;
    }
    const xcb_atom_t stan = ekran->atom("_NET_WM_STATE");
    const xcb_atom_t pelny = ekran->atom("_NET_WM_STATE_FULLSCREEN");
    if (stan == XCB_ATOM_NONE || pelny == XCB_ATOM_NONE) {
        return false;
    }
    std::optional<xcb_window_t> okno;
    const auto termin = std::chrono::steady_clock::now() + czekanie;
    // Tylko okno główne: powiadomienie próby połączenia (np. po zalogowaniu, zanim jest sieć) pojawia się
    // przed nim i pełny ekran dla niego nic by nie dał.
    while (!(okno = okno_procesu(*ekran, pid, true))) {
        if (przerwij || std::chrono::steady_clock::now() >= termin) {
            return false;
        }
        std::this_thread::sleep_for(100ms);
    }
    const auto na_pelnym = [&] {
        const std::vector<uint32_t> stany = ekran->wartosci(*okno, stan, XCB_ATOM_ATOM, 64);
        return std::find(stany.begin(), stany.end(), pelny) != stany.end();
    };
    if (na_pelnym()) {
        return true;
    }
    // Dodanie (1), nie przełączenie: powtórzona prośba nie zdejmuje pełnego ekranu. Źródło 2 jak wyżej:
    // o pełny ekran prosił użytkownik, włączając go w ustawieniach startu po zalogowaniu.
    return ponawiaj([&] { return !przerwij && ekran->popros(*okno, stan, {1, pelny, 0, 2, 0}); }, na_pelnym);
}

}  // namespace okno
