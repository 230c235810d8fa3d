/*
 * Builders for the settings window: frames with a zero-spacing grid, plain-text labels, pick-only
 * lists and buttons, each placed through uklad::umiesc in a cell of its frame's grid and parented
 * to that frame. A frame must come from nowa_ramka before siatka_ramki, nowa_etykieta, nowa_lista
 * or nowy_przycisk use it, because they cast its layout to a grid. Kursor_oczekiwania holds the
 * wait cursor for its lifetime. lista_statusu and lista_dzwieku map tile 1..4 to the ustawienia::
 * list handles and return references, so callers can both read and assign them.
 */
#include "elementy_okna.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "lista_wyboru.h"
#include "uklad.h"
#include "ustawienia.h"

namespace elementy_okna {

// Each constructor pushes one override cursor and the destructor pops it, so nested instances
// restore in reverse order; copying is deleted so that one push is never popped twice.
Kursor_oczekiwania::Kursor_oczekiwania() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

Kursor_oczekiwania::~Kursor_oczekiwania() {
    QGuiApplication::restoreOverrideCursor();
}

QString tekst(const std::string& napis) {
    return QString::fromStdString(napis);
}

QStringList jako_lista(const std::vector<std::string>& wybory) {
    QStringList lista;
    for (const std::string& wybor : wybory) {
        lista.append(tekst(wybor));
    }
    return lista;
}

QGridLayout* nowa_siatka(QWidget* rodzic) {
    auto* siatka = new QGridLayout(rodzic);
    siatka->setSpacing(0);
    return siatka;
}

QGroupBox* nowa_ramka(const char* nazwa, const QString& tytul, bool plaska, QWidget* rodzic) {
    auto* ramka = new QGroupBox(tytul, rodzic);
    ramka->setObjectName(nazwa);
    ramka->setFlat(plaska);
    nowa_siatka(ramka);
    return ramka;
}

QGridLayout* siatka_ramki(QGroupBox* ramka) {
    return static_cast<QGridLayout*>(ramka->layout());
}

void ustaw_szerokosc(QWidget* widzet, int znakow) {
    widzet->setFixedWidth(znakow * widzet->fontMetrics().averageCharWidth());
}

QLabel* nowa_etykieta(const QString& napis, const QString& nazwa, QGroupBox* ramka, int kolumna, int wiersz) {
    auto* etykieta = new QLabel(napis, ramka);
    etykieta->setObjectName(nazwa);
    etykieta->setTextFormat(Qt::PlainText);
    uklad::umiesc(siatka_ramki(ramka), etykieta, kolumna, wiersz, Qt::AlignLeft | Qt::AlignVCenter, 0, 0);
    return etykieta;
}

// Index -1 from findText still lets setEditText show the text, so a stored value outside the
// choices survives.
void ustaw_biezacy(QComboBox* lista, const QString& napis) {
    lista->setCurrentIndex(lista->findText(napis));
    lista->setEditText(napis);
}

// The text is read before clear(), which would drop it, and is restored even when the new choices
// do not contain it.
void zamien_wybory(QComboBox* lista, const QStringList& wybory) {
    const QString biezacy = lista->currentText();
    lista->clear();
    lista->addItems(wybory);
    ustaw_biezacy(lista, biezacy);
}

// Zwykła lista tylko do odczytu pokazuje wyłącznie swoje pozycje, więc jest to lista edytowalna z polem tylko
// do odczytu, bez dopisywania pozycji; kliknięcie w pole rozwija wybory.
QComboBox* nowa_lista(const QString& nazwa, QGroupBox* ramka, const QStringList& wybory, int znakow, int kolumna,
                      int wiersz) {
    auto* lista = new QComboBox(ramka);
    lista->setObjectName(nazwa);
    lista_wyboru::tylko_do_wyboru(lista);
    lista->addItems(wybory);
    ustaw_szerokosc(lista, znakow);
    uklad::umiesc(siatka_ramki(ramka), lista, kolumna, wiersz, Qt::AlignCenter, 5, 5);
    return lista;
}

QPushButton* nowy_przycisk(const QString& napis, const char* nazwa, QGroupBox* ramka, int kolumna) {
    auto* przycisk = new QPushButton(napis, ramka);
    przycisk->setObjectName(nazwa);
    przycisk->setAutoDefault(false);
    ustaw_szerokosc(przycisk, ustawienia::szerokosc_przycisku);
    uklad::umiesc(siatka_ramki(ramka), przycisk, kolumna, 1, Qt::AlignRight | Qt::AlignVCenter, 5, 5);
    return przycisk;
}

// n must be 1..4, because tile n is element n - 1; the reference lets a caller set the handle as
// well as read it.
QComboBox*& lista_statusu(int n) {
    QComboBox** listy[] = {&ustawienia::label_1_combo, &ustawienia::label_2_combo, &ustawienia::label_3_combo,
                           &ustawienia::label_4_combo};
    return *listy[n - 1];
}

QComboBox*& lista_dzwieku(int n) {
    QComboBox** listy[] = {&ustawienia::label_1_combo_notyfikacja, &ustawienia::label_2_combo_notyfikacja,
                           &ustawienia::label_3_combo_notyfikacja, &ustawienia::label_4_combo_notyfikacja};
    return *listy[n - 1];
}

}  // namespace elementy_okna
