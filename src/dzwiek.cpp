#include "dzwiek.h"

namespace dzwiek {

bool odtworz(const std::string&) { return false; }
void odtworz_w_tle(const std::string&) {}
void ustaw_odtwarzacz(Odtwarzacz) {}

}  // namespace dzwiek
