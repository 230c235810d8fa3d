#include "dzwiek.h"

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
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>

#include "zastepstwo.h"

namespace dzwiek {
namespace {

using zegar = std::chrono::steady_clock;

// Tyle może trwać połączenie z serwerem dźwięku i przygotowanie strumienia, zanim zacznie grać.
constexpr std::chrono::milliseconds limit_polaczenia{5000};
// Zapas ponad długość nagrania, zanim odtwarzanie uzna się za zawieszone.
constexpr std::chrono::milliseconds zapas_odtwarzania{5000};
// Najdłuższy czas jednego czekania pętli na serwer: granice czasu sprawdzane są co najmniej tak często.
constexpr std::chrono::milliseconds najdluzsze_czekanie{1000};
// Większego pliku nie wczytuje się do pamięci (dzwonek ma ułamek sekundy).
constexpr std::size_t najwiekszy_plik = 16 * 1024 * 1024;

// Nazwa aplikacji i strumienia w mikserze oraz ikona z motywu ikon (ta sama co we wpisie menu).
constexpr const char* nazwa_w_mikserze = "Zelvano";
constexpr const char* ikona_w_mikserze = "zelvano";

zastepstwo::Miejsce<Odtwarzacz> odtwarzacz_testow;

struct Nagranie {
    pa_sample_spec format{};
    std::string probki;  // same pełne ramki bloku "data"
};

// Liczba bez znaku zapisana od najmłodszego bajtu; wywołujący sprawdził, że bajty są w napisie.
std::uint32_t liczba_le(const std::string& bajty, std::size_t od, int ile) {
    std::uint32_t wynik = 0;
    for (int i = ile - 1; i >= 0; --i) {
        wynik = (wynik << 8) | static_cast<unsigned char>(bajty[od + static_cast<std::size_t>(i)]);
    }
    return wynik;
}

// Format z bloku "fmt " (tresc: jego bajty). Nic, gdy to nie PCM 8 albo 16 bitów, mono albo stereo.
std::optional<pa_sample_spec> format_wav(const std::string& bajty, std::size_t tresc, std::uint32_t rozmiar) {
    if (rozmiar < 16) {
        return std::nullopt;
    }
    const std::uint32_t kodowanie = liczba_le(bajty, tresc, 2);
    const std::uint32_t kanaly = liczba_le(bajty, tresc + 2, 2);
    const std::uint32_t czestotliwosc = liczba_le(bajty, tresc + 4, 4);
    const std::uint32_t wyrownanie = liczba_le(bajty, tresc + 12, 2);
    const std::uint32_t bity = liczba_le(bajty, tresc + 14, 2);
    if (kodowanie != 1 || (kanaly != 1 && kanaly != 2) || (bity != 8 && bity != 16) ||
        wyrownanie != kanaly * bity / 8) {
        return std::nullopt;
    }
    pa_sample_spec format{};
    format.format = bity == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    format.rate = czestotliwosc;
    format.channels = static_cast<std::uint8_t>(kanaly);
    if (!pa_sample_spec_valid(&format)) {
        return std::nullopt;
    }
    return format;
}

// Plik RIFF/WAVE: format z bloku "fmt " i próbki z następującego po nim bloku "data". Nic, gdy pliku nie da
// się przeczytać, jest za duży, bloku brak, blok wychodzi poza plik albo danych nie ma ani na jedną ramkę.
std::optional<Nagranie> wczytaj_wav(const std::string& sciezka) {
    std::ifstream plik(sciezka, std::ios::binary);
    if (!plik) {
        return std::nullopt;
    }
    std::string bajty;
    char kawalek[64 * 1024];
    while (plik.read(kawalek, sizeof kawalek) || plik.gcount() > 0) {
        bajty.append(kawalek, static_cast<std::size_t>(plik.gcount()));
        if (bajty.size() > najwiekszy_plik) {
            return std::nullopt;
        }
    }
    if (plik.bad() || bajty.size() < 12 || bajty.compare(0, 4, "RIFF") != 0 || bajty.compare(8, 4, "WAVE") != 0) {
        return std::nullopt;
    }
    std::optional<pa_sample_spec> format;
    std::size_t pozycja = 12;
    while (bajty.size() - pozycja >= 8) {
        const std::size_t tresc = pozycja + 8;
        const std::uint32_t rozmiar = liczba_le(bajty, pozycja + 4, 4);
        if (rozmiar > bajty.size() - tresc) {
            return std::nullopt;
        }
        if (bajty.compare(pozycja, 4, "fmt ") == 0) {
            format = format_wav(bajty, tresc, rozmiar);
            if (!format) {
                return std::nullopt;
            }
        } else if (bajty.compare(pozycja, 4, "data") == 0) {
            if (!format) {
                return std::nullopt;
            }
            const std::size_t ramka = pa_frame_size(&*format);
            const std::size_t dlugosc = rozmiar / ramka * ramka;
            if (dlugosc == 0) {
                return std::nullopt;
            }
            return Nagranie{*format, bajty.substr(tresc, dlugosc)};
        }
        // Blok o nieparzystej długości ma bajt wyrównania; za ostatnim blokiem może go zabraknąć.
        pozycja = std::min(bajty.size(), tresc + rozmiar + (rozmiar % 2));
    }
    return std::nullopt;
}

enum class Stan { trwa, zagrane, blad };

// Jedno odtworzenie: nagranie, ile z niego wysłano, strumień i wynik. Wywołania zwrotne biblioteki
// dostają wskaźnik na nie i działają na wątku odtwarzania (w pa_mainloop_dispatch).
struct Gra {
    const Nagranie* nagranie = nullptr;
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
        pa_stream_new_with_proplist(polaczenie, nazwa_w_mikserze, &gra.nagranie->format, nullptr, wlasciwosci);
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

// Gra nagranie przez własną pętlę biblioteki na wątku wywołującym, do wyniku albo granicy czasu.
bool zagraj(const Nagranie& nagranie) {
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
    // Bez serwera połączenie kończy się od razu błędem: serwera dźwięku się tu nie uruchamia.
    if (!polaczenie) {
        gra.stan = Stan::blad;
    } else {
        pa_context_set_state_callback(polaczenie, stan_polaczenia, &gra);
        if (pa_context_connect(polaczenie, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            gra.stan = Stan::blad;
        }
    }
    const auto dlugosc = std::chrono::microseconds(pa_bytes_to_usec(nagranie.probki.size(), &nagranie.format));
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

}  // namespace

bool odtworz(const std::string& sciezka) {
    const std::optional<Nagranie> nagranie = wczytaj_wav(sciezka);
    return nagranie && zagraj(*nagranie);
}

void odtworz_w_tle(const std::string& sciezka) {
    const auto odtwarzacz = zastepstwo::obecny(odtwarzacz_testow);
    try {
        std::thread([odtwarzacz, sciezka] {
            if (odtwarzacz) {
                (*odtwarzacz)(sciezka);
            } else {
                odtworz(sciezka);
            }
        }).detach();
    } catch (const std::system_error&) {
        // Bez nowego wątku nie ma dźwięku; reszta odświeżania idzie dalej.
    }
}

void ustaw_odtwarzacz(Odtwarzacz odtwarzacz) {
    zastepstwo::ustaw_funkcje(odtwarzacz_testow, std::move(odtwarzacz));
}

}  // namespace dzwiek
