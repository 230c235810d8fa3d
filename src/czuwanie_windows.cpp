// Czuwanie w Windows: stan wykonania wątku GUI (SetThreadExecutionState) z wymaganym ekranem i systemem;
// system trzyma go, póki wątek go nie zdejmie albo się nie skończy. Odpowiedź jest od razu, bez usługi.
#include "czuwanie.h"

#include <windows.h>

namespace czuwanie {
namespace {

bool trzymana = false;

}  // namespace

void wstrzymaj(const QWidget*, std::function<void()> nie_wyszlo) {
    if (trzymana) {
        return;
    }
    if (SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) == 0) {
        if (nie_wyszlo) {
            nie_wyszlo();
        }
        return;
    }
    trzymana = true;
}

void zwolnij() {
    if (!trzymana) {
        return;
    }
    SetThreadExecutionState(ES_CONTINUOUS);
    trzymana = false;
}

}  // namespace czuwanie
