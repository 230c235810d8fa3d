#pragma once
// Czuwanie w Windows: wywołania systemu, którymi czuwanie_windows.cpp trzyma ekran, podmienialne jako
// całość (zastępstwo dla testów: rejestrator w miejscu systemu, bo pod Wine te wywołania są zaślepkami
// i nie widać po nich niczego). Tylko dla czuwanie_windows.cpp i jego testów.
#include <functional>
#include <string>

namespace czuwanie {

// Prośba o zasilanie (uchwyt z PowerCreateRequest) bez dołączania windows.h.
using Prosba = void*;

struct System {
    // PowerCreateRequest z powodem jako prostym tekstem (POWER_REQUEST_CONTEXT_SIMPLE_STRING); nullptr,
    // gdy system prośby nie utworzył.
    std::function<Prosba(const std::wstring& powod)> utworz;
    // PowerSetRequest(prosba, PowerRequestDisplayRequired); false, gdy system jej nie przyjął.
    std::function<bool(Prosba)> wlacz_ekran;
    // PowerClearRequest(prosba, PowerRequestDisplayRequired).
    std::function<void(Prosba)> wylacz_ekran;
    // CloseHandle(prosba).
    std::function<void(Prosba)> zamknij;
};

// Podstawia wywołania systemu (wszystkie cztery naraz); pusty System (utworz puste) przywraca prawdziwe.
// Tylko na wątku GUI, bez trzymanej prośby.
void ustaw_system(System system);

}  // namespace czuwanie
