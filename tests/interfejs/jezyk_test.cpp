// Język: teksty samego Qt po polsku bez względu na ustawienia regionalne procesu (test biegnie z LANG=C):
// menu podręczne pola tekstu otwarte prawym przyciskiem przez okno i przyciski okien standardowych.
#include "jezyk.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "pomoce.h"

namespace {

// Tekst pozycji bez skrótu klawiszowego po tabulatorze.
QString bez_skrotu(const QString& tekst) {
    return tekst.section(u'\t', 0, 0);
}

TEST(Jezyk, MenuPodrecznePolaTekstuIPrzyciskiPoPolsku) {
    ASSERT_TRUE(jezyk::zastosuj(*qApp)) << "brak tłumaczenia " << jezyk::tlumaczenie_qt;

    QWidget okno;
    auto* uklad = new QVBoxLayout(&okno);
    auto* pole = new QLineEdit(QStringLiteral("tajny"), &okno);
    uklad->addWidget(pole);
    okno.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&okno));

    // Prawy przycisk przez okno, jak od użytkownika: Qt robi z niego zdarzenie menu podręcznego.
    QTest::mouseClick(okno.windowHandle(), Qt::RightButton, {}, pole->mapTo(&okno, pole->rect().center()));
    QMenu* menu = nullptr;
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }))
        << "menu podręczne się nie otworzyło";
    QStringList pozycje;
    for (const QAction* akcja : menu->actions()) {
        if (!akcja->isSeparator()) {
            pozycje << bez_skrotu(akcja->text());
        }
    }
    menu->close();
    EXPECT_EQ(pozycje, (QStringList{"&Cofnij", "&Przywróć", "W&ytnij", "S&kopiuj", "&Wklej", "Usuń", "Zaznacz wszystko"}));

    QDialogButtonBox przyciski(QDialogButtonBox::Cancel | QDialogButtonBox::Close | QDialogButtonBox::Yes |
                               QDialogButtonBox::No);
    EXPECT_EQ(przyciski.button(QDialogButtonBox::Cancel)->text(), "Anuluj");
    EXPECT_EQ(przyciski.button(QDialogButtonBox::Close)->text(), "Zamknij");
    EXPECT_EQ(przyciski.button(QDialogButtonBox::Yes)->text(), "&Tak");
    EXPECT_EQ(przyciski.button(QDialogButtonBox::No)->text(), "&Nie");
}

}  // namespace
