/*
 * Sets the application-wide look and recolours single widgets. kolor maps each role to a fixed
 * colour. That colour feeds the palette built in zastosuj, the per-widget colour helpers and the
 * tooltip style sheet. zastosuj installs a Fusion-based proxy style, then sets the palette and
 * font on the application. The per-widget helpers start from the widget's current palette, so any
 * role they do not set keeps its inherited value.
 */
#include "motyw.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>


namespace motyw {

QColor kolor(Rola rola) {
    switch (rola) {
        case Rola::tekst: return QColor("#1f2933");
        case Rola::niebezpieczny: return QColor("#e4452f");
        case Rola::jasny: return QColor("#f4f6f8");
        case Rola::drugorzedny: return QColor("#5f6b7a");
        case Rola::ostrzezenie: return QColor("#a65300");
        case Rola::odwrotny: return QColor("#ffffff");
        case Rola::tlo: return QColor("#ffffff");
    }
    // Reached only for a value outside the enumerators, for example one made by a cast; it returns
    // an invalid QColor.
    return {};
}

namespace {

// Fusion rysuje ramkę z tytułem zawsze jako pudełko, także płaską; płaska ma być bez ramki i pudełka.
// Tylko tu Qt wymaga klasy: zmiana rysowania stylu idzie przez styl pośredniczący.
class Styl : public QProxyStyle {
public:
    Styl() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    // Only flat group boxes are changed; every other control, and non-flat group boxes, fall
    // through to the Fusion drawing below.
    void drawComplexControl(ComplexControl kontrolka, const QStyleOptionComplex* opcje, QPainter* malarz,
                            const QWidget* widzet) const override {
        if (kontrolka == CC_GroupBox) {
            if (const auto* ramka = qstyleoption_cast<const QStyleOptionGroupBox*>(opcje);
                ramka && (ramka->features & QStyleOptionFrame::Flat)) {
                // The option is const, so a copy is edited.
                QStyleOptionGroupBox bez_pudelka = *ramka;
                // Clearing this bit drops only the frame sub-control, so the title and any check
                // box are still drawn.
                bez_pudelka.subControls &= ~SC_GroupBoxFrame;
                QProxyStyle::drawComplexControl(kontrolka, &bez_pudelka, malarz, widzet);
                return;
            }
        }
        QProxyStyle::drawComplexControl(kontrolka, opcje, malarz, widzet);
    }
};

}  // namespace

void zastosuj(QApplication& aplikacja) {
    // QApplication takes ownership of the style object passed here.
    aplikacja.setStyle(new Styl);
    QPalette paleta;
    const QColor tekst = kolor(Rola::tekst);
    const QColor tlo_okna("#eef1f4");
    paleta.setColor(QPalette::Window, tlo_okna);
    paleta.setColor(QPalette::WindowText, tekst);
    paleta.setColor(QPalette::Base, kolor(Rola::tlo));
    paleta.setColor(QPalette::AlternateBase, tlo_okna);
    paleta.setColor(QPalette::Text, tekst);
    paleta.setColor(QPalette::Button, QColor("#e2e6ea"));
    paleta.setColor(QPalette::ButtonText, tekst);
    paleta.setColor(QPalette::BrightText, kolor(Rola::niebezpieczny));
    paleta.setColor(QPalette::Highlight, QColor("#2f6fb3"));
    paleta.setColor(QPalette::HighlightedText, kolor(Rola::odwrotny));
    paleta.setColor(QPalette::ToolTipBase, kolor(Rola::drugorzedny));
    paleta.setColor(QPalette::ToolTipText, kolor(Rola::odwrotny));
    paleta.setColor(QPalette::PlaceholderText, kolor(Rola::drugorzedny));
    paleta.setColor(QPalette::Link, QColor("#2f6fb3"));
    paleta.setColor(QPalette::Disabled, QPalette::WindowText, QColor("#9aa5b1"));
    paleta.setColor(QPalette::Disabled, QPalette::Text, QColor("#9aa5b1"));
    paleta.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#9aa5b1"));
    aplikacja.setPalette(paleta);

    // Starts from the current application font so the platform's point size is kept and only the
    // family changes.
    QFont czcionka = QApplication::font();
    czcionka.setFamilies({QString::fromLatin1(rodzina_czcionki)});
    // The hint guides font matching toward a sans-serif face when the named family cannot be
    // matched.
    czcionka.setStyleHint(QFont::SansSerif);
    aplikacja.setFont(czcionka);
}

void ustaw_kolory(QWidget* widzet, const QColor& tekst, const QColor& tlo) {
    // Copies the palette the widget has now, so roles other than the two set below keep their
    // values.
    QPalette paleta = widzet->palette();
    paleta.setColor(QPalette::WindowText, tekst);
    paleta.setColor(QPalette::Window, tlo);
    widzet->setPalette(paleta);
    // Without this the Window colour is not painted and the parent's background shows through.
    widzet->setAutoFillBackground(true);
}

void ustaw_tlo(QWidget* widzet, const QColor& tlo) {
    QPalette paleta = widzet->palette();
    paleta.setColor(QPalette::Window, tlo);
    widzet->setPalette(paleta);
    widzet->setAutoFillBackground(true);
}

QColor tlo(const QWidget* widzet) {
    return widzet->palette().color(QPalette::Window);
}

namespace {

// Najdłuższa linia podpowiedzi w znakach: dłuższy tekst łamany jest między słowami, żeby dymek nie szedł
// przez cały ekran. Tekst się nie zmienia: łamanie linii stoi tylko w miejscu odstępu.
constexpr qsizetype linia_podpowiedzi = 80;

QString zawiniety(const QString& tekst) {
    QString wynik;
    qsizetype poczatek_linii = 0;
    // Runs of spaces yield empty words, which get their spaces back on joining, so the text is
    // unchanged apart from breaks.
    for (const QString& slowo : tekst.split(u' ')) {
        if (!wynik.isEmpty()) {
            // The left side is the current line length, plus one for the space, plus the next
            // word. For example, a 75-character line and a 5-character word give 81, so the line
            // breaks; a 4-character word gives 80 and stays on the line. A single word longer than
            // 80 is never split.
            if (wynik.size() - poczatek_linii + 1 + slowo.size() > linia_podpowiedzi) {
                wynik += u'\n';
                poczatek_linii = wynik.size();
            } else {
                wynik += u' ';
            }
        }
        wynik += slowo;
    }
    return wynik;
}

}  // namespace

// setStyleSheet replaces any earlier style sheet on this widget. The border uses the background
// colour, so no separate frame colour shows.
void ustaw_podpowiedz(QWidget* widzet, const QString& tekst, Rola rola) {
    widzet->setToolTip(zawiniety(tekst));
    // Reguła dla QToolTip w arkuszu widżetu obowiązuje podpowiedzi pokazywane nad tym widżetem.
    widzet->setStyleSheet(QString("QToolTip { color: %1; background-color: %2; border: 1px solid %2; padding: 3px; }")
                              .arg(kolor(Rola::odwrotny).name(), kolor(rola).name()));
}

}  // namespace motyw
