// Koniec sesji w Windows: wylogowanie i zamknięcie systemu przychodzą jako WM_ENDSESSION do okien
// najwyższego poziomu wątku GUI (filtr zdarzeń natywnych Qt), a w programie z konsolą jako zdarzenia
// sterujące konsoli (Ctrl+C, zamknięte okno konsoli, wylogowanie, zamknięcie systemu) na osobnym wątku
// systemu. Zanim program ma okno najwyższego poziomu, WM_ENDSESSION nie ma dokąd przyjść i sesję kończy
// system jak dotąd.
#include "koniec_sesji.h"

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QMetaObject>

namespace koniec_sesji {
namespace {

std::function<void(const std::string&)> przy_prosbie;

class Filtr_konca : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& rodzaj, void* wiadomosc, qintptr* wynik) override {
        if (rodzaj != "windows_generic_MSG") {
            return false;
        }
        const MSG* msg = static_cast<const MSG*>(wiadomosc);
        // wParam FALSE: któryś program odmówił i sesja trwa dalej.
        if (msg->message != WM_ENDSESSION || msg->wParam == FALSE) {
            return false;
        }
        if (wynik) {
            *wynik = 0;
        }
        // Po powrocie z WM_ENDSESSION system może zakończyć proces w każdej chwili: koniec od razu, tutaj.
        przy_prosbie("WM_ENDSESSION");
        return true;
    }
};

const char* nazwa_zdarzenia(DWORD zdarzenie) {
    switch (zdarzenie) {
    case CTRL_C_EVENT: return "CTRL_C_EVENT";
    case CTRL_BREAK_EVENT: return "CTRL_BREAK_EVENT";
    case CTRL_CLOSE_EVENT: return "CTRL_CLOSE_EVENT";
    case CTRL_LOGOFF_EVENT: return "CTRL_LOGOFF_EVENT";
    case CTRL_SHUTDOWN_EVENT: return "CTRL_SHUTDOWN_EVENT";
    default: return nullptr;
    }
}

// Wątek systemu: koniec idzie do wątku GUI, a ten wątek czeka, aż koniec zakończy proces (powrót stąd
// przy zamknięciu konsoli albo sesji pozwala systemowi zakończyć proces od razu, bez dziennika).
BOOL WINAPI obsluga_konsoli(DWORD zdarzenie) {
    const char* nazwa = nazwa_zdarzenia(zdarzenie);
    QCoreApplication* aplikacja = QCoreApplication::instance();
    if (!nazwa || !aplikacja) {
        return FALSE;
    }
    const std::string prosba = nazwa;
    QMetaObject::invokeMethod(aplikacja, [prosba] { przy_prosbie(prosba); }, Qt::QueuedConnection);
    Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void przy_koncu(std::function<void(const std::string& prosba)> koniec) {
    if (przy_prosbie || !koniec || !QCoreApplication::instance()) {
        return;
    }
    przy_prosbie = std::move(koniec);
    // Filtr żyje do końca procesu, jak obsługa sygnałów w Linuksie.
    QCoreApplication::instance()->installNativeEventFilter(new Filtr_konca);
    SetConsoleCtrlHandler(obsluga_konsoli, TRUE);
}

}  // namespace koniec_sesji
