// Podstawa pomocy testów, Windows: katalog tymczasowy z losową końcówką (create_directory), rura z _pipe
// biblioteki C.
#include "podstawa.h"

#include <fcntl.h>
#include <io.h>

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

bool nowa_rura(int rura[2]) {
    return ::_pipe(rura, 1 << 16, _O_BINARY | _O_NOINHERIT) == 0;
}

}  // namespace pomoce
