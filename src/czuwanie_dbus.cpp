// Czuwanie na szynie sesji D-Bus. Kolejno: portal pulpitu (org.freedesktop.portal.Inhibit), menedżer sesji
// GNOME (org.gnome.SessionManager), wygaszacz freedesktop (org.freedesktop.ScreenSaver); pierwsza usługa,
// która jest na szynie (albo da się ją uruchomić) i przyjmie prośbę, trzyma ją do zwolnienia.
#include "czuwanie.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QWidget>
#include <variant>

namespace czuwanie {
namespace {

constexpr const char* portal = "org.freedesktop.portal.Desktop";
constexpr const char* menedzer_gnome = "org.gnome.SessionManager";
constexpr const char* wygaszacz = "org.freedesktop.ScreenSaver";
// Bez bezczynnego wygaszania i uśpienia (flagi portalu i menedżera GNOME: 4 uśpienie, 8 bezczynność).
constexpr uint flagi = 4 | 8;
// Usługa uruchamiana przez szynę na żądanie potrzebuje chwili; potem uznajemy, że nie odpowiada.
constexpr int limit_prosby_ms = 5000;
// Zwolnienie czeka krócej: okno właśnie wychodzi z pełnego ekranu albo program się kończy.
constexpr int limit_zwolnienia_ms = 1000;
const QString powod = QStringLiteral("Pulpit Zelvano w pełnym ekranie");

struct Portal {
    QDBusObjectPath uchwyt;
};
struct Gnome {
    uint ciasteczko = 0;
};
struct Wygaszacz {
    uint ciasteczko = 0;
};
using Przyjeta = std::variant<std::monostate, Portal, Gnome, Wygaszacz>;

Przyjeta przyjeta;
bool w_drodze = false;
bool chciana = false;

bool na_szynie(const QDBusConnection& szyna, const QString& nazwa) {
    QDBusConnectionInterface* pytanie = szyna.interface();
    if (!pytanie) {
        return false;
    }
    const QDBusReply<bool> jest = pytanie->isServiceRegistered(nazwa);
    if (jest.isValid() && jest.value()) {
        return true;
    }
    const QDBusReply<QStringList> uruchamiane = pytanie->activatableServiceNames();
    return uruchamiane.isValid() && uruchamiane.value().contains(nazwa);
}

// Okno w postaci, którą znają usługi X11; poza X11 usługi dostają prośbę bez okna.
bool na_x11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// x11: numer okna X11, 0 bez okna.
QDBusMessage prosba(int ktora, quintptr x11) {
    QDBusMessage m;
    switch (ktora) {
        case 0:
            m = QDBusMessage::createMethodCall(portal, "/org/freedesktop/portal/desktop",
                                               "org.freedesktop.portal.Inhibit", "Inhibit");
            m << (x11 ? QStringLiteral("x11:%1").arg(x11, 0, 16) : QString()) << flagi
              << QVariantMap{{QStringLiteral("reason"), powod}};
            break;
        case 1:
            m = QDBusMessage::createMethodCall(menedzer_gnome, "/org/gnome/SessionManager", menedzer_gnome, "Inhibit");
            m << QStringLiteral("zelvano") << static_cast<uint>(x11) << powod << flagi;
            break;
        default:
            m = QDBusMessage::createMethodCall(wygaszacz, "/org/freedesktop/ScreenSaver", wygaszacz, "Inhibit");
            m << QStringLiteral("zelvano") << powod;
            break;
    }
    return m;
}

// Przyjęta prośba z odpowiedzi usługi ktora; nic, gdy odpowiedź jest błędem albo nie ma oczekiwanej postaci.
Przyjeta z_odpowiedzi(int ktora, const QDBusMessage& odpowiedz) {
    if (odpowiedz.type() != QDBusMessage::ReplyMessage || odpowiedz.arguments().size() != 1) {
        return {};
    }
    const QVariant wynik = odpowiedz.arguments().front();
    if (ktora == 0) {
        if (wynik.metaType() != QMetaType::fromType<QDBusObjectPath>()) {
            return {};
        }
        return Portal{wynik.value<QDBusObjectPath>()};
    }
    if (wynik.metaType() != QMetaType::fromType<uint>()) {
        return {};
    }
    if (ktora == 1) {
        return Gnome{wynik.toUInt()};
    }
    return Wygaszacz{wynik.toUInt()};
}

void zwolnij_przyjeta() {
    QDBusMessage m;
    if (const auto* p = std::get_if<Portal>(&przyjeta)) {
        m = QDBusMessage::createMethodCall(portal, p->uchwyt.path(), "org.freedesktop.portal.Request", "Close");
    } else if (const auto* g = std::get_if<Gnome>(&przyjeta)) {
        m = QDBusMessage::createMethodCall(menedzer_gnome, "/org/gnome/SessionManager", menedzer_gnome, "Uninhibit");
        m << g->ciasteczko;
    } else if (const auto* w = std::get_if<Wygaszacz>(&przyjeta)) {
        m = QDBusMessage::createMethodCall(wygaszacz, "/org/freedesktop/ScreenSaver", wygaszacz, "UnInhibit");
        m << w->ciasteczko;
    } else {
        return;
    }
    przyjeta = {};
    // Z czekaniem na odpowiedź: zaraz po zwolnieniu program może się skończyć, a wiadomość ma dojść.
    QDBusConnection::sessionBus().call(m, QDBus::Block, limit_zwolnienia_ms);
}

void probuj(int ktora, quintptr x11, std::function<void()> nie_wyszlo) {
    QDBusConnection szyna = QDBusConnection::sessionBus();
    const char* uslugi[] = {portal, menedzer_gnome, wygaszacz};
    while (ktora < 3 && (!szyna.isConnected() || !na_szynie(szyna, uslugi[ktora]))) {
        ++ktora;
    }
    if (ktora == 3) {
        w_drodze = false;
        if (chciana && nie_wyszlo) {
            nie_wyszlo();
        }
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(szyna.asyncCall(prosba(ktora, x11), limit_prosby_ms));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [watcher, ktora, x11, nie_wyszlo = std::move(nie_wyszlo)] {
                         watcher->deleteLater();
                         if (!chciana) {
                             // Zwolniona, zanim usługa odpowiedziała: przyjętą oddajemy od razu.
                             w_drodze = false;
                             przyjeta = z_odpowiedzi(ktora, watcher->reply());
                             zwolnij_przyjeta();
                             return;
                         }
                         przyjeta = z_odpowiedzi(ktora, watcher->reply());
                         if (std::holds_alternative<std::monostate>(przyjeta)) {
                             probuj(ktora + 1, x11, nie_wyszlo);
                             return;
                         }
                         w_drodze = false;
                     });
}

}  // namespace

void wstrzymaj(const QWidget* okno, std::function<void()> nie_wyszlo) {
    chciana = true;
    if (w_drodze || !std::holds_alternative<std::monostate>(przyjeta)) {
        return;
    }
    w_drodze = true;
    probuj(0, okno && na_x11() ? static_cast<quintptr>(okno->winId()) : 0, std::move(nie_wyszlo));
}

void zwolnij() {
    chciana = false;
    zwolnij_przyjeta();
}

}  // namespace czuwanie
