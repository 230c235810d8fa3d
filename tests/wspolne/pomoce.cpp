#include "pomoce.h"

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <string>

#include "dziennik.h"
#include "powiadomienie.h"

namespace pomoce {

Katalog_roboczy::Katalog_roboczy() {
    std::string wzor = (std::filesystem::temp_directory_path() / "zelvano-test-XXXXXX").string();
    if (!::mkdtemp(wzor.data())) {
        std::abort();
    }
    sciezka = wzor;
    poprzedni = std::filesystem::current_path();
    std::filesystem::current_path(sciezka);
}

Katalog_roboczy::~Katalog_roboczy() {
    std::error_code blad;
    std::filesystem::current_path(poprzedni, blad);
    std::filesystem::remove_all(sciezka, blad);
}

void Katalog_roboczy::skopiuj_dane() const {
    std::filesystem::copy(katalog_zrodel() / "data", sciezka / "data", std::filesystem::copy_options::recursive);
}

Zapis_dziennika::Zapis_dziennika() {
    dziennik::ustaw_ujscie([this](std::string_view linia) {
        std::lock_guard<std::mutex> lock(blokada);
        zebrane.emplace_back(linia);
    });
}

Zapis_dziennika::~Zapis_dziennika() {
    dziennik::ustaw_ujscie(nullptr);
}

std::vector<std::string> Zapis_dziennika::linie() const {
    std::lock_guard<std::mutex> lock(blokada);
    return zebrane;
}

void Zapis_dziennika::wyczysc() {
    std::lock_guard<std::mutex> lock(blokada);
    zebrane.clear();
}

bool czekaj_az(const std::function<bool()>& warunek, int limit_ms) {
    return QTest::qWaitFor(warunek, limit_ms);
}

std::vector<Powiadomienie*> widoczne_powiadomienia() {
    std::vector<Powiadomienie*> wynik;
    for (QWidget* okno : QApplication::topLevelWidgets()) {
        auto* p = qobject_cast<Powiadomienie*>(okno);
        if (p && p->isVisible()) {
            wynik.push_back(p);
        }
    }
    return wynik;
}

std::filesystem::path katalog_certyfikatow() {
    return ZELVANO_KATALOG_CERTYFIKATOW;
}

std::filesystem::path katalog_zrodel() {
    return ZELVANO_KATALOG_ZRODEL;
}

}  // namespace pomoce
