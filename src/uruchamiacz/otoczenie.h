#pragma once
// Otoczenie procesu uruchamiacza: to, co przygotowuje przed wszystkim innym, i ekran, na którym pokaże
// pulpit i swoje powiadomienia. Jedna umowa dla każdego systemu; część systemowa w otoczenie_linux.cpp
// (deskryptory 0-2, DISPLAY, WAYLAND_DISPLAY, XWayland) i otoczenie_windows.cpp (konsola wywołującego).
#include <filesystem>
#include <optional>
#include <string>

namespace uruchamiacz {

// Pierwsza rzecz w main. Linux: deskryptory 0-2 zawsze zajęte (/dev/null), żeby blokada ani rura dziennika
// nie dostały ich numerów. Windows: program okienkowy wypisuje odpowiedź na wiersz poleceń do konsoli, z której
// go uruchomiono, gdy nie ma własnego standardowego wyjścia.
void przygotuj_proces();

// Przed pierwszym QApplication, gdy ma ruszyć pulpit: platformę Qt dziedziczą okna uruchamiacza i pulpit
// (Linux: w sesji Wayland z XWayland przez xcb, zob. przez_xwayland). Windows: nic.
void przygotuj_ekran();

// Czy jest ekran, na którym pulpit otworzy okno (Linux: jest_ekran ze zmiennych otoczenia; Windows: zawsze).
bool jest_ekran();

// Start bez ekranu: linia w dzienniku o przyczynie i ta sama linia z nazwą pliku dziennika jako
// jednolinijkowy komunikat.
std::string brak_ekranu(const std::filesystem::path& dziennik);

// Zdanie pomocy (--help) o katalogu użytkownika, w którym uruchamiacz uruchamia pulpit, i o starcie bez ekranu;
// linie do 79 znaków, każda z końcem linii.
std::string opis_katalogu_w_pomocy();

// Ostatnie zdanie pomocy: odesłanie do dalszego opisu, po pustej linii (Linux: "Więcej: man zelvano").
std::string wiecej_w_pomocy();

}  // namespace uruchamiacz
