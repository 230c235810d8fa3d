#include "lista_wyboru.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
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

// Wybór pozycji klawiszem, jak na zwykłej liście: pozycja bieżąca i sygnały wyboru użytkownika.
void wybierz(QComboBox* lista, int wiersz) {
    if (wiersz < 0 || wiersz >= lista->count() || wiersz == lista->currentIndex()) {
        return;
    }
    lista->setCurrentIndex(wiersz);
    emit lista->activated(wiersz);
    emit lista->textActivated(lista->itemText(wiersz));
}

bool dostepna(const QComboBox* lista, int wiersz) {
    return lista->model()->index(wiersz, lista->modelColumn(), lista->rootModelIndex()).flags() & Qt::ItemIsEnabled;
}

// Pierwsza (krok 1) albo ostatnia (krok -1) pozycja, którą da się wybrać; -1, gdy żadnej.
int skrajna(const QComboBox* lista, int krok) {
    for (int wiersz = krok > 0 ? 0 : lista->count() - 1; wiersz >= 0 && wiersz < lista->count(); wiersz += krok) {
        if (dostepna(lista, wiersz)) {
            return wiersz;
        }
    }
    return -1;
}

// Litery szukają pozycji tak, jak zwykła lista: szukaniem jej widoku od pozycji bieżącej (litery wpisane
// szybko po sobie łączą się w jedno szukanie).
void szukaj(QComboBox* lista, const QString& litery) {
    QAbstractItemView* widok = lista->view();
    widok->setCurrentIndex(lista->model()->index(lista->currentIndex(), lista->modelColumn(), lista->rootModelIndex()));
    const int przed = widok->currentIndex().row();
    widok->keyboardSearch(litery);
    if (widok->currentIndex().row() != przed) {
        wybierz(lista, widok->currentIndex().row());
    }
}

// Klawisze, które lista edytowalna oddałaby polu tekstu, a zwykła lista tylko do odczytu obsługuje sama:
// Home i End (pierwsza i ostatnia pozycja), spacja (rozwija), Enter i Escape (idą dalej, do okna) i litery
// (szukanie). Strzałki, Page Up i Page Down, F4 i Alt+strzałka obie listy obsługują tak samo, a tabulator
// przenosi fokus.
bool klawisz(QComboBox* lista, QEvent* e) {
    auto* klawisz = static_cast<QKeyEvent*>(e);
    switch (klawisz->key()) {
        case Qt::Key_Home:
            wybierz(lista, skrajna(lista, 1));
            return true;
        case Qt::Key_End:
            wybierz(lista, skrajna(lista, -1));
            return true;
        case Qt::Key_Space:
            lista->showPopup();
            return true;
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Escape:
            e->ignore();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_F4:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false;
        default:
            break;
    }
    // Reszta (strzałki w bok, Backspace, skróty pola tekstu z Ctrl) nie należy do listy do wybierania:
    // idzie dalej, do okna, jak ze zwykłej listy.
    const QString tekst = klawisz->text();
    if (!tekst.isEmpty() && tekst.at(0).isPrint()) {
        szukaj(lista, tekst);
        return true;
    }
    e->ignore();
    return true;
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

    // Klawiatura jak na zwykłej liście tylko do odczytu. Klawisze idą do listy (pole tekstu oddaje jej fokus).
    zdarzenia::zamiast_zdarzenia(lista, QEvent::KeyPress, [lista](QEvent* e) { return klawisz(lista, e); });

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
