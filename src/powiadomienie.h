#pragma once
// Krótkie powiadomienie (toast): tytuł, treść, ikona 👍, 3000 ms u góry na środku ekranu głównego.
#include <QString>
#include <QWidget>
#include <functional>

class QCloseEvent;
class QLabel;

// Okienko powiadomienia; zamyka się samo po czasie i znika z pamięci. Nie ma rodzica, nie zabiera
// fokusu oknu, w którym pisze użytkownik, a jego zamknięcie nie kończy programu.
class Powiadomienie : public QWidget {
    Q_OBJECT
public:
    Powiadomienie(const QString& tytul, const QString& tresc, int czas_ms);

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

// Pokazuje powiadomienie i wraca od razu; z innego wątku przekazuje je do wątku GUI bez czekania.
// Nowe powiadomienie zastępuje otwarte o tym samym tytule; o innym tytule staje pod otwartymi.
void pokaz(const QString& tytul, const QString& tresc);

// Dla testów: zastępuje pokazywanie (np. zapisem). Pusta funkcja przywraca prawdziwe.
using Pokazywacz = std::function<void(const QString& tytul, const QString& tresc)>;
void ustaw_pokazywacz(Pokazywacz pokazywacz);

}  // namespace powiadomienie
