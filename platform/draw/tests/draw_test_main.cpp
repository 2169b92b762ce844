// Tests need a GUI application for fonts (offscreen unless told otherwise); the font map is set up
// first, as the programs do.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "draw_test_util.h"
#include "nd/draw/surface.h"

int main(int argc, char** argv) {
    nd::draw::UseFontMap(nd::draw::test::BinDir());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
