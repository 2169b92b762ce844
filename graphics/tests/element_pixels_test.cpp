// Pipes, buttons and curves on the real drawing back end, both paths: the pipe's shading and
// flow dashes, the bevel's colours and the curve's course.
#include <gtest/gtest.h>

#include "nd/CAniPipe.h"
#include "nd/CNdButton.h"
#include "nd/CNdCurve.h"
#include "nd/CNdPipe.h"
#include "nd/GraphicClasses.h"
#include "nd/draw/surface.h"

namespace {

using nd::draw::Bitmap;
using nd::draw::Rgb;

// plus selects the DrawPlus path on a graphics object; otherwise Draw runs on a device context.
// Both paint into a bitmap first filled with the background colour.
Bitmap Paint(CNdControl& element, bool plus, uint32_t background, int w = 200, int h = 100) {
    RegisterGraphicClasses();
    Bitmap bmp(w, h, background);
    if (plus) {
        auto g = nd::draw::OpenGraphics(bmp);
        element.DrawPlus(*g);
    } else {
        auto dc = nd::draw::OpenDC(bmp);
        element.Draw(*dc);
    }
    return bmp;
}

const char* PathName(bool plus) { return plus ? "GDI+" : "GDI"; }

// A 20-wide horizontal pipe from (10,50) to (190,50), shaded from 0x808080 to 0xFFFFFF. The pen
// value 0x0000FF is what Red detects as red.
std::unique_ptr<CNdPipe> Pipe(bool flow) {
    auto p = std::make_unique<CNdPipe>();
    p->PipeWidth = 20;
    p->Brush.FromColor = 0x808080;
    p->Brush.ToColor = 0xFFFFFF;
    p->Pen.Color = 0x0000FF;
    p->AppendPoint(10, 50);
    p->AppendPoint(190, 50);
    if (flow) p->SetLink(new CAniPipe);
    return p;
}

// The loose thresholds accept anti-aliased pixels.
bool Red(uint32_t px) { return nd::draw::RedOf(px) > 200 && nd::draw::GreenOf(px) < 60 && nd::draw::BlueOf(px) < 60; }

}  // namespace

TEST(ElementPixels, PipeShadingAndFlow) {
    auto plain = Pipe(false);
    const Bitmap bmp = Paint(*plain, true, Rgb(0, 0, 0));
    // The pipe reaches from y 40 to y 60, so y 41 lies just inside its edge and y 35 lies outside
    // it.
    EXPECT_GE(nd::draw::GreenOf(bmp.Pixel(100, 50)), 235) << "the centre is nearly the inner colour";
    EXPECT_NEAR(int(nd::draw::GreenOf(bmp.Pixel(100, 41))), 128, 20) << "the edge is the outer colour";
    EXPECT_EQ(bmp.Pixel(100, 35), Rgb(0, 0, 0)) << "outside the pipe";

    auto flowing = Pipe(true);
    const Bitmap f = Paint(*flowing, true, Rgb(0, 0, 0));
    int red = 0;
    // 160 centre pixels are sampled. With dashes of 24 and gaps of 12, about 160 × 24 / 36 ≈ 107
    // of them are red, which lies between the bounds 80 and 135.
    for (int x = 20; x < 180; ++x) red += Red(f.Pixel(x, 50)) ? 1 : 0;
    // Dashes of 24 and gaps of 12 along the centre: about two thirds red, never all.
    EXPECT_GT(red, 80);
    EXPECT_LT(red, 135);
    // These checks use the bitmap painted without a flow link.
    for (int x = 20; x < 180; ++x) EXPECT_FALSE(Red(bmp.Pixel(x, 50))) << "no flow link, no dashes at " << x;

    // The device path draws the pipe as a plain polyline in its pen.
    const Bitmap gdi = Paint(*flowing, false, Rgb(0, 0, 0));
    // The device path draws only the red centre line, so y 45, which is inside the shaded body on
    // the other path, stays black.
    EXPECT_TRUE(Red(gdi.Pixel(100, 50)));
    EXPECT_EQ(gdi.Pixel(100, 45), Rgb(0, 0, 0));
}

TEST(ElementPixels, ButtonBevel) {
    for (bool plus : {false, true}) {
        CNdButton b;
        b.SetRect(0, 0, 100, 20);
        // The text is removed so that no glyphs fall on the sampled pixels.
        b.Text.reset();
        b.Brush.BColor = 0x0000FF;
        const Bitmap bmp = Paint(b, plus, Rgb(0, 0, 0));
        // Light (0x8080FF) left and top, dark (0x00007F) right and bottom, the face between.
        EXPECT_EQ(bmp.Pixel(2, 10), Rgb(255, 128, 128)) << PathName(plus);
        EXPECT_EQ(bmp.Pixel(50, 2), Rgb(255, 128, 128)) << PathName(plus);
        EXPECT_EQ(bmp.Pixel(97, 10), Rgb(127, 0, 0)) << PathName(plus);
        EXPECT_EQ(bmp.Pixel(50, 17), Rgb(127, 0, 0)) << PathName(plus);
        EXPECT_EQ(bmp.Pixel(50, 10), Rgb(255, 0, 0)) << PathName(plus);
    }
}

TEST(ElementPixels, CurveFollowsItsPoints) {
    for (bool plus : {false, true}) {
        CNdCurve c;
        c.isLine = 1;
        // A black pen 3 wide through three points forming an arch on a white background.
        c.Pen = CNdPen(PS_Solid, 3, 0);
        c.AppendPoint(20, 80);
        c.AppendPoint(100, 20);
        c.AppendPoint(180, 80);
        const Bitmap bmp = Paint(c, plus, Rgb(255, 255, 255));
        // Ink is any pixel within 3 rows whose green channel is below 128, which allows for the
        // pen width and anti-aliasing.
        auto inkNear = [&](int x, int y) {
            for (int dy = -3; dy <= 3; ++dy)
                if (nd::draw::GreenOf(bmp.Pixel(x, y + dy)) < 128) return true;
            return false;
        };
        EXPECT_TRUE(inkNear(100, 20)) << PathName(plus) << " through the middle point";
        EXPECT_FALSE(inkNear(100, 50)) << PathName(plus) << " not along the chord";
        // (60,50) lies on the straight segment from (20,80) to (100,20), so a curve that bulges
        // outward leaves it blank.
        EXPECT_FALSE(inkNear(60, 50)) << PathName(plus) << " bulges outside the straight line";
    }
}
