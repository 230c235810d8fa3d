/*
 * Runs a callback each time an event of one type reaches a QObject. It does this by installing a
 * filter that is parented to that object, so the filter is destroyed along with it.
 */
#include "zdarzenia.h"

#include <QObject>

namespace zdarzenia {
namespace {

class Filtr : public QObject {
public:
    Filtr(QObject* cel, QEvent::Type typ, std::function<void(QEvent*)> funkcja)
        : QObject(cel), typ_(typ), funkcja_(std::move(funkcja)) {}

protected:
    bool eventFilter(QObject* obiekt, QEvent* zdarzenie) override {
        if (obiekt == parent() && zdarzenie->type() == typ_) {
            funkcja_(zdarzenie);
        }
        // Returning false lets the event still reach the target, so the callback only observes it.
        return false;
    }

private:
    QEvent::Type typ_;
    std::function<void(QEvent*)> funkcja_;
};

}  // namespace

void przy_zdarzeniu(QObject* cel, QEvent::Type typ, std::function<void(QEvent*)> funkcja) {
    cel->installEventFilter(new Filtr(cel, typ, std::move(funkcja)));
}

}  // namespace zdarzenia
