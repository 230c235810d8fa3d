#pragma once
// Główna jednostka: start programu, pętla odświeżania, okno z kafelkami, odświeżanie kafelków i menu.
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QLabel;
class QMainWindow;

namespace zelvano {

// Uchwyty okna głównego, ustawiane przez start (zbuduj_okno).
extern QMainWindow* okno_root;
extern QLabel* status_label_1;
extern QLabel* status_label_2;
extern QLabel* status_label_3;
extern QLabel* status_label_4;
extern QLabel* status_label_ilosc_1;
extern QLabel* status_label_ilosc_2;
extern QLabel* status_label_ilosc_3;
extern QLabel* status_label_ilosc_4;
extern QLabel* status_label_ilosc_5;

// Belka z nazwą i etykieta z liczbą kafelka n (1..4); status_label_ilosc(5) to wartość paska stanu.
QLabel* status_label(int n);
QLabel* status_label_ilosc(int n);

inline constexpr const char* kolor_belki = "#ffdb4f";
inline constexpr const char* kolor_mrugniecia = "#00d10a";

// --- okno (zelvano_okno.cpp) ---
// Buduje okno główne z kafelkami i menu; start robi to samo i uruchamia pętlę zdarzeń.
void zbuduj_okno();
void start();

// --- odświeżanie kafelków (zelvano_odswiezanie.cpp) ---
void update_dane();
void mrugnanie_belka(QLabel* label);

// --- menu (zelvano_menu.cpp) ---
extern const QString tresc_autor;
void zbuduj_menu();
void pelen_ekran();
void autor();

// --- start i pętla (zelvano.cpp) ---
// Praca cyklu i odczekanie z ustawień, bez końca.
[[noreturn]] void petla_odswiezania(const std::function<void()>& praca_cyklu);
// Czas czekania w sekundach z tekstu ustawienia odczekanie.
long long sekundy_odczekania(const std::optional<std::string>& odczekanie);
// Wejście procesu; kończy proces kodem 0 po zamknięciu okna głównego.
int uruchom(const char* nazwa_programu);

}  // namespace zelvano
