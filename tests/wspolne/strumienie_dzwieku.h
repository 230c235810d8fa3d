// Strumienie odtwarzania widziane przez serwer dźwięku testów: zdarzenia z `pactl subscribe` (linie
// "Event 'new' on sink-input #N" i "Event 'remove' on sink-input #N"), bez zależności od platformy, więc
// tak samo w testach dla Linuksa i pod Wine. Pokazują, czy dwa dźwięki grały naraz, bez mierzenia czasu.
#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <string_view>

namespace strumienie_dzwieku {

struct Strumienie {
    int nowych = 0;          // strumieni otwartych w zdarzeniach
    int najwiecej_naraz = 0;  // najwięcej otwartych w jednej chwili
    int otwarte = 0;         // otwartych po ostatnim zdarzeniu
};

// Strumienie odtwarzania w zdarzeniach serwera, po kolei; zamknięcie strumienia otwartego przed pierwszym
// podanym zdarzeniem nie liczy się. Linie innego rodzaju (klienci, wyjścia, nagrywanie) są pomijane.
inline Strumienie ze_zdarzen(std::string_view zdarzenia) {
    constexpr std::string_view nowy = "Event 'new' on sink-input #";
    constexpr std::string_view usuniety = "Event 'remove' on sink-input #";
    Strumienie s;
    std::set<std::string> otwarte;
    while (!zdarzenia.empty()) {
        const std::size_t koniec = zdarzenia.find('\n');
        std::string_view linia = zdarzenia.substr(0, koniec);
        zdarzenia = koniec == std::string_view::npos ? std::string_view{} : zdarzenia.substr(koniec + 1);
        if (!linia.empty() && linia.back() == '\r') {
            linia.remove_suffix(1);
        }
        if (linia.starts_with(nowy)) {
            otwarte.insert(std::string(linia.substr(nowy.size())));
            ++s.nowych;
            s.najwiecej_naraz = std::max(s.najwiecej_naraz, static_cast<int>(otwarte.size()));
        } else if (linia.starts_with(usuniety)) {
            otwarte.erase(std::string(linia.substr(usuniety.size())));
        }
    }
    s.otwarte = static_cast<int>(otwarte.size());
    return s;
}

}  // namespace strumienie_dzwieku
