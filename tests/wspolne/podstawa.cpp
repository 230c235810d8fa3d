// Podstawa pomocy testów bez Qt (podstawa.h); katalog tymczasowy w podstawa_<system>.cpp.
#include "podstawa.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "dziennik.h"

namespace pomoce {

// Creates the directory before changing into it and keeps the old working directory for the
// destructor; if the directory cannot be created, the whole test program aborts.
Katalog_roboczy::Katalog_roboczy() {
    sciezka = nowy_katalog_tymczasowy("zelvano-test-");
    if (sciezka.empty()) {
        std::abort();
    }
    poprzedni = std::filesystem::current_path();
    std::filesystem::current_path(sciezka);
}

Katalog_roboczy::~Katalog_roboczy() {
    // The error_code overloads keep the destructor from throwing, and leaving the directory first
    // means it is no longer the working directory when it is removed.
    std::error_code blad;
    std::filesystem::current_path(poprzedni, blad);
    std::filesystem::remove_all(sciezka, blad);
}

void Katalog_roboczy::skopiuj_dane() const {
    // This is the throwing overload: a missing source, or a file already present in sciezka/data,
    // ends in std::filesystem_error.
    std::filesystem::copy(katalog_zrodel() / "data", sciezka / "data", std::filesystem::copy_options::recursive);
}

Zapis_dziennika::Zapis_dziennika() {
    // The sink captures this and may be called from any thread, hence the lock; the destructor
    // unregisters it so nothing writes into a destroyed object.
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

std::string nazwa_z_opisu(std::string_view opis) {
    // Each multi-byte letter is compared as its UTF-8 bytes before the single-byte fallback, e.g.
    // "łódź 2": ł becomes 'l', uppercased as a new word, then o, d, z, the space starts a word,
    // giving "Lodz2".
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

std::string zawartosc(const std::filesystem::path& plik) {
    // Binary mode keeps the bytes unchanged; an unopened file yields no characters, so the result
    // is empty.
    std::ifstream wejscie(plik, std::ios::binary);
    std::stringstream s;
    s << wejscie.rdbuf();
    return s.str();
}

std::filesystem::path katalog_zrodel() {
    return ZELVANO_KATALOG_ZRODEL;
}

}  // namespace pomoce
