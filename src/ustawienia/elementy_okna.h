#pragma once
// Cegiełki okna ustawień: ramki z siatką, etykiety, listy wyborów i przyciski ustawione jak w całym oknie,
// kursor oczekiwania i uchwyty list kafelków po numerze. Bez własnego stanu: każdy widżet należy do ramki,
// którą dostaje.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace elementy_okna {

// Stały tekst statusu wyłączonego kafelka (wybór listy statusów i wartość zapisywana z id 0), bajt w bajt.
inline constexpr const char* nieaktywne = "NIEAKTYWNE";

// Kursor oczekiwania nad oknami programu na czas życia: wątek GUI stoi wtedy na pliku albo usłudze.
struct Kursor_oczekiwania {
    Kursor_oczekiwania();
    ~Kursor_oczekiwania();
    Kursor_oczekiwania(const Kursor_oczekiwania&) = delete;
    Kursor_oczekiwania& operator=(const Kursor_oczekiwania&) = delete;
};

// Tekst UTF-8 jako QString.
QString tekst(const std::string& napis);

// Wybory jako lista Qt, w tej samej kolejności.
QStringList jako_lista(const std::vector<std::string>& wybory);

// Siatka układu widżetu rodzic bez odstępów między komórkami.
QGridLayout* nowa_siatka(QWidget* rodzic);

// Ramka (QGroupBox) o nazwie obiektu nazwa i tytule, płaska albo z obramowaniem, z pustą siatką.
QGroupBox* nowa_ramka(const char* nazwa, const QString& tytul, bool plaska, QWidget* rodzic);

// Siatka ramki zbudowanej przez nowa_ramka.
QGridLayout* siatka_ramki(QGroupBox* ramka);

// Stała szerokość widżetu: znakow średnich znaków jego czcionki.
void ustaw_szerokosc(QWidget* widzet, int znakow);

// Etykieta czystego tekstu w komórce (kolumna, wiersz) siatki ramki, do lewej, bez marginesów.
QLabel* nowa_etykieta(const QString& napis, const QString& nazwa, QGroupBox* ramka, int kolumna, int wiersz);

// Bieżący tekst listy: wybrana pozycja albo dowolny tekst spoza wyborów (zapisana nazwa, "NIEAKTYWNE");
// indeks pozycji o tym tekście (albo -1), żeby strzałki ruszały od właściwego miejsca.
void ustaw_biezacy(QComboBox* lista, const QString& napis);

// Nowe wybory listy; bieżący tekst zostaje, jaki był (także spoza nowych wyborów).
void zamien_wybory(QComboBox* lista, const QStringList& wybory);

// Lista tylko do wybierania (lista_wyboru::tylko_do_wyboru), która pokazuje też tekst spoza swoich wyborów
// i oddaje go niezmieniony, szeroka na znakow znaków, w komórce (kolumna, wiersz) siatki ramki.
QComboBox* nowa_lista(const QString& nazwa, QGroupBox* ramka, const QStringList& wybory, int znakow, int kolumna,
                      int wiersz);

// Przycisk bez domyślnego Enter, szeroki na ustawienia::szerokosc_przycisku znaków, w kolumnie pierwszego
// wiersza siatki ramki, do prawej.
QPushButton* nowy_przycisk(const QString& napis, const char* nazwa, QGroupBox* ramka, int kolumna);

// Uchwyt listy statusu (ustawienia::label_N_combo) i listy dźwięku (ustawienia::label_N_combo_notyfikacja)
// kafelka n (1..4).
QComboBox*& lista_statusu(int n);
QComboBox*& lista_dzwieku(int n);

}  // namespace elementy_okna
