#pragma once
// Zapis okna ustawień: wszystkie widżety okna w jednym przebiegu do pliku (zapis_ustawien::zapisz_razem),
// linie dziennika po zapisie, zapisany limit zapytań od razu w działaniu, start po zalogowaniu i powiadomienie
// o wyniku. Pamięta to, co okno pokazało przy otwarciu, a co nie jest wyborem użytkownika: nazwy statusów
// z pliku i tekst wyłączenia startu przez system.
#include <QString>
#include <optional>
#include <string>

namespace zapis_okna {

// Nazwa statusu kafelka n z pliku, którą lista pokazuje od otwarcia: dopóki użytkownik nic nie wybrał
// (zapomnij_nazwe_z_pliku), zapis oddaje ją całą z id jedynego wyboru listy o tej nazwie, nie dzieli jej
// przy " id>".
void zapamietaj_nazwe_z_pliku(int n, const QString& nazwa);
void zapomnij_nazwe_z_pliku(int n);

// Tekst, który pokazuje lista startu po zalogowaniu, gdy ustawienie mówi TAK, a system wyłączył wpis, np.
// "NIE (wyłączone w Menedżerze zadań)". Zapis z takim tekstem zostawia TAK w pliku i nie zdejmuje wyłączenia.
void zapamietaj_wylaczony_w_systemie(const QString& tekst);

// Zapis całego okna według umowy ustawienia::zapis_do_bazy (bez okna nic nie robi).
void zapisz(const std::optional<std::string>& zamknij);

// Nowe okno: bez nazw z pliku i bez wyłączenia przez system.
void wyzeruj();

}  // namespace zapis_okna
