// Jedna droga do pulpitu w Linuksie: pulpit leży w lib/zelvano/ poza PATH i menu, więc nie ma czego
// odmawiać; rodzic z /proc.
#include "droga_startu.h"

#include <unistd.h>

#include <system_error>

namespace droga_startu {

bool uruchomiony_przez(const std::filesystem::path& program) {
    std::error_code blad;
    const auto rodzic = std::filesystem::path("/proc") / std::to_string(::getppid()) / "exe";
    return std::filesystem::equivalent(std::filesystem::read_symlink(rodzic, blad), program, blad) && !blad;
}

bool moze_dzialac() {
    return true;
}

void przedstaw_okno(QWidget*) {}

}  // namespace droga_startu
