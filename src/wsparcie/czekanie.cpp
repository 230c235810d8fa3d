/*
 * Provides sleeping and monotonic time that tests can replace. Each call copies the current
 * replacement from its zastepstwo slot. When no replacement is set, it falls back to
 * std::this_thread::sleep_for or steady_clock::now.
 */
#include "czekanie.h"

#include <thread>

#include "zastepstwo.h"

namespace czekanie {
namespace {

zastepstwo::Miejsce<Usypiacz> usypiacz_testow;
zastepstwo::Miejsce<Zrodlo_czasu> zegar_testow;

}  // namespace

void spij(std::chrono::milliseconds czas) {
    // A replacement receives every duration, zero and negative included, so tests can record them;
    // only the real sleep skips those.
    const auto u = zastepstwo::obecny(usypiacz_testow);
    if (u) {
        (*u)(czas);
    } else if (czas > std::chrono::milliseconds::zero()) {
        std::this_thread::sleep_for(czas);
    }
}

Zegar::time_point teraz() {
    const auto z = zastepstwo::obecny(zegar_testow);
    return z ? (*z)() : Zegar::now();
}

void ustaw_usypiacz(Usypiacz usypiacz) {
    zastepstwo::ustaw_funkcje(usypiacz_testow, std::move(usypiacz));
}

void ustaw_zegar(Zrodlo_czasu zegar) {
    zastepstwo::ustaw_funkcje(zegar_testow, std::move(zegar));
}

}  // namespace czekanie
