/*
 * Computes the pause after a refresh cycle: the configured wait while the loop's share of the
 * per-minute limit fits the next cycle, otherwise stretched so cycles start evenly spaced.
 */
#include "rytm_petli.h"

#include <algorithm>

#include "limit_zapytan.h"

namespace rytm_petli {

std::chrono::milliseconds sen_po_cyklu(int zapytania, std::chrono::milliseconds trwanie, long long odczekanie_s,
                                       int na_minute, int zajete) {
    const std::chrono::milliseconds odczekanie = std::chrono::seconds(odczekanie_s);
    const int dla_petli = std::max(1, na_minute - limit_zapytan::zapas(na_minute));
    if (zajete + zapytania <= dla_petli) {
        return odczekanie;
    }
    // For example, 12 queries with 50 left for the loop gives window*12/50, which is 14.4 s for a
    // 60 s window, minus the cycle's duration.
    const std::chrono::milliseconds okres{
        std::chrono::duration_cast<std::chrono::milliseconds>(limit_zapytan::okno).count() * std::max(0, zapytania) /
        dla_petli};
    return std::max(odczekanie, okres - trwanie);
}

}  // namespace rytm_petli
