/*
 * Shows toasts: pokaz either hands the text to a test replacement or runs pokaz_okno on the GUI
 * thread. pokaz_okno closes any open toast with the same title, creates a parentless
 * Powiadomienie, appends it to otwarte and stacks everything with uloz. Each window closes itself
 * after czas_ms, and its closeEvent removes it from otwarte and restacks the rest. otwarte is
 * shared state touched only on the GUI thread.
 */
#include "powiadomienie.h"

#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "motyw.h"
#include "watek_gui.h"
#include "zastepstwo.h"

namespace powiadomienie {
namespace {

constexpr int szerokosc = 380;
// Odstęp między powiadomieniami ułożonymi jedno pod drugim.
constexpr int odstep = 6;

// When a test function is set here, pokaz calls only that function and no window appears.
zastepstwo::Miejsce<Pokazywacz> pokazywacz_testow;

// Otwarte powiadomienia od najstarszego; tylko na wątku GUI.
std::vector<QPointer<Powiadomienie>> otwarte;

QRect obszar_ekranu() {
    QScreen* ekran = QGuiApplication::primaryScreen();
    if (!ekran) {
        return {};
    }
    const QRect obszar = ekran->availableGeometry();
    // availableGeometry leaves out panels. The full geometry is used if it is empty, and an empty
    // rect is returned when there is no primary screen.
    return obszar.isEmpty() ? ekran->geometry() : obszar;
}

// Układa otwarte powiadomienia od góry ekranu, na środku, jedno pod drugim.
void uloz() {
    std::erase_if(otwarte, [](const QPointer<Powiadomienie>& p) { return p.isNull(); });
    const QRect obszar = obszar_ekranu();
    int y = obszar.top();
    for (const auto& p : otwarte) {
        // Centers horizontally. For example, with an area from x=0 that is 1920 wide and a
        // 380-wide toast, x=770; each next toast starts 6 px below the previous one.
        p->move(obszar.left() + (obszar.width() - p->width()) / 2, y);
        y += p->height() + odstep;
    }
}

void wypusc(Powiadomienie* okno) {
    std::erase_if(otwarte, [okno](const QPointer<Powiadomienie>& p) { return p.isNull() || p == okno; });
}

void pokaz_okno(const QString& tytul, const QString& tresc) {
    // Kolejne powiadomienie o tym samym (np. przy każdym klawiszu w polu tokena) zastępuje poprzednie.
    const auto stare = otwarte;
    for (const auto& p : stare) {
        if (p && p->tytul() == tytul) {
            p->close();
        }
    }
    auto* okno = new Powiadomienie(tytul, tresc, czas_ms);
    // The new window is appended last, so uloz places it below the older toasts.
    otwarte.emplace_back(okno);
    uloz();
    okno->show();
}

}  // namespace

void pokaz(const QString& tytul, const QString& tresc) {
    // The test replacement is checked before the thread test, so it is called on whichever thread
    // calls pokaz.
    if (const auto zastepczy = zastepstwo::obecny(pokazywacz_testow)) {
        (*zastepczy)(tytul, tresc);
        return;
    }
    if (watek_gui::na_watku_gui()) {
        pokaz_okno(tytul, tresc);
        return;
    }
    // The lambda captures copies of both strings, because the caller's strings may be gone when
    // the GUI thread runs it.
    watek_gui::wyslij([tytul, tresc] { pokaz_okno(tytul, tresc); });
}

void ustaw_pokazywacz(Pokazywacz pokazywacz) {
    zastepstwo::ustaw_funkcje(pokazywacz_testow, std::move(pokazywacz));
}

}  // namespace powiadomienie

Powiadomienie::Powiadomienie(const QString& tytul, const QString& tresc, int czas_ms)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    // Stałe teksty: nazwy obiektów powiadomienia; bajt w bajt, bo po nich znajdują powiadomienie
    // narzędzia i testy.
    setObjectName("powiadomienie");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(tytul);

    auto* ramka = new QFrame(this);
    ramka->setFrameStyle(QFrame::Box | QFrame::Plain);
    motyw::ustaw_kolory(ramka, motyw::kolor(motyw::Rola::tekst), motyw::kolor(motyw::Rola::tlo));

    auto* ikona = new QLabel(QString::fromUtf8("\U0001F44D"), ramka);
    ikona->setObjectName("powiadomienie_ikona");
    QFont czcionka = ikona->font();
    czcionka.setFamilies({powiadomienie::czcionka_ikony});
    czcionka.setPointSize(22);
    ikona->setFont(czcionka);
    ikona->setAlignment(Qt::AlignCenter);

    etykieta_tytulu = new QLabel(tytul, ramka);
    etykieta_tytulu->setObjectName("powiadomienie_tytul");
    etykieta_tytulu->setTextFormat(Qt::PlainText);
    QFont pogrubiona = etykieta_tytulu->font();
    pogrubiona.setBold(true);
    etykieta_tytulu->setFont(pogrubiona);
    etykieta_tytulu->setWordWrap(true);

    auto* etykieta_tresci = new QLabel(tresc, ramka);
    etykieta_tresci->setObjectName("powiadomienie_tresc");
    etykieta_tresci->setTextFormat(Qt::PlainText);
    etykieta_tresci->setWordWrap(true);

    auto* siatka_ramki = new QGridLayout(ramka);
    siatka_ramki->setContentsMargins(12, 10, 12, 10);
    siatka_ramki->setHorizontalSpacing(12);
    siatka_ramki->addWidget(ikona, 0, 0, 2, 1, Qt::AlignVCenter);
    siatka_ramki->addWidget(etykieta_tytulu, 0, 1);
    siatka_ramki->addWidget(etykieta_tresci, 1, 1);
    siatka_ramki->setColumnStretch(1, 1);

    auto* siatka = new QGridLayout(this);
    siatka->setContentsMargins(0, 0, 0, 0);
    siatka->addWidget(ramka, 0, 0);

    const QRect obszar = powiadomienie::obszar_ekranu();
    // The width is clamped to the screen, so on a 320 px wide screen the toast is 320 wide; 380 is
    // used when the screen area is unknown.
    setFixedWidth(obszar.isEmpty() ? powiadomienie::szerokosc : std::min(powiadomienie::szerokosc, obszar.width()));
    // heightForWidth accounts for the wrapped labels at the fixed width. A value of 0 or less
    // means the layout gives none, so sizeHint is used instead.
    setFixedHeight(siatka->heightForWidth(width()) > 0 ? siatka->heightForWidth(width()) : sizeHint().height());

    // With this as the context object, deleting the window early also cancels the timer.
    QTimer::singleShot(czas_ms, Qt::PreciseTimer, this, &QWidget::close);
}

QString Powiadomienie::tytul() const {
    return etykieta_tytulu->text();
}

void Powiadomienie::closeEvent(QCloseEvent* zdarzenie) {
    powiadomienie::wypusc(this);
    // Restacking after removal moves the remaining toasts up into the freed space.
    powiadomienie::uloz();
    QWidget::closeEvent(zdarzenie);
}
