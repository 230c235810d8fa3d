#include "odczyt_okna.h"

#include <QComboBox>

namespace odczyt_okna {
namespace {

// Klucze, których nie dało się odczytać przy otwarciu, z zastępstwem, które pokazuje ich widżet.
// Zmiana widżetu przez użytkownika usuwa klucz: od tej chwili to jego wartość.
zapis_ustawien::Nieodczytane nieodczytane;

}  // namespace

QString zapisane(config::Klucz klucz, const char* zastepczy) {
    return QString::fromStdString(zapis_ustawien::odczytaj(nieodczytane, klucz, zastepczy));
}

void zmieniony(config::Klucz klucz) {
    nieodczytane.erase(klucz);
}

void zmiana_uzytkownika(QComboBox* lista, config::Klucz klucz) {
    QObject::connect(lista, &QComboBox::activated, [klucz] { zmieniony(klucz); });
}

bool pomija_zastepstwo(zapis_ustawien::Zapisy& zapisy, config::Klucz klucz, const QString& biezacy) {
    return zapis_ustawien::pomija_zastepstwo(zapisy, nieodczytane, klucz, biezacy.toStdString());
}

void wyzeruj() {
    nieodczytane.clear();
}

}  // namespace odczyt_okna
