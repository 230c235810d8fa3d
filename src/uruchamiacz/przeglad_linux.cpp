// Przegląd GNOME na szynie sesji D-Bus: org.gnome.Shell, obiekt /org/gnome/Shell, własność OverviewActive
// (odczyt i zapis przez org.freedesktop.DBus.Properties). Własne połączenie z szyną, bez pętli zdarzeń Qt.
#include "przeglad.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <optional>
#include <thread>

namespace przeglad {
namespace {

using namespace std::chrono_literals;

// Used both as the bus name and as the interface name passed to Properties Get and Set.
constexpr const char* powloka = "org.gnome.Shell";
// Timeout for each blocking call, so one polling round can take up to 2 s plus the 250 ms sleep.
constexpr int limit_ms = 2000;

// Stan przeglądu według powłoki; nic, gdy powłoka nie odpowiada.
std::optional<bool> otwarty(const QDBusConnection& szyna) {
    QDBusMessage m = QDBusMessage::createMethodCall(powloka, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get");
    m << QString::fromLatin1(powloka) << QStringLiteral("OverviewActive");
    const QDBusMessage odpowiedz = szyna.call(m, QDBus::Block, limit_ms);
    if (odpowiedz.type() != QDBusMessage::ReplyMessage || odpowiedz.arguments().size() != 1) {
        return std::nullopt;
    }
    // Properties.Get wraps the value in a D-Bus variant, which has to be unwrapped first.
    const QVariant wartosc = odpowiedz.arguments().front().value<QDBusVariant>().variant();
    // Any value that is not a bool counts as no answer, which ends polling with false.
    if (wartosc.metaType() != QMetaType::fromType<bool>()) {
        return std::nullopt;
    }
    return wartosc.toBool();
}

bool zamknij(const QDBusConnection& szyna) {
    QDBusMessage m = QDBusMessage::createMethodCall(powloka, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set");
    m << QString::fromLatin1(powloka) << QStringLiteral("OverviewActive") << QVariant::fromValue(QDBusVariant(false));
    // Success needs both a reply to Set and a re-read showing false; a re-read with no answer
    // (nullopt) never equals false.
    return szyna.call(m, QDBus::Block, limit_ms).type() == QDBusMessage::ReplyMessage && otwarty(szyna) == false;
}

}  // namespace

bool zamknij_po_starcie(std::chrono::milliseconds czekanie, const std::atomic<bool>& przerwij) {
    const QString nazwa = QStringLiteral("zelvano-przeglad");
    bool wynik = false;
    {
        // A separate named connection; it is disconnected by name only after this scope has
        // destroyed its last copy.
        const QDBusConnection szyna = QDBusConnection::connectToBus(QDBusConnection::SessionBus, nazwa);
        const auto termin = std::chrono::steady_clock::now() + czekanie;
        while (szyna.isConnected() && !przerwij) {
            const std::optional<bool> stan = otwarty(szyna);
            if (!stan) {
                break;
            }
            // An open overview is closed at most once; the result of that attempt ends the loop
            // either way.
            if (*stan) {
                wynik = zamknij(szyna);
                break;
            }
            // The deadline is checked only after a reading that showed the overview closed, so one
            // last reading always happens past the deadline.
            if (std::chrono::steady_clock::now() >= termin) {
                break;
            }
            std::this_thread::sleep_for(250ms);
        }
    }
    // Called outside the block above, so no QDBusConnection object still refers to the named
    // connection.
    QDBusConnection::disconnectFromBus(nazwa);
    return wynik;
}

}  // namespace przeglad
