// Jedno podłączenie szwów dla każdego programu fuzzingu: uśpienia, linie dziennika i powiadomienia trafiają
// do wspolne_fuzz::wyjscia, które każde wejście sprawdza i czyści.
#include "wspolne_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using wspolne_fuzz::wyjscia;
    czekanie::ustaw_usypiacz([](std::chrono::milliseconds czas) { wyjscia.uspienia.push_back(czas); });
    dziennik::ustaw_ujscie([](std::string_view linia) { wyjscia.linie.emplace_back(linia); });
    powiadomienie::ustaw_pokazywacz([](const QString& tytul, const QString& tresc) {
        wyjscia.powiadomienia.emplace_back(tytul.toStdString(), tresc.toStdString());
    });
    return 0;
}
