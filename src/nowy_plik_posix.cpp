#include "nowy_plik.h"

#include <fcntl.h>
#include <unistd.h>

namespace nowy_plik {

bool utworz(const char* sciezka) {
    const int fd = ::open(sciezka, O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

}  // namespace nowy_plik
