/*
 * Checks the drawing layer's brushes, pens, clipping and device context by drawing on small
 * bitmaps and reading pixels back, and checks the linear gradient's point-to-position mapping T
 * directly. The gradient, dash and wrap tests use black to white, so one channel of a pixel shows
 * its place along the colour line. Most tests draw through an OpenGraphics object in an inner
 * block and read pixels only after that block has closed. The parameterised cases pair a brush or
 * pen with the positions or run lengths expected from it, and PrintTo keeps each case's printed
 * name short.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "draw_test_util.h"
#include "nd/draw/graphics.h"
#include "nd/draw/surface.h"

namespace nd::draw {
namespace {

using namespace test;

// Red, green and blue are all 0 at the start and 255 at the end, so Gray's red channel gives 255
// times t.
const Color kS = Color::FromArgb(255, 0, 0, 0);        // start colour
const Color kE = Color::FromArgb(255, 255, 255, 255);  // end colour

// A point and the gradient position t expected there.
struct TProbe {
    float x, y, t;
};

struct LinearCase {
    const char* name;
    std::function<LinearGradientBrush()> make;
    std::vector<TProbe> probes;
};

void PrintTo(const LinearCase& c, std::ostream* os) { *os << c.name; }

const RectF kBox{0, 0, 200, 100};
// About 63.43 degrees. With the 200 by 100 box, the direction (1, 2)/√5 gives t = (x + 2y) / 400,
// so (0, 100) and (200, 0) both land on 0.5.
const float kTheta = float(std::atan2(200.0, 100.0) * 180 / 3.1415926);

// In TwoPoints, t depends on x alone: (60, 50) is halfway from 10 to 110, and y = -7 is ignored.
// In AngleNotScaled, t = (x + y) / 300, so (0, 100) gives 1/3.
std::vector<LinearCase> LinearCases() {
    return {
        {"TwoPoints", [] { return LinearGradientBrush({10, 0}, {110, 0}, kS, kE); },
         {{10, 0, 0}, {60, 50, 0.5f}, {110, -7, 1}}},
        {"Horizontal", [] { return LinearGradientBrush(kBox, kS, kE, LinearGradientMode::Horizontal); },
         {{0, 0, 0}, {200, 100, 1}, {100, 30, 0.5f}}},
        {"Vertical", [] { return LinearGradientBrush(kBox, kS, kE, LinearGradientMode::Vertical); },
         {{0, 0, 0}, {200, 100, 1}, {30, 50, 0.5f}}},
        {"ForwardDiagonal", [] { return LinearGradientBrush(kBox, kS, kE, LinearGradientMode::ForwardDiagonal); },
         {{0, 0, 0}, {200, 100, 1}, {200, 0, 0.5f}, {0, 100, 0.5f}}},
        {"BackwardDiagonal", [] { return LinearGradientBrush(kBox, kS, kE, LinearGradientMode::BackwardDiagonal); },
         {{200, 0, 0}, {0, 100, 1}, {0, 0, 0.5f}, {200, 100, 0.5f}}},
        // atan2(width, height) as the angle: the colour lines run along the diagonal from lower left to
        // upper right, which the band of blend 0, 1, 0 fills with its middle colour.
        {"AngleOfTheDiagonal", [] { return LinearGradientBrush(kBox, kS, kE, kTheta, false); },
         {{0, 0, 0}, {200, 100, 1}, {0, 100, 0.5f}, {200, 0, 0.5f}, {100, 50, 0.5f}}},
        {"MirroredAngle", [] { return LinearGradientBrush(kBox, kS, kE, 180 - kTheta, false); },
         {{200, 0, 0}, {0, 100, 1}, {0, 0, 0.5f}, {200, 100, 0.5f}}},
        {"AngleNotScaled", [] { return LinearGradientBrush(kBox, kS, kE, 45, false); },
         {{0, 0, 0}, {200, 100, 1}, {100, 50, 0.5f}, {0, 100, 1.0f / 3}}},
        {"AngleScaled", [] { return LinearGradientBrush(kBox, kS, kE, 45, true); },
         {{0, 0, 0}, {200, 100, 1}, {0, 100, 0.5f}}},
    };
}

class LinearGradients : public ::testing::TestWithParam<LinearCase> {};

// T maps a point to its position along the brush's direction, with 0 at the start colour and 1 at
// the end.
TEST_P(LinearGradients, PlaceTheirColoursAlongTheDirection) {
    const LinearGradientBrush b = GetParam().make();
    for (const TProbe& p : GetParam().probes) EXPECT_NEAR(b.T(p.x, p.y), p.t, 1e-4) << p.x << ", " << p.y;
}

INSTANTIATE_TEST_SUITE_P(All, LinearGradients, ::testing::ValuesIn(LinearCases()),
                         [](const auto& info) { return std::string(info.param.name); });

int Gray(const Bitmap& b, int x, int y) { return RedOf(b.Pixel(x, y)); }

// The ramp spans x 0 to 99 inside a 200-wide fill. At 150, halfway through the second copy, both
// modes give mid-grey. Near 198 the copy ends, at white for Tile and back at black for the
// mirrored TileFlipX.
TEST(LinearGradient, WrapModesRepeatOrMirrorBeyondTheLine) {
    struct Case {
        WrapMode mode;
        int at150, at199;
    };
    for (const Case c : {Case{WrapMode::TileFlipX, 128, 0}, Case{WrapMode::Tile, 128, 255}}) {
        Bitmap bmp(200, 4, kWhite);
        {
            auto g = OpenGraphics(bmp);
            LinearGradientBrush br({0, 0}, {99, 0}, kS, kE);
            ASSERT_TRUE(br.SetWrapMode(c.mode));
            g->FillRectangle(br, {0, 0, 200, 4});
        }
        EXPECT_NEAR(Gray(bmp, 0, 1), 0, 3);
        EXPECT_NEAR(Gray(bmp, 99, 1), 255, 3);
        EXPECT_NEAR(Gray(bmp, 150, 1), c.at150, 8) << int(c.mode);
        EXPECT_NEAR(Gray(bmp, 198, 1), c.at199, 8) << int(c.mode);
    }
}

// Factors 0, 1, 0 at 0, 0.5 and 1 run start, end, start. At x 25, a quarter of the line, the
// factor is 0.5, so the grey is about 128.
TEST(LinearGradient, BlendBandPutsTheSecondColourInTheMiddle) {
    Bitmap bmp(101, 4, kWhite);
    {
        auto g = OpenGraphics(bmp);
        LinearGradientBrush br({0, 0}, {100, 0}, kS, kE);
        const float factors[] = {0, 1, 0}, positions[] = {0, 0.5f, 1};
        ASSERT_TRUE(br.SetBlend(factors, positions));
        g->FillRectangle(br, {0, 0, 101, 4});
    }
    EXPECT_NEAR(Gray(bmp, 0, 1), 0, 4);
    EXPECT_NEAR(Gray(bmp, 50, 1), 255, 4);
    EXPECT_NEAR(Gray(bmp, 99, 1), 0, 8);
    EXPECT_NEAR(Gray(bmp, 25, 1), 128, 8);
}

// SetWrapMode refuses Clamp. SetBlend refuses arrays of unequal length, positions not starting at
// 0 (late), and positions that go backwards (back). None of these refused calls leaves a blend
// behind.
TEST(LinearGradient, RefusedSettings) {
    LinearGradientBrush br({0, 0}, {100, 0}, kS, kE);
    EXPECT_FALSE(br.SetWrapMode(WrapMode::Clamp));
    const float two[] = {0, 1}, three[] = {0, 0.5f, 1}, late[] = {0.1f, 1}, back[] = {0, 0.7f, 0.3f};
    EXPECT_FALSE(br.SetBlend(two, three));
    EXPECT_FALSE(br.SetBlend(two, late));
    EXPECT_FALSE(br.SetBlend(three, back));
    EXPECT_TRUE(br.blendFactors.empty());

    // A brush that cannot be made paints nothing.
    Bitmap bmp(20, 20, kWhite);
    {
        auto g = OpenGraphics(bmp);
        // Coinciding end points and a box of zero width give no direction, so IsValid is false.
        const LinearGradientBrush same({5, 5}, {5, 5}, kS, kE);
        const LinearGradientBrush flat({0, 0, 20, 0}, kS, kE, LinearGradientMode::Horizontal);
        EXPECT_FALSE(same.IsValid());
        EXPECT_FALSE(flat.IsValid());
        g->FillRectangle(same, {0, 0, 20, 20});
        g->FillRectangle(flat, {0, 0, 20, 20});
    }
    // White in the middle shows that neither invalid brush painted.
    EXPECT_EQ(bmp.Pixel(10, 10), kWhite);
}

TEST(Graphics, DrawImageStretchesOntoTheDestination) {
    // The 2 by 2 source is red with a blue lower-right pixel.
    Bitmap src(2, 2, kRed);
    {
        auto dc = OpenDC(src);
        dc->SetPixel(1, 1, kBlue);
    }
    Bitmap bmp(30, 30, kWhite);
    {
        auto g = OpenGraphics(bmp);
        // Each source pixel becomes 10 by 10 in the destination, which spans 5 to 24. (6, 6)
        // therefore comes from the red corner and (23, 23) from the blue one, while 4 and 25 fall
        // outside.
        g->DrawImage(src, {5, 5, 20, 20});
    }
    EXPECT_EQ(bmp.Pixel(6, 6), kRed);
    EXPECT_EQ(bmp.Pixel(23, 23), kBlue);
    EXPECT_EQ(bmp.Pixel(4, 4), kWhite);
    EXPECT_EQ(bmp.Pixel(25, 25), kWhite);
}

// A path gradient over the ellipse inscribed in (0, 0, 200, 100): centre colour at the centre,
// surround colour at the rim, nothing outside the ellipse.
TEST(PathGradient, BlendsFromTheCentreToTheRimInsideItsPath) {
    Bitmap bmp(220, 120, kWhite);
    {
        auto g = OpenGraphics(bmp);
        Path ellipse;
        ellipse.AddEllipse({10, 10, 200, 100});
        PathGradientBrush br(ellipse);
        br.SetCenterPoint({110, 60});
        br.SetCenterColor(Color::FromArgb(255, 255, 0, 0));
        // One surround colour for each point of the ellipse path.
        const std::vector<Color> rim(size_t(ellipse.PointCount()), Color::FromArgb(255, 0, 0, 255));
        ASSERT_TRUE(br.SetSurroundColors(rim));
        Path target;
        target.AddRectangle({0, 0, 220, 120});  // larger than the brush: clipped to the brush's path
        g->FillPath(br, target);
    }
    EXPECT_EQ(bmp.Pixel(110, 60), kRed);
    // (160, 60) lies 50 of the 100 pixels from the centre to the rim, so red and blue are about
    // evenly mixed.
    const ColorRef halfway = bmp.Pixel(160, 60);  // half the way to the rim
    EXPECT_NEAR(RedOf(halfway), 128, 6);
    EXPECT_NEAR(BlueOf(halfway), 128, 6);
    // x 208 is two pixels inside the rim at 210, so the colour is nearly all blue.
    EXPECT_NEAR(BlueOf(bmp.Pixel(208, 60)), 250, 8);
    EXPECT_EQ(bmp.Pixel(12, 12), kWhite);  // the corner outside the ellipse
    EXPECT_EQ(bmp.Pixel(215, 60), kWhite);
}

TEST(PathGradient, CornerCentreAndDiamond) {
    Bitmap bmp(120, 120, kWhite);
    {
        auto g = OpenGraphics(bmp);
        Path rect;
        rect.AddRectangle({0, 0, 100, 100});
        PathGradientBrush corner(rect);
        // The centre sits on the rectangle's own corner. White fades to black at the far edges,
        // and (50, 50) is halfway.
        corner.SetCenterPoint({0, 0});
        corner.SetCenterColor(kE);
        const Color black[] = {kS};
        ASSERT_TRUE(corner.SetSurroundColors(black));
        g->FillPath(corner, rect);
    }
    EXPECT_GT(Gray(bmp, 1, 1), 245);
    EXPECT_LT(Gray(bmp, 98, 98), 10);
    EXPECT_NEAR(Gray(bmp, 50, 50), 128, 6);
    // The gradient is symmetric about the diagonal through the centre, so the two mirrored probes
    // must match exactly.
    EXPECT_EQ(Gray(bmp, 98, 50), Gray(bmp, 50, 98));
    EXPECT_EQ(bmp.Pixel(105, 50), kWhite);

    // Four colours for three points are refused. The centre stays at the default, the centroid of
    // the points.
    PathGradientBrush tooMany(std::vector<PointF>{{0, 0}, {10, 0}, {0, 10}});
    const Color four[] = {kS, kS, kS, kS};
    EXPECT_FALSE(tooMany.SetSurroundColors(four));
    EXPECT_EQ(tooMany.center, (PointF{10.0f / 3, 10.0f / 3}));
}

TEST(Graphics, AntialiasingBlendsEdgesOnlyWhenOn) {
    // With antialiasing off, every pixel must be pure black or white. With it on, at least one
    // edge pixel must be a mix.
    for (bool aa : {false, true}) {
        Bitmap bmp(40, 40, kWhite);
        {
            auto g = OpenGraphics(bmp);
            g->SetAntialias(aa);
            g->FillEllipse(SolidBrush{kS}, {5, 5, 30, 30});
        }
        int mixed = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) mixed += bmp.Pixel(x, y) != kWhite && bmp.Pixel(x, y) != kBlack;
        EXPECT_EQ(mixed > 0, aa);
    }
}

// A fill covers pixels whose whole-number centres lie in [x, x + width), so 2 to 4 here. Column 5
// and column 1 stay white.
TEST(Graphics, PixelCentresLieOnWholeCoordinates) {
    Bitmap bmp(10, 10, kWhite);
    {
        auto g = OpenGraphics(bmp);
        g->FillRectangle(SolidBrush{kS}, {2, 2, 3, 3});
    }
    EXPECT_EQ(bmp.Pixel(2, 2), kBlack);
    EXPECT_EQ(bmp.Pixel(4, 4), kBlack);
    EXPECT_EQ(bmp.Pixel(5, 4), kWhite);
    EXPECT_EQ(bmp.Pixel(1, 2), kWhite);
}

struct DashCase {
    const char* name;
    DashStyle style;
    std::vector<float> custom;
    float width;
    // Run lengths are in pixels, whereas dash patterns are in pen widths.
    std::vector<int> onOff;  // run lengths along the line, starting with a dash
};

void PrintTo(const DashCase& c, std::ostream* os) { *os << c.name; }

class Dashes : public ::testing::TestWithParam<DashCase> {};

// Dash lengths are in pen widths: a dash of 3 and a gap of 1 at width 2 are 6 and 2 pixels.
TEST_P(Dashes, RunLengthsFollowThePattern) {
    const DashCase& c = GetParam();
    Bitmap bmp(80, 10, kWhite);
    {
        auto g = OpenGraphics(bmp);
        GPen pen;
        pen.color = kS;
        pen.width = c.width;
        pen.dashStyle = c.style;
        pen.dashPattern = c.custom;
        g->DrawLine(pen, {0, 4}, {80, 4});
    }
    // Row 4 is scanned from the left, and a run is recorded each time ink turns on or off. The
    // first run is the dash, so on starts as true.
    std::vector<int> runs;
    bool on = true;
    int len = 0;
    // The scan stops once as many runs as expected have ended. A run still open at x 79 is never
    // pushed.
    for (int x = 0; x < 80 && runs.size() < c.onOff.size(); ++x) {
        const bool ink = bmp.Pixel(x, 4) == kBlack;
        if (ink == on) {
            ++len;
        } else {
            runs.push_back(len);
            on = ink;
            len = 1;
        }
    }
    EXPECT_EQ(runs, c.onOff);
}

// At width 2, Dot's 1 and 1 become 2 and 2 pixels, and DashDot's 3, 1, 1, 1 become 6, 2, 2, 2.
// Custom at width 1 keeps its lengths in pixels.
INSTANTIATE_TEST_SUITE_P(
    All, Dashes,
    ::testing::Values(DashCase{"Dash", DashStyle::Dash, {}, 2, {6, 2, 6, 2}},
                      DashCase{"Dot", DashStyle::Dot, {}, 2, {2, 2, 2, 2}},
                      DashCase{"DashDot", DashStyle::DashDot, {}, 2, {6, 2, 2, 2, 6}},
                      DashCase{"DashDotDot", DashStyle::DashDotDot, {}, 2, {6, 2, 2, 2, 2, 2, 6}},
                      DashCase{"Custom", DashStyle::Custom, {4, 1, 1, 1}, 1, {4, 1, 1, 1, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Graphics, ClipLimitsEveryFill) {
    Bitmap bmp(40, 40, kWhite);
    {
        auto g = OpenGraphics(bmp);
        Path clip;
        clip.AddEllipse({0, 0, 40, 40});
        // The ellipse clip leaves the rectangle's corners, such as (1, 1), unpainted.
        g->SetClip(clip);
        g->FillRectangle(SolidBrush{kS}, {0, 0, 40, 40});
        // After ResetClip, the red square at (38, 38), which lies outside the ellipse, is drawn in
        // full.
        g->ResetClip();
        g->FillRectangle(SolidBrush{Color::FromColorRef(kRed)}, {38, 38, 2, 2});
    }
    EXPECT_EQ(bmp.Pixel(20, 20), kBlack);
    EXPECT_EQ(bmp.Pixel(1, 1), kWhite);
    EXPECT_EQ(bmp.Pixel(39, 39), kRed);
}

// A window element draws through the surface's device context between surface drawings.
TEST(Graphics, DeviceContextOfTheSurfaceDrawsOnTheSameTarget) {
    Bitmap bmp(40, 20, kWhite);
    {
        auto g = OpenGraphics(bmp);
        g->SetAntialias(true);
        g->FillRectangle(SolidBrush{kS}, {0, 0, 10, 10});
        // GetDC gives a device context that draws on the Graphics object's bitmap.
        DC& dc = g->GetDC();
        dc.SetViewportOrg(20, 0);
        // The viewport origin is moved by 20, so the rectangle 0 to 5 lands at x 20 to 25, where
        // (22, 2) turns red.
        dc.FillRect({0, 0, 5, 5}, Brush{BS_SOLID, kRed, 0});
        // The DC is released before the Graphics object draws again.
        g->ReleaseDC(dc);
        g->FillRectangle(SolidBrush{Color::FromColorRef(kBlue)}, {30, 10, 5, 5});
        // A second GetDC starts again at origin (0, 0), even though the last one was moved to 20.
        EXPECT_EQ(g->GetDC().GetViewportOrg(), (NdPoint{0, 0}));  // a fresh state each time
    }
    EXPECT_EQ(bmp.Pixel(5, 5), kBlack);
    EXPECT_EQ(bmp.Pixel(22, 2), kRed);
    EXPECT_EQ(bmp.Pixel(32, 12), kBlue);
}

}  // namespace
}  // namespace nd::draw
