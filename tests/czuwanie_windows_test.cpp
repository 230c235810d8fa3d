// Czuwanie w Windows: prośba ustawia stan wykonania wątku z wymaganym ekranem i systemem, zwolnienie go
// zdejmuje, a powtórzona prośba niczego nie nakłada drugi raz.
#include "czuwanie.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

constexpr EXECUTION_STATE czuwanie_ekranu = ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED;

// Bieżący stan wykonania wątku: system podaje go tylko jako poprzedni przy zmianie, więc zmiana i powrót.
EXECUTION_STATE stan() {
    const EXECUTION_STATE byl = SetThreadExecutionState(ES_CONTINUOUS);
    SetThreadExecutionState(byl);
    return byl;
}

TEST(Czuwanie, ProsbaTrzymaEkranISystemAZwolnienieJeZdejmuje) {
    int nie_wyszlo = 0;
    czuwanie::wstrzymaj(nullptr, [&] { ++nie_wyszlo; });
    EXPECT_EQ(nie_wyszlo, 0);
    EXPECT_EQ(stan() & czuwanie_ekranu, czuwanie_ekranu);

    // Druga prośba w trakcie nic nie zmienia, a jedno zwolnienie wystarcza.
    czuwanie::wstrzymaj(nullptr, [&] { ++nie_wyszlo; });
    EXPECT_EQ(nie_wyszlo, 0);
    czuwanie::zwolnij();
    EXPECT_EQ(stan() & (ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED), 0u);

    // Zwolnienie bez prośby nic nie robi, a następna prośba działa od nowa.
    czuwanie::zwolnij();
    czuwanie::wstrzymaj(nullptr, [&] { ++nie_wyszlo; });
    EXPECT_EQ(stan() & czuwanie_ekranu, czuwanie_ekranu);
    czuwanie::zwolnij();
    EXPECT_EQ(stan() & (ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED), 0u);
    EXPECT_EQ(nie_wyszlo, 0);
}

}  // namespace
