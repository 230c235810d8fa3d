/*
 * Builds a system-call error message by appending the C library's text for an errno number to a
 * caller's prefix.
 */
#include "blad_systemu.h"

#include <cstring>

namespace blad_systemu {

std::string opis(const std::string& co, int numer) {
    return co + ": " + std::strerror(numer);
}

}  // namespace blad_systemu
