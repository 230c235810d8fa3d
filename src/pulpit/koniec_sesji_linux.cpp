// Sygnały sesji przez rurę do pętli zdarzeń: w obsłudze sygnału wolno tylko zapisać bajt, resztę (dziennik,
// zwolnienie czuwania, koniec procesu) robi wątek GUI. Koniec sesji X11 przez menedżera sesji (XSMP, np.
// wylogowanie z GNOME) przychodzi do Qt jako zdarzenie Quit od systemu okien; idzie do tej samej funkcji
// z nazwą "XSMP".
#include "koniec_sesji.h"
#include "sygnaly_sesji_linux.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>

#include "zdarzenia.h"

namespace koniec_sesji {
namespace {

int rura[2] = {-1, -1};

void obsluga(int sygnal) {
    const int zachowany = errno;
    const unsigned char bajt = static_cast<unsigned char>(sygnal);
    [[maybe_unused]] const ssize_t n = ::write(rura[1], &bajt, 1);
    errno = zachowany;
}

}  // namespace

void przy_koncu(std::function<void(const std::string& prosba)> koniec) {
    if (rura[0] >= 0 || ::pipe2(rura, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    auto* powiadamiacz = new QSocketNotifier(rura[0], QSocketNotifier::Read);
    QObject::connect(powiadamiacz, &QSocketNotifier::activated, [koniec] {
        // readv zamiast read: stały jeden bajt i tak nie daje sprawdzanej wersji read (_FORTIFY_SOURCE),
        // a sam read bez niej w programie lintian zgłasza jako program bez sprawdzanych funkcji.
        unsigned char bajt = 0;
        iovec miejsce{&bajt, 1};
        if (::readv(rura[0], &miejsce, 1) != 1) {
            return;
        }
        const char* skrot = ::sigabbrev_np(bajt);
        koniec(std::string("SIG") + (skrot ? skrot : "?"));
    });
    sygnaly_sesji::obsluguj(obsluga);
    // Menedżer sesji nie ma czego wznawiać: pulpit wraca po zalogowaniu z wpisu autostartu, a polecenie,
    // które Qt podaje sesji domyślnie (z opcją -session), uruchamiacz odrzuca. Zostaje samo "zelvano", które
    // uruchamiacz przyjmuje, z prośbą, by sesja go nie uruchamiała.
    const auto bez_wznawiania = [](QSessionManager& menedzer) {
        menedzer.setRestartHint(QSessionManager::RestartNever);
        menedzer.setRestartCommand({QStringLiteral("zelvano")});
    };
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, bez_wznawiania);
    // Quit od systemu okien (spontaniczne; QCoreApplication::quit() takiego nie wysyła) to na X11 polecenie
    // Die menedżera sesji: bez tego Qt zamknąłby okna i pulpit skończyłby się bez słowa w dzienniku.
    zdarzenia::zamiast_zdarzenia(qGuiApp, QEvent::Quit, [koniec](QEvent* zdarzenie) {
        if (!zdarzenie->spontaneous()) {
            return false;
        }
        koniec("XSMP");
        return true;
    });
    QObject::connect(qGuiApp, &QGuiApplication::saveStateRequest, bez_wznawiania);
}

}  // namespace koniec_sesji
