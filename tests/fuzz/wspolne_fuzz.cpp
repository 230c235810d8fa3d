// Jedno podłączenie szwów dla każdego programu fuzzingu: uśpienia, linie dziennika i powiadomienia trafiają
// do wspolne_fuzz::wyjscia, które każde wejście sprawdza i czyści.
#include "wspolne_fuzz.h"

#include <atomic>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using wspolne_fuzz::wyjscia;
    czekanie::ustaw_usypiacz([](std::chrono::milliseconds czas) { wyjscia.uspienia.push_back(czas); });
    // Każdy odczyt zegara to 61 s później: minuta limitu zapytań mija między każdymi dwoma zapytaniami,
    // a przerwa po odmowie kończy się przed następnym wejściem. Uśpienia limitu nie mieszają się wtedy
    // z odczekaniem licznika, które sprawdzają niezmienniki.
    czekanie::ustaw_zegar([] {
        static std::atomic<long long> odczytow{0};
        return czekanie::Zegar::time_point(std::chrono::seconds(61) * ++odczytow);
    });
    dziennik::ustaw_ujscie([](std::string_view linia) { wyjscia.linie.emplace_back(linia); });
    powiadomienie::ustaw_pokazywacz([](const QString& tytul, const QString& tresc) {
        wyjscia.powiadomienia.emplace_back(tytul.toStdString(), tresc.toStdString());
    });
    return 0;
}
