#pragma once
// Pomoce testów instalacji we własnej przestrzeni nazw sieci i montowań (CTest uruchamia je przez
// unshare -mn): pętla zwrotna, która w nowej przestrzeni sieci startuje wyłączona, i podmontowanie pliku
// na miejsce pliku systemu (/etc/hosts, magazyn certyfikatów), widoczne tylko w tej przestrzeni.
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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

// Usługa pod adresem prawdziwej, widziana tylko w tej przestrzeni montowań: api.baselinker.com (i localhost)
// na 127.0.0.1 przez plik hosts zapisany w katalogu i podmontowany na /etc/hosts, a plik_ca (CA podróbki
// usługi) na miejscu systemowego magazynu certyfikatów. Pusty tekst, gdy się udało; inaczej które
// podmontowanie się nie udało, z opisem błędu.
inline std::string usluga_pod_adresem_prawdziwej(const std::filesystem::path& katalog,
                                                 const std::filesystem::path& plik_ca) {
    const std::filesystem::path hosts = katalog / "hosts";
    std::ofstream(hosts) << "127.0.0.1 localhost\n127.0.0.1 api.baselinker.com\n";
    if (!podmontuj(hosts, "/etc/hosts")) {
        return "/etc/hosts: " + std::string(std::strerror(errno));
    }
    if (!podmontuj(plik_ca, "/etc/ssl/certs/ca-certificates.crt")) {
        return "/etc/ssl/certs/ca-certificates.crt: " + std::string(std::strerror(errno));
    }
    return "";
}

}  // namespace przestrzen_sieci
