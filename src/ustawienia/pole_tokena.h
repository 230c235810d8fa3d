#pragma once
// Pole tokena okna ustawień: maskowane pole z zapisanym tokenem, które nie przyjmuje tekstu dłuższego niż
// token_api::najdluzszy_token (powiadomienie "Za długi token"), zapisuje token przy każdym puszczeniu
// klawisza i po przerwie w pisaniu (ustawienia::przerwa_w_pisaniu_ms) woła to, co okno chce zrobić
// z nowym tokenem (pobranie listy statusów). Tu jest jedyne czyszczenie tekstu pola w drodze do pliku
// i do pytania, czy token w ogóle jest (token_z_pola).
#include <functional>
#include <optional>
#include <string>

#include "zapis_ustawien.h"

class QGroupBox;

namespace pole_tokena {

// Wiersz tokena w frame_token: etykieta "Token Baselinker" i pole ustawienia::token_label_entry z tokenem
// z pliku (odczyt_okna::zapisane; gdy odczyt zawiedzie, zastępstwo). Przerwa w pisaniu (jej zegar jest
// dzieckiem ustawienia::okno_ustawienia) zapisuje najpierw token zmieniony bez puszczenia klawisza
// (wklejenie myszą), potem woła po_przerwie. Warunek: okno ustawienia::okno_ustawienia już jest.
void zbuduj(QGroupBox* frame_token, std::function<void()> po_przerwie);

// Podpowiedź pola tokena (gdzie znaleźć token). Okno dodaje ją dopiero po pierwszym pobraniu listy.
void dodaj_podpowiedz();

// Tekst pola tokena oczyszczony z odstępów, znaków formatujących i sterujących na końcach
// (token_api::oczyszczony); nic, gdy pola nie ma. Środek zostaje; pole pokazuje dalej tekst, jak jest,
// żeby pisanie odstępu w środku tokenu nie skakało kursorem.
std::optional<std::string> token_z_pola();

// Token z pola do przebiegu zapisu; false, gdy nie trafi do zapisu: brak pola (linia "Błąd zapisu tokena",
// przebieg bez wszystkiego) albo pole pokazuje zastępstwo nieodczytanego tokenu.
bool dodaj_token(zapis_ustawien::Zapisy& zapisy);

// Linia tokena po zapisie: "token zapisany poprawnie" tylko, gdy trafił do pliku, inaczej "Błąd zapisu tokena".
void wypisz_linie_tokena(bool zapisany);

// Puszczenie klawisza w polu: sam token w jednym zapisie (dodaj_token, wypisz_linie_tokena) i przerwa
// w pisaniu od nowa. Bez pola nic nie robi.
void puszczenie_klawisza();

// true, gdy przerwa w pisaniu jeszcze trwa (użytkownik właśnie pisze token).
bool pisze_sie();

// Nowe okno: bez zegara przerwy, bez tokenu czekającego na zapis i bez odrzucenia w toku.
void wyzeruj();

}  // namespace pole_tokena
