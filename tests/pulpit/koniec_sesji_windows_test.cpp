// Koniec sesji w Windows: WM_ENDSESSION z wParam TRUE (sesja naprawdę się kończy) woła koniec z nazwą
// prośby na wątku GUI; z FALSE (ktoś odmówił, sesja trwa) nie woła.
#include "koniec_sesji.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <string>
#include <vector>

#include "pomoce.h"

namespace {

using namespace std::chrono_literals;

TEST(Koniec_sesji, WmEndsessionWolaKoniecTylkoGdySesjaSieKonczy) {
    std::vector<std::string> prosby;
    bool na_watku_gui = true;
    koniec_sesji::przy_koncu([&](const std::string& prosba) {
        na_watku_gui = na_watku_gui && QThread::currentThread() == qApp->thread();
        prosby.push_back(prosba);
    });
    // Okno tylko do wiadomości: Wine bez ekranu (testy idą bez DISPLAY) nie tworzy okien na pulpicie, a przez
    // pętlę zdarzeń wątku wiadomość idzie tą samą drogą.
    WNDCLASSW klasa{};
    klasa.lpfnWndProc = DefWindowProcW;
    klasa.hInstance = GetModuleHandleW(nullptr);
    klasa.lpszClassName = L"ZelvanoTestKoncaSesji";
    ASSERT_NE(RegisterClassW(&klasa), 0) << GetLastError();
    const HWND okno = CreateWindowExW(0, klasa.lpszClassName, L"Zelvano", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      klasa.hInstance, nullptr);
    ASSERT_NE(okno, nullptr) << GetLastError();

    ASSERT_TRUE(PostMessageW(okno, WM_ENDSESSION, FALSE, 0));
    // Znacznik za wiadomością: gdy dotrze, wcześniejsza też już przeszła przez pętlę zdarzeń.
    bool znacznik = false;
    QMetaObject::invokeMethod(qApp, [&] { znacznik = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return znacznik; }, 5s));
    EXPECT_TRUE(prosby.empty());

    ASSERT_TRUE(PostMessageW(okno, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF));
    EXPECT_TRUE(pomoce::czekaj_z_petla_qt([&] { return !prosby.empty(); }, 5s));
    EXPECT_EQ(prosby, std::vector<std::string>{"WM_ENDSESSION"});
    EXPECT_TRUE(na_watku_gui);
    DestroyWindow(okno);
}

}  // namespace
