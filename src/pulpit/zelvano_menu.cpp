// Menu okna głównego: ustawienia, pełny ekran i okno o autorze.
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "ustawienia.h"
#include "zelvano.h"

namespace zelvano {

// Stałe teksty menu odtąd do końca pliku: pozycje, tytuł i treść okna o autorze, nazwy obiektów; bajt
// w bajt, bo tak je znają użytkownicy, a po nazwach pozycji i okien szukają ich testy całego programu.
const QString tresc_autor = QStringLiteral(
    "Cześć!\n"
    "\n"
    "Jestem Radek i od kilku lat sprzedaję w sieci. Zmęczyło mnie ciągłe zaglądanie do panelu, "
    "żeby sprawdzić, ile zamówień czeka na spakowanie, więc napisałem sobie ten mały licznik. "
    "Wisi u mnie na drugim monitorze i mruga, kiedy coś wpadnie.\n"
    "\n"
    "Za programem stoi moja jednoosobowa firemka Kawka i Klawisz, w której robię drobne narzędzia "
    "dla sklepów internetowych. Jeśli coś nie działa albo masz pomysł, co by się jeszcze przydało, "
    "daj znać, chętnie posłucham.");

void zbuduj_menu() {
    // Bez skrótów klawiszowych: polecenia są dostępne tylko z menu.
    auto* menubar = new QMenuBar(okno_root);
    menubar->setObjectName("menubar");

    auto* pozycje = new QMenu("Opcje", menubar);
    pozycje->setObjectName("pozycje");
    pozycje->setTearOffEnabled(false);
    menubar->addMenu(pozycje);

    pozycje->addAction("Ustawienia", [] { ustawienia::ustawienia_proces(); });
    pozycje->addAction("Wł/Wył pełen ekran", [] { pelen_ekran(); });
    pozycje->addSeparator();
    pozycje->addAction("Autor", [] { autor(); });

    okno_root->setMenuBar(menubar);
}

void pelen_ekran() {
    // Stan pełnego ekranu odczytany z okna w tej chwili; pozostałe bity stanu (np. maksymalizacja) zostają.
    okno_root->setWindowState(okno_root->windowState() ^ Qt::WindowFullScreen);
}

void autor() {
    // Bez ikony: okna z ikoną ostrzeżenia czy informacji odtwarzają na niektórych systemach dźwięk.
    QMessageBox okno(QMessageBox::NoIcon, "Coś mądrego o autorze", tresc_autor, QMessageBox::Ok, okno_root);
    okno.setObjectName("okno_autor");
    okno.setTextFormat(Qt::PlainText);
    okno.exec();
}

}  // namespace zelvano
