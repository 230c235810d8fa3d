/*
 * Supplies the default API endpoint and CA file; each can be replaced at build time by defining
 * ZELVANO_ADRES_API or ZELVANO_PLIK_CA.
 */
#include "zapytanie_api.h"

#ifndef ZELVANO_ADRES_API
#define ZELVANO_ADRES_API "https://api.baselinker.com/connector.php"
#endif
#ifndef ZELVANO_PLIK_CA
// Pusty: systemowy magazyn certyfikatów.
#define ZELVANO_PLIK_CA ""
#endif

namespace zapytanie_api {

Punkt_koncowy domyslny_punkt_koncowy() {
    return {ZELVANO_ADRES_API, ZELVANO_PLIK_CA};
}

}  // namespace zapytanie_api
