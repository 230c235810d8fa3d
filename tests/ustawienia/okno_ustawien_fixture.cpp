/*
 * Shared fixture and input helpers for settings-window tests. SetUp points the fake service at a
 * handler that returns three account statuses. It then rebuilds the config database with startup
 * defaults and a saved token, clears limit_zapytan and removes the autostart directory. otworz
 * opens the window through ustawienia::ustawienia_proces and waits until it is exposed and the
 * token field has focus; the click and key helpers then drive it with synthetic events. TearDown
 * deletes the window, resets the wait clock and checks that no log line contains the value in
 * tajny.
 */
#include "okno_ustawien_fixture.h"

#include <QAbstractItemView>
#include <filesystem>
#include <system_error>

#include "dziennik.h"
#include "limit_zapytan.h"
#include "czekanie.h"

namespace okno_ustawien {

QString tresc_bledu_zapisu(config::Problem problem) {
    return QString::fromUtf8(ustawienia::poczatek_bledu_zapisu) +
           QString::fromStdString(std::string(config::tekst_problemu(problem)));
}

fb::Odpowiedz statusy_konta() {
    // The third status id contains literal quote characters, unlike the other two.
    return fb::lista_statusow({{"17", fb::napis("Nowe")}, {"18", fb::napis("W realizacji")},
                               {"\"19\"", fb::napis("Wysłane")}});
}

std::string zapisane(Klucz klucz) {
    // Returns "<brak>" when the key has no stored value, so expectations compare plain strings.
    return config::odczyt_bazy(klucz).value_or("<brak>");
}

QComboBox* lista_statusu(int n) {
    QComboBox* listy[] = {ustawienia::label_1_combo, ustawienia::label_2_combo, ustawienia::label_3_combo,
                          ustawienia::label_4_combo};
    // n counts from 1 to 4, matching the label number.
    return listy[n - 1];
}

QComboBox* lista_dzwieku(int n) {
    QComboBox* listy[] = {ustawienia::label_1_combo_notyfikacja, ustawienia::label_2_combo_notyfikacja,
                          ustawienia::label_3_combo_notyfikacja, ustawienia::label_4_combo_notyfikacja};
    return listy[n - 1];
}

QPushButton* przycisk(const char* nazwa) {
    return ustawienia::okno_ustawienia->findChild<QPushButton*>(nazwa);
}

void klawisz(Qt::Key kod, Qt::KeyboardModifiers modyfikatory) {
    // With a null widget, QTest itself picks the target, normally the widget holding keyboard
    // focus.
    QTest::keyPress(static_cast<QWidget*>(nullptr), kod, modyfikatory);
    QTest::keyRelease(static_cast<QWidget*>(nullptr), kod, modyfikatory);
}

void klik(QWidget* widzet, QPoint pozycja) {
    QWidget* okno = widzet->window();
    // The click is sent to the window handle with coordinates mapped into that window, so Qt
    // routes it as it would a real click.
    QTest::mouseClick(okno->windowHandle(), Qt::LeftButton, {}, widzet->mapTo(okno, pozycja));
}

void klik_w_tekst(QComboBox* lista) {
    klik(lista->lineEdit(), lista->lineEdit()->rect().center());
}

void chwila_patrzenia() {
    // Waiting past the double-click interval keeps two consecutive clicks from being read as one
    // double click.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
}

bool wybierz_mysza(QComboBox* lista, int indeks) {
    klik_w_tekst(lista);
    chwila_patrzenia();
    QAbstractItemView* widok = lista->view();
    // False when the click on the text did not open the popup list.
    if (!widok->isVisible()) {
        return false;
    }
    const QModelIndex pozycja = lista->model()->index(indeks, 0);
    widok->scrollTo(pozycja);
    klik(widok->viewport(), widok->visualRect(pozycja).center());
    // Success means the popup closed after the item was clicked.
    return pomoce::czekaj_z_petla_qt([widok] { return !widok->isVisible(); });
}

void Ustawienia::SetUp() {
    serwer.wskaz();
    serwer.ustaw_obsluge([](const fb::Zapytanie&) { return statusy_konta(); });
    // Jak przy starcie programu: tabela z wierszem domyślnym, odczekanie, limit zapytań i start po
    // zalogowaniu; katalog autostartu bez wpisu.
    config::tworzenie_bazy();
    config::dodanie_kolejnych(Klucz::odczekanie, "5");
    config::dodanie_kolejnych(Klucz::limit_zapytan, "60");
    config::dodanie_kolejnych(Klucz::uruchamiaj_po_zalogowaniu, "NIE");
    config::dodanie_kolejnych(Klucz::pelny_ekran_po_zalogowaniu, "NIE");
    // Token sprzedawcy już zapisany: bez tokenu okno o listę nie pyta.
    config::dodanie_pozycji(Klucz::token, token_konta);
    limit_zapytan::wyczysc();
    std::error_code e;
    // The error_code overload keeps a missing directory from throwing.
    std::filesystem::remove_all(pomoce::katalog_autostartu(), e);
}

void Ustawienia::TearDown() {
    delete ustawienia::okno_ustawienia;
    czekanie::ustaw_zegar(nullptr);
    for (const std::string& linia : dziennik.linie()) {
        EXPECT_EQ(linia.find(tajny), std::string::npos) << linia;
    }
}

void Ustawienia::otworz() {
    dziennik.wyczysc();
    ustawienia::ustawienia_proces();
    ASSERT_NE(ustawienia::okno_ustawienia, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ustawienia::okno_ustawienia));
    QApplication::setActiveWindow(ustawienia::okno_ustawienia);
    // Focus on the token field shows the window is active and ready for keyboard input.
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([] { return QApplication::focusWidget() == ustawienia::token_label_entry; }));
}

}  // namespace okno_ustawien
