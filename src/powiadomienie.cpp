#include "powiadomienie.h"

Powiadomienie::Powiadomienie(const QString&, const QString&, int) {}

namespace powiadomienie {

void pokaz(const QString&, const QString&) {}
void ustaw_pokazywacz(Pokazywacz) {}

}  // namespace powiadomienie
