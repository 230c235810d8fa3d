// Windows nie otwiera po zalogowaniu niczego, co zasłaniałoby okno na pełnym ekranie.
#include "przeglad.h"

namespace przeglad {

bool zamknij_po_starcie(std::chrono::milliseconds, const std::atomic<bool>&) {
    return false;
}

}  // namespace przeglad
