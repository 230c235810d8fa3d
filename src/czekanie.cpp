#include "czekanie.h"

#include <memory>
#include <mutex>
#include <thread>

namespace czekanie {
namespace {

std::mutex blokada;
std::shared_ptr<const Usypiacz> zastepczy;

}  // namespace

void spij(std::chrono::milliseconds czas) {
    std::shared_ptr<const Usypiacz> u;
    {
        std::lock_guard<std::mutex> lock(blokada);
        u = zastepczy;
    }
    if (u) {
        (*u)(czas);
    } else {
        std::this_thread::sleep_for(czas);
    }
}

void ustaw_usypiacz(Usypiacz usypiacz) {
    std::lock_guard<std::mutex> lock(blokada);
    zastepczy = usypiacz ? std::make_shared<const Usypiacz>(std::move(usypiacz)) : nullptr;
}

}  // namespace czekanie
