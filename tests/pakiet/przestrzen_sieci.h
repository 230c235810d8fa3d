#pragma once
// Pomoce testów instalacji we własnej przestrzeni nazw sieci i montowań (CTest uruchamia je przez
// unshare -mn): pętla zwrotna, która w nowej przestrzeni sieci startuje wyłączona, i podmontowanie pliku
// na miejsce pliku systemu (/etc/hosts, magazyn certyfikatów), widoczne tylko w tej przestrzeni.
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace przestrzen_sieci {

// Włącza interfejs lo tej przestrzeni sieci; false, gdy się nie da (np. bez CAP_NET_ADMIN).
inline bool wlacz_petle_zwrotna() {
    const int gniazdo = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::strcpy(ifr.ifr_name, "lo");
    const bool ok = gniazdo >= 0 && ::ioctl(gniazdo, SIOCGIFFLAGS, &ifr) == 0 &&
                    (ifr.ifr_flags |= IFF_UP, ::ioctl(gniazdo, SIOCSIFFLAGS, &ifr) == 0);
    if (gniazdo >= 0) {
        ::close(gniazdo);
    }
    return ok;
}

// Podmontowuje plik zrodlo na miejsce cel (bind); false z errno, gdy się nie da.
inline bool podmontuj(const std::filesystem::path& zrodlo, const std::filesystem::path& cel) {
    return ::mount(zrodlo.c_str(), cel.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

}  // namespace przestrzen_sieci
