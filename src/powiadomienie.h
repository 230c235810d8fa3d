#pragma once
// Krótkie powiadomienie (toast): tytuł, treść, ikona 👍, 3000 ms u góry na środku ekranu głównego.
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

// Okienko powiadomienia; zamyka się samo po czasie.
class Powiadomienie : public QWidget {
    Q_OBJECT
public:
    Powiadomienie(const QString& tytul, const QString& tresc, int czas_ms);
};

namespace powiadomienie {

inline constexpr int czas_ms = 3000;

// Pokazuje powiadomienie i wraca od razu; z innego wątku przekazuje je do wątku GUI bez czekania.
void pokaz(const QString& tytul, const QString& tresc);

// Zastępuje pokazywanie (np. zapisem). Pusta funkcja przywraca prawdziwe.
using Pokazywacz = std::function<void(const QString& tytul, const QString& tresc)>;
void ustaw_pokazywacz(Pokazywacz pokazywacz);

}  // namespace powiadomienie
