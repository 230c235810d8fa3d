/*
 * Puts the calling thread to sleep, unless a test has installed a replacement through
 * ustaw_usypiacz, in which case spij passes the requested time to that function instead.
 */
#include "czekanie.h"

#include <thread>

#include "zastepstwo.h"

namespace czekanie {
namespace {

zastepstwo::Miejsce<Usypiacz> usypiacz_testow;

}  // namespace

void spij(std::chrono::milliseconds czas) {
    const auto u = zastepstwo::obecny(usypiacz_testow);
    if (u) {
        (*u)(czas);
    } else {
        std::this_thread::sleep_for(czas);
    }
}

void ustaw_usypiacz(Usypiacz usypiacz) {
    zastepstwo::ustaw_funkcje(usypiacz_testow, std::move(usypiacz));
}

}  // namespace czekanie
