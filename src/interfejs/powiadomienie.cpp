#include "powiadomienie.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "motyw.h"
#include "polozenie_okna.h"
#include "watek_gui.h"
#include "zastepstwo.h"

namespace powiadomienie {
namespace {

constexpr int szerokosc = 380;
// Odstęp między powiadomieniami ułożonymi jedno pod drugim.
constexpr int odstep = 6;

zastepstwo::Miejsce<Pokazywacz> pokazywacz_testow;

// Otwarte powiadomienia od najstarszego; tylko na wątku GUI.
std::vector<QPointer<Powiadomienie>> otwarte;
// Proces, przy którego oknie głównym stają powiadomienia programu bez własnego okna (pokaz z pid); 0: żaden.
qint64 pid_odniesienia = 0;

// Na Waylandzie bez XWayland program nie zna położenia swoich okien na ekranie i nie może ich stawiać.
bool na_waylandzie() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Okno programu, do którego należy powiadomienie: okno główne, a bez niego okno aktywne albo inne widoczne
// okno najwyższego poziomu (nie powiadomienie i nie rozwinięte menu czy lista); z aktywne_najpierw okno
// aktywne przed głównym. nullptr, gdy nie ma żadnego.
QWidget* okno_programu(bool aktywne_najpierw = false) {
    QWidget* glowne = nullptr;
    QWidget* aktywne = nullptr;
    QWidget* inne = nullptr;
    for (QWidget* okno : QApplication::topLevelWidgets()) {
        if (!okno->isVisible() || qobject_cast<Powiadomienie*>(okno) || okno->windowType() == Qt::Popup ||
            okno->windowType() == Qt::ToolTip) {
            continue;
        }
        if (!glowne && qobject_cast<QMainWindow*>(okno)) {
            glowne = okno;
        }
        if (!aktywne && okno->isActiveWindow()) {
            aktywne = okno;
        }
        if (!inne) {
            inne = okno;
        }
    }
    if (aktywne_najpierw && aktywne) {
        return aktywne;
    }
    return glowne ? glowne : aktywne ? aktywne : inne;
}

// Obszar, u którego góry na środku stają powiadomienia: obszar roboczy ekranu z oknem programu (bez okna
// ekranu z oknem głównym procesu odniesienia, potem ekranu pod wskaźnikiem myszy, w końcu głównego); na
// Waylandzie okno, nad którym powiadomienie stoi. Obszar roboczy według menedżera okien, gdy ten podaje
// go dla każdego monitora osobno, inaczej według Qt.
QRect obszar_ekranu() {
    if (na_waylandzie()) {
        if (QWidget* rodzic = okno_programu(true)) {
            return rodzic->geometry();
        }
    }
    QWidget* okno = okno_programu();
    // Ekran ze środka okna według serwera okien, a gdy ten go nie podaje, według Qt.
    std::optional<QPoint> srodek = polozenie_okna::srodek(okno);
    if (!okno && pid_odniesienia > 0) {
        srodek = polozenie_okna::srodek_okna_procesu(pid_odniesienia);
    }
    QScreen* ekran = srodek ? QGuiApplication::screenAt(*srodek) : nullptr;
    if (!ekran && okno) {
        ekran = okno->screen();
    }
    if (!ekran) {
        ekran = QGuiApplication::screenAt(QCursor::pos());
    }
    if (!ekran) {
        ekran = QGuiApplication::primaryScreen();
    }
    if (!ekran) {
        return {};
    }
    const QRect obszar = polozenie_okna::obszar_roboczy(ekran->geometry()).value_or(ekran->availableGeometry());
    return obszar.isEmpty() ? ekran->geometry() : obszar;
}

// Rodzaj okna powiadomienia. X11: poza menedżerem okien (override-redirect), więc żaden menedżer go nie
// aktywuje ani nie przestawi (openbox i mutter dawały fokus zwykłemu oknu narzędziowemu albo stawiały je
// w rogu). Wayland: okienko wyskakujące nad oknem programu, które nigdy nie dostaje klawiatury; zwykłe okno
// narzędziowe kompozytor uaktywnia, a klawisze pisane w polu tokena trafiały do powiadomienia. Windows: okno
// narzędziowe na wierzchu, które Qt pokazuje bez aktywacji, a bez fokusu nie aktywuje go też kliknięcie.
Qt::WindowFlags flagi_okna() {
    const Qt::WindowFlags wspolne = Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
    if (na_waylandzie() && okno_programu()) {
        return Qt::ToolTip | wspolne;
    }
    return Qt::Tool | wspolne | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;
}

// Układa otwarte powiadomienia od góry ekranu, na środku, jedno pod drugim.
void uloz() {
    std::erase_if(otwarte, [](const QPointer<Powiadomienie>& p) { return p.isNull(); });
    const QRect obszar = obszar_ekranu();
    int y = obszar.top();
    for (const auto& p : otwarte) {
        p->move(obszar.left() + (obszar.width() - p->width()) / 2, y);
        y += p->height() + odstep;
    }
}

// Ikona bez czcionki na całym kwadratowym obrazku: pełne koło w kolorze akcentu powiadomienia, a na nim
// znak potwierdzenia (jak kciuk w górę) w kolorze tekstu na nim, narysowany kreską, nie znakiem czcionki.
void rysuj_ikone_zastepcza(QImage& ikona) {
    const qreal bok = ikona.width();
    QPainter malarz(&ikona);
    malarz.setRenderHint(QPainter::Antialiasing);
    malarz.setPen(Qt::NoPen);
    malarz.setBrush(kolor_akcentu());
    const qreal margines = bok / 16;
    malarz.drawEllipse(QRectF(margines, margines, bok - 2 * margines, bok - 2 * margines));
    malarz.setPen(QPen(kolor_znaku(), std::max<qreal>(1, bok * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    malarz.setBrush(Qt::NoBrush);
    const QPointF znak[] = {{0.28 * bok, 0.52 * bok}, {0.44 * bok, 0.68 * bok}, {0.73 * bok, 0.35 * bok}};
    malarz.drawPolyline(znak, 3);
}

}  // namespace

QColor kolor_akcentu() {
    return motyw::kolor(motyw::Rola::drugorzedny);
}

QColor kolor_znaku() {
    return motyw::kolor(motyw::Rola::odwrotny);
}

// Znak narysowany czcionką ikony na płótnie w takim rozmiarze, jaki da czcionka: czcionka emoji z jednym
// rozmiarem bitmap (Noto Color Emoji, 128 px pod Wine) rysuje go zawsze w nim, bez względu na punkty
// czcionki, więc o wielkości ikony nie może rozstrzygać czcionka. Płótno ma zapas na znak większy, niż
// mówią miary czcionki. Czy znak coś narysował, rozstrzyga sam obraz (choć jeden piksel nieprzezroczysty),
// a nie miary czcionki: czcionka może mieć znak w tablicy znaków i nie umieć go narysować (silnik GDI Qt
// pod Wine z kolorową czcionką emoji bez konturów).
QPixmap obrazek_ikony(const QString& znak, const QFont& czcionka, int bok, qreal skala_ekranu) {
    const QFontMetrics miary(czcionka);
    const int miara = std::max({miary.height(), miary.horizontalAdvance(znak), miary.boundingRect(znak).width(), 1});
    const int rozmiar = std::clamp(3 * miara, 768, 4096);
    QImage plotno(rozmiar, rozmiar, QImage::Format_ARGB32_Premultiplied);
    plotno.fill(Qt::transparent);
    {
        QPainter malarz(&plotno);
        malarz.setFont(czcionka);
        malarz.drawText(QPoint(rozmiar / 3, rozmiar / 3 + miary.ascent()), znak);
    }
    int lewo = rozmiar;
    int gora = rozmiar;
    int prawo = -1;
    int dol = -1;
    for (int y = 0; y < rozmiar; ++y) {
        const auto* wiersz = reinterpret_cast<const QRgb*>(plotno.constScanLine(y));
        for (int x = 0; x < rozmiar; ++x) {
            if (qAlpha(wiersz[x]) != 0) {
                lewo = std::min(lewo, x);
                prawo = std::max(prawo, x);
                gora = std::min(gora, y);
                dol = std::max(dol, y);
            }
        }
    }
    const int bok_px = std::max(1, qRound(bok * skala_ekranu));
    QImage ikona(bok_px, bok_px, QImage::Format_ARGB32_Premultiplied);
    ikona.fill(Qt::transparent);
    if (prawo >= 0) {
        const QImage narysowane = plotno.copy(QRect(QPoint(lewo, gora), QPoint(prawo, dol)))
                                      .scaled(bok_px, bok_px, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter malarz(&ikona);
        malarz.drawImage((bok_px - narysowane.width()) / 2, (bok_px - narysowane.height()) / 2, narysowane);
    } else {
        rysuj_ikone_zastepcza(ikona);
    }
    QPixmap obrazek = QPixmap::fromImage(ikona);
    obrazek.setDevicePixelRatio(skala_ekranu);
    return obrazek;
}

namespace {

// Treść z miejscami łamania po separatorach ścieżek (/ i \): ścieżka pliku nie ma spacji, a ukośnik
// wsteczny w ścieżce Windows nie jest dla Qt miejscem łamania, więc bez tego długa ścieżka wychodzi poza
// okienko i jest ucięta. Znak łamania ma zerową szerokość (U+200B), więc widać tę samą ścieżkę.
QString z_lamaniem_sciezek(const QString& tresc) {
    QString wynik;
    wynik.reserve(tresc.size() + tresc.size() / 8);
    for (const QChar znak : tresc) {
        wynik.append(znak);
        if (znak == u'/' || znak == u'\\') {
            wynik.append(QChar(0x200B));
        }
    }
    return wynik;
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
    if (okno->windowType() == Qt::ToolTip) {
        // Okienko wyskakujące na Waylandzie potrzebuje okna, nad którym stoi: tego, w którym użytkownik
        // właśnie pracuje (okno ustawień zasłania główne), a bez niego głównego.
        okno->winId();
        if (QWidget* rodzic = okno_programu(true); rodzic && rodzic->windowHandle() && okno->windowHandle()) {
            okno->windowHandle()->setTransientParent(rodzic->windowHandle());
        }
    }
    otwarte.emplace_back(okno);
    uloz();
    okno->show();
}

}  // namespace

void pokaz(const QString& tytul, const QString& tresc) {
    if (const auto zastepczy = zastepstwo::obecny(pokazywacz_testow)) {
        (*zastepczy)(tytul, tresc);
        return;
    }
    if (watek_gui::na_watku_gui()) {
        pokaz_okno(tytul, tresc);
        return;
    }
    watek_gui::wyslij([tytul, tresc] { pokaz_okno(tytul, tresc); });
}

void pokaz(const QString& tytul, const QString& tresc, qint64 pid_programu) {
    if (watek_gui::na_watku_gui()) {
        pid_odniesienia = pid_programu;
    } else {
        watek_gui::wyslij([pid_programu] { pid_odniesienia = pid_programu; });
    }
    pokaz(tytul, tresc);
}

void ustaw_pokazywacz(Pokazywacz pokazywacz) {
    zastepstwo::ustaw_funkcje(pokazywacz_testow, std::move(pokazywacz));
}

}  // namespace powiadomienie

Powiadomienie::Powiadomienie(const QString& tytul, const QString& tresc, int czas_ms)
    : QWidget(nullptr, powiadomienie::flagi_okna()) {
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

    // Ikona jako obrazek w kwadracie o boku wiersza treści, jakkolwiek duży znak da czcionka ikony; sam
    // znak zostaje nazwą etykiety dla czytników ekranu.
    const QString znak_ikony = QString::fromUtf8("\U0001F44D");
    auto* ikona = new QLabel(ramka);
    ikona->setObjectName("powiadomienie_ikona");
    ikona->setAccessibleName(znak_ikony);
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

    auto* etykieta_tresci = new QLabel(powiadomienie::z_lamaniem_sciezek(tresc), ramka);
    etykieta_tresci->setObjectName("powiadomienie_tresc");
    etykieta_tresci->setTextFormat(Qt::PlainText);
    etykieta_tresci->setWordWrap(true);

    const int bok_ikony = etykieta_tresci->fontMetrics().height();
    ikona->setFixedSize(bok_ikony, bok_ikony);
    ikona->setPixmap(powiadomienie::obrazek_ikony(znak_ikony, czcionka, bok_ikony, devicePixelRatioF()));

    auto* siatka_ramki = new QGridLayout(ramka);
    siatka_ramki->setContentsMargins(12, 10, 12, 10);
    siatka_ramki->setHorizontalSpacing(12);
    siatka_ramki->addWidget(ikona, 0, 0, 1, 1, Qt::AlignTop);
    siatka_ramki->addWidget(etykieta_tytulu, 0, 1);
    siatka_ramki->addWidget(etykieta_tresci, 1, 1);
    siatka_ramki->setColumnStretch(1, 1);

    auto* siatka = new QGridLayout(this);
    siatka->setContentsMargins(0, 0, 0, 0);
    siatka->addWidget(ramka, 0, 0);

    const QRect obszar = powiadomienie::obszar_ekranu();
    setFixedWidth(obszar.isEmpty() ? powiadomienie::szerokosc : std::min(powiadomienie::szerokosc, obszar.width()));
    setFixedHeight(siatka->heightForWidth(width()) > 0 ? siatka->heightForWidth(width()) : sizeHint().height());

    QTimer::singleShot(czas_ms, Qt::PreciseTimer, this, &QWidget::close);
}

QString Powiadomienie::tytul() const {
    return etykieta_tytulu->text();
}

void Powiadomienie::closeEvent(QCloseEvent* zdarzenie) {
    powiadomienie::wypusc(this);
    powiadomienie::uloz();
    QWidget::closeEvent(zdarzenie);
}
