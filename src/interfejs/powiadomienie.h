#pragma once
// Krótkie powiadomienie (toast): tytuł, treść, ikona 👍, 3000 ms u góry na środku ekranu, na którym stoi
// pulpit. Nigdy nie bierze klawiatury ani nie staje się oknem aktywnym.
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>

class QCloseEvent;
class QLabel;

// Okienko powiadomienia; zamyka się samo po czasie i znika z pamięci. Nie ma rodzica, nie zabiera
// fokusu oknu, w którym pisze użytkownik, a jego zamknięcie nie kończy programu. Na X11 (także XWayland)
// stoi poza menedżerem okien (override-redirect): ten nie może go ani aktywować, ani przestawić. Na
// Waylandzie bez XWayland jest wyskakującym okienkiem bez przechwycenia klawiatury (xdg_popup) nad oknem
// programu, a gdy programu nie ma jeszcze okna, zwykłym oknem narzędziowym. W Windows jest oknem
// narzędziowym na wierzchu (bez przycisku na pasku zadań), którego ani pokazanie, ani kliknięcie nie
// aktywuje.
class Powiadomienie : public QWidget {
    Q_OBJECT
public:
    // tytul i tresc jako zwykły tekst (bez HTML), czas_ms > 0: po nim okienko zamyka się samo. Tworzy okienko
    // niepokazane, o stałej szerokości (najwyżej 380 px i nie szersze niż ekran pulpitu) i wysokości
    // mieszczącej zawinięty tekst. Ikona to obrazek nie szerszy i nie wyższy niż wiersz treści, jakkolwiek
    // duży znak da czcionka ikony, i nigdy pusty (powiadomienie::obrazek_ikony); treść łamie się także po /
    // i \ (ścieżki plików). Tylko na wątku GUI, po QApplication.
    Powiadomienie(const QString& tytul, const QString& tresc, int czas_ms);

    // Tytuł, z którym okienko powstało (po nim nowe powiadomienie zastępuje stare).
    QString tytul() const;

protected:
    void closeEvent(QCloseEvent* zdarzenie) override;

private:
    QLabel* etykieta_tytulu;
};

namespace powiadomienie {

inline constexpr int czas_ms = 3000;
// Czcionka ikony; emoji nie ma w zwykłych czcionkach.
inline constexpr const char* czcionka_ikony = "Noto Color Emoji";

// Kolory ikony zastępczej: koło w kolorze akcentu powiadomienia (rola drugorzedny motywu) i znak na nim
// w kolorze tekstu na tym tle (rola odwrotny), jak w podpowiedziach motywu. Bez stanu.
QColor kolor_akcentu();
QColor kolor_znaku();

// Obrazek ikony: kwadrat o boku bok (w pikselach urządzenia bok · skala_ekranu, ze skalą jako
// devicePixelRatio), bok > 0. Na nim znak narysowany czcionką, przycięty do swoich pikseli i dopasowany
// z zachowaniem proporcji do kwadratu, na środku; nigdy większy niż kwadrat, jakkolwiek duży znak da
// czcionka. Gdy znak nie narysował ani jednego piksela (czcionka, która ma go w tablicy znaków, ale nie
// umie go narysować, jak kolorowa czcionka emoji bez konturów w silniku GDI pod Wine), ikona zastępcza
// rysowana bez czcionki: pełne koło w kolor_akcentu ze znakiem potwierdzenia w kolor_znaku, więc ikona
// nigdy nie jest pusta. Tylko na wątku GUI, po QApplication.
QPixmap obrazek_ikony(const QString& znak, const QFont& czcionka, int bok, qreal skala_ekranu);

// Pokazuje powiadomienie i wraca od razu; z innego wątku przekazuje je do wątku GUI bez czekania.
// Nowe powiadomienie zastępuje otwarte o tym samym tytule; o innym tytule staje pod otwartymi. Miejsce:
// u góry na środku obszaru roboczego (bez górnej belki i paneli) ekranu, na którym stoi okno główne
// programu (a bez niego okno aktywne albo inne widoczne; bez żadnego ekran pod wskaźnikiem myszy, w końcu
// ekran główny); na Waylandzie bez XWayland, gdzie program nie zna położenia okien, u góry na środku
// swojego okna.
void pokaz(const QString& tytul, const QString& tresc);
// Jak wyżej, dla programu bez własnego okna, który mówi o innym (uruchamiacz o działającym pulpicie): od
// teraz jego powiadomienia bez okna programu stają na ekranie z oknem głównym procesu pid_programu, gdy
// serwer okien je zna (X11; nie w Windows ani na Waylandzie bez XWayland), a dopiero bez niego na ekranie
// pod wskaźnikiem myszy.
void pokaz(const QString& tytul, const QString& tresc, qint64 pid_programu);

// Dla testów: zastępuje pokazywanie (np. zapisem). Pusta funkcja przywraca prawdziwe.
using Pokazywacz = std::function<void(const QString& tytul, const QString& tresc)>;
void ustaw_pokazywacz(Pokazywacz pokazywacz);

}  // namespace powiadomienie
