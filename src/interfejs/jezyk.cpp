#include "jezyk.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace jezyk {

bool zastosuj(QCoreApplication& aplikacja) {
    // Jedno tłumaczenie na proces: obiekt z czasem życia procesu, bo aplikacja trzyma tylko wskaźnik.
    static QTranslator tlumacz;
    if (!tlumacz.load(QString::fromLatin1(tlumaczenie_qt), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    return aplikacja.installTranslator(&tlumacz);
}

}  // namespace jezyk
