// Podstawa pomocy testów, Linux: katalog tymczasowy tylko dla właściciela (mkdtemp), rura z pipe2.
#include "podstawa.h"

#include <fcntl.h>
#include <unistd.h>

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

bool nowa_rura(int rura[2]) {
    return ::pipe2(rura, O_CLOEXEC) == 0;
}

}  // namespace pomoce
