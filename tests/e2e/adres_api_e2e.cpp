// Adres usługi wersji programu do testów całego programu (tylko zelvano_e2e; program ma adres stały).
// Test zapisuje adres swojej podróbki w pliku adres_uslugi w katalogu roboczym programu, bo port
// podróbki wybiera system przy jej starcie. Bez pliku: adres, pod którym nic nie odpowie.
#include <fstream>
#include <string>

#include "zapytanie_api.h"

namespace zapytanie_api {

Punkt_koncowy domyslny_punkt_koncowy() {
    static const std::string adres = [] {
        std::ifstream plik("adres_uslugi");
        std::string linia;
        if (!std::getline(plik, linia) || linia.empty()) {
            return std::string("https://127.0.0.1:0/connector.php");
        }
        return linia;
    }();
    return {adres, ZELVANO_PLIK_CA};
}

}  // namespace zapytanie_api
