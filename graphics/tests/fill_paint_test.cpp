// The vector fill painter on the real drawing back end: every fill style painted on a square
// element, sampled at the corners, the centre and the edge midpoints, against the picture each
// style stands for. The gradient runs from black to white, so a sample's grey level tells where
// in the gradient it lies; samples sit two pixels inside the box, away from antialiased edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "nd/CNdControl.h"
#include "nd/FillPaint.h"
#include "nd/GraphicClasses.h"
#include "fill_test_util.h"
#include "nd/draw/surface.h"

namespace {

using nd::draw::Bitmap;
using nd::draw::Rgb;

constexpr int kSize = 100;
constexpr uint32_t kBackground = Rgb(0, 128, 0);
// The raster of the gradients is coarse near the ring centres, so the grey level may stray by this.
constexpr int kTolerance = 14;

double Band(double t) { return 1 - std::abs(2 * t - 1); }
double Centred(double t) { return std::abs(2 * t - 1); }

// Where in the gradient (0 = start colour, 1 = end colour) the plain style of each kind puts the
// point at (u, v), both from 0 at the top left to 1 at the bottom right.
const std::function<double(double, double)> kPictures[] = {
    [](double u, double) { return u; },                                 // 1 horizontal ramp
    [](double u, double) { return Band(u); },                           // 2 horizontal band
    [](double, double v) { return v; },                                 // 3 vertical ramp
    [](double, double v) { return Band(v); },                           // 4 vertical band
    [](double u, double v) {                                            // 5 elliptic radial
        return std::max(0.0, 1 - std::hypot(Centred(u), Centred(v)));
    },
    [](double u, double v) { return (u + v) / 2; },                     // 6 diagonal ramp
    [](double u, double v) { return (u + 1 - v) / 2; },                 // 7 anti-diagonal ramp
    [](double u, double v) { return 1 - std::abs(u + v - 1); },         // 8 diagonal band
    [](double u, double v) { return 1 - std::abs(u - v); },             // 9 anti-diagonal band
    [](double u, double v) { return 1 - std::max(u, v); },              // 10 upper-left corner
    [](double u, double v) { return 1 - std::max(1 - u, v); },          // 11 upper-right corner
    [](double u, double v) { return 1 - std::max(1 - u, 1 - v); },      // 12 lower-right corner
    [](double u, double v) { return 1 - std::max(u, 1 - v); },          // 13 lower-left corner
    [](double u, double v) { return 1 - std::max(Centred(u), Centred(v)); },  // 14 rectangular radial
    [](double u, double v) { return 1 - (Centred(u) + Centred(v)) / 2; },     // 15 diamond radial
};

Bitmap Paint(const CNdBrush& brush) { return ndtest::PaintFillPath(kSize, kSize, brush, kBackground); }

CNdBrush GradientBrush(int32_t style) {
    CNdBrush b(0x0000FF, BS_Solid, 0);
    b.FStyle = style;
    b.FromColor = 0x000000;
    b.ToColor = 0xFFFFFF;
    return b;
}

class FillStyles : public ::testing::TestWithParam<int> {};

TEST_P(FillStyles, PaintTheirPicture) {
    const int style = GetParam();
    const int kind = (style + 1) / 2;
    const Bitmap bmp = Paint(GradientBrush(style));
    const int at[] = {2, kSize / 2, kSize - 3};
    for (int y : at) {
        for (int x : at) {
            double f = kPictures[kind - 1](x / double(kSize - 1), y / double(kSize - 1));
            if (style % 2 == 0) f = 1 - f;  // the reversed style exchanges the colours
            const uint32_t px = bmp.Pixel(x, y);
            const int expected = int(std::lround(f * 255));
            EXPECT_NEAR(nd::draw::RedOf(px), expected, kTolerance)
                << "style " << style << " at " << x << "," << y;
            EXPECT_EQ(nd::draw::RedOf(px), nd::draw::BlueOf(px)) << "a grey gradient stays grey";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, FillStyles, ::testing::Range(1, 31),
                         [](const auto& info) { return "Style" + std::to_string(info.param); });

TEST(FillPaint, SolidAndOutOfRangeStyles) {
    struct Case {
        const char* what;
        int32_t style;
        uint32_t bstyle;
        int32_t color;
        uint32_t expected;
    };
    const Case cases[] = {
        {"style 0 fills the brush colour, whatever the gradient colours", 0, BS_Solid, 0x0000FF, Rgb(255, 0, 0)},
        {"a hatched brush fills solid on this path", 0, BS_Hatched, 0x00FF00, Rgb(0, 255, 0)},
        {"a palette colour is resolved by the installed palette", 0, BS_Solid, 0x01000002, 0x4080FF},
        {"style 31 paints nothing", 31, BS_Solid, 0x0000FF, kBackground},
        {"a negative style paints nothing", -1, BS_Solid, 0x0000FF, kBackground},
    };
    for (const auto& c : cases) {
        CNdBrush b = GradientBrush(c.style);
        b.BStyle = c.bstyle;
        b.BColor = c.color;
        const Bitmap bmp = Paint(b);
        for (int p : {2, kSize / 2, kSize - 3}) EXPECT_EQ(bmp.Pixel(p, p), c.expected) << c.what;
        EXPECT_EQ(b.BColor, c.color) << "painting keeps the stored colour";
    }
}

TEST(FillPaint, RoundedCentre) {
    struct Case { double l, t, r, b; nd::NdPoint centre; };
    const Case cases[] = {
        {0, 0, 101, 51, {51, 26}},     // halves round away from zero
        {-101, -51, 0, 0, {-51, -26}},
        {10, 10, 20, 20, {15, 15}},
    };
    for (const auto& c : cases) {
        const CBaseRect r(c.l, c.t, c.r, c.b);
        EXPECT_EQ(nd::GetRoundedCenter(r), c.centre) << c.l << "," << c.t;
    }
}

}  // namespace
