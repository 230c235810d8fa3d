#include "zapytanie_api.h"

namespace zapytanie_api {

// Plik CA pusty: systemowy magazyn certyfikatów.
Punkt_koncowy domyslny_punkt_koncowy() {
    return {"https://api.baselinker.com/connector.php", ""};
}

}  // namespace zapytanie_api
