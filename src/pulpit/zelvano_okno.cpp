// Okno główne: cztery kafelki, pasek stanu i reguła skalowania czcionek.
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <algorithm>
#include <array>
#include <limits>

#include "config.h"
#include "czuwanie.h"
#include "droga_startu.h"
#include "dziennik.h"
#include "motyw.h"
#include "uklad.h"
#include "zdarzenia.h"
#include "zelvano.h"

namespace zelvano {

QMainWindow* okno_root = nullptr;
QLabel* status_label_1 = nullptr;
QLabel* status_label_2 = nullptr;
QLabel* status_label_3 = nullptr;
QLabel* status_label_4 = nullptr;
QLabel* status_label_ilosc_1 = nullptr;
QLabel* status_label_ilosc_2 = nullptr;
QLabel* status_label_ilosc_3 = nullptr;
QLabel* status_label_ilosc_4 = nullptr;
QLabel* status_label_ilosc_5 = nullptr;

namespace {

constexpr int szerokosc_poczatkowa = 800;
constexpr int wysokosc_poczatkowa = 600;
constexpr const char* kolor_tla_okna = "#2d2d2d";
constexpr const char* plik_ikony = "data/ikona.ico";
// Gdy z rozmiaru okna wychodzi 0 punktów, napis dostaje najmniejszy możliwy rozmiar.
constexpr int najmniejszy_rozmiar_czcionki = 1;
// Pierwszy tekst etykiety liczby, zanim kafelek się policzy.
constexpr const char* tekst_poczatkowy = "..";
// Tekst błędu w etykiecie liczby: od lewego górnego rogu, łamany między słowami.
constexpr int ulozenie_bledu = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QLabel** belki[] = {&status_label_1, &status_label_2, &status_label_3, &status_label_4};
QLabel** liczby[] = {&status_label_ilosc_1, &status_label_ilosc_2, &status_label_ilosc_3, &status_label_ilosc_4,
                     &status_label_ilosc_5};

QFrame* nowa_ramka(const char* nazwa, QWidget* rodzic) {
    auto* ramka = new QFrame(rodzic);
    ramka->setObjectName(nazwa);
    ramka->setFrameShape(QFrame::NoFrame);
    motyw::ustaw_tlo(ramka, QColor("black"));
    return ramka;
}

QLabel* nowa_etykieta(const QString& tekst, const QString& nazwa, QWidget* rodzic, const QColor& kolor_tekstu,
                      const QColor& tlo) {
    auto* etykieta = new QLabel(tekst, rodzic);
    etykieta->setObjectName(nazwa);
    etykieta->setTextFormat(Qt::PlainText);
    // Gdy nie mieści się w kafelku, tekst zostaje przy lewym górnym rogu i obcina się z prawej i z dołu.
    etykieta->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    motyw::ustaw_kolory(etykieta, kolor_tekstu, tlo);
    return etykieta;
}

// Kafelek: belka z nazwą, pod nią liczba; oba przy lewej krawędzi, w naturalnym rozmiarze.
// Czego nie zmieści kafelek, to obcina jego prawa i dolna krawędź: to, o co proszą etykiety,
// nie powiększa ani kafelka, ani okna.
// Stałe teksty: etykiety i nazwy obiektów kafelków i paska stanu; bajt w bajt, bo użytkownicy znają
// te napisy, a po nazwach obiektów szukają kafelków narzędzia i testy całego programu.
void zbuduj_kafelek(QFrame* ramka, int n) {
    auto* siatka = new QGridLayout(ramka);
    siatka->setContentsMargins(0, 0, 0, 0);
    siatka->setSpacing(0);
    siatka->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const std::optional<std::string> nazwa = config::odczyt_bazy(config::klucz_status(n));
    *belki[n - 1] = nowa_etykieta(QString::fromStdString(nazwa.value_or("")), QString("status_label_%1").arg(n),
                                  ramka, motyw::kolor(motyw::Rola::tekst), QColor(kolor_belki));
    siatka->addWidget(*belki[n - 1], 1, 1, Qt::AlignLeft | Qt::AlignTop);

    *liczby[n - 1] = nowa_etykieta(tekst_poczatkowy, QString("status_label_ilosc_%1").arg(n), ramka,
                                   motyw::kolor(motyw::Rola::niebezpieczny), QColor("black"));
    siatka->addWidget(*liczby[n - 1], 2, 1, Qt::AlignLeft | Qt::AlignTop);
}

void zbuduj_pasek_stanu(QFrame* ramka) {
    auto* wiersz = new QHBoxLayout(ramka);
    wiersz->setContentsMargins(0, 0, 0, 0);
    wiersz->setSpacing(0);
    const QColor jasny = motyw::kolor(motyw::Rola::jasny);
    wiersz->addWidget(nowa_etykieta("Status:", "status_label_5", ramka, jasny, QColor("black")), 0, Qt::AlignLeft);
    status_label_ilosc_5 = nowa_etykieta("Sprawdzam połączenie...", "status_label_ilosc_5", ramka, jasny,
                                         QColor("black"));
    wiersz->addWidget(status_label_ilosc_5, 0, Qt::AlignLeft);
    wiersz->addStretch(1);
}

// Pełny ekran to tablica na ścianie: póki trwa, sesja ma nie wygaszać ekranu ani nie usypiać komputera;
// w oknie pulpit o nic nie prosi. Okno bierze się z rzeczywistego stanu, więc pełny ekran włączony
// i wyłączony z zewnątrz (menedżer okien) liczy się tak samo jak z menu.
void pilnuj_czuwania() {
    if (!okno_root->isFullScreen()) {
        czuwanie::zwolnij();
        return;
    }
    czuwanie::wstrzymaj(okno_root, [] {
        static bool zapisane = false;
        if (!zapisane) {
            zapisane = true;
            // Stałe teksty: linia o braku czuwania; bajt w bajt, bo szukają jej czytelnicy dziennika i testy.
            dziennik::wypisz("Sesja nie przyjęła prośby o czuwanie: w pełnym ekranie ekran może się wygasić");
        }
    });
}

QFont czcionka(int punkty) {
    return QFont(motyw::rodzina_czcionki, std::max(punkty, najmniejszy_rozmiar_czcionki));
}

// Rozmiar liczb z reguły skalowania: szerokość wnętrza okna / 9, ucięta.
int wielkosc_czcionki_ilosc() {
    return okno_root->centralWidget()->width() / 9;
}

// Liczba całkowita (same cyfry), pierwsze ".." i pusty tekst mają rozmiar liczb; każdy inny tekst to
// tekst błędu kafelka.
bool rozmiar_liczby(const QString& tekst) {
    if (tekst.isEmpty() || tekst == tekst_poczatkowy) {
        return true;
    }
    return std::all_of(tekst.begin(), tekst.end(), [](QChar znak) { return znak >= u'0' && znak <= u'9'; });
}

// Czy cały tekst, złamany między słowami w wierszach szerokości miejsca, mieści się w nim tą czcionką
// (tak, jak go rysuje etykieta). Słowo dłuższe niż wiersz się nie mieści.
bool miesci_sie(const QString& tekst, int punkty, QSize miejsce) {
    const QRect zajete = QFontMetrics(czcionka(punkty))
                             .boundingRect(QRect(0, 0, miejsce.width(), std::numeric_limits<int>::max() / 2),
                                           ulozenie_bledu, tekst);
    return zajete.width() <= miejsce.width() && zajete.height() <= miejsce.height();
}

// Największy rozmiar tekstu błędu, nie większy niż rozmiar liczb, przy którym cały tekst mieści się
// w miejscu; najmniejszy, gdy nie mieści się żaden.
int punkty_bledu(const QString& tekst, QSize miejsce, int najwiekszy) {
    int od = najmniejszy_rozmiar_czcionki;
    int do_ = std::max(najwiekszy, najmniejszy_rozmiar_czcionki);
    while (od < do_) {
        const int srodek = od + (do_ - od + 1) / 2;
        if (miesci_sie(tekst, srodek, miejsce)) {
            od = srodek;
        } else {
            do_ = srodek - 1;
        }
    }
    return od;
}

}  // namespace

QLabel* status_label(int n) {
    return *belki[n - 1];
}

QLabel* status_label_ilosc(int n) {
    return *liczby[n - 1];
}

namespace {

// Czcionka etykiety liczby kafelka n według jej tekstu.
void dopasuj_liczbe(int n) {
    QLabel* liczba = status_label_ilosc(n);
    if (rozmiar_liczby(liczba->text())) {
        // Liczba nie łamie się i jest tak szeroka jak jej cyfry; czego kafelek nie zmieści, to obetnie.
        liczba->setWordWrap(false);
        liczba->setMinimumSize(0, 0);
        liczba->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        liczba->setFont(czcionka(wielkosc_czcionki_ilosc()));
        return;
    }
    // Wolne miejsce kafelka pod belką: belka ma wysokość swojej czcionki.
    const QWidget* kafelek = liczba->parentWidget();
    const QSize miejsce(std::max(kafelek->width(), 0),
                        std::max(kafelek->height() - status_label(n)->sizeHint().height(), 0));
    // Etykieta błędu zajmuje całe wolne miejsce, więc łamie wiersze tam, gdzie liczył je rozmiar. Sama
    // z siebie byłaby szeroka jak kolumna kafelka, którą belka rozpycha daleko poza jego prawą krawędź,
    // i tam łamałaby wiersze.
    liczba->setWordWrap(true);
    liczba->setFixedSize(miejsce);
    liczba->setFont(czcionka(punkty_bledu(liczba->text(), miejsce, wielkosc_czcionki_ilosc())));
}

void on_resize() {
    const QWidget* wnetrze = okno_root->centralWidget();
    const int w = wnetrze->width();
    const int h = wnetrze->height();
    const int dzielenie_okna = h / 40 + w / 500;
    const int dzielenie_szerokosci = w / 2;

    const QFont czcionka_belki = czcionka(dzielenie_okna);
    const int szerokosc_belki = QFontMetrics(czcionka_belki).averageCharWidth() * dzielenie_szerokosci;
    for (int n = 1; n <= 4; ++n) {
        status_label(n)->setFont(czcionka_belki);
        status_label(n)->setFixedWidth(szerokosc_belki);
    }
    // Liczby dostają wielkosc_czcionki_ilosc, teksty błędów tyle, ile zmieści kafelek.
    for (int n = 1; n <= 4; ++n) {
        dopasuj_liczbe(n);
    }
}

}  // namespace

void ustaw_liczbe(int n, const QString& tekst) {
    status_label_ilosc(n)->setText(tekst);
    dopasuj_liczbe(n);
}

// Stałe teksty: tytuł okna i nazwy obiektów; bajt w bajt, bo po tytule okno znajdują menedżer okien,
// uruchamiacz i testy całego programu.
void zbuduj_okno() {
    okno_root = new QMainWindow;
    okno_root->setObjectName("okno_root");
    okno_root->setWindowTitle("Zelvano");
    auto* wnetrze = new QWidget(okno_root);
    wnetrze->setObjectName("wnetrze");
    // Ciemne tło ma wnętrze okna pod paskiem menu; pasek menu zostaje w kolorach motywu.
    motyw::ustaw_tlo(wnetrze, QColor(kolor_tla_okna));
    // Okno nie ma najmniejszego rozmiaru: użytkownik zmniejsza je dowolnie, a kafelki obcinają treść.
    wnetrze->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    okno_root->setCentralWidget(wnetrze);
    if (QFile::exists(plik_ikony)) {
        const QIcon ikona(plik_ikony);
        if (!ikona.availableSizes().isEmpty()) {
            okno_root->setWindowIcon(ikona);
        }
    }

    auto* siatka = new QGridLayout(wnetrze);
    siatka->setContentsMargins(0, 0, 0, 0);
    siatka->setSpacing(0);
    siatka->setRowStretch(1, 1);
    siatka->setRowStretch(2, 1);
    siatka->setColumnStretch(1, 1);
    siatka->setColumnStretch(2, 1);

    zbuduj_menu();

    std::array<QFrame*, 5> ramki{};
    const int kolumny[] = {1, 2, 1, 2, 1};
    const int wiersze[] = {1, 1, 2, 2, 3};
    for (int i = 0; i < 5; ++i) {
        ramki[i] = nowa_ramka(QString("ramka_status_%1").arg(i + 1).toUtf8().constData(), wnetrze);
        if (i < 4) {
            // Kafelki nie biorą pod uwagę, o co proszą ich etykiety: dzielą miejsce po równo.
            ramki[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            uklad::umiesc(siatka, ramki[i], kolumny[i], wiersze[i], {}, 20, 20);
        } else {
            ramki[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            uklad::umiesc(siatka, ramki[i], kolumny[i], wiersze[i], {}, 20, 5, 2);
        }
    }
    for (int n = 1; n <= 4; ++n) {
        zbuduj_kafelek(ramki[n - 1], n);
    }
    zbuduj_pasek_stanu(ramki[4]);

    zdarzenia::przy_zdarzeniu(wnetrze, QEvent::Resize, [](QEvent*) { on_resize(); });
    // Zamknięcie okna głównego kończy pętlę zdarzeń; zamknięcie innych okien nie.
    QApplication::setQuitOnLastWindowClosed(false);
    zdarzenia::przy_zdarzeniu(okno_root, QEvent::Close, [](QEvent*) {
        czuwanie::zwolnij();
        QCoreApplication::exit(0);
    });
    zdarzenia::przy_zdarzeniu(okno_root, QEvent::WindowStateChange, [](QEvent*) { pilnuj_czuwania(); });

    // "800x600" to wnętrze okna pod paskiem menu.
    okno_root->resize(szerokosc_poczatkowa, wysokosc_poczatkowa + okno_root->menuBar()->sizeHint().height());
    okno_root->show();
    droga_startu::przedstaw_okno(okno_root);
    okno_root->activateWindow();
    okno_root->setFocus();
}

void start(const std::function<void()>& po_zbudowaniu) {
    zbuduj_okno();
    if (po_zbudowaniu) {
        po_zbudowaniu();
    }
    QApplication::exec();
}

}  // namespace zelvano
