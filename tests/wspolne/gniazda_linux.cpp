// Gniazda podróbki usługi, Linux (POSIX).
#include "gniazda.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gniazda {

// Both options are set with their return values ignored, so a failed setsockopt leaves the
// connection on system defaults instead of failing it.
void ustaw_opcje(Gniazdo gniazdo) {
    const int g = static_cast<int>(gniazdo);
    int tak = 1;
    ::setsockopt(g, SOL_SOCKET, SO_REUSEADDR, &tak, sizeof tak);
    ::setsockopt(g, IPPROTO_TCP, TCP_NODELAY, &tak, sizeof tak);
}

void zerwij(Gniazdo gniazdo) {
    ::shutdown(static_cast<int>(gniazdo), SHUT_RDWR);
}

// poll czekającego wątku wraca po shutdown od razu.
void rozlacz(Gniazdo gniazdo) {
    // A single shutdown is enough here, so the call returns at once, well within the one-second
    // bound.
    zerwij(gniazdo);
}

bool porty_polaczenia(Gniazdo gniazdo, int& lokalny, int& zdalny) {
    sockaddr_in drugi{};
    sockaddr_in swoj{};
    socklen_t dl_drugi = sizeof drugi;
    socklen_t dl_swoj = sizeof swoj;
    const int g = static_cast<int>(gniazdo);
    // getpeername fails on a socket with no connected peer, and the family check rejects IPv6, so
    // both cases give false with lokalny and zdalny left untouched.
    if (::getpeername(g, reinterpret_cast<sockaddr*>(&drugi), &dl_drugi) != 0 ||
        ::getsockname(g, reinterpret_cast<sockaddr*>(&swoj), &dl_swoj) != 0 || drugi.sin_family != AF_INET) {
        return false;
    }
    lokalny = ntohs(swoj.sin_port);
    zdalny = ntohs(drugi.sin_port);
    return true;
}

// sin_port stays 0, so bind lets the kernel pick a free port, which getsockname reads back;
// without listen, connections to it are refused, and SOCK_CLOEXEC keeps child processes from
// holding it open.
Gniazdo zajmij_port(int& port) {
    const int g = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t dlugosc = sizeof adres;
    if (g < 0 || ::bind(g, reinterpret_cast<sockaddr*>(&adres), sizeof adres) != 0 ||
        ::getsockname(g, reinterpret_cast<sockaddr*>(&adres), &dlugosc) != 0) {
        if (g >= 0) {
            ::close(g);
        }
        return -1;
    }
    port = ntohs(adres.sin_port);
    return g;
}

void zwolnij(Gniazdo gniazdo) {
    // Negative values, such as -1 from a failed zajmij_port, are skipped.
    if (gniazdo >= 0) {
        ::close(static_cast<int>(gniazdo));
    }
}

std::string nazwa_hosta() {
    return "127.0.0.1";
}

}  // namespace gniazda
