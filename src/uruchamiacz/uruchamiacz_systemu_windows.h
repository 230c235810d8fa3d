#pragma once
// Uruchamiacz w Windows: uchwyty, na których stoją wspólne umowy (blokada.h, proces.h, dziennik_plikowy.h),
// i to, co jest tylko tu: kody awarii procesu (NTSTATUS). Wspólne nagłówki dołączają go jako
// uruchamiacz_systemu.h (wybór systemu w CMakeLists.txt tego katalogu).
#include <cstdint>
#include <string>

namespace uruchamiacz {

// Uchwyt jądra Windows (HANDLE) bez dołączania windows.h do wspólnych nagłówków.
using Uchwyt = void*;

// Czytany koniec rury ze standardowym wyjściem i wyjściem błędów programu.
using Wejscie = Uchwyt;

// Zajęta blokada: uchwyt nazwanego muteksu; muteks istnieje, dopóki ktoś trzyma do niego uchwyt.
struct Blokada {
    Uchwyt mutex = nullptr;
};

struct Uruchomiony {
    int pid = -1;
    Uchwyt proces = nullptr;
    Wejscie wyjscie = nullptr;
};

// Czy kod wyjścia inny niż 0 po oknie startu to koniec spoza programu (zob. ocen_koniec). Tak: pulpit sam
// kończy się tylko kodem 0 (zamknięcie okna, koniec sesji), a proces zakończony z zewnątrz
// (TerminateProcess, taskkill /F, „Zakończ zadanie” w Menedżerze zadań) zostawia sam kod wyjścia, zwykle 1.
inline constexpr bool kod_po_starcie_to_awaria = true;

// Czy kod wyjścia procesu to awaria zgłoszona przez system (NTSTATUS o wadze ostrzeżenia albo błędu, bez bitu
// kodów programów, np. 0xC0000005), a nie kod, z którym program sam wyszedł. Nie jest nią 0xC000013A
// (STATUS_CONTROL_C_EXIT: Ctrl+C albo zamknięta konsola), bo tak kończy programy sesja.
bool kod_awarii(std::uint32_t kod);

// Polski opis kodu awarii do dziennika i powiadomienia: "0xC0000005 (naruszenie dostępu do pamięci)", dla
// kodu bez opisu sam kod szesnastkowo ("0xC0001234").
std::string opis_kodu_awarii(std::uint32_t kod);

// Klasa ukrytego okna uruchamiacza, do którego przychodzi koniec sesji (zob. obsluguj_koniec_sesji).
inline constexpr const wchar_t* nazwa_klasy_konca_sesji = L"ZelvanoUruchamiaczKoniecSesji";

}  // namespace uruchamiacz
