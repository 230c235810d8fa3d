#include "lista_wyboru.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <memory>

#include "zdarzenia.h"

namespace lista_wyboru {
namespace {

// Przesunięcie myszy (w pikselach, suma osi), od którego ruch z wciśniętym przyciskiem jest przeciągnięciem,
// jak na zwykłej liście Qt.
constexpr int prog_przeciagniecia = 9;

// Stan od naciśnięcia, które rozwinęło listę: do końca czasu podwójnego kliknięcia, o ile mysz się nie
// przesunęła, puszczenie i ponowne naciśnięcie na liście są pomijane.
struct Rozwiniecie {
    bool pomijanie = false;
    QElapsedTimer od_nacisniecia;
    QPoint poczatek;

    bool pomija() const {
        return pomijanie && od_nacisniecia.elapsed() < QApplication::doubleClickInterval();
    }
};

QPoint globalnie(QEvent* e) {
    return static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
}

// Pozycja pod puszczeniem, którą da się wybrać; nieważna poza pozycjami.
QModelIndex pozycja_pod(QComboBox* lista, QEvent* e) {
    QAbstractItemView* widok = lista->view();
    const QModelIndex pozycja = widok->indexAt(widok->viewport()->mapFromGlobal(globalnie(e)));
    const bool do_wyboru = pozycja.isValid() && (pozycja.flags() & Qt::ItemIsEnabled) &&
                           (pozycja.flags() & Qt::ItemIsSelectable);
    return do_wyboru ? pozycja : QModelIndex();
}

}  // namespace

void tylko_do_wyboru(QComboBox* lista) {
    lista->setEditable(true);
    lista->setInsertPolicy(QComboBox::NoInsert);
    lista->setCompleter(nullptr);
    QLineEdit* pole = lista->lineEdit();
    pole->setReadOnly(true);
    // Menu pola tekstu (Kopiuj, Zaznacz wszystko) nie należy do listy do wybierania: prośba o menu idzie
    // dalej, jak ze zwykłej listy. Lista edytowalna sama oddaje ją polu tekstu, więc także na niej.
    for (QWidget* cel : {static_cast<QWidget*>(pole), static_cast<QWidget*>(lista)}) {
        zdarzenia::zamiast_zdarzenia(cel, QEvent::ContextMenu, [](QEvent* e) {
            e->ignore();
            return true;
        });
    }

    QWidget* rozwinieta = lista->view()->parentWidget();
    QWidget* pozycje = lista->view()->viewport();
    auto stan = std::make_shared<Rozwiniecie>();

    // Naciśnięcie w tekst rozwija listę; podwójne kliknięcie nie zaznacza słowa.
    zdarzenia::zamiast_zdarzenia(pole, QEvent::MouseButtonPress, [lista, stan](QEvent* e) {
        if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) {
            return true;
        }
        if (!lista->view()->isVisible()) {
            lista->showPopup();
            stan->pomijanie = lista->view()->isVisible();
            stan->od_nacisniecia.start();
            stan->poczatek = globalnie(e);
        }
        return true;
    });
    zdarzenia::zamiast_zdarzenia(pole, QEvent::MouseButtonDblClick, [](QEvent*) { return true; });

    // Przeciągnięcie kończy pomijanie: puszczenie na pozycji ją wybierze.
    const auto ruch = [stan](QEvent* e) {
        if (stan->pomijanie && (globalnie(e) - stan->poczatek).manhattanLength() > prog_przeciagniecia) {
            stan->pomijanie = false;
        }
    };
    zdarzenia::przy_zdarzeniu(rozwinieta, QEvent::MouseMove, ruch);
    zdarzenia::przy_zdarzeniu(pozycje, QEvent::MouseMove, ruch);

    // Puszczenie: pomijane tuż po rozwinięciu; na pozycji wybiera ją jak zwykła lista (Qt sam pomija
    // puszczenie w czasie podwójnego kliknięcia od rozwinięcia, także po przeciągnięciu).
    const auto puszczenie = [lista, stan](QEvent* e) {
        if (stan->pomija()) {
            return true;
        }
        stan->pomijanie = false;
        const QModelIndex pozycja = pozycja_pod(lista, e);
        if (!pozycja.isValid() || !lista->view()->isVisible()) {
            return false;
        }
        lista->hidePopup();
        lista->setCurrentIndex(pozycja.row());
        emit lista->activated(pozycja.row());
        emit lista->textActivated(lista->itemText(pozycja.row()));
        return true;
    };
    zdarzenia::zamiast_zdarzenia(rozwinieta, QEvent::MouseButtonRelease, puszczenie);
    zdarzenia::zamiast_zdarzenia(pozycje, QEvent::MouseButtonRelease, puszczenie);

    // Naciśnięcie poza rozwiniętą listą, na samej liście: tuż po rozwinięciu (drugie naciśnięcie podwójnego
    // kliknięcia) pomijane, potem tylko zwija listę (nie wraca do pola tekstu, które rozwinęłoby ją znowu).
    const auto nacisniecie = [lista, rozwinieta, stan](QEvent* e) {
        const bool na_liscie = lista->rect().contains(lista->mapFromGlobal(globalnie(e)));
        if (na_liscie && stan->pomija()) {
            return true;
        }
        stan->pomijanie = false;
        rozwinieta->setAttribute(Qt::WA_NoMouseReplay, na_liscie);
        return false;
    };
    zdarzenia::zamiast_zdarzenia(rozwinieta, QEvent::MouseButtonPress, nacisniecie);
    zdarzenia::zamiast_zdarzenia(rozwinieta, QEvent::MouseButtonDblClick, [stan](QEvent*) { return stan->pomija(); });
    zdarzenia::przy_zdarzeniu(rozwinieta, QEvent::Hide, [stan](QEvent*) { stan->pomijanie = false; });
}

}  // namespace lista_wyboru
