// Podstawa pomocy testów, Linux: katalog tymczasowy tylko dla właściciela (mkdtemp).
#include "podstawa.h"

#include <cstdlib>
#include <string>

namespace pomoce {

std::filesystem::path nowy_katalog_tymczasowy(const std::string& poczatek) {
    std::string wzor = (std::filesystem::temp_directory_path() / (poczatek + "XXXXXX")).string();
    if (!::mkdtemp(wzor.data())) {
        return {};
    }
    return wzor;
}

}  // namespace pomoce
