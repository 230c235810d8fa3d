// Okno ustawień: budowa okna wiersz po wierszu z ustawień odczytanych klucz po kluczu. Pole tokena, pobranie
// listy statusów i zapis mają własne jednostki obok (pole_tokena, pobieranie_statusow, zapis_okna).
#include "ustawienia.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <array>

#include "config.h"
#include "dziennik.h"
#include "elementy_okna.h"
#include "limit_zapytan.h"
#include "motyw.h"
#include "odczyt_okna.h"
#include "pobieranie_statusow.h"
#include "pole_tokena.h"
#include "start_po_zalogowaniu.h"
#include "uklad.h"
#include "zapis_okna.h"

namespace ustawienia {

QWidget* okno_ustawienia = nullptr;
QLineEdit* token_label_entry = nullptr;
QComboBox* odczekanie_label_1_combo = nullptr;
QComboBox* limit_zapytan_label_1_combo = nullptr;
QLabel* limit_zapytan_opis = nullptr;
QComboBox* uruchamiaj_po_zalogowaniu_combo = nullptr;
QComboBox* pelny_ekran_po_zalogowaniu_combo = nullptr;
QComboBox* label_1_combo = nullptr;
QComboBox* label_2_combo = nullptr;
QComboBox* label_3_combo = nullptr;
QComboBox* label_4_combo = nullptr;
QComboBox* label_1_combo_notyfikacja = nullptr;
QComboBox* label_2_combo_notyfikacja = nullptr;
QComboBox* label_3_combo_notyfikacja = nullptr;
QComboBox* label_4_combo_notyfikacja = nullptr;

namespace {

using elementy_okna::lista_dzwieku;
using elementy_okna::lista_statusu;
using elementy_okna::nowa_etykieta;
using elementy_okna::nowa_lista;
using elementy_okna::nowa_ramka;
using elementy_okna::nowa_siatka;
using elementy_okna::nowy_przycisk;
using elementy_okna::siatka_ramki;
using elementy_okna::tekst;
using elementy_okna::ustaw_biezacy;

// Stałe teksty okna ustawień w całym pliku (wybory, podpowiedzi, etykiety, tytuły, nazwy obiektów), bajt
// w bajt, z pisownią jak jest ("dzwiękiem"): zapisane pliki, czytelnicy dziennika i testy polegają na każdej
// literze.
const char* const podpowiedzi_statusow[] = {
    "Wskaż status którego ilość zamówień chcesz wyświetlić w pierwszym kafelku",
    "Wskaż status którego ilość zamówień chcesz wyświetlić w drugim kafelku",
    "Wskaż status którego ilość zamówień chcesz wyświetlić w trzecim kafelku",
    "Wskaż status którego ilość zamówień chcesz wyświetlić w czwartym kafelku",
};

// Wszystkie uchwyty okna i stan jego jednostek puste: nowe okno albo okno, które zniknęło.
void wyzeruj_uchwyty() {
    okno_ustawienia = nullptr;
    token_label_entry = nullptr;
    odczekanie_label_1_combo = nullptr;
    limit_zapytan_label_1_combo = nullptr;
    limit_zapytan_opis = nullptr;
    uruchamiaj_po_zalogowaniu_combo = nullptr;
    pelny_ekran_po_zalogowaniu_combo = nullptr;
    for (int n = 1; n <= 4; ++n) {
        lista_statusu(n) = nullptr;
        lista_dzwieku(n) = nullptr;
    }
    odczyt_okna::wyzeruj();
    pole_tokena::wyzeruj();
    pobieranie_statusow::wyzeruj();
    zapis_okna::wyzeruj();
}

// Ramki okna: token (z czasem odświeżania i limitem), cztery kafelki i przyciski; pięć pierwszych
// w obszarze przewijanym.
struct Ramki {
    QGroupBox* token = nullptr;
    std::array<QGroupBox*, 4> statusy{};
    QGroupBox* przyciski = nullptr;
    QScrollArea* przewijanie = nullptr;
};

// Osobne okno najwyższego poziomu, niemodalne: okno główne i jego menu działają dalej. Uchwyty jednostki
// wskazują odtąd na nie; gdy zniknie, znów są puste.
QWidget* zbuduj_okno() {
    auto* okno = new QWidget(nullptr, Qt::Window);
    okno->setObjectName("okno_ustawienia");
    okno->setWindowTitle("Ustawienia");
    okno->setWindowModality(Qt::NonModal);
    okno->setAttribute(Qt::WA_DeleteOnClose);
    okno->setAttribute(Qt::WA_QuitOnClose, false);
    wyzeruj_uchwyty();
    okno_ustawienia = okno;
    pobieranie_statusow::przygotuj(okno);
    QObject::connect(okno, &QObject::destroyed, [okno] {
        if (okno_ustawienia == okno) {
            wyzeruj_uchwyty();
        }
    });
    return okno;
}

// Sześć ramek w jednej kolumnie: pięć ramek ustawień w obszarze przewijanym, pod nim ramka przycisków,
// która zostaje w oknie, gdy ustawienia trzeba przewijać (dopasuj_do_ekranu).
Ramki zbuduj_ramki(QWidget* okno) {
    auto* siatka = nowa_siatka(okno);
    siatka->setContentsMargins(0, 0, 0, 0);
    Ramki ramki;
    ramki.przewijanie = new QScrollArea(okno);
    ramki.przewijanie->setObjectName("przewijanie_ustawien");
    ramki.przewijanie->setFrameShape(QFrame::NoFrame);
    ramki.przewijanie->setWidgetResizable(true);
    ramki.przewijanie->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tabulator idzie po polach (obszar sam przewija się do pola z fokusem), nie zatrzymuje się na obszarze.
    ramki.przewijanie->setFocusPolicy(Qt::NoFocus);
    auto* ustawienia = new QWidget(ramki.przewijanie);
    auto* siatka_ustawien = nowa_siatka(ustawienia);
    siatka_ustawien->setContentsMargins(0, 0, 0, 0);
    ramki.token = nowa_ramka("frame_token", QString(), true, ustawienia);
    for (int n = 1; n <= 4; ++n) {
        ramki.statusy[n - 1] = nowa_ramka(QString("frame_status_%1").arg(n).toUtf8().constData(),
                                          QString("Ustawienia statusu %1").arg(n), false, ustawienia);
    }
    ramki.przyciski = nowa_ramka("frame_button", QString(), true, okno);
    uklad::umiesc(siatka_ustawien, ramki.token, 1, 1, Qt::AlignCenter, 5, 5);
    for (int n = 1; n <= 4; ++n) {
        uklad::umiesc(siatka_ustawien, ramki.statusy[n - 1], 1, n + 1, Qt::AlignLeft | Qt::AlignVCenter, 5, 5);
    }
    ramki.przewijanie->setWidget(ustawienia);
    siatka->addWidget(ramki.przewijanie, 1, 1);
    siatka->setRowStretch(1, 1);
    uklad::umiesc(siatka, ramki.przyciski, 1, 2, Qt::AlignRight | Qt::AlignVCenter, 5, 5);
    return ramki;
}

// Zapas na pasek tytułu i brzegi okna, których przed pokazaniem okna nie znamy (Windows 10 i 11: około
// 31 px u góry i 8 px u dołu, openbox: około 25 px).
constexpr int zapas_na_ramke_okna = 40;

// Okno tak duże jak jego tresc, o ile mieści się z ramką w obszarze roboczym ekranu (ekran bez paska
// zadań); inaczej tak wysokie jak ten obszar, u jego góry, z przewijanymi ustawieniami i przyciskami na
// dole, w obszarze. Położenie okna, które się mieści, wybiera system okien.
void dopasuj_do_ekranu(QWidget* okno, const Ramki& ramki) {
    QWidget* ustawienia = ramki.przewijanie->widget();
    // Układy pamiętają rozmiary ramek z chwili, gdy były jeszcze puste (nieukazane okno nie przelicza
    // układu samo).
    ramki.token->updateGeometry();
    for (QGroupBox* ramka : ramki.statusy) {
        ramka->updateGeometry();
    }
    for (QLayout* uklad_ramki : ustawienia->findChildren<QLayout*>()) {
        uklad_ramki->invalidate();
    }
    const QSize tresc = ustawienia->sizeHint();
    QScreen* ekran = okno->screen();
    const QRect obszar = ekran ? ekran->availableGeometry() : QRect();
    const int przyciski = ramki.przyciski->sizeHint().height() + 2 * 5;
    const int najwyzej = obszar.height() - zapas_na_ramke_okna;
    const bool przewija = !obszar.isEmpty() && tresc.height() + przyciski > najwyzej;
    ramki.przewijanie->setMinimumWidth(tresc.width() +
                                       (przewija ? ramki.przewijanie->verticalScrollBar()->sizeHint().width() : 0));
    const int szerokosc = std::max(okno->minimumSizeHint().width(), ramki.przewijanie->minimumWidth());
    if (!przewija) {
        okno->resize(szerokosc, tresc.height() + przyciski);
        return;
    }
    okno->resize(szerokosc, najwyzej);
    okno->move(obszar.left() + std::max(0, (obszar.width() - szerokosc) / 2), obszar.top());
}

// Pole tokena z zapisanym tokenem, maskowane. Puszczenie klawisza zapisuje token, a przerwa w pisaniu
// pobiera listę statusów z nowym tokenem.
void zbuduj_token(QGroupBox* frame_token) {
    pole_tokena::zbuduj(frame_token, pobieranie_statusow::po_przerwie_w_pisaniu);
}

// Wiersz ramki tokena: etykieta i lista wyborów z zapisaną wartością klucza i podpowiedzią ostrzegawczą;
// wybór użytkownika to odtąd wartość klucza.
QComboBox* wiersz_listy(QGroupBox* frame_token, int wiersz, const char* etykieta, const char* nazwa_etykiety,
                        const char* nazwa_listy, const QStringList& wybory, config::Klucz klucz,
                        const char* zastepczy, const char* podpowiedz,
                        motyw::Rola rola = motyw::Rola::ostrzezenie) {
    nowa_etykieta(etykieta, nazwa_etykiety, frame_token, 1, wiersz);
    QComboBox* lista = nowa_lista(nazwa_listy, frame_token, wybory, szerokosc_odczekania, 2, wiersz);
    ustaw_biezacy(lista, odczyt_okna::zapisane(klucz, zastepczy));
    motyw::ustaw_podpowiedz(lista, podpowiedz, rola);
    odczyt_okna::zmiana_uzytkownika(lista, klucz);
    return lista;
}

// Czas odświeżania: 5..120 sekund.
void zbuduj_odczekanie(QGroupBox* frame_token) {
    QStringList sekundy;
    for (int s = 5; s <= 120; ++s) {
        sekundy.append(QString::number(s));
    }
    odczekanie_label_1_combo = wiersz_listy(
        frame_token, 2, "Czas odświeżenia(s)", "odczekanie_label", "odczekanie_label_1_combo", sekundy,
        config::Klucz::odczekanie, zastepcze_odczekanie,
        "Ustawiaj ten parametr ostrożnie. Częste odpytanie API Baselinker może doprowadzić do jego czasowego "
        "zablokowania szczególnie jeśli masz jeszcze inne programy synchronizujące");
}

// Limit zapytań na minutę: 10, 20, … 100, a pod nim linia z tym, co limit znaczy dla tego konta, od nowa
// przy każdej zmianie czasu odświeżania i limitu.
void zbuduj_limit(QGroupBox* frame_token) {
    QStringList limity;
    for (int l = 10; l <= limit_zapytan::najwiekszy_limit; l += 10) {
        limity.append(QString::number(l));
    }
    limit_zapytan_label_1_combo = wiersz_listy(
        frame_token, 3, "Limit zapytań na minutę", "limit_zapytan_label", "limit_zapytan_label_1_combo", limity,
        config::Klucz::limit_zapytan, zastepczy_limit,
        "BaseLinker przyjmuje najwyżej 100 zapytań na minutę na jeden token, razem ze wszystkimi programami, które "
        "go używają. Po przekroczeniu blokuje token na jakiś czas, a z nim także Twoje inne programy "
        "synchronizujące. Zostaw im zapas");
    limit_zapytan_opis = new QLabel(frame_token);
    limit_zapytan_opis->setObjectName("limit_zapytan_opis");
    limit_zapytan_opis->setTextFormat(Qt::PlainText);
    uklad::umiesc(siatka_ramki(frame_token), limit_zapytan_opis, 1, 4, Qt::AlignLeft | Qt::AlignVCenter, 0, 0, 2);
    pobieranie_statusow::odswiez_opis_limitu();
    QObject::connect(odczekanie_label_1_combo, &QComboBox::currentTextChanged,
                     pobieranie_statusow::odswiez_opis_limitu);
    QObject::connect(limit_zapytan_label_1_combo, &QComboBox::currentTextChanged,
                     pobieranie_statusow::odswiez_opis_limitu);
}

// Start po zalogowaniu: czy w ogóle, i czy od razu na pełnym ekranie (pulpit na ścianie).
void zbuduj_start(QGroupBox* frame_token) {
    const QStringList tak_nie{"TAK", "NIE"};
    uruchamiaj_po_zalogowaniu_combo = wiersz_listy(
        frame_token, 5, "Uruchamiaj po zalogowaniu", "uruchamiaj_po_zalogowaniu_label",
        "uruchamiaj_po_zalogowaniu_combo", tak_nie, config::Klucz::uruchamiaj_po_zalogowaniu, zastepczy_start,
        "Zelvano uruchomi się samo po każdym zalogowaniu do komputera, także po zaniku prądu i restarcie",
        motyw::Rola::drugorzedny);
    if (uruchamiaj_po_zalogowaniu_combo->currentText() == "TAK") {
        if (const std::optional<std::string> gdzie = start_po_zalogowaniu::wylaczony_w_systemie()) {
            const QString wylaczony = "NIE (" + tekst(*gdzie) + ")";
            zapis_okna::zapamietaj_wylaczony_w_systemie(wylaczony);
            ustaw_biezacy(uruchamiaj_po_zalogowaniu_combo, wylaczony);
        }
    }
    pelny_ekran_po_zalogowaniu_combo = wiersz_listy(
        frame_token, 6, "Pełny ekran po zalogowaniu", "pelny_ekran_po_zalogowaniu_label",
        "pelny_ekran_po_zalogowaniu_combo", tak_nie, config::Klucz::pelny_ekran_po_zalogowaniu, zastepczy_start,
        "Uruchomione po zalogowaniu Zelvano od razu zajmie cały ekran. Powrót do okna: Opcje > Wł/Wył pełen ekran",
        motyw::Rola::drugorzedny);
}

// Status i dźwięk kafelka n, z listą pobranych wyborów. Wybrany status to odtąd wybór, nie nazwa z pliku.
void zbuduj_kafelek(int n, QGroupBox* ramka, const QStringList& wybory_statusow) {
    nowa_etykieta(QString("Status %1").arg(n), QString("label_%1").arg(n), ramka, 1, 1);
    QComboBox* status = nowa_lista(QString("label_%1_combo").arg(n), ramka, wybory_statusow, szerokosc_listy, 2, 1);
    lista_statusu(n) = status;
    const QString nazwa = odczyt_okna::zapisane(config::klucz_status(n), zastepczy_status);
    ustaw_biezacy(status, nazwa);
    zapis_okna::zapamietaj_nazwe_z_pliku(n, nazwa);
    motyw::ustaw_podpowiedz(status, podpowiedzi_statusow[n - 1], motyw::Rola::drugorzedny);

    nowa_etykieta("Informuj dzwiękiem", QString("label_%1_notyfikacja").arg(n), ramka, 1, 2);
    QComboBox* dzwiek = nowa_lista(QString("label_%1_combo_notyfikacja").arg(n), ramka, QStringList{"TAK", "NIE"},
                                   szerokosc_listy, 2, 2);
    lista_dzwieku(n) = dzwiek;
    ustaw_biezacy(dzwiek, odczyt_okna::zapisane(config::klucz_status_sound(n), zastepczy_dzwiek));
    motyw::ustaw_podpowiedz(dzwiek, "Poinformuj mnie dzwiękiem jeśli ilość w statusie zwiększy się przynajmniej o jeden",
                            motyw::Rola::drugorzedny);

    odczyt_okna::zmiana_uzytkownika(status, config::klucz_status(n));
    QObject::connect(status, &QComboBox::activated, [n] { zapis_okna::zapomnij_nazwe_z_pliku(n); });
    odczyt_okna::zmiana_uzytkownika(dzwiek, config::klucz_status_sound(n));
}

// Cztery kafelki, każdy w swojej ramce.
void zbuduj_kafelki(const Ramki& ramki, const QStringList& wybory_statusow) {
    for (int n = 1; n <= 4; ++n) {
        zbuduj_kafelek(n, ramki.statusy[n - 1], wybory_statusow);
    }
}

struct Przyciski {
    QPushButton* zapisz = nullptr;
    QPushButton* zapisz_zamknij = nullptr;
    QPushButton* anuluj = nullptr;
};

// Zapis, zapis z zamknięciem okna i zamknięcie bez zapisu.
Przyciski zbuduj_przyciski(QWidget* okno, QGroupBox* frame_button) {
    const Przyciski przyciski{nowy_przycisk("Zapisz", "Button_zapisz", frame_button, 1),
                              nowy_przycisk("Zapisz i zamknij", "Button_zapisz_zamknij", frame_button, 2),
                              nowy_przycisk("Anuluj", "Button_anuluj", frame_button, 3)};
    QObject::connect(przyciski.zapisz, &QPushButton::clicked, [] { zapis_do_bazy(); });
    QObject::connect(przyciski.zapisz_zamknij, &QPushButton::clicked, [] { zapis_do_bazy("zamknij"); });
    QObject::connect(przyciski.anuluj, &QPushButton::clicked, okno, &QWidget::close);
    return przyciski;
}

// Tabulator przechodzi przez okno z góry na dół.
void ustaw_kolejnosc_tabulatora(const Przyciski& przyciski) {
    QWidget* kolejnosc[] = {token_label_entry,         odczekanie_label_1_combo,  limit_zapytan_label_1_combo,
                            uruchamiaj_po_zalogowaniu_combo, pelny_ekran_po_zalogowaniu_combo,
                            label_1_combo,             label_1_combo_notyfikacja, label_2_combo,
                            label_2_combo_notyfikacja, label_3_combo,             label_3_combo_notyfikacja,
                            label_4_combo,             label_4_combo_notyfikacja, przyciski.zapisz,
                            przyciski.zapisz_zamknij,  przyciski.anuluj};
    for (size_t i = 1; i < std::size(kolejnosc); ++i) {
        QWidget::setTabOrder(kolejnosc[i - 1], kolejnosc[i]);
    }
}

// Drugie okno nie powstaje: handlery sięgają do jednego zestawu widżetów, więc otwarte idzie na wierzch.
// true, gdy okno było otwarte.
bool wysun_otwarte() {
    if (!okno_ustawienia || !okno_ustawienia->isVisible()) {
        return false;
    }
    okno_ustawienia->showNormal();
    okno_ustawienia->raise();
    okno_ustawienia->activateWindow();
    return true;
}

// Okno na wierzchu, z fokusem w polu tokena.
void pokaz(QWidget* okno) {
    okno->show();
    okno->raise();
    okno->activateWindow();
    token_label_entry->setFocus();
}

}  // namespace

void ustawienia_proces() {
    if (wysun_otwarte()) {
        return;
    }
    // Odczyty pliku (do 5 s każdy, gdy zajęty) i pobranie listy trzymają wątek GUI.
    elementy_okna::Kursor_oczekiwania kursor;

    QWidget* okno = zbuduj_okno();
    const Ramki ramki = zbuduj_ramki(okno);
    zbuduj_token(ramki.token);

    // Kolejność odczytów i linii dziennika jest stała, bo czytelnicy dziennika po niej poznają przebieg
    // otwarcia: token, linie pobrania listy, odczekanie (i limit), linia "Pobrane statusy", potem kafelki.
    // Dlatego pobranie idzie zaraz po tokenie, a podpowiedź tokena dopiero po nim.
    const pobieranie_statusow::Pobranie pobranie = pobieranie_statusow::pobierz();
    pole_tokena::dodaj_podpowiedz();

    zbuduj_odczekanie(ramki.token);
    zbuduj_limit(ramki.token);
    zbuduj_start(ramki.token);
    dziennik::wypisz(pobieranie_statusow::opis_wyniku(pobranie));

    zbuduj_kafelki(ramki, pobieranie_statusow::wybory(pobranie));
    ustaw_kolejnosc_tabulatora(zbuduj_przyciski(okno, ramki.przyciski));
    dopasuj_do_ekranu(okno, ramki);
    pokaz(okno);
}

void zapis_token_on_press(QKeyEvent*) {
    pole_tokena::puszczenie_klawisza();
}

void zapis_do_bazy(const std::optional<std::string>& zamknij) {
    zapis_okna::zapisz(zamknij);
}

}  // namespace ustawienia
