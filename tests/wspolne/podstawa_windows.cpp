// Podstawa pomocy testów, Windows: katalog tymczasowy z losową końcówką (create_directory).
#include "podstawa.h"

#include <random>
#include <string>
#include <system_error>

namespace pomoce {

std::filesystem::path nowy_katalog_tymczasowy(const std::string& poczatek) {
    std::random_device los;
    for (int proba = 0; proba < 100; ++proba) {
        const auto kandydat = std::filesystem::temp_directory_path() / (poczatek + std::to_string(los()));
        std::error_code blad;
        if (std::filesystem::create_directory(kandydat, blad)) {
            return kandydat;
        }
    }
    return {};
}

}  // namespace pomoce
