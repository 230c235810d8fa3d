/*
 * Provides the light theme. kolor maps each Rola to one fixed color, and zastosuj installs the
 * Fusion style and an application palette built partly from those roles. The remaining helpers
 * change a single widget's palette or its tooltip stylesheet. Role colors come only from kolor, so
 * the palette and per-widget calls follow any change to a role.
 */
#include "motyw.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

namespace motyw {

// Every enumerator has a case. The trailing invalid QColor is reached only for a value outside the
// enum, such as one cast from an integer.
QColor kolor(Rola rola) {
    switch (rola) {
        case Rola::tekst: return QColor("#1f2933");
        case Rola::niebezpieczny: return QColor("#e4452f");
        case Rola::jasny: return QColor("#f4f6f8");
        case Rola::drugorzedny: return QColor("#5f6b7a");
        case Rola::ostrzezenie: return QColor("#e8890c");
        case Rola::odwrotny: return QColor("#ffffff");
        case Rola::tlo: return QColor("#ffffff");
    }
    return {};
}

void zastosuj(QApplication& aplikacja) {
    // The style is set before the palette, because switching the application style resets the
    // palette to its initial colors.
    aplikacja.setStyle(QStyleFactory::create("Fusion"));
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
    // setColor without a group sets every color group, so only these three text roles get a
    // separate, greyer Disabled value. All other roles look the same when disabled.
    paleta.setColor(QPalette::Disabled, QPalette::WindowText, QColor("#9aa5b1"));
    paleta.setColor(QPalette::Disabled, QPalette::Text, QColor("#9aa5b1"));
    paleta.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#9aa5b1"));
    aplikacja.setPalette(paleta);
}

// Without autoFillBackground the widget does not paint its Window color, so the new background
// would not show; ustaw_tlo relies on the same call.
void ustaw_kolory(QWidget* widzet, const QColor& tekst, const QColor& tlo) {
    QPalette paleta = widzet->palette();
    paleta.setColor(QPalette::WindowText, tekst);
    paleta.setColor(QPalette::Window, tlo);
    widzet->setPalette(paleta);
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

// Replaces the widget's whole stylesheet. The role color fills both the background and the border,
// and the text is always odwrotny.
void ustaw_podpowiedz(QWidget* widzet, const QString& tekst, Rola rola) {
    widzet->setToolTip(tekst);
    // Reguła dla QToolTip w arkuszu widżetu obowiązuje podpowiedzi pokazywane nad tym widżetem.
    widzet->setStyleSheet(QString("QToolTip { color: %1; background-color: %2; border: 1px solid %2; padding: 3px; }")
                              .arg(kolor(Rola::odwrotny).name(), kolor(rola).name()));
}

}  // namespace motyw
