/*
 * Runs functions on the thread that owns the Qt application object. wykonaj runs the function at
 * once when already there; otherwise it blocks the caller until the GUI event loop has run it.
 * wyslij only queues the function and returns.
 */
#include "watek_gui.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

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
    // The caller waits until the GUI thread's event loop picks up the call, so that loop must be
    // running and free to process it.
    QMetaObject::invokeMethod(QCoreApplication::instance(), funkcja, Qt::BlockingQueuedConnection);
}

void wyslij(std::function<void()> funkcja) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(funkcja), Qt::QueuedConnection);
}

}  // namespace watek_gui
