#include "pomoce.h"

#include <QApplication>
#include <QTest>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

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

std::string nazwa_z_opisu(std::string_view opis) {
    static const std::pair<std::string_view, char> ogonki[] = {
        {"ą", 'a'}, {"ć", 'c'}, {"ę", 'e'}, {"ł", 'l'}, {"ń", 'n'}, {"ó", 'o'}, {"ś", 's'}, {"ź", 'z'}, {"ż", 'z'},
        {"Ą", 'A'}, {"Ć", 'C'}, {"Ę", 'E'}, {"Ł", 'L'}, {"Ń", 'N'}, {"Ó", 'O'}, {"Ś", 'S'}, {"Ź", 'Z'}, {"Ż", 'Z'}};
    std::string nazwa;
    bool nowe_slowo = true;
    while (!opis.empty()) {
        char znak = opis.front();
        std::size_t dlugosc = 1;
        for (const auto& [litera, bez_ogonka] : ogonki) {
            if (opis.substr(0, litera.size()) == litera) {
                znak = bez_ogonka;
                dlugosc = litera.size();
            }
        }
        opis.remove_prefix(dlugosc);
        if (!std::isalnum(static_cast<unsigned char>(znak))) {
            nowe_slowo = true;
            continue;
        }
        nazwa.push_back(nowe_slowo ? static_cast<char>(std::toupper(static_cast<unsigned char>(znak))) : znak);
        nowe_slowo = false;
    }
    return nazwa;
}

std::filesystem::path katalog_certyfikatow() {
    return ZELVANO_KATALOG_CERTYFIKATOW;
}

std::filesystem::path katalog_zrodel() {
    return ZELVANO_KATALOG_ZRODEL;
}

}  // namespace pomoce
