// The raster fill painter on the real drawing back end: the colour ramp, the tiles at chosen
// pixels, the clip of each shape at its true position under a viewport origin, the styles that paint
// nothing, the target's state afterwards, and the agreement of the raster and the vector painter on
// every fill style.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../src/FillRasterTiles.h"
#include "fill_test_util.h"
#include "nd/CNdControl.h"
#include "nd/FillPaint.h"
#include "nd/GraphicClasses.h"
#include "nd/draw/surface.h"

namespace {

using nd::NdPoint;
using nd::NdRect;
using nd::draw::Bitmap;
using nd::draw::ColorRef;
using nd::draw::DC;
using nd::draw::Rgb;
namespace fr = nd::fillraster;

constexpr ColorRef kBackground = Rgb(0, 128, 0);
constexpr ColorRef kBlack = Rgb(0, 0, 0), kWhite = Rgb(255, 255, 255);

ColorRef Grey(int v) { return Rgb(uint8_t(v), uint8_t(v), uint8_t(v)); }

int MaxChannelDiff(ColorRef a, ColorRef b) {
    return std::max({std::abs(nd::draw::RedOf(a) - nd::draw::RedOf(b)),
                     std::abs(nd::draw::GreenOf(a) - nd::draw::GreenOf(b)),
                     std::abs(nd::draw::BlueOf(a) - nd::draw::BlueOf(b))});
}

// Runs `paint` on a context over a fresh bitmap of the background colour.
Bitmap PaintOn(int w, int h, const std::function<void(DC&)>& paint) {
    Bitmap bmp(w, h, kBackground);
    auto dc = nd::draw::OpenDC(bmp);
    paint(*dc);
    dc.reset();
    return bmp;
}

TEST(GradientRamp, StepsAndClamping) {
    struct Case {
        const char* what;
        ColorRef a, b;
        int n, i;
        ColorRef expected;
    };
    const Case cases[] = {
        {"black to white over 100 steps ends at 253", kBlack, kWhite, 100, 99, Grey(253)},
        {"white to black over 100 steps ends at 3", kWhite, kBlack, 100, 99, Grey(3)},
        {"the first step is the start colour", Rgb(10, 20, 30), Rgb(200, 100, 0), 100, 0, Rgb(10, 20, 30)},
        {"each channel runs on its own", Rgb(0, 255, 100), Rgb(255, 0, 100), 50, 25, Rgb(128, 128, 100)},
        {"steps truncate toward zero", kBlack, kWhite, 100, 10, Grey(25)},
        {"past 255 clamps at 255", Rgb(250, 0, 0), Rgb(255, 0, 0), 1, 10, Rgb(255, 10, 10)},
        {"below 0 clamps at 0", Grey(10), kBlack, 1, 2, kBlack},
        {"no steps gives the start colour", Rgb(1, 2, 3), kWhite, 0, 5, Rgb(1, 2, 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(fr::GradientRamp(c.a, c.b, c.n, c.i), c.expected) << c.what;
}

// Black to white, so a pixel's grey level tells the step: over 100 steps step i is trunc(2.56 i),
// over 50 steps trunc(5.12 i). Pixels the primitive does not touch keep the background.
struct TilePixel {
    int x, y;
    ColorRef expected;
};

struct TileCase {
    const char* name;
    void (*draw)(DC&, ColorRef, ColorRef, int, const NdRect&);
    int n;
    NdRect r;
    std::vector<TilePixel> pixels;
};

TEST(RasterTiles, PixelsOfEachPrimitive) {
    const TileCase cases[] = {
        {"horizontal ramp", fr::TileHorzRamp, 100, {0, 0, 100, 100},
         {{0, 0, kBlack}, {10, 50, Grey(25)}, {99, 99, Grey(253)}, {100, 50, kBackground}, {50, 100, kBackground}}},
        {"vertical ramp", fr::TileVertRamp, 100, {0, 0, 100, 100},
         {{99, 0, kBlack}, {50, 10, Grey(25)}, {0, 99, Grey(253)}, {50, 100, kBackground}, {100, 50, kBackground}}},
        // Row y is shifted right by 99 - y: the step is x + y - 99 where the row was moved.
        {"diagonal ramp", fr::TileDiagRamp, 100, {0, 0, 100, 100},
         {{50, 50, Grey(2)}, {60, 49, Grey(25)}, {99, 99, Grey(253)}, {99, 0, kBlack}, {0, 99, kBlack},
          {10, 10, Grey(25)}}},
        // Row y is shifted left by 99 - y: the step is x + 99 - y where the row was moved.
        {"anti-diagonal ramp", fr::TileAntiDiagRamp, 100, {0, 0, 100, 100},
         {{0, 99, kBlack}, {10, 99, Grey(25)}, {49, 50, Grey(250)}, {0, 0, Grey(253)}, {60, 20, Grey(153)}}},
        // Columns rise over 50 steps of 5.12 and fall again.
        {"diagonal band", fr::TileDiagBand, 100, {0, 0, 100, 100},
         {{50, 50, Grey(5)}, {74, 75, kWhite}, {99, 99, Grey(4)}, {10, 10, Grey(51)}}},
        {"anti-diagonal band", fr::TileAntiDiagBand, 100, {0, 0, 100, 100},
         {{0, 99, kBlack}, {0, 50, Grey(250)}, {25, 74, kWhite}, {49, 50, Grey(9)}}},
        {"ellipse rings", fr::TileEllipseRings, 50, {0, 0, 100, 100},
         {{0, 0, kBlack}, {99, 99, kBlack}, {50, 0, kBlack}, {50, 50, Grey(250)}, {100, 50, kBackground}}},
        // The ring of a pixel is its distance to the nearest edge.
        {"rectangle rings", fr::TileRectRings, 100, {0, 0, 200, 200},
         {{0, 0, kBlack}, {199, 199, kBlack}, {100, 100, Grey(253)}, {150, 100, Grey(125)}, {100, 30, Grey(76)}}},
        // The ring of a pixel is 100 - |x - 100| - |y - 100|; the innermost diamond is filled.
        {"diamond rings", fr::TileDiamondRings, 100, {0, 0, 200, 200},
         {{100, 0, kBlack}, {150, 150, kBlack}, {100, 100, Grey(253)}, {101, 100, Grey(253)},
          {110, 50, Grey(102)}, {0, 0, kBackground}}},
    };
    for (const auto& c : cases) {
        const Bitmap bmp = PaintOn(fr::kTileSize, fr::kTileSize, [&](DC& dc) { c.draw(dc, kBlack, kWhite, c.n, c.r); });
        for (const auto& p : c.pixels)
            EXPECT_EQ(bmp.Pixel(p.x, p.y), p.expected) << c.name << " at " << p.x << "," << p.y;
    }
}

TEST(RasterTiles, DiamondRingsLeaveNoGaps) {
    // Every pixel of the part the element uses lies on a ring of its own distance from the centre.
    const Bitmap bmp = PaintOn(fr::kTileSize, fr::kTileSize,
                               [](DC& dc) { fr::TileDiamondRings(dc, kBlack, kWhite, 100, {0, 0, 200, 200}); });
    int wrong = 0;
    for (int y = 50; y < 150; ++y) {
        for (int x = 50; x < 150; ++x) {
            const int ring = std::min(99, 100 - std::abs(x - 100) - std::abs(y - 100));
            if (bmp.Pixel(x, y) != fr::GradientRamp(kBlack, kWhite, 100, ring)) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(RasterTiles, PrimitivesGiveThePenAndBrushBack) {
    const nd::draw::Pen pen{nd::draw::PS_DASH, 1, Rgb(1, 2, 3)};
    const nd::draw::Brush brush{nd::draw::BS_HATCHED, Rgb(4, 5, 6), nd::draw::HS_CROSS};
    for (int style = 1; style <= nd::kMaxFillStyle; ++style) {
        PaintOn(fr::kTileSize, fr::kTileSize, [&](DC& dc) {
            dc.SelectPen(pen);
            dc.SelectBrush(brush);
            NdRect source;
            ASSERT_TRUE(fr::BuildGradientTile(dc, style, kBlack, kWhite, source));
            EXPECT_EQ(dc.SelectPen(pen), pen) << "style " << style;
            EXPECT_EQ(dc.SelectBrush(brush), brush) << "style " << style;
        });
    }
}

TEST(RasterTiles, StyleTableAndSourceRectangles) {
    struct Case {
        int32_t style;
        NdRect source;
        TilePixel pixel;  // in the tile, black to white
    };
    const Case cases[] = {
        {1, {0, 0, 100, 100}, {0, 50, kBlack}},
        {2, {0, 0, 100, 100}, {0, 50, kWhite}},  // reversed: the colours exchanged
        {3, {0, 0, 100, 100}, {99, 50, Grey(6)}},  // the band falls back toward the start colour
        {4, {0, 0, 100, 100}, {0, 50, kWhite}},
        {5, {0, 0, 100, 100}, {50, 0, kBlack}},
        {8, {0, 0, 100, 100}, {50, 50, kBlack}},
        {9, {0, 0, 100, 100}, {0, 0, kBlack}},
        {11, {50, 50, 100, 100}, {99, 99, Grey(253)}},
        {13, {0, 50, 50, 100}, {0, 99, kBlack}},
        {15, {50, 50, 100, 100}, {74, 75, kWhite}},
        {17, {0, 50, 50, 100}, {25, 74, kWhite}},
        {19, {100, 100, 200, 200}, {100, 100, Grey(253)}},
        {21, {0, 100, 100, 200}, {99, 100, Grey(253)}},
        {23, {0, 0, 100, 100}, {99, 99, Grey(253)}},
        {25, {100, 0, 200, 100}, {100, 99, Grey(253)}},
        {27, {0, 0, 100, 100}, {0, 0, kBlack}},
        {29, {50, 50, 150, 150}, {50, 50, kBlack}},
        {30, {50, 50, 150, 150}, {50, 50, kWhite}},
    };
    for (const auto& c : cases) {
        NdRect source;
        const Bitmap bmp = PaintOn(fr::kTileSize, fr::kTileSize, [&](DC& dc) {
            EXPECT_TRUE(fr::BuildGradientTile(dc, c.style, kBlack, kWhite, source));
        });
        EXPECT_EQ(source, c.source) << "style " << c.style;
        EXPECT_EQ(bmp.Pixel(c.pixel.x, c.pixel.y), c.pixel.expected) << "style " << c.style;
    }
    for (int32_t style : {0, 31, -1, INT32_MAX}) {
        NdRect source{1, 2, 3, 4};
        const Bitmap bmp = PaintOn(fr::kTileSize, fr::kTileSize, [&](DC& dc) {
            EXPECT_FALSE(fr::BuildGradientTile(dc, style, kBlack, kWhite, source)) << "style " << style;
        });
        EXPECT_EQ(bmp.Pixel(50, 50), kBackground) << "style " << style << " draws nothing";
    }
}

// The four entry points on one element's rectangle (logical units).
constexpr NdRect kElement{10, 10, 110, 110};
// The upper-right half of the element.
constexpr NdPoint kTriangle[] = {{10, 10}, {110, 10}, {110, 110}};

struct Shape {
    const char* name;
    std::function<void(DC&, int32_t style, uint32_t from, uint32_t to)> fill;
    std::vector<NdPoint> inside, outside;  // logical points, all within the element's rectangle
};

std::vector<Shape> Shapes() {
    return {
        {"ellipse", [](DC& dc, int32_t s, uint32_t f, uint32_t t) { nd::FillGradientEllipse(dc, kElement, s, f, t); },
         {{60, 60}, {12, 60}, {60, 108}}, {{13, 13}, {107, 107}}},
        {"polygon",
         [](DC& dc, int32_t s, uint32_t f, uint32_t t) { nd::FillGradientPolygon(dc, kElement, kTriangle, s, f, t); },
         {{100, 20}, {60, 50}}, {{15, 20}, {20, 100}, {55, 65}}},
        {"rounded rectangle",
         [](DC& dc, int32_t s, uint32_t f, uint32_t t) { nd::FillGradientRoundRect(dc, kElement, 40, 40, s, f, t); },
         {{60, 60}, {11, 60}, {60, 11}}, {{11, 11}, {108, 108}}},
    };
}

// Outside the element's rectangle nothing is ever painted.
const NdPoint kBeyond[] = {{5, 60}, {115, 60}, {60, 5}, {60, 115}};

TEST(RasterFill, ClipsAtTheShapesTruePosition) {
    RegisterGraphicClasses();
    for (const NdPoint org : {NdPoint{0, 0}, NdPoint{30, 20}, NdPoint{-5, 7}}) {
        for (const Shape& shape : Shapes()) {
            const Bitmap bmp = PaintOn(160, 160, [&](DC& dc) {
                dc.SetViewportOrg(org.x, org.y);
                shape.fill(dc, 1, kBlack, kWhite);
            });
            const std::string where = std::string(shape.name) + " with origin " + std::to_string(org.x) + "," +
                                      std::to_string(org.y);
            for (const NdPoint p : shape.inside) {
                const ColorRef px = bmp.Pixel(p.x + org.x, p.y + org.y);
                EXPECT_NE(px, kBackground) << where << " inside " << p.x << "," << p.y;
                EXPECT_EQ(nd::draw::RedOf(px), nd::draw::BlueOf(px)) << where << ": the grey gradient";
            }
            for (const NdPoint p : shape.outside)
                EXPECT_EQ(bmp.Pixel(p.x + org.x, p.y + org.y), kBackground)
                    << where << " outside " << p.x << "," << p.y;
            for (const NdPoint p : kBeyond)
                EXPECT_EQ(bmp.Pixel(p.x + org.x, p.y + org.y), kBackground) << where << " beyond " << p.x << "," << p.y;
        }
    }
}

TEST(RasterFill, SectorPaintsItsRegion) {
    // The clip is the sector element's region, shifted by the origin as the other shapes' are.
    RegisterGraphicClasses();
    const NdPoint start{110, 60}, end{60, 10};  // the upper-right quarter
    struct Sample {
        NdPoint at;
        bool painted;
    };
    const Sample samples[] = {{{90, 30}, true}, {{62, 40}, true},  {{30, 30}, false}, {{58, 40}, false},
                              {{30, 90}, false}, {{90, 90}, false}, {{5, 60}, false}};
    for (const NdPoint org : {NdPoint{0, 0}, NdPoint{30, 20}}) {
        const Bitmap bmp = PaintOn(160, 160, [&](DC& dc) {
            dc.SetViewportOrg(org.x, org.y);
            nd::FillGradientSector(dc, kElement, start.x, start.y, end.x, end.y, 1, kBlack, kWhite);
        });
        for (const auto& s : samples)
            EXPECT_EQ(bmp.Pixel(s.at.x + org.x, s.at.y + org.y) != kBackground, s.painted)
                << "at " << s.at.x << "," << s.at.y << " origin " << org.x << "," << org.y;
    }
}

TEST(RasterFill, StylesOutsideTheGradientsPaintNothing) {
    // Style 0 is not the painter's: the shape paints its plain brush instead.
    RegisterGraphicClasses();
    const Bitmap untouched(160, 160, kBackground);
    auto same = [&](const Bitmap& bmp) {
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x)
                if (bmp.Pixel(x, y) != untouched.Pixel(x, y)) return false;
        return true;
    };
    for (const Shape& shape : Shapes()) {
        for (int32_t style : {0, 31, 32, -1, INT32_MAX, INT32_MIN}) {
            EXPECT_TRUE(same(PaintOn(160, 160, [&](DC& dc) { shape.fill(dc, style, kBlack, kWhite); })))
                << shape.name << " style " << style;
        }
    }
    struct Degenerate {
        const char* what;
        std::function<void(DC&)> fill;
    };
    const NdPoint one[] = {{20, 20}};
    const Degenerate cases[] = {
        {"an element without width", [](DC& dc) { nd::FillGradientEllipse(dc, {10, 10, 10, 110}, 1, 0, 0xFFFFFF); }},
        {"a polygon whose region is refused",
         [&](DC& dc) { nd::FillGradientPolygon(dc, kElement, one, 1, 0, 0xFFFFFF); }},
        {"coordinates that overflow with the origin",
         [](DC& dc) {
             dc.SetViewportOrg(100, 100);
             nd::FillGradientRoundRect(dc, {INT32_MAX - 50, 0, INT32_MAX, 50}, 0, 0, 1, 0, 0xFFFFFF);
         }},
    };
    for (const auto& c : cases) EXPECT_TRUE(same(PaintOn(160, 160, c.fill))) << c.what;
}

TEST(RasterFill, LeavesTheTargetAsItWas) {
    RegisterGraphicClasses();
    const nd::draw::Pen pen{nd::draw::PS_DOT, 1, Rgb(1, 2, 3)};
    const nd::draw::Brush brush{nd::draw::BS_HATCHED, Rgb(4, 5, 6), nd::draw::HS_CROSS};
    const NdPoint org{3, 4}, brushOrg{5, 6};
    for (const Shape& shape : Shapes()) {
        const Bitmap bmp = PaintOn(160, 160, [&](DC& dc) {
            dc.SelectPen(pen);
            dc.SelectBrush(brush);
            dc.SetViewportOrg(org.x, org.y);
            dc.SetStretchBltMode(nd::draw::COLORONCOLOR);
            dc.SetBrushOrg(brushOrg.x, brushOrg.y);
            const auto clip = nd::draw::Region::Rect(0, 0, 150, 150);
            dc.SelectClipRgn(&*clip);
            const int level = dc.SaveDC();
            dc.RestoreDC(level);

            shape.fill(dc, 29, kBlack, kWhite);

            EXPECT_EQ(dc.SelectPen(pen), pen) << shape.name;
            EXPECT_EQ(dc.SelectBrush(brush), brush) << shape.name;
            EXPECT_EQ(dc.GetViewportOrg(), org) << shape.name;
            EXPECT_EQ(dc.SetStretchBltMode(nd::draw::COLORONCOLOR), nd::draw::COLORONCOLOR) << shape.name;
            EXPECT_EQ(dc.SetBrushOrg(brushOrg.x, brushOrg.y), brushOrg) << shape.name;
            EXPECT_EQ(dc.SaveDC(), level) << shape.name << ": no saved state is left behind";
            // The caller's clip is back: a fill of everything stops at it.
            dc.FillRect({-10, -10, 200, 200}, nd::draw::Brush{nd::draw::BS_SOLID, kWhite, 0});
        });
        EXPECT_EQ(bmp.Pixel(149, 149), kWhite) << shape.name;
        EXPECT_EQ(bmp.Pixel(150, 150), kBackground) << shape.name;
    }
}

TEST(RasterFill, RepaintsWithTheCurrentStyleAndColours) {
    // Tiles are kept between paints; a change of style or colour must never show an old one.
    RegisterGraphicClasses();
    struct Paint {
        int32_t style;
        ColorRef from, to, nearRightEdge;
    };
    const ColorRef red = Rgb(255, 0, 0);
    const Paint paints[] = {
        {1, kBlack, kWhite, kWhite}, {1, kBlack, red, red},   {2, kBlack, red, kBlack},
        {1, kBlack, kWhite, kWhite}, {3, kBlack, red, kBlack}, {1, red, kBlack, kBlack},
    };
    Bitmap bmp(160, 160, kBackground);
    auto dc = nd::draw::OpenDC(bmp);
    for (const auto& p : paints) {
        nd::FillGradientRoundRect(*dc, kElement, 0, 0, p.style, p.from, p.to);
        EXPECT_LE(MaxChannelDiff(dc->GetPixel(kElement.right - 2, 60), p.nearRightEdge), 12)
            << "style " << p.style << " from " << std::hex << p.from << " to " << p.to;
    }
}

TEST(RasterFill, PaletteColoursResolveAsOnTheVectorPath) {
    RegisterGraphicClasses();
    const uint32_t palette = 0x01000002;
    const ColorRef resolved = nd::draw::ResolveColor(palette);
    auto paint = [](uint32_t from) {
        return PaintOn(160, 160, [&](DC& dc) { nd::FillGradientRoundRect(dc, kElement, 0, 0, 1, from, kWhite); });
    };
    const Bitmap a = paint(palette), b = paint(resolved);
    for (int x = kElement.left; x < kElement.right; x += 7) EXPECT_EQ(a.Pixel(x, 60), b.Pixel(x, 60)) << x;
    EXPECT_EQ(a.Pixel(kElement.left, 60), resolved);
}

// The agreement of both painters: every style on a square and on a wide element, painted by the
// vector painter on a graphics surface and by the raster painter (a rounded rectangle with square
// corners) on a device context, sampled three pixels inside the corners, at the edge midpoints and
// at the centre. The raster tiles have at most 100 steps and are stretched, the rings of the radial
// kinds are drawn with whole pixels and the ramp adds one to its range, so the two may differ by
// kAgreement per channel.
constexpr int kAgreement = 10;
constexpr ColorRef kFrom = Rgb(230, 40, 0), kTo = Rgb(10, 90, 250);

Bitmap PaintVector(int w, int h, int32_t style) {
    CNdBrush brush(int32_t(kFrom), BS_Solid, 0);
    brush.SetGradient(style, int32_t(kFrom), int32_t(kTo));
    return ndtest::PaintFillPath(w, h, brush, kBackground);
}

Bitmap PaintRaster(int w, int h, int32_t style) {
    return PaintOn(w, h, [&](DC& dc) { nd::FillGradientRoundRect(dc, {0, 0, w, h}, 0, 0, style, kFrom, kTo); });
}

class BothPainters : public ::testing::TestWithParam<int> {};

TEST_P(BothPainters, Agree) {
    RegisterGraphicClasses();
    const int32_t style = GetParam();
    for (const auto& [w, h] : {std::pair{100, 100}, std::pair{200, 100}}) {
        const Bitmap vector = PaintVector(w, h, style), raster = PaintRaster(w, h, style);
        const int xs[] = {3, w / 2, w - 4}, ys[] = {3, h / 2, h - 4};
        for (int y : ys) {
            for (int x : xs) {
                const std::string where = "style " + std::to_string(style) + " on " + std::to_string(w) + "x" +
                                          std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
                if (style == 0) {
                    // The vector painter fills the brush colour; the raster painter leaves it to the shape.
                    EXPECT_EQ(vector.Pixel(x, y), kFrom) << where;
                    EXPECT_EQ(raster.Pixel(x, y), kBackground) << where;
                } else {
                    EXPECT_LE(MaxChannelDiff(vector.Pixel(x, y), raster.Pixel(x, y)), kAgreement)
                        << where << ": vector " << std::hex << vector.Pixel(x, y) << ", raster " << raster.Pixel(x, y);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllStyles, BothPainters, ::testing::Range(0, 31),
                         [](const auto& info) { return "Style" + std::to_string(info.param); });

}  // namespace
