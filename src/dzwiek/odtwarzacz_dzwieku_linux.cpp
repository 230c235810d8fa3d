// Odtwarzacz dźwięku w Linuksie: libpulse (asynchroniczne API z własnym pa_mainloop na wątku wywołującym),
// do serwera PulseAudio albo PipeWire z jego protokołem; strumień na wywołanie, nazwany „Zelvano”.
#include "odtwarzacz_dzwieku.h"

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/sample.h>
#include <pulse/stream.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace odtwarzacz_dzwieku {
namespace {

using zegar = std::chrono::steady_clock;

// Tyle może trwać połączenie z serwerem dźwięku i przygotowanie strumienia, zanim zacznie grać.
constexpr std::chrono::milliseconds limit_polaczenia{5000};
// Zapas ponad długość nagrania, zanim odtwarzanie uzna się za zawieszone.
constexpr std::chrono::milliseconds zapas_odtwarzania{5000};
// Najdłuższy czas jednego czekania pętli na serwer: granice czasu sprawdzane są co najmniej tak często.
constexpr std::chrono::milliseconds najdluzsze_czekanie{1000};

// Nazwa aplikacji i strumienia w mikserze oraz ikona z motywu ikon (ta sama co we wpisie menu).
constexpr const char* nazwa_w_mikserze = "Zelvano";
constexpr const char* ikona_w_mikserze = "zelvano";

pa_sample_spec format_pulse(const dzwiek_wav::Nagranie& nagranie) {
    pa_sample_spec format{};
    format.format = nagranie.bity == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    format.rate = nagranie.czestotliwosc;
    format.channels = static_cast<std::uint8_t>(nagranie.kanaly);
    return format;
}

enum class Stan { trwa, zagrane, blad };

// Jedno odtworzenie: nagranie, ile z niego wysłano, strumień i wynik. Wywołania zwrotne biblioteki
// dostają wskaźnik na nie i działają na wątku odtwarzania (w pa_mainloop_dispatch).
struct Gra {
    const dzwiek_wav::Nagranie* nagranie = nullptr;
    pa_sample_spec format{};
    std::size_t wyslane = 0;
    pa_stream* strumien = nullptr;
    Stan stan = Stan::trwa;
};

void po_oproznieniu(pa_stream*, int udane, void* dane) {
    static_cast<Gra*>(dane)->stan = udane ? Stan::zagrane : Stan::blad;
}

// Serwer chce kolejnych bajtów: wysyła, ile chce i ile zostało; po ostatnich prosi o odegranie do końca.
void do_zapisu(pa_stream* strumien, std::size_t ile, void* dane) {
    Gra& gra = *static_cast<Gra*>(dane);
    const std::string& probki = gra.nagranie->probki;
    const std::size_t teraz = std::min(ile, probki.size() - gra.wyslane);
    if (teraz > 0) {
        if (pa_stream_write(strumien, probki.data() + gra.wyslane, teraz, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            gra.stan = Stan::blad;
            return;
        }
        gra.wyslane += teraz;
    }
    if (gra.wyslane == probki.size()) {
        pa_stream_set_write_callback(strumien, nullptr, nullptr);
        pa_operation* oproznienie = pa_stream_drain(strumien, po_oproznieniu, &gra);
        if (!oproznienie) {
            gra.stan = Stan::blad;
            return;
        }
        pa_operation_unref(oproznienie);
    }
}

void stan_strumienia(pa_stream* strumien, void* dane) {
    const pa_stream_state_t stan = pa_stream_get_state(strumien);
    if (stan == PA_STREAM_FAILED || stan == PA_STREAM_TERMINATED) {
        static_cast<Gra*>(dane)->stan = Stan::blad;
    }
}

// Połączenie gotowe: strumień "Zelvano" do domyślnego wyjścia, z rolą dźwięku zdarzenia.
void stan_polaczenia(pa_context* polaczenie, void* dane) {
    Gra& gra = *static_cast<Gra*>(dane);
    const pa_context_state_t stan = pa_context_get_state(polaczenie);
    if (stan == PA_CONTEXT_FAILED || stan == PA_CONTEXT_TERMINATED) {
        gra.stan = Stan::blad;
        return;
    }
    if (stan != PA_CONTEXT_READY || gra.strumien) {
        return;
    }
    pa_proplist* wlasciwosci = pa_proplist_new();
    pa_proplist_sets(wlasciwosci, PA_PROP_MEDIA_NAME, nazwa_w_mikserze);
    pa_proplist_sets(wlasciwosci, PA_PROP_MEDIA_ROLE, "event");
    pa_proplist_sets(wlasciwosci, PA_PROP_APPLICATION_ICON_NAME, ikona_w_mikserze);
    gra.strumien =
        pa_stream_new_with_proplist(polaczenie, nazwa_w_mikserze, &gra.format, nullptr, wlasciwosci);
    pa_proplist_free(wlasciwosci);
    if (!gra.strumien) {
        gra.stan = Stan::blad;
        return;
    }
    pa_stream_set_state_callback(gra.strumien, stan_strumienia, &gra);
    pa_stream_set_write_callback(gra.strumien, do_zapisu, &gra);
    if (pa_stream_connect_playback(gra.strumien, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
        gra.stan = Stan::blad;
    }
}

}  // namespace

// Własna pętla biblioteki na wątku wywołującym, do wyniku albo granicy czasu.
bool zagraj(const dzwiek_wav::Nagranie& nagranie) {
    pa_mainloop* petla = pa_mainloop_new();
    if (!petla) {
        return false;
    }
    pa_proplist* wlasciwosci = pa_proplist_new();
    pa_proplist_sets(wlasciwosci, PA_PROP_APPLICATION_NAME, nazwa_w_mikserze);
    pa_proplist_sets(wlasciwosci, PA_PROP_APPLICATION_ICON_NAME, ikona_w_mikserze);
    pa_context* polaczenie =
        pa_context_new_with_proplist(pa_mainloop_get_api(petla), nazwa_w_mikserze, wlasciwosci);
    pa_proplist_free(wlasciwosci);
    Gra gra;
    gra.nagranie = &nagranie;
    gra.format = format_pulse(nagranie);
    // Bez serwera połączenie kończy się od razu błędem: serwera dźwięku się tu nie uruchamia.
    if (!polaczenie) {
        gra.stan = Stan::blad;
    } else {
        pa_context_set_state_callback(polaczenie, stan_polaczenia, &gra);
        if (pa_context_connect(polaczenie, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            gra.stan = Stan::blad;
        }
    }
    const auto dlugosc = dzwiek_wav::dlugosc(nagranie);
    auto granica = zegar::now() + limit_polaczenia;
    bool gra_od_poczatku = false;
    while (gra.stan == Stan::trwa) {
        // Od gotowego strumienia liczy się czas nagrania z zapasem zamiast czasu połączenia.
        if (!gra_od_poczatku && gra.strumien && pa_stream_get_state(gra.strumien) == PA_STREAM_READY) {
            gra_od_poczatku = true;
            granica = zegar::now() + dlugosc + zapas_odtwarzania;
        }
        const auto zostalo = std::chrono::duration_cast<std::chrono::microseconds>(granica - zegar::now());
        if (zostalo.count() <= 0) {
            gra.stan = Stan::blad;
            break;
        }
        const auto czekanie = std::min<std::chrono::microseconds>(zostalo, najdluzsze_czekanie);
        if (pa_mainloop_prepare(petla, static_cast<int>(czekanie.count())) < 0 || pa_mainloop_poll(petla) < 0 ||
            pa_mainloop_dispatch(petla) < 0) {
            gra.stan = Stan::blad;
        }
    }
    if (gra.strumien) {
        pa_stream_set_state_callback(gra.strumien, nullptr, nullptr);
        pa_stream_set_write_callback(gra.strumien, nullptr, nullptr);
        pa_stream_disconnect(gra.strumien);
        pa_stream_unref(gra.strumien);
    }
    if (polaczenie) {
        pa_context_set_state_callback(polaczenie, nullptr, nullptr);
        pa_context_disconnect(polaczenie);
        pa_context_unref(polaczenie);
    }
    pa_mainloop_free(petla);
    return gra.stan == Stan::zagrane;
}

}  // namespace odtwarzacz_dzwieku
