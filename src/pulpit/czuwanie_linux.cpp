// Czuwanie na szynie sesji D-Bus. Kolejno: menedżer sesji GNOME (org.gnome.SessionManager) z nazwą programu,
// portal pulpitu (org.freedesktop.portal.Inhibit), wygaszacz freedesktop (org.freedesktop.ScreenSaver);
// pierwsza usługa, która jest na szynie (albo da się ją uruchomić) i przyjmie prośbę, trzyma ją do zwolnienia.
// Menedżer sesji GNOME idzie pierwszy, bo portal w GNOME przekazuje mu prośbę bez nazwy programu, której ten
// nie przyjmuje, a mimo to odpowiada sukcesem. Dlatego przyjęcie sprawdza się u menedżera sesji, gdy jest na
// szynie (GetInhibitors: czy wśród trzymanych próśb jest ta z naszym powodem); prośba, której tam nie ma,
// jest zwalniana i idzie do następnej usługi.
#include "czuwanie.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QWidget>
#include <optional>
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

// Usługi w kolejności próbowania; numer usługi to indeks w tej tablicy.
enum Ktora { gnome = 0, portalu = 1, wygaszacza = 2, uslug = 3 };
const char* const uslugi[uslug] = {menedzer_gnome, portal, wygaszacz};

// x11: numer okna X11, 0 bez okna.
QDBusMessage prosba(int ktora, quintptr x11) {
    QDBusMessage m;
    switch (ktora) {
        case portalu:
            m = QDBusMessage::createMethodCall(portal, "/org/freedesktop/portal/desktop",
                                               "org.freedesktop.portal.Inhibit", "Inhibit");
            m << (x11 ? QStringLiteral("x11:%1").arg(x11, 0, 16) : QString()) << flagi
              << QVariantMap{{QStringLiteral("reason"), powod}};
            break;
        case gnome:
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
    if (ktora == portalu) {
        if (wynik.metaType() != QMetaType::fromType<QDBusObjectPath>()) {
            return {};
        }
        return Portal{wynik.value<QDBusObjectPath>()};
    }
    if (wynik.metaType() != QMetaType::fromType<uint>()) {
        return {};
    }
    if (ktora == gnome) {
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

void probuj(int ktora, quintptr x11, std::function<void()> nie_wyszlo);

// Prośby trzymane przez menedżera sesji GNOME (GetInhibitors i powód każdej z nich) zawierają naszą.
// Nic, gdy menedżera nie ma na szynie albo nie odpowiada: wtedy sesja nie umie powiedzieć, co trzyma.
std::optional<bool> trzymana_u_menedzera(const QDBusMessage& odpowiedz) {
    if (odpowiedz.type() != QDBusMessage::ReplyMessage || odpowiedz.arguments().size() != 1) {
        return std::nullopt;
    }
    QList<QDBusObjectPath> sciezki;
    const QDBusArgument lista = odpowiedz.arguments().front().value<QDBusArgument>();
    lista >> sciezki;
    QDBusConnection szyna = QDBusConnection::sessionBus();
    for (const QDBusObjectPath& sciezka : sciezki) {
        const QDBusMessage m = QDBusMessage::createMethodCall(menedzer_gnome, sciezka.path(),
                                                              "org.gnome.SessionManager.Inhibitor", "GetReason");
        const QDBusMessage r = szyna.call(m, QDBus::Block, limit_zwolnienia_ms);
        if (r.type() == QDBusMessage::ReplyMessage && r.arguments().size() == 1 &&
            r.arguments().front().toString() == powod) {
            return true;
        }
    }
    return false;
}

// Po przyjęciu prośby przez usługę ktora: sprawdza u menedżera sesji GNOME (gdy jest na szynie), czy
// ją trzyma. Trzymanej albo niesprawdzalnej prośby już nie rusza; inną zwalnia i próbuje następnej usługi.
void sprawdz(int ktora, quintptr x11, std::function<void()> nie_wyszlo) {
    QDBusConnection szyna = QDBusConnection::sessionBus();
    QDBusConnectionInterface* pytanie = szyna.interface();
    const QDBusReply<bool> jest = pytanie ? pytanie->isServiceRegistered(menedzer_gnome) : QDBusReply<bool>();
    if (!jest.isValid() || !jest.value()) {
        w_drodze = false;
        return;
    }
    const QDBusMessage m = QDBusMessage::createMethodCall(menedzer_gnome, "/org/gnome/SessionManager", menedzer_gnome,
                                                          "GetInhibitors");
    auto* watcher = new QDBusPendingCallWatcher(szyna.asyncCall(m, limit_prosby_ms));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [watcher, ktora, x11, nie_wyszlo = std::move(nie_wyszlo)] {
                         watcher->deleteLater();
                         if (!chciana) {
                             w_drodze = false;
                             zwolnij_przyjeta();
                             return;
                         }
                         if (std::holds_alternative<std::monostate>(przyjeta)) {
                             // Zwolniona i chciana od nowa w czasie sprawdzania: prośba od początku.
                             probuj(0, x11, nie_wyszlo);
                             return;
                         }
                         if (trzymana_u_menedzera(watcher->reply()).value_or(true)) {
                             w_drodze = false;
                             return;
                         }
                         zwolnij_przyjeta();
                         probuj(ktora + 1, x11, nie_wyszlo);
                     });
}

void probuj(int ktora, quintptr x11, std::function<void()> nie_wyszlo) {
    QDBusConnection szyna = QDBusConnection::sessionBus();
    while (ktora < uslug && (!szyna.isConnected() || !na_szynie(szyna, uslugi[ktora]))) {
        ++ktora;
    }
    if (ktora == uslug) {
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
                         sprawdz(ktora, x11, nie_wyszlo);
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
