/*
 * POSIX side of nowy_plik, calling open, stat, chmod and lstat on the path itself.
 */
#include "nowy_plik.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace nowy_plik {

bool utworz(const char* sciezka) {
    const int fd = ::open(sciezka, O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

bool tylko_dla_wlasciciela(const char* sciezka) {
    struct stat st {};
    if (::stat(sciezka, &st) != 0) {
        return false;
    }
    if ((st.st_mode & 077) == 0) {
        return true;
    }
    // The mask keeps the owner and special bits and drops the group and other bits, so 0644
    // becomes 0600.
    return ::chmod(sciezka, st.st_mode & 07700) == 0;
}

bool dowiazanie_bez_celu(const char* sciezka) {
    struct stat st {};
    // errno must be ENOENT, so a target unreachable for other reasons, such as permissions or a
    // loop, is not reported as missing.
    return ::lstat(sciezka, &st) == 0 && S_ISLNK(st.st_mode) && ::stat(sciezka, &st) != 0 && errno == ENOENT;
}

}  // namespace nowy_plik
