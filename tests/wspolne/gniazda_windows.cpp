// Gniazda podróbki usługi, Windows (Winsock; WSAStartup robi cpp-httplib przy starcie programu).
#include "gniazda.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace gniazda {

namespace {

SOCKET gniazdo_winsock(Gniazdo gniazdo) {
    return static_cast<SOCKET>(gniazdo);
}

}  // namespace

// Bez SO_REUSEADDR: w Winsock pozwala innemu gniazdu związać się z tym samym portem.
void ustaw_opcje(Gniazdo gniazdo) {
    const BOOL tak = TRUE;
    ::setsockopt(gniazdo_winsock(gniazdo), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&tak),
                 sizeof tak);
}

void zerwij(Gniazdo gniazdo) {
    ::shutdown(gniazdo_winsock(gniazdo), SD_BOTH);
}

// Wątek cpp-httplib czeka na następne zapytanie w WSAPoll po 10 ms naraz, do końca czasu bezczynności;
// shutdown własnego gniazda poll nie budzi (pod Wine na pewno). CancelIoEx przerywa czekający poll błędem,
// po którym cpp-httplib samo zamyka połączenie; powtarzane, bo między kolejnymi poll wątek chwilę śpi.
// Koniec, gdy gniazda o tych portach już nie ma (zamknięte przez cpp-httplib): numer gniazda mógł
// wtedy przejść na inne, którego poll przerywać nie wolno.
void rozlacz(Gniazdo gniazdo) {
    zerwij(gniazdo);
    int lokalny = 0;
    int zdalny = 0;
    if (!porty_polaczenia(gniazdo, lokalny, zdalny)) {
        return;
    }
    for (int proba = 0; proba < 500; ++proba) {
        int l = 0;
        int z = 0;
        if (!porty_polaczenia(gniazdo, l, z) || l != lokalny || z != zdalny) {
            return;
        }
        ::CancelIoEx(reinterpret_cast<HANDLE>(gniazdo_winsock(gniazdo)), nullptr);
        ::Sleep(2);
    }
}

bool porty_polaczenia(Gniazdo gniazdo, int& lokalny, int& zdalny) {
    sockaddr_in drugi{};
    sockaddr_in swoj{};
    int dl_drugi = sizeof drugi;
    int dl_swoj = sizeof swoj;
    const SOCKET g = gniazdo_winsock(gniazdo);
    if (::getpeername(g, reinterpret_cast<sockaddr*>(&drugi), &dl_drugi) != 0 ||
        ::getsockname(g, reinterpret_cast<sockaddr*>(&swoj), &dl_swoj) != 0 || drugi.sin_family != AF_INET) {
        return false;
    }
    lokalny = ntohs(swoj.sin_port);
    zdalny = ntohs(drugi.sin_port);
    return true;
}

Gniazdo zajmij_port(int& port) {
    const SOCKET g = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int dlugosc = sizeof adres;
    if (g == INVALID_SOCKET || ::bind(g, reinterpret_cast<sockaddr*>(&adres), sizeof adres) != 0 ||
        ::getsockname(g, reinterpret_cast<sockaddr*>(&adres), &dlugosc) != 0) {
        if (g != INVALID_SOCKET) {
            ::closesocket(g);
        }
        return -1;
    }
    port = ntohs(adres.sin_port);
    return static_cast<Gniazdo>(g);
}

void zwolnij(Gniazdo gniazdo) {
    if (gniazdo != -1) {
        ::closesocket(gniazdo_winsock(gniazdo));
    }
}

// Schannel w curl 7.88 porównuje nazwę hosta tylko z nazwami DNS certyfikatu, nie z adresami IP: stąd
// localhost (jest w certyfikacie testowym obok 127.0.0.1).
std::string nazwa_hosta() {
    return "localhost";
}

}  // namespace gniazda
