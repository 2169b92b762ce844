// Tests need a GUI application for fonts; the font map is set up first, as the programs do.
#include <cstdlib>

#include <QGuiApplication>
#include <gtest/gtest.h>

#include "nd/draw/surface.h"

int main(int argc, char** argv) {
    if (const char* bin = std::getenv("ND_BIN_DIR")) nd::draw::UseFontMap(bin);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
