// Pętla odświeżania: kolejność pracy, czekania i linii "Pętla", czas czekania z ustawień.
#include "zelvano.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "config.h"
#include "czekanie.h"
#include "dziennik.h"
#include "pomoce.h"

namespace {

using ::testing::ElementsAre;

// Zdarzenia pętli w kolejności; po trzecim cyklu wątek pętli zostaje zatrzymany na zawsze.
struct Przebieg {
    std::mutex blokada;
    std::condition_variable zmiana;
    std::vector<std::string> zdarzenia;
    int cykle = 0;

    void dopisz(std::string zdarzenie) {
        std::lock_guard<std::mutex> lock(blokada);
        zdarzenia.push_back(std::move(zdarzenie));
        zmiana.notify_all();
    }
};

TEST(Petla, PracaPotemCzekanieCzytaneZaKazdymRazemPotemLinia) {
    pomoce::Katalog_roboczy katalog;
    config::tworzenie_bazy();
    config::dodanie_kolejnych(config::Klucz::odczekanie, "5");
    config::dodanie_kolejnych(config::Klucz::limit_zapytan, "60");
    // Zatrzymany na zawsze wątek pętli korzysta z niego do końca procesu: nigdy nie jest niszczony.
    static Przebieg& przebieg = *new Przebieg;
    dziennik::ustaw_ujscie([](std::string_view linia) { przebieg.dopisz("log " + std::string(linia)); });
    czekanie::ustaw_usypiacz([](std::chrono::milliseconds czas) {
        przebieg.dopisz("sen " + std::to_string(czas.count()));
        std::unique_lock<std::mutex> lock(przebieg.blokada);
        if (przebieg.cykle >= 3) {
            przebieg.zmiana.wait(lock, [] { return false; });
        }
    });

    std::thread([] {
        zelvano::petla_odswiezania([] {
            przebieg.dopisz("praca");
            int cykl;
            {
                std::lock_guard<std::mutex> lock(przebieg.blokada);
                cykl = ++przebieg.cykle;
            }
            // Zmiana czasu w trakcie pracy działa od najbliższego czekania.
            if (cykl == 2) {
                config::dodanie_pozycji(config::Klucz::odczekanie, "60");
            }
        });
    }).detach();

    std::unique_lock<std::mutex> lock(przebieg.blokada);
    ASSERT_TRUE(przebieg.zmiana.wait_for(lock, std::chrono::seconds(10), [] {
        return std::count_if(przebieg.zdarzenia.begin(), przebieg.zdarzenia.end(),
                             [](const std::string& z) { return z.rfind("sen", 0) == 0; }) == 3;
    }));
    std::vector<std::string> zdarzenia(przebieg.zdarzenia.begin(), przebieg.zdarzenia.end());
    zdarzenia.erase(std::remove_if(zdarzenia.begin(), zdarzenia.end(),
                                   [](const std::string& z) { return z.rfind("log Kolumna", 0) == 0 ||
                                                                     z.rfind("log Zapisano", 0) == 0; }),
                    zdarzenia.end());
    EXPECT_THAT(zdarzenia, ElementsAre("praca", "sen 5000", "log Pętla", "praca", "sen 60000", "log Pętla", "praca",
                                       "sen 60000"));
    lock.unlock();
    czekanie::ustaw_usypiacz(nullptr);
    dziennik::ustaw_ujscie(nullptr);
}

// Start, w którym okno powstaje długo po czasie osiadania (powiadomienie próby połączenia pokazuje się
// kilka sekund, bo po zalogowaniu menedżer okien jeszcze wstaje): pierwszy cykl czeka na okno, a nie
// tylko 2 s, więc nie dotyka kafelków, których jeszcze nie ma. Gdy okno jest, cykl idzie od razu.
TEST(Petla, PierwszyCyklDopieroPoZbudowaniuOkna) {
    pomoce::Katalog_roboczy katalog;
    // Zatrzymany na zawsze wątek pętli korzysta z niego do końca procesu: nigdy nie jest niszczony.
    static Przebieg& przebieg = *new Przebieg;
    static std::promise<void>& okno = *new std::promise<void>;
    czekanie::ustaw_usypiacz([](std::chrono::milliseconds czas) { przebieg.dopisz("sen " + std::to_string(czas.count())); });
    std::thread([] {
        zelvano::petla_po_zbudowaniu_okna(okno.get_future().share(), [] {
            przebieg.dopisz("praca");
            std::unique_lock<std::mutex> lock(przebieg.blokada);
            przebieg.zmiana.wait(lock, [] { return false; });
        });
    }).detach();

    std::unique_lock<std::mutex> lock(przebieg.blokada);
    ASSERT_TRUE(przebieg.zmiana.wait_for(lock, std::chrono::seconds(10), [] { return !przebieg.zdarzenia.empty(); }));
    // Czas osiadania minął (sen na zastępczym usypiaczu jest natychmiastowy), okna wciąż nie ma: przez
    // chwilę nic się nie dzieje.
    EXPECT_FALSE(przebieg.zmiana.wait_for(lock, std::chrono::milliseconds(500), [] {
        return std::find(przebieg.zdarzenia.begin(), przebieg.zdarzenia.end(), "praca") != przebieg.zdarzenia.end();
    }));
    EXPECT_THAT(przebieg.zdarzenia, ElementsAre("sen 2000"));
    lock.unlock();

    okno.set_value();
    lock.lock();
    EXPECT_TRUE(przebieg.zmiana.wait_for(lock, std::chrono::seconds(10), [] { return przebieg.zdarzenia.size() == 2; }));
    EXPECT_THAT(przebieg.zdarzenia, ElementsAre("sen 2000", "praca"));
    lock.unlock();
    czekanie::ustaw_usypiacz(nullptr);
}

}  // namespace
