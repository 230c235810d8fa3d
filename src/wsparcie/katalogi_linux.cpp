// Katalogi tylko dla właściciela przez mkdir(2) i stat(2) POSIX.
#include "katalogi_linux.h"

#include <sys/stat.h>

#include <cerrno>

#include "blad_systemu.h"

namespace katalogi {

std::optional<std::string> utworz_0700(const std::filesystem::path& katalog, const std::string& poczatek_bledu) {
    std::filesystem::path biezacy;
    // Creates the path one component at a time; an absolute path starts with "/", whose EEXIST is
    // accepted like any other existing step. mkdir's mode is still reduced by the process umask.
    for (const auto& czesc : katalog) {
        biezacy /= czesc;
        if (::mkdir(biezacy.c_str(), 0700) != 0 && errno != EEXIST) {
            return blad_systemu::opis(poczatek_bledu + " " + biezacy.string(), errno);
        }
    }
    struct stat st {};
    // EEXIST does not prove a directory: a plain file at the target passes every mkdir, and only
    // this check catches it.
    if (::stat(katalog.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return poczatek_bledu + " " + katalog.string();
    }
    return std::nullopt;
}

}  // namespace katalogi
