#pragma once
// Co mówią do siebie uruchamiacz i pulpit o oknie pulpitu, dwa osobne programy: nazwy, które oba muszą
// znać tak samo. Tylko stałe, bez zależności.

namespace protokol {

// Nazwa zarejestrowanej wiadomości okna (Windows, RegisterWindowMessageW), którą uruchamiacz prosi okno
// pulpitu o pełny ekran (zob. prosba_pelnego_ekranu.h pulpitu i okno.h uruchamiacza).
inline constexpr const wchar_t* wiadomosc_pelnego_ekranu = L"Zelvano.PelnyEkran";

// AppUserModelID uruchamiacza i okna pulpitu (Windows): pasek zadań łączy je w jedną ikonę, a przypięte okno
// uruchamia uruchamiacz.
inline constexpr const wchar_t* id_aplikacji = L"Zelvano.Zelvano";

}  // namespace protokol
