#include "watek_gui.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <future>

namespace watek_gui {

bool na_watku_gui() {
    auto* aplikacja = QCoreApplication::instance();
    return aplikacja && QThread::currentThread() == aplikacja->thread();
}

void wykonaj(const std::function<void()>& funkcja) {
    if (na_watku_gui()) {
        funkcja();
        return;
    }
    // Czekanie na własnej obietnicy, a nie w Qt: koniec wywołania widać też w narzędziach szukających wyścigów.
    std::promise<void> wykonane;
    std::future<void> koniec = wykonane.get_future();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&funkcja, &wykonane] {
            funkcja();
            wykonane.set_value();
        },
        Qt::QueuedConnection);
    koniec.wait();
}

void wyslij(std::function<void()> funkcja) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(funkcja), Qt::QueuedConnection);
}

}  // namespace watek_gui
