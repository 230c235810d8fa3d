/*
 * Plays a notification WAV: odtworz reads it with dzwiek_wav::wczytaj and blocks while the system
 * player plays it, and odtworz_w_tle does the same on a detached thread unless a test player is
 * set through ustaw_odtwarzacz.
 */
#include "dzwiek.h"

#include <optional>
#include <system_error>
#include <thread>

#include "dzwiek_wav.h"
#include "odtwarzacz_dzwieku.h"
#include "zastepstwo.h"

namespace dzwiek {
namespace {

zastepstwo::Miejsce<Odtwarzacz> odtwarzacz_testow;

}  // namespace

bool odtworz(const std::string& sciezka) {
    const std::optional<dzwiek_wav::Nagranie> nagranie = dzwiek_wav::wczytaj(sciezka);
    return nagranie && odtwarzacz_dzwieku::zagraj(*nagranie);
}
void odtworz_w_tle(const std::string& sciezka) {
    // Looked up on the calling thread; the lambda then captures its own copy of this result and of
    // the path.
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
