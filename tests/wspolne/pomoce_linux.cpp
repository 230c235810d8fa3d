// Pomoce testów zależne od systemu, Linux: katalog tymczasowy (mkdtemp), katalog tylko do odczytu i pełny
// dysk we własnej przestrzeni montowań wątku, blokada pliku ustawień przez proces python3,
// sprawdzenie wpisu pulpitu (desktop-file-validate), pomiar pamięci procesu (/proc/self).
#include "pomoce.h"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

namespace pomoce {

Inny_katalog::Inny_katalog(Rodzaj rodzaj, bool od_razu) : rodzaj(rodzaj), sciezka(std::filesystem::current_path()) {
    auto zawiodlo = [this](const std::string& co) {
        if (errno == EPERM && przestrzen >= 0) {
            powod_pominiecia = "pominięty: " + co + " bez uprawnień (potrzebny root albo CAP_SYS_ADMIN)";
        }
        blad = co + ": " + std::strerror(errno);
    };
    // Zawartość pliku ustawień sprzed montowania (tmpfs przykryje katalog).
    std::string baza;
    if (rodzaj == Rodzaj::pelny_dysk) {
        std::ifstream plik(sciezka / "zelvano.db", std::ios::binary);
        baza.assign(std::istreambuf_iterator<char>(plik), {});
    }
    przestrzen = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    if (przestrzen < 0) {
        zawiodlo("/proc/thread-self/ns/mnt");
        return;
    }
    // Własna przestrzeń montowań tylko dla tego wątku; zmiany nie wychodzą poza nią.
    if (::unshare(CLONE_NEWNS) != 0) {
        zawiodlo("unshare(CLONE_NEWNS)");
        ::close(przestrzen);
        przestrzen = -1;
        return;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        zawiodlo("mount --make-rprivate /");
        return;
    }
    const std::string k = sciezka.string();
    if (rodzaj == Rodzaj::tylko_do_odczytu) {
        if (::mount(k.c_str(), k.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            zawiodlo("mount --bind");
            return;
        }
    } else if (::mount("tmpfs", k.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0) {
        zawiodlo("mount -t tmpfs");
        return;
    }
    // Katalog roboczy wątku wskazywał dotąd katalog pod montowaniem.
    if (::chdir(k.c_str()) != 0) {
        zawiodlo("chdir");
        return;
    }
    if (rodzaj == Rodzaj::pelny_dysk && !baza.empty()) {
        std::ofstream("zelvano.db", std::ios::binary) << baza;
    }
    if (od_razu) {
        dokoncz();
    }
}

bool Inny_katalog::dokoncz() {
    if (!gotowe()) {
        return false;
    }
    const std::string k = sciezka.string();
    if (rodzaj == Rodzaj::tylko_do_odczytu) {
        int kod = 0;
        czekaj_z_petla_qt(
            [&] {
                kod = ::mount(nullptr, k.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0 ? 0 : errno;
                return kod != EBUSY;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(1));
        if (kod != 0) {
            blad = std::string("mount -o remount,ro: ") + std::strerror(kod);
        }
        return gotowe();
    }
    // Zapełnia tmpfs do końca: najpierw dużymi kawałkami, potem po bajcie.
    const int fd = ::open("wypelnienie", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        blad = std::string("wypelnienie: ") + std::strerror(errno);
        return false;
    }
    const std::string kawalek(4096, 'x');
    for (size_t rozmiar : {kawalek.size(), size_t{1}}) {
        while (::write(fd, kawalek.data(), rozmiar) == static_cast<ssize_t>(rozmiar)) {
        }
    }
    ::close(fd);
    return true;
}

void Inny_katalog::zwolnij() const {
    std::error_code e;
    std::filesystem::remove(sciezka / "wypelnienie", e);
}

Inny_katalog::~Inny_katalog() {
    if (przestrzen >= 0) {
        // Powrót do przestrzeni montowań przenosi wątek do jej korzenia: katalog roboczy od nowa.
        if (::setns(przestrzen, CLONE_NEWNS) != 0) {
            std::abort();
        }
        ::close(przestrzen);
        std::error_code e;
        std::filesystem::current_path(sciezka, e);
    }
}

Blokada_innego_procesu::Blokada_innego_procesu(double sekundy, bool wylaczna) {
    const std::string polecenie =
        std::string("python3 -c \"import sqlite3,sys,time\n"
                    "c=sqlite3.connect('zelvano.db',isolation_level=None)\n") +
        (wylaczna ? "c.execute('BEGIN EXCLUSIVE')\n" : "c.execute('BEGIN')\nc.execute('SELECT * FROM sqlite_master').fetchall()\n") +
        "print('zablokowane',flush=True)\n"
        "time.sleep(" + std::to_string(sekundy) + ")\n"
        "c.execute('COMMIT')\"";
    proces = ::popen(polecenie.c_str(), "r");
    char linia[64] = {};
    zalozona = proces && std::fgets(linia, sizeof linia, proces) && std::string(linia) == "zablokowane\n";
}

Blokada_innego_procesu::~Blokada_innego_procesu() {
    zakoncz();
}

void Blokada_innego_procesu::zakoncz() {
    if (proces) {
        ::pclose(proces);
        proces = nullptr;
    }
}

std::string powod_bez_praw_posix() {
    return {};
}

std::string powod_bez_python3() {
    return {};
}

void podstaw_czcionki_systemu() {}
std::filesystem::path wpis_autostartu() {
    return katalog_autostartu() / "zelvano.desktop";
}

std::string powod_bez_wpisu_desktop() {
    return {};
}

std::string powod_bez_strefy_systemu() {
    if (::access("/usr/share/zoneinfo/Europe/Warsaw", R_OK) != 0) {
        return "pominięty: brak pliku strefy /usr/share/zoneinfo/Europe/Warsaw (tzdata)";
    }
    return {};
}


std::string uwagi_do_wpisu(const std::filesystem::path& plik) {
    const std::string polecenie = "desktop-file-validate '" + plik.string() + "' 2>&1";
    FILE* proces = ::popen(polecenie.c_str(), "r");
    if (!proces) {
        return "nie można uruchomić desktop-file-validate";
    }
    std::string wyjscie;
    char bufor[512];
    for (size_t n; (n = std::fread(bufor, 1, sizeof bufor, proces)) > 0;) {
        wyjscie.append(bufor, n);
    }
    const int stan = ::pclose(proces);
    if (stan == 0 && wyjscie.empty()) {
        return {};
    }
    return "desktop-file-validate, stan " + std::to_string(stan) + ": " + wyjscie;
}

namespace {

// Pole /proc/self/status w bajtach.
std::size_t pole_statusu(const std::string& nazwa) {
    std::ifstream plik("/proc/self/status");
    std::string linia;
    while (std::getline(plik, linia)) {
        if (linia.rfind(nazwa + ":", 0) == 0) {
            std::istringstream wartosc(linia.substr(nazwa.size() + 1));
            std::size_t kib = 0;
            wartosc >> kib;
            return kib * 1024;
        }
    }
    return 0;
}

}  // namespace

Pamiec pamiec_procesu() {
    return {pole_statusu("VmRSS"), pole_statusu("VmHWM")};
}

void wyzeruj_szczyt_pamieci() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void przygotuj_pomiar_pamieci() {
    // Duże bloki zawsze przez mmap: zwolnione wracają od razu.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

std::string powod_bez_pomiaru_pamieci() {
    return "";
}

}  // namespace pomoce
