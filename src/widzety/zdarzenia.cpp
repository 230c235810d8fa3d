/*
 * Attaches a callback for one event type to a Qt object through an event filter. Each call creates
 * a Filtr parented to its target, so the filter is destroyed along with the target. przy_zdarzeniu
 * wraps a void callback into one that always lets the event continue.
 */
#include "zdarzenia.h"

#include <QObject>

namespace zdarzenia {
namespace {

class Filtr : public QObject {
public:
    Filtr(QObject* cel, QEvent::Type typ, std::function<bool(QEvent*)> funkcja)
        : QObject(cel), typ_(typ), funkcja_(std::move(funkcja)) {}

protected:
    bool eventFilter(QObject* obiekt, QEvent* zdarzenie) override {
        // Only events of typ_ sent to the target reach funkcja_; all others pass on untouched, and
        // funkcja_'s result decides whether Qt stops the event.
        return obiekt == parent() && zdarzenie->type() == typ_ && funkcja_(zdarzenie);
    }

private:
    QEvent::Type typ_;
    std::function<bool(QEvent*)> funkcja_;
};

}  // namespace

void przy_zdarzeniu(QObject* cel, QEvent::Type typ, std::function<void(QEvent*)> funkcja) {
    zamiast_zdarzenia(cel, typ, [funkcja = std::move(funkcja)](QEvent* zdarzenie) {
        funkcja(zdarzenie);
        return false;
    });
}

void zamiast_zdarzenia(QObject* cel, QEvent::Type typ, std::function<bool(QEvent*)> funkcja) {
    // Qt runs the most recently installed filter first, so a later call for the same target and
    // type sees the event before earlier ones.
    cel->installEventFilter(new Filtr(cel, typ, std::move(funkcja)));
}

}  // namespace zdarzenia
