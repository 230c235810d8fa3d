// Rytm pętli: sen po cyklu, gdy rytm wyznacza czas odświeżania albo limit zapytań.
#include "rytm_petli.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Limit 60 zostawia pętli 57 miejsc na minutę, limit 100 – 97.
TEST(RytmPetli, SenPoCyklu) {
    const struct {
        const char* opis;
        int zapytania;
        std::chrono::milliseconds trwanie;
        long long odczekanie_s;
        int limit;
        int zajete;
        std::chrono::milliseconds sen;
    } przypadki[] = {
        {"bez zapytań", 0, 100ms, 5, 60, 57, 5000ms},
        {"cykl mieści się w odczekaniu", 4, 300ms, 5, 60, 53, 5000ms},
        // 10 zapytań przy 57 na minutę: cykl co 10,5 s od początku do początku, nie pięć co 5 s i czekanie.
        {"limit wyznacza rytm", 10, 500ms, 5, 60, 48, 10526ms - 500ms},
        {"minuta ma jeszcze miejsce na cykl", 10, 500ms, 5, 60, 47, 5000ms},
        {"długi cykl ponad rytm limitu", 10, 20000ms, 5, 60, 57, 5000ms},
        {"dziennik: jedno zapytanie", 1, 200ms, 5, 100, 97, 5000ms},
        {"duże konto przy limicie 100", 88, 3000ms, 5, 100, 97, 54432ms - 3000ms},
        {"długie odczekanie", 10, 500ms, 60, 60, 57, 60000ms},
    };
    for (const auto& p : przypadki) {
        EXPECT_EQ(rytm_petli::sen_po_cyklu(p.zapytania, p.trwanie, p.odczekanie_s, p.limit, p.zajete), p.sen) << p.opis;
    }
}

}  // namespace
