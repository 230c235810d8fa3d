#pragma once
// Wspólne dla testów okna ustawień (ustawienia_test i jego pliki obok): okno prowadzone prawdziwymi klawiszami
// i myszą, z podróbką BaseLinkera po HTTPS, w katalogu roboczym na czas testu. Każdy test sprawdza na koniec,
// że żadna linia dziennika nie zawiera wpisanego tokenu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "config.h"
#include "falszywy_baselinker.h"
#include "pomoce.h"
#include "ustawienia.h"

namespace okno_ustawien {

namespace fb = falszywy_baselinker;
using config::Klucz;
using pomoce::wybory;

// Każdy token wpisywany w testach zaczyna się tak; żadna linia dziennika nie może go zawierać.
inline constexpr const char* tajny = "tajnyTOKEN";
inline constexpr const char* token_konta = "tajnyTOKENkonta";

// Teksty okna, gdy odczyt albo zapis zawiedzie (bajt w bajt przypina je tabela stałych tekstów w teksty_test.cpp).
inline const QString zastepczy_status = ustawienia::zastepczy_status;
inline const QString tresc_pominietych = ustawienia::tresc_pominietych;

// Treść powiadomienia o nieudanym zapisie, gdy plik ustawień nie przyjął zapisu z danego powodu.
QString tresc_bledu_zapisu(config::Problem problem);

// Wybory list statusów po pobraniu statusów konta (statusy_konta).
inline const QStringList wybory_konta = {"Nowe id>17", "W realizacji id>18", "Wysłane id>19"};

// Odpowiedź podróbki z trzema statusami konta (id 19 jako napis JSON).
fb::Odpowiedz statusy_konta();

// Wartość klucza w pliku ustawień, "<brak>" bez wartości.
std::string zapisane(Klucz klucz);

// Lista statusu i lista dźwięku kafelka n (1..4) otwartego okna.
QComboBox* lista_statusu(int n);
QComboBox* lista_dzwieku(int n);

// Przycisk otwartego okna o tej nazwie obiektu.
QPushButton* przycisk(const char* nazwa);

// Klawisz naciśnięty i puszczony tam, gdzie jest fokus (puszczenie trafia do widżetu, który ma go wtedy).
void klawisz(Qt::Key kod, Qt::KeyboardModifiers modyfikatory = Qt::NoModifier);

// Kliknięcie użytkownika: naciśnięcie i puszczenie wysłane do okna najwyższego poziomu w miejscu widżetu,
// zwykłą drogą zdarzeń okna (także do rozwiniętej listy, która przejmuje wtedy mysz). QTest::mouseClick
// na samym widżecie omija tę drogę i ukrywa błędy rozwijania list.
void klik(QWidget* widzet, QPoint pozycja);

// Klik w środek tekstu listy.
void klik_w_tekst(QComboBox* lista);

// Czas, jaki użytkownik patrzy na rozwiniętą listę: dłuższy niż podwójne kliknięcie, po którym Qt nie
// pomija już puszczenia przycisku.
void chwila_patrzenia();

// Wybór pozycji myszą: klik w tekst listy rozwija ją i zostawia rozwiniętą, klik w pozycję wybiera. false,
// gdy lista się nie rozwinęła albo nie zwinęła po wyborze.
bool wybierz_mysza(QComboBox* lista, int indeks);

class Ustawienia : public ::testing::Test {
protected:
    // Jak przy starcie programu: plik ustawień z tokenem sprzedawcy, podróbka usługi z trzema statusami
    // konta, limit zapytań od zera, katalog autostartu bez wpisu.
    void SetUp() override;
    // Zamyka okno i sprawdza, że żadna linia dziennika z całego testu nie zawiera tokenu (tajny).
    void TearDown() override;

    // Otwiera okno jak menu (ustawienia_proces) i czeka, aż jest na ekranie z fokusem w polu tokena.
    void otworz();

    // Czeka, aż podróbka dostanie ile zapytań (pobranie po przerwie w pisaniu idzie na wątku GUI, więc
    // gdy warunek się spełni, odpowiedź jest już obsłużona), i patrzy jeszcze chwilę, czy nie przyjdzie
    // więcej. false, gdy przyszło ich mniej albo więcej.
    bool czekaj_na_pobrania(size_t ile) {
        pomoce::czekaj_z_petla_qt([&] { return serwer.ile_zapytan() >= ile; }, std::chrono::milliseconds(3000));
        QTest::qWait(ustawienia::przerwa_w_pisaniu_ms + 200);
        return serwer.ile_zapytan() == ile;
    }

    pomoce::Zapis_powiadomien::Lista zapisane_toasty() const { return toasty.lista(); }

    bool w_dzienniku(const std::string& linia) const {
        const auto linie = dziennik.linie();
        return std::find(linie.begin(), linie.end(), linia) != linie.end();
    }

    // Linie dialogu (bez linii magazynu ustawień), w kolejności.
    std::vector<std::string> linie_dialogu() const {
        std::vector<std::string> wynik;
        for (const std::string& linia : dziennik.linie()) {
            if (linia.starts_with("token ") || linia.starts_with("status ") || linia.starts_with("Błąd zapisu")) {
                wynik.push_back(linia);
            }
        }
        return wynik;
    }

    pomoce::Katalog_roboczy katalog;
    pomoce::Zapis_dziennika dziennik;
    fb::Serwer serwer;
    pomoce::Zapis_powiadomien toasty;
    std::atomic<long long> przesuniecie_s{0};  // zastępczy zegar limitu zapytań: tyle sekund naprzód
};

// Usługa jak prawdziwa: bez tokenu odpowiada tylko błędem tokena.
inline fb::Odpowiedz statusy_z_tokenem(const fb::Zapytanie& z) {
    const auto token = z.naglowek("X-BLToken");
    return token && !token->empty() ? statusy_konta() : fb::blad("Invalid user token");
}

}  // namespace okno_ustawien
