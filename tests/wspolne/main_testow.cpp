// Wspólny main programów testów: aplikacja Qt z motywem programu, potem GoogleTest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "motyw.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    // Testy rysują okna poza ekranem, także gdy CTest tylko pyta program o listę testów.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication aplikacja(argc, argv);
    motyw::zastosuj(aplikacja);
    return RUN_ALL_TESTS();
}
