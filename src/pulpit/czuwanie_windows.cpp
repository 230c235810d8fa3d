// Czuwanie w Windows: prośba o zasilanie z powodem (PowerCreateRequest, PowerSetRequest z wymaganym
// ekranem), którą "powercfg /requests" pokazuje z tym powodem, i okno pulpitu na wierzchu, które odmawia
// wygaszacza ekranu i wyłączenia monitora (WM_SYSCOMMAND SC_SCREENSAVE, SC_MONITORPOWER), póki prośba
// trwa. Sam stan wykonania wątku (SetThreadExecutionState) wygaszacza nie zatrzymuje. Bez wymaganego
// systemu: ekran włączony wystarcza tablicy na ścianie, a trzymany system nie pozwoliłby laptopowi
// z nowoczesnym czuwaniem (Modern Standby) zasnąć nawet z zamkniętą klapą. Odpowiedź jest od razu, bez
// usługi.
#include "czuwanie.h"
#include "czuwanie_windows.h"

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace czuwanie {
namespace {

// Stałe teksty: powód prośby, ten sam co na szynie sesji w Linuksie; pokazuje go "powercfg /requests".
const std::wstring powod = L"Pulpit Zelvano w pełnym ekranie";

System prawdziwy() {
    System s;
    s.utworz = [](const std::wstring& tekst) -> Prosba {
        std::wstring kopia = tekst;
        REASON_CONTEXT kontekst{};
        kontekst.Version = POWER_REQUEST_CONTEXT_VERSION;
        kontekst.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
        kontekst.Reason.SimpleReasonString = kopia.data();
        const HANDLE prosba = PowerCreateRequest(&kontekst);
        return prosba == INVALID_HANDLE_VALUE ? nullptr : prosba;
    };
    s.wlacz_ekran = [](Prosba p) { return PowerSetRequest(p, PowerRequestDisplayRequired) != 0; };
    s.wylacz_ekran = [](Prosba p) { PowerClearRequest(p, PowerRequestDisplayRequired); };
    s.zamknij = [](Prosba p) { CloseHandle(p); };
    return s;
}

System system_ = prawdziwy();
Prosba trzymana = nullptr;
// Okno, w którego imieniu prośba trwa; to ono odmawia wygaszacza, gdy jest na wierzchu.
QPointer<const QWidget> okno_prosby;
bool bez_okna = false;  // prośba bez okna (nullptr): żadne okno nie odmawia wygaszacza

// Wygaszacz i wyłączenie monitora przychodzą jako WM_SYSCOMMAND do okna na wierzchu; odmowa to zabranie
// wiadomości (bez DefWindowProc) z wynikiem 0. Włączenie monitora (lParam -1) przechodzi.
class Filtr_wygaszacza : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& rodzaj, void* wiadomosc, qintptr* wynik) override {
        if (rodzaj != "windows_generic_MSG" || !trzymana || bez_okna || !okno_prosby) {
            return false;
        }
        const MSG* msg = static_cast<const MSG*>(wiadomosc);
        if (msg->message != WM_SYSCOMMAND) {
            return false;
        }
        const WPARAM polecenie = msg->wParam & 0xFFF0;
        const bool wygaszenie = polecenie == SC_SCREENSAVE ||
                                (polecenie == SC_MONITORPOWER && static_cast<LONG_PTR>(msg->lParam) != -1);
        if (!wygaszenie) {
            return false;
        }
        const QWidget* adresat = QWidget::find(reinterpret_cast<WId>(msg->hwnd));
        if (!adresat || adresat->window() != okno_prosby->window() || !okno_prosby->isActiveWindow()) {
            return false;
        }
        if (wynik) {
            *wynik = 0;
        }
        return true;
    }
};

void zainstaluj_filtr() {
    static bool zainstalowany = false;
    if (zainstalowany || !QCoreApplication::instance()) {
        return;
    }
    zainstalowany = true;
    // Filtr żyje do końca procesu.
    QCoreApplication::instance()->installNativeEventFilter(new Filtr_wygaszacza);
}

}  // namespace

void ustaw_system(System system) {
    system_ = system.utworz ? std::move(system) : prawdziwy();
}

void wstrzymaj(const QWidget* okno, std::function<void()> nie_wyszlo) {
    if (trzymana) {
        return;
    }
    const Prosba prosba = system_.utworz(powod);
    if (!prosba || !system_.wlacz_ekran(prosba)) {
        if (prosba) {
            system_.zamknij(prosba);
        }
        if (nie_wyszlo) {
            nie_wyszlo();
        }
        return;
    }
    trzymana = prosba;
    okno_prosby = okno;
    bez_okna = okno == nullptr;
    zainstaluj_filtr();
}

void zwolnij() {
    if (!trzymana) {
        return;
    }
    const Prosba prosba = trzymana;
    trzymana = nullptr;
    okno_prosby = nullptr;
    system_.wylacz_ekran(prosba);
    system_.zamknij(prosba);
}

}  // namespace czuwanie
