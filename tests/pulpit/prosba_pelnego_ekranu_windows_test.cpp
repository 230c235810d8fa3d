// Prośba uruchamiacza o pełny ekran w Windows: zarejestrowana wiadomość dla okna programu włącza mu pełny
// ekran przez Qt (pozostałe bity stanu zostają, okno na pełnym ekranie na nim zostaje); inne wiadomości
// i okna spoza programu niczego nie zmieniają. Wiadomość idzie przez filtr zdarzeń natywnych dyspozytora
// zdarzeń, tak jak z kolejki wątku (pod Wine bez ekranu Qt nie ma okien systemu, do których by ją wysłać).
#include "prosba_pelnego_ekranu.h"
#include "protokol.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMainWindow>
#include <QWidget>

#include "pomoce.h"

namespace {

bool dostarcz(UINT wiadomosc, WId okno) {
    MSG msg{};
    msg.hwnd = reinterpret_cast<HWND>(okno);
    msg.message = wiadomosc;
    qintptr wynik = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &msg, &wynik);
}

TEST(Prosba_pelnego_ekranu, WiadomoscWlaczaPelnyEkranOknaProgramu) {
    prosba_pelnego_ekranu::przyjmuj(*qApp);
    const UINT prosba = RegisterWindowMessageW(protokol::wiadomosc_pelnego_ekranu);
    ASSERT_NE(prosba, 0u);
    QMainWindow okno;
    auto* wnetrze = new QWidget(&okno);
    okno.setCentralWidget(wnetrze);
    okno.showMaximized();
    ASSERT_TRUE(pomoce::czekaj_z_petla_qt([&] { return okno.isVisible(); }));

    EXPECT_FALSE(dostarcz(WM_USER + 7, okno.winId()));
    EXPECT_FALSE(okno.isFullScreen());
    // Okno spoza programu: wiadomość zabrana, stan bez zmian.
    EXPECT_TRUE(dostarcz(prosba, static_cast<WId>(0x7fff0)));
    EXPECT_FALSE(okno.isFullScreen());

    // Do okna wewnętrznego też: pełny ekran dostaje okno najwyższego poziomu.
    wnetrze->winId();
    EXPECT_TRUE(dostarcz(prosba, wnetrze->winId()));
    EXPECT_TRUE(okno.isFullScreen());
    EXPECT_TRUE(okno.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(dostarcz(prosba, okno.winId()));
    EXPECT_TRUE(okno.isFullScreen()) << "druga prośba przełączyła pełny ekran";
}

}  // namespace
