// The image placeholder and a line on the real drawing back end: both paths paint the same
// cross in the box, and a line is painted between its end points in its pen colour.
#include <gtest/gtest.h>

#include <cstdlib>

#include "nd/CNdGraphic.h"
#include "nd/CNdLine.h"
#include "nd/GraphicClasses.h"
#include "nd/draw/surface.h"

namespace {

using nd::draw::Bitmap;
using nd::draw::Rgb;

constexpr uint32_t kBackground = Rgb(255, 255, 255);
// Antialiased one-pixel diagonals through pixel centres are not fully black.
constexpr int kDark = 100;

Bitmap Paint(CNdControl& element, bool plus) {
    RegisterGraphicClasses();
    Bitmap bmp(64, 64, kBackground);
    if (plus) {
        auto g = nd::draw::OpenGraphics(bmp);
        element.DrawPlus(*g);
    } else {
        auto dc = nd::draw::OpenDC(bmp);
        element.Draw(*dc);
    }
    return bmp;
}

bool Dark(uint32_t px) { return nd::draw::RedOf(px) < kDark && nd::draw::GreenOf(px) < kDark; }

}  // namespace

TEST(ImagePixels, PlaceholderCrossOnBothPaths) {
    for (bool plus : {false, true}) {
        CNdGraphic g;
        g.SetRect(10, 10, 51, 51);
        g.Pen = CNdPen(PS_Solid, 1, 0);
        const Bitmap bmp = Paint(g, plus);
        const char* path = plus ? "GDI+" : "GDI";
        for (int k = 2; k <= 38; k += 6) {
            EXPECT_TRUE(Dark(bmp.Pixel(10 + k, 10 + k))) << path << " diagonal at " << k;
            EXPECT_TRUE(Dark(bmp.Pixel(10 + k, 50 - k))) << path << " anti-diagonal at " << k;
            EXPECT_TRUE(Dark(bmp.Pixel(10 + k, 10))) << path << " top edge at " << k;
            EXPECT_TRUE(Dark(bmp.Pixel(10, 10 + k))) << path << " left edge at " << k;
        }
        EXPECT_EQ(bmp.Pixel(30, 15), kBackground) << path << " inside, off the cross";
        EXPECT_EQ(bmp.Pixel(5, 5), kBackground) << path << " outside";
    }
}

TEST(ImagePixels, LineDrawnFromStartToEnd) {
    for (bool plus : {false, true}) {
        CNdLine l;
        l.Pen = CNdPen(PS_Solid, 1, 0x0000FF);
        l.SetStartPoint({50, 10});
        l.SetEndPoint({10, 50});
        const Bitmap bmp = Paint(l, plus);
        const char* path = plus ? "GDI+" : "GDI";
        for (int k = 3; k < 38; k += 5) {
            const uint32_t px = bmp.Pixel(50 - k, 10 + k);
            EXPECT_GT(int(nd::draw::RedOf(px)), 200) << path << " at " << k;
            EXPECT_LT(int(nd::draw::BlueOf(px)), 150) << path << " at " << k;
        }
        EXPECT_EQ(bmp.Pixel(10, 10), kBackground) << path << " the other diagonal stays empty";
    }
}
