// A trend preview on the real drawing back end, both paths: the frame and plot colours, the
// grid lines in their pens and the sample curve in its pen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "nd/CNdTrend.h"
#include "nd/GraphicClasses.h"
#include "nd/draw/color.h"
#include "nd/draw/surface.h"

namespace {

using nd::draw::Bitmap;

constexpr int kTolerance = 14;  // per channel, as for fills

Bitmap PaintTrend(CNdRealTrend& t, bool plus) {
    Bitmap bmp(320, 220, 0xFFFFFF);
    if (plus) {
        auto g = nd::draw::OpenGraphics(bmp);
        t.DrawPlus(*g);
    } else {
        auto dc = nd::draw::OpenDC(bmp);
        t.Draw(*dc);
    }
    return bmp;
}

bool Near(uint32_t px, uint32_t want) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((px >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > kTolerance) return false;
    return true;
}

int CountNear(const Bitmap& b, uint32_t colour, int l, int t, int r, int bottom) {
    int n = 0;
    for (int y = t; y < bottom; ++y)
        for (int x = l; x < r; ++x) n += Near(b.Pixel(x, y) & 0xFFFFFF, colour);
    return n;
}

TEST(TrendPixels, BothPaths) {
    RegisterGraphicClasses();
    CNdRealTrend t(10, 10, 310, 210);
    t.intL = 60, t.intT = 20, t.intR = 300, t.intB = 170;
    t.Brush.BColor = 0x404040;
    t.intBrush.BColor = 0xC0C0C0;
    t.MaXPen.Color = 0x00FF00;  // horizontal major lines
    t.MaYPen.Color = 0xFF0000;  // vertical major lines
    t.MiXPen.Style = t.MiYPen.Style = PS_Null;
    t.Curves.resize(1);
    t.Curves[0].Pen = CNdPen(PS_Solid, 2, 0xFF00FF);
    t.Curves[0].Var.SetExpression(u"a");
    for (bool plus : {false, true}) {
        const Bitmap b = PaintTrend(t, plus);
        const char* path = plus ? "antialiased" : "integer";
        EXPECT_TRUE(Near(b.Pixel(20, 200) & 0xFFFFFF, 0x404040)) << path << ": the frame's brush";
        EXPECT_TRUE(Near(b.Pixel(5, 5) & 0xFFFFFF, 0xFFFFFF)) << path << ": nothing outside";
        // Horizontal major lines at 20 + 150 * i / 4 in the pen of the horizontal lines.
        for (int y : {57, 95, 132}) EXPECT_GT(CountNear(b, 0x00FF00, 70, y - 1, 290, y + 2), 100) << path << " y " << y;
        // Vertical major lines at 60 + 240 * i / 4.
        for (int x : {120, 180, 240}) EXPECT_GT(CountNear(b, 0xFF0000, x - 1, 30, x + 2, 160), 60) << path << " x " << x;
        EXPECT_GT(CountNear(b, 0xFF00FF, 60, 20, 300, 170), 200) << path << ": the sample curve";
        EXPECT_EQ(CountNear(b, 0xFF00FF, 0, 175, 320, 220), 0) << path << ": the curve stays in the plot";
    }
    // Both paths draw the same chart.
    const Bitmap a = PaintTrend(t, false), p = PaintTrend(t, true);
    int differ = 0;
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 320; ++x) differ += !Near(a.Pixel(x, y) & 0xFFFFFF, p.Pixel(x, y) & 0xFFFFFF);
    EXPECT_LT(differ, 320 * 220 / 50);
}

}  // namespace
