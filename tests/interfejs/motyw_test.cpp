// Motyw: kontrast tekstu podpowiedzi na jej tle dla każdej pary ról, liczony z kolorów palety motywu
// (stosunek kontrastu WCAG 2; próg 4,5:1 dla zwykłego tekstu), i jedna czcionka bezszeryfowa całego
// interfejsu. Testy czcionek biegną też drugi raz pod fontconfigiem z samymi czcionkami zależności
// pakietu (tests/czcionki_pakietu.conf.in), gdzie "sans-serif" to Liberation Mono.
#include "motyw.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <memory>
#include <vector>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double jasnosc_wzgledna(const QColor& kolor) {
    const auto skladowa = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * skladowa(kolor.redF()) + 0.7152 * skladowa(kolor.greenF()) + 0.0722 * skladowa(kolor.blueF());
}

double kontrast(const QColor& a, const QColor& b) {
    const double ja = jasnosc_wzgledna(a);
    const double jb = jasnosc_wzgledna(b);
    return (std::max(ja, jb) + 0.05) / (std::min(ja, jb) + 0.05);
}

TEST(Motyw, KazdaParaRolPodpowiedziMaKontrastCoNajmniej4i5) {
    // Miara najpierw na parach o kontraście podanym w WCAG 2.1: czerń na bieli 21:1, #777777 na bieli 4,48:1.
    ASSERT_NEAR(kontrast(QColor("#000000"), QColor("#ffffff")), 21.0, 1e-9);
    ASSERT_NEAR(kontrast(QColor("#777777"), QColor("#ffffff")), 4.48, 0.01);
    using motyw::Rola;
    const QPalette paleta = QApplication::palette();
    struct Para {
        const char* opis;
        QColor tlo;
        QColor tekst;
    };
    const Para pary[] = {
        {"drugorzędne tło, odwrotny tekst", motyw::kolor(Rola::drugorzedny), motyw::kolor(Rola::odwrotny)},
        {"ostrzegawcze tło, odwrotny tekst", motyw::kolor(Rola::ostrzezenie), motyw::kolor(Rola::odwrotny)},
        {"paleta: ToolTipBase i ToolTipText", paleta.color(QPalette::ToolTipBase), paleta.color(QPalette::ToolTipText)},
    };
    for (const Para& p : pary) {
        const double k = kontrast(p.tlo, p.tekst);
        EXPECT_GE(k, 4.5) << p.opis << ": " << p.tlo.name().toStdString() << " / " << p.tekst.name().toStdString();
        std::printf("[ kontrast  ] %s: %s na %s = %.2f:1\n", p.opis, p.tekst.name().toUtf8().constData(),
                    p.tlo.name().toUtf8().constData(), k);
    }
    // Palety podpowiedzi to te same role.
    EXPECT_EQ(paleta.color(QPalette::ToolTipBase), motyw::kolor(Rola::drugorzedny));
    EXPECT_EQ(paleta.color(QPalette::ToolTipText), motyw::kolor(Rola::odwrotny));
}

// Każdy rodzaj widżetu interfejsu (menu, okno ustawień, pasek stanu, powiadomienia) ma tę samą czcionkę co
// kafelki i nie jest ona o stałej szerokości, także gdy domyślna czcionka platformy nią jest.
TEST(Czcionki, InterfejsMaBezszeryfowaRodzineKafelkow) {
    const QFontInfo domyslna(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    std::printf("[ czcionki  ] domyślna platformy: %s%s\n", qPrintable(domyslna.family()),
                domyslna.fixedPitch() ? " (stała szerokość)" : "");
    if (qEnvironmentVariableIsSet("FONTCONFIG_FILE")) {
        // Samo środowisko testu: bez tego nie sprawdzałby niczego.
        EXPECT_TRUE(domyslna.fixedPitch()) << "fontconfig testu nie odtwarza systemu z samymi czcionkami Liberation";
    }
    const QFontInfo kafelki(QFont(motyw::rodzina_czcionki, 20));
    EXPECT_FALSE(kafelki.fixedPitch());
    EXPECT_TRUE(kafelki.family() == "Arial" || kafelki.family() == "Liberation Sans") << qPrintable(kafelki.family());

    std::vector<std::unique_ptr<QWidget>> widzety;
    widzety.push_back(std::make_unique<QLabel>("Status"));
    widzety.push_back(std::make_unique<QLineEdit>());
    widzety.push_back(std::make_unique<QPushButton>("Zapisz"));
    widzety.push_back(std::make_unique<QComboBox>());
    widzety.push_back(std::make_unique<QMenu>());
    for (const auto& w : widzety) {
        const QFontInfo czcionka(w->font());
        EXPECT_EQ(czcionka.family(), kafelki.family()) << w->metaObject()->className();
        EXPECT_FALSE(czcionka.fixedPitch()) << w->metaObject()->className();
    }
}

}  // namespace
