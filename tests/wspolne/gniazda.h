#pragma once
// Gniazda podróbki usługi zależne od systemu (gniazda_linux.cpp: POSIX, gniazda_windows.cpp: Winsock):
// opcje gniazda klienta, zerwanie połączenia, port zajęty bez słuchania i nazwa, pod którą klient łączy
// się z podróbką.
#include <cstdint>
#include <string>

namespace gniazda {

// Gniazdo systemu jako liczba: deskryptor POSIX albo SOCKET Winsock; -1 to brak gniazda.
using Gniazdo = std::intptr_t;

// Ustawia gniazdo przyjętego połączenia: bez algorytmu Nagle'a (ogon odpowiedzi nie czeka na opóźnione
// ACK klienta).
void ustaw_opcje(Gniazdo gniazdo);

// Zamyka połączenie w obie strony, nie zwalniając gniazda (zwalnia je właściciel, tu cpp-httplib). Wołane
// z wątku, który obsługuje to połączenie.
void zerwij(Gniazdo gniazdo);

// Jak zerwij, z innego wątku, i budzi wątek cpp-httplib, który czeka na tym połączeniu na następne
// zapytanie, tak że zamyka je od razu, a nie po czasie bezczynności. Wraca najpóźniej po sekundzie.
void rozlacz(Gniazdo gniazdo);

// Lokalny i zdalny port połączenia TCP na IPv4; false, gdy gniazdo nie jest takim połączeniem.
bool porty_polaczenia(Gniazdo gniazdo, int& lokalny, int& zdalny);

// Gniazdo TCP związane z wolnym portem 127.0.0.1, bez słuchania: łączenie się z nim jest od razu
// odrzucane. Podaje port; -1 przy niepowodzeniu.
Gniazdo zajmij_port(int& port);
void zwolnij(Gniazdo gniazdo);

// Nazwa hosta w adresie podróbki, którą klient sprawdza w certyfikacie serwera (127.0.0.1 albo
// localhost: obie są w certyfikacie testowym).
std::string nazwa_hosta();

}  // namespace gniazda
