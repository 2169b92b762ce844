/*
 * Draws through the device-context interface onto white bitmaps and reads pixels back to pin down
 * exactly which pixels each call covers. A table of figure cases runs as one parameterised test:
 * each case opens a context on a fresh bitmap, draws, closes the context and then compares its
 * probe pixels, and a failure shows the case name and a picture of the canvas. Separate tests
 * cover thin-line end points, hatching, saved state, device capabilities, exclusive-or drawing,
 * memory contexts and blits, a context over a borrowed painter, and palette colours, whose fixture
 * clears the installed resolver after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "draw_test_util.h"
#include <QPainter>

#include "nd/draw/dc.h"
#include "nd/draw/qt_draw.h"
#include "nd/draw/surface.h"

namespace nd::draw {
namespace {

using namespace test;

struct PixelProbe {
    int x, y;
    ColorRef color;
};

// name becomes the test name; draw runs on a 210x110 white bitmap; probes list pixels and their
// expected colours after drawing.
struct FigureCase {
    const char* name;
    std::function<void(DC&)> draw;
    std::vector<PixelProbe> probes;
};

Pen BlackPen(int width = 1, int style = PS_SOLID) { return Pen{style, width, kBlack}; }
Brush RedBrush() { return Brush{BS_SOLID, kRed, 0}; }

std::vector<FigureCase> FigureCases() {
    return {
        {"LineStopsShortOfItsEnd",
         [](DC& dc) {
             // The segment from (2,2) to (8,2) covers x 2..7: the start point is drawn and the end
             // point (8,2) is not.
             dc.MoveTo(2, 2);
             dc.LineTo(8, 2);
             dc.MoveTo(10, 1);
             dc.LineTo(10, 6);
         },
         {{2, 2, kBlack}, {7, 2, kBlack}, {8, 2, kWhite}, {1, 2, kWhite}, {10, 1, kBlack}, {10, 5, kBlack},
          {10, 6, kWhite}}},
        {"PolylineJoinsItsSegmentsAndStopsShort",
         [](DC& dc) {
             // The corner (6,1) is drawn, and only the final point (6,6) is left out.
             const NdPoint pts[] = {{1, 1}, {6, 1}, {6, 6}};
             dc.Polyline(pts);
         },
         {{1, 1, kBlack}, {6, 1, kBlack}, {6, 5, kBlack}, {6, 6, kWhite}}},
        {"RectangleFrameAndFillEndAtRightMinusOne",
         [](DC& dc) {
             dc.SelectPen(BlackPen());
             dc.SelectBrush(RedBrush());
             // The box 2,2,8,6 puts its frame on columns 2..7 and rows 2..5, so the red fill shows
             // only at columns 3..6 and rows 3..4.
             dc.Rectangle(2, 2, 8, 6);
         },
         {{2, 2, kBlack}, {7, 2, kBlack}, {7, 5, kBlack}, {2, 5, kBlack}, {8, 5, kWhite}, {7, 6, kWhite},
          {3, 3, kRed}, {6, 4, kRed}}},
        {"RectangleWithTheNullPenIsOnePixelSmaller",
         [](DC& dc) {
             // With no frame, the fill covers columns 2..6 and rows 2..4, one pixel short of the
             // box on the right and at the bottom.
             dc.SelectPen(NullPen());
             dc.SelectBrush(RedBrush());
             dc.Rectangle(2, 2, 8, 6);
         },
         {{2, 2, kRed}, {6, 4, kRed}, {7, 4, kWhite}, {6, 5, kWhite}}},
        {"StockNullBrushLeavesTheInside",
         [](DC& dc) {
             // The default pen still draws the frames. The ellipse 10..20 has its outline at x 10
             // and x 19, with x 20 outside.
             dc.SelectBrush(NullBrush());
             dc.Rectangle(2, 2, 8, 6);
             dc.Ellipse(10, 0, 20, 10);
         },
         {{2, 2, kBlack}, {4, 4, kWhite}, {15, 5, kWhite}, {10, 5, kBlack}, {19, 5, kBlack}, {20, 5, kWhite}}},
        {"FillRectIgnoresThePenAndEndsAtRightMinusOne",
         [](DC& dc) { dc.FillRect({2, 2, 8, 6}, RedBrush()); },
         {{2, 2, kRed}, {7, 5, kRed}, {8, 5, kWhite}, {7, 6, kWhite}}},
        {"EllipseInsideItsBox",
         [](DC& dc) {
             dc.SelectBrush(RedBrush());
             // The outline touches x 0, x 19, y 0 and y 9, one less than the box's right and
             // bottom, and the box corners stay white.
             dc.Ellipse(0, 0, 20, 10);
         },
         {{10, 5, kRed}, {0, 5, kBlack}, {19, 5, kBlack}, {20, 5, kWhite}, {10, 0, kBlack}, {10, 9, kBlack},
          {10, 10, kWhite}, {0, 0, kWhite}, {19, 9, kWhite}}},
        {"RoundRectCutsItsCorners",
         [](DC& dc) {
             dc.SelectBrush(RedBrush());
             dc.RoundRect(0, 0, 30, 20, 10, 10);
         },
         {{0, 0, kWhite}, {29, 19, kWhite}, {15, 0, kBlack}, {0, 10, kBlack}, {15, 10, kRed}}},
        {"RoundRectWithoutCornerSizeIsARectangle",
         [](DC& dc) {
             dc.SelectBrush(RedBrush());
             // A corner width of 0 gives square corners even though the height is 10, so (0,0) is
             // on the frame.
             dc.RoundRect(0, 0, 30, 20, 0, 10);
         },
         {{0, 0, kBlack}, {29, 19, kBlack}, {15, 10, kRed}}},
        {"PieFromRadialEndPointsRunsCounterclockwise",
         [](DC& dc) {
             dc.SelectPen(NullPen());
             dc.SelectBrush(RedBrush());
             // The centre is (20,20); (40,20) lies at 0 degrees and (20,0) at 90 degrees. Going
             // counterclockwise on screen, with y down, fills only the upper-right quarter.
             dc.Pie(0, 0, 40, 40, 40, 20, 20, 0);  // from the right ray up to the top ray
         },
         {{30, 10, kRed}, {10, 10, kWhite}, {10, 30, kWhite}, {30, 30, kWhite}, {38, 2, kWhite}}},
        // Radial points need not lie on the ellipse; the ray at 90 degrees meets its top point.
        {"PieOnAWideEllipseFromRaysOutsideIt",
         [](DC& dc) {
             dc.SelectPen(NullPen());
             dc.SelectBrush(RedBrush());
             // The centre is (100,50); the ray toward (300,50) is 0 degrees and the ray toward
             // (100,-40) points straight up. The upper-right quarter is filled up to column 100,
             // so (98,20) stays white.
             dc.Pie(0, 0, 200, 100, 300, 50, 100, -40);
         },
         {{150, 20, kRed}, {100, 2, kRed}, {101, 2, kRed}, {198, 48, kRed}, {98, 20, kWhite}, {50, 20, kWhite},
          {150, 80, kWhite}, {190, 10, kWhite}}},
        {"PieTheLongWayRound",
         [](DC& dc) {
             dc.SelectPen(NullPen());
             dc.SelectBrush(RedBrush());
             // Starting at the top ray and ending at the right ray, the counterclockwise sweep
             // covers three quarters and leaves the upper-right quarter empty.
             dc.Pie(0, 0, 40, 40, 20, 0, 40, 20);
         },
         {{30, 10, kWhite}, {10, 10, kRed}, {10, 30, kRed}, {30, 30, kRed}}},
        {"ArcWithEqualRaysIsTheWholeEllipse",
         [](DC& dc) { dc.Arc(0, 0, 40, 20, 40, 10, 40, 10); },
         {{0, 10, kBlack}, {39, 10, kBlack}, {20, 0, kBlack}, {20, 19, kBlack}, {20, 10, kWhite}}},
        {"ArcOnlyOnItsSweep",
         [](DC& dc) { dc.Arc(0, 0, 40, 20, 40, 10, 0, 10); },  // the upper half
         {{20, 0, kBlack}, {20, 19, kWhite}}},
        {"PolygonWindingFillsTheStarCentre",
         [](DC& dc) {
             // The star's centre is wound twice, so winding fill covers it.
             const NdPoint star[] = {{20, 0}, {32, 36}, {1, 14}, {39, 14}, {8, 36}};
             dc.SelectPen(NullPen());
             dc.SelectBrush(RedBrush());
             dc.SetPolyFillMode(FillMode::Winding);
             dc.Polygon(star);
         },
         {{20, 20, kRed}, {20, 4, kRed}, {0, 0, kWhite}}},
        {"PolygonAlternateLeavesTheStarCentre",
         [](DC& dc) {
             const NdPoint star[] = {{20, 0}, {32, 36}, {1, 14}, {39, 14}, {8, 36}};
             dc.SelectPen(NullPen());
             dc.SelectBrush(RedBrush());
             // With the default alternate fill, the centre is crossed an even number of times and
             // stays white, while the points of the star stay red.
             dc.Polygon(star);
         },
         {{20, 20, kWhite}, {20, 4, kRed}}},
        {"ViewportOriginMovesLogicalCoordinates",
         [](DC& dc) {
             // With origin (10,5), logical (0,0) maps to device (10,5), so the 2x2 fill lands at
             // 10..11, 5..6, and logical (-10,-5) is device (0,0).
             dc.SetViewportOrg(10, 5);
             dc.FillRect({0, 0, 2, 2}, RedBrush());
             dc.SetPixel(-10, -5, kBlue);
         },
         {{10, 5, kRed}, {11, 6, kRed}, {0, 0, kBlue}, {12, 5, kWhite}}},
        {"ClipRegionIsInDeviceCoordinates",
         [](DC& dc) {
             dc.SetViewportOrg(5, 5);
             const auto clip = Region::Ellipse(0, 0, 20, 20);
             // The ellipse clip is not moved by the viewport origin. It keeps device centre
             // (10,10), so the oversized fill shows only inside it, and (25,10) stays white.
             dc.SelectClipRgn(&*clip);
             dc.FillRect({-5, -5, 40, 40}, RedBrush());
         },
         {{10, 10, kRed}, {0, 0, kWhite}, {19, 19, kWhite}, {25, 10, kWhite}, {1, 10, kRed}}},
        {"IntersectClipRectIsLogical",
         [](DC& dc) {
             dc.SetViewportOrg(5, 0);
             // The clip rectangle is given in logical units and maps to device 5..9 by 0..4;
             // columns 4 and 10 and row 5 stay white.
             dc.IntersectClipRect(0, 0, 5, 5);
             dc.FillRect({-5, 0, 20, 20}, RedBrush());
         },
         {{5, 0, kRed}, {9, 4, kRed}, {4, 0, kWhite}, {10, 0, kWhite}, {5, 5, kWhite}}},
        {"HatchedBrushOnOpaqueBackground",
         [](DC& dc) {
             dc.SetBkColor(kBlue);
             dc.SelectPen(NullPen());
             dc.SelectBrush(Brush{BS_HATCHED, kRed, HS_HORIZONTAL});
             // Without a pen, the 0..17 box fills only up to 16, so (16,16) stays white.
             dc.Rectangle(0, 0, 17, 17);
         },
         {{16, 16, kWhite}}},
        {"WidePenDrawsSolidAndRound",
         [](DC& dc) {
             // A 5-pixel pen ignores the dash style and has round caps, so both end points, (35,8)
             // and (20,12) are black, while (20,14) lies beyond the half width of 2.5.
             dc.SelectPen(BlackPen(5, PS_DASH));
             dc.MoveTo(10, 10);
             dc.LineTo(40, 10);
         },
         {{10, 10, kBlack}, {20, 12, kBlack}, {35, 8, kBlack}, {40, 10, kBlack}, {20, 14, kWhite}}},
        {"DashedPenLeavesGapsOnTransparentBackground",
         [](DC& dc) {
             // The probes show 18 drawn pixels and then a 6-pixel gap; in transparent mode the gap
             // keeps the white canvas.
             dc.SetBkMode(TRANSPARENT);
             dc.SelectPen(BlackPen(1, PS_DASH));
             dc.MoveTo(0, 1);
             dc.LineTo(48, 1);
         },
         {{0, 1, kBlack}, {17, 1, kBlack}, {18, 1, kWhite}, {23, 1, kWhite}, {24, 1, kBlack}}},
        {"DashedPenGapsTakeTheBackgroundColourWhenOpaque",
         [](DC& dc) {
             // Dots run 3 on and 3 off; in opaque mode the off pixels 3..5 take the blue
             // background.
             dc.SetBkColor(kBlue);
             dc.SelectPen(BlackPen(1, PS_DOT));
             dc.MoveTo(0, 1);
             dc.LineTo(12, 1);
         },
         {{0, 1, kBlack}, {2, 1, kBlack}, {3, 1, kBlue}, {5, 1, kBlue}, {6, 1, kBlack}}},
    };
}

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.name; }

class Figures : public ::testing::TestWithParam<FigureCase> {};

TEST_P(Figures, CoverTheirPixels) {
    Bitmap bmp(210, 110, kWhite);
    {
        // The context is closed in its own scope, so all drawing through its painter is finished
        // before the pixels are read.
        auto dc = OpenDC(bmp);
        GetParam().draw(*dc);
    }
    for (const PixelProbe& p : GetParam().probes)
        EXPECT_EQ(bmp.Pixel(p.x, p.y), p.color) << "(" << p.x << ", " << p.y << ")" << Picture(bmp, 48, 24);
}

INSTANTIATE_TEST_SUITE_P(All, Figures, ::testing::ValuesIn(FigureCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A one-pixel line holds its start point and stops one pixel short of its end, whatever its
// direction, with one pixel per step along its longer axis.
TEST(DeviceContext, ThinLinesHoldTheirStartAndLeaveOutTheirEnd) {
    // Horizontal, vertical, diagonal, shallow and steep lines, each in both directions. For 10,10
    // -> 30,17 the longer axis is 20, so 20 pixels turn black.
    const struct {
        int x0, y0, x1, y1;
    } cases[] = {
        {10, 20, 30, 20}, {30, 20, 10, 20}, {20, 10, 20, 30}, {20, 30, 20, 10}, {10, 10, 30, 30}, {30, 30, 10, 10},
        {30, 10, 10, 30}, {10, 30, 30, 10}, {10, 10, 30, 17}, {30, 17, 10, 10}, {12, 30, 17, 10}, {17, 10, 12, 30},
    };
    for (const auto& c : cases) {
        Bitmap bmp(40, 40, kWhite);
        {
            auto dc = OpenDC(bmp);
            dc->SelectPen(Pen{PS_SOLID, 1, kBlack});
            dc->MoveTo(c.x0, c.y0);
            dc->LineTo(c.x1, c.y1);
        }
        const std::string where = std::to_string(c.x0) + "," + std::to_string(c.y0) + " -> " + std::to_string(c.x1) +
                                  "," + std::to_string(c.y1) + Picture(bmp, 40, 40);
        EXPECT_EQ(bmp.Pixel(c.x0, c.y0), kBlack) << where;
        EXPECT_EQ(bmp.Pixel(c.x1, c.y1), kWhite) << where;
        int dark = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) dark += bmp.Pixel(x, y) == kBlack;
        // The start is drawn and the end is not, so the count equals the longer extent and not
        // that extent plus one.
        EXPECT_EQ(dark, std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0))) << where;
    }
}

TEST(DeviceContext, HatchedBrushShowsBothColours) {
    Bitmap bmp(16, 16, kWhite);
    {
        auto dc = OpenDC(bmp);
        dc->SetBkColor(kBlue);
        // A cross hatch on an opaque blue background should leave well over 100 of the 256 pixels
        // blue and more than 16 red.
        dc->FillRect({0, 0, 16, 16}, Brush{BS_HATCHED, kRed, HS_CROSS});
    }
    int red = 0, blue = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) (bmp.Pixel(x, y) == kRed ? red : bmp.Pixel(x, y) == kBlue ? blue : red) += 1;
    EXPECT_GT(red, 16);
    EXPECT_GT(blue, 100);
}

TEST(DeviceContext, SaveAndRestoreBringBackEveryState) {
    Bitmap bmp(20, 20, kWhite);
    auto dc = OpenDC(bmp);
    // Save levels count from 1. RestoreDC(-1) drops back one level, and RestoreDC(level) returns
    // to the state before that save, discarding the deeper save too.
    const int level = dc->SaveDC();
    EXPECT_EQ(level, 1);
    dc->SelectPen(Pen{PS_SOLID, 3, kRed});
    dc->SelectBrush(NullBrush());
    dc->SetViewportOrg(5, 5);
    const auto clip = Region::Rect(0, 0, 2, 2);
    dc->SelectClipRgn(&*clip);
    EXPECT_EQ(dc->SaveDC(), 2);
    dc->SetViewportOrg(7, 7);
    EXPECT_TRUE(dc->RestoreDC(-1));
    EXPECT_EQ(dc->GetViewportOrg(), (NdPoint{5, 5}));
    EXPECT_TRUE(dc->RestoreDC(level));
    EXPECT_EQ(dc->GetViewportOrg(), (NdPoint{0, 0}));
    // SelectPen and SelectBrush return the previous selection, which shows the default 1-pixel
    // solid black pen and the default solid brush came back.
    EXPECT_EQ(dc->SelectPen(Pen{}), (Pen{PS_SOLID, 1, kBlack}));
    EXPECT_EQ(dc->SelectBrush(Brush{}).style, BS_SOLID);
    // The 2x2 clip was set in device coordinates and would block (10,10), so a red pixel there
    // shows that the clip was removed.
    dc->FillRect({10, 10, 12, 12}, RedBrush());  // the clip went with the restore
    EXPECT_EQ(bmp.Pixel(10, 10), kRed);
    // Once no state is saved, every level, including -1 and 0, is refused.
    EXPECT_FALSE(dc->RestoreDC(1));  // nothing saved any more
    EXPECT_FALSE(dc->RestoreDC(-1));
    EXPECT_FALSE(dc->RestoreDC(0));
}

TEST(DeviceContext, TrueColourCapabilities) {
    Bitmap bmp(64, 32);
    auto dc = OpenDC(bmp);
    // A true-colour device reports -1 colours and no palette bit. HORZRES and VERTRES give the
    // bitmap size of 64 x 32.
    EXPECT_EQ(dc->GetDeviceCaps(NUMCOLORS), -1);
    EXPECT_EQ(dc->GetDeviceCaps(RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(dc->GetDeviceCaps(HORZRES), 64);
    EXPECT_EQ(dc->GetDeviceCaps(VERTRES), 32);
    // SetROP2 returns the previous mode. An unknown mode returns 0 and leaves copy mode in place,
    // as the next call shows.
    EXPECT_EQ(dc->SetROP2(99), 0);  // unknown mix modes are refused
    EXPECT_EQ(dc->SetROP2(R2_XORPEN), R2_COPYPEN);
}

// Handle marks are drawn with an exclusive-or pen; drawing them twice gives the picture back.
TEST(DeviceContext, XorDrawnTwiceRestoresThePicture) {
    Bitmap bmp(60, 40, kWhite);
    auto dc = OpenDC(bmp);
    // One-pixel columns with red rising by 4 per column (at most 236) give the exclusive-or a
    // varied background rather than a single colour.
    for (int x = 0; x < 60; ++x) dc->FillRect({x, 0, x + 1, 40}, Brush{BS_SOLID, Rgb(uint8_t(x * 4), 90, 200), 0});
    const Bitmap before = bmp;
    auto marks = [&] {
        dc->SetROP2(R2_XORPEN);
        dc->SelectPen(NullPen());
        dc->SelectBrush(Brush{BS_SOLID, kWhite, 0});
        dc->RoundRect(5, 5, 13, 13, 2, 2);
        dc->SelectPen(Pen{PS_SOLID, 1, 0xC4C4C4});
        dc->SelectBrush(NullBrush());
        dc->Rectangle(20, 5, 26, 11);
        dc->SelectPen(Pen{PS_SOLID, 1, 0x00FFFF});
        dc->Ellipse(30, 5, 40, 15);
        dc->SelectPen(Pen{PS_DOT, 1, 0x808080});
        dc->Rectangle(2, 20, 58, 38);
        // A line drawn right to left and a polyline turning back on itself.
        dc->SelectPen(Pen{PS_SOLID, 1, 0x00FFFF});
        dc->MoveTo(55, 30);
        dc->LineTo(10, 25);
        const NdPoint zigzag[] = {{45, 3}, {50, 15}, {42, 9}, {52, 9}};
        dc->Polyline(zigzag);
        dc->SetROP2(R2_COPYPEN);
    };
    // The first pass must change pixels, as the two checks show. The second pass must cancel it
    // exactly at every pixel.
    marks();
    EXPECT_NE(bmp.Pixel(8, 8), before.Pixel(8, 8));
    EXPECT_NE(bmp.Pixel(20, 5), before.Pixel(20, 5));
    marks();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(bmp.Pixel(x, y), before.Pixel(x, y)) << x << ", " << y;
}

TEST(DeviceContext, MemoryContextsCopyAndStretch) {
    Bitmap bmp(40, 40, kWhite);
    auto dc = OpenDC(bmp);
    auto mem = dc->CreateCompatible(4, 2);
    ASSERT_TRUE(mem);
    // A new memory context starts black; its left half is then filled red and its right half blue.
    EXPECT_EQ(mem->GetPixel(0, 0), kBlack);  // a new bitmap is black
    mem->FillRect({0, 0, 2, 2}, RedBrush());
    mem->FillRect({2, 0, 4, 2}, Brush{BS_SOLID, kBlue, 0});

    // The 4x2 copy lands at 10..13 by 10..11, so (13,11) is blue and (14,11) is just outside.
    EXPECT_TRUE(dc->BitBlt(10, 10, 4, 2, *mem, 0, 0, SRCCOPY));
    EXPECT_EQ(dc->GetPixel(10, 10), kRed);
    EXPECT_EQ(dc->GetPixel(13, 11), kBlue);
    EXPECT_EQ(dc->GetPixel(14, 11), kWhite);

    // Stretching 4x2 to 8x4 makes each source pixel a 2x2 block: columns 0..3 are red and columns
    // 4..7 blue.
    EXPECT_TRUE(dc->StretchBlt(0, 20, 8, 4, *mem, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(dc->GetPixel(3, 23), kRed);
    EXPECT_EQ(dc->GetPixel(4, 20), kBlue);
    EXPECT_EQ(dc->GetPixel(8, 20), kWhite);

    // Negative extent mirrors.
    EXPECT_TRUE(dc->StretchBlt(20, 0, 4, 2, *mem, 4, 0, -4, 2, SRCCOPY));
    EXPECT_EQ(dc->GetPixel(20, 0), kBlue);
    EXPECT_EQ(dc->GetPixel(23, 0), kRed);

    // Shifting rows within one context, as the gradient tiles do.
    mem->BitBlt(1, 1, 3, 1, *mem, 0, 1, SRCCOPY);
    EXPECT_EQ(mem->GetPixel(1, 1), kRed);
    EXPECT_EQ(mem->GetPixel(2, 1), kRed);
    EXPECT_EQ(mem->GetPixel(3, 1), kBlue);

    // Red exclusive-or white gives Rgb(0,255,255). An unknown raster code is refused, and a
    // zero-width memory context is not created.
    EXPECT_TRUE(dc->BitBlt(30, 30, 4, 2, *mem, 0, 0, SRCINVERT));
    EXPECT_EQ(dc->GetPixel(30, 30), Rgb(0, 255, 255));
    EXPECT_FALSE(dc->BitBlt(0, 0, 4, 2, *mem, 0, 0, 0x12345678));
    EXPECT_FALSE(dc->CreateCompatible(0, 10));
}

// On a widget the painter's device cannot be read back: drawing works, reading and copying from it do not.
TEST(DeviceContext, OverABorrowedPainterWithoutAnImage) {
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        // No image is given, so GetPixel returns 0xFFFFFFFF and a blit from this context fails,
        // while fills still reach the painter's target.
        auto dc = OpenDC(painter, nullptr);
        dc->FillRect({0, 0, 5, 5}, RedBrush());
        EXPECT_EQ(dc->GetPixel(1, 1), 0xFFFFFFFFu);
        Bitmap other(20, 20);
        auto into = OpenDC(other);
        EXPECT_FALSE(into->BitBlt(0, 0, 5, 5, *dc, 0, 0, SRCCOPY));
    }
    EXPECT_EQ(target.pixel(1, 1), qRgb(255, 0, 0));
}

TEST(DeviceContext, BlitHonoursTheOriginsOfBothContexts) {
    Bitmap bmp(20, 20, kWhite);
    auto dc = OpenDC(bmp);
    auto mem = dc->CreateCompatible(10, 10);
    // The red pixel is at device (5,5) of mem, which is logical (0,0) there; dc's logical (0,0) is
    // device (2,3), so the copy needs both origins.
    mem->FillRect({5, 5, 6, 6}, RedBrush());
    mem->SetViewportOrg(5, 5);
    dc->SetViewportOrg(2, 3);
    dc->BitBlt(0, 0, 1, 1, *mem, 0, 0, SRCCOPY);
    EXPECT_EQ(bmp.Pixel(2, 3), kRed);
}

class Palette : public ::testing::Test {
protected:
    // Clears the resolver after each test so that an installed resolver cannot carry over into
    // later tests.
    void TearDown() override { SetPaletteResolver(nullptr); }
};

TEST_F(Palette, UnresolvedPaletteColourFailsLoudly) {
    Bitmap bmp(4, 4, kWhite);
    auto dc = OpenDC(bmp);
    // The value 0x01000002 stands for palette index 2, as the resolver below shows. With no
    // resolver, both the context fill and the Color conversion throw.
    EXPECT_THROW(dc->FillRect({0, 0, 2, 2}, Brush{BS_SOLID, 0x01000002, 0}), PaletteNotInstalled);
    EXPECT_THROW(Color::FromColorRef(0x01000002), PaletteNotInstalled);
}

TEST_F(Palette, BothPathsResolveThroughTheInstalledResolver) {
    // The resolver maps index 2 to 0x4080FF and every other index to 0.
    SetPaletteResolver([](uint8_t i) -> ColorRef { return i == 2 ? 0x4080FF : 0; });
    Bitmap bmp(8, 4, kWhite);
    const Brush brush{BS_SOLID, 0x01000002, 0};
    {
        auto dc = OpenDC(bmp);
        dc->FillRect({0, 0, 2, 2}, brush);
    }
    {
        auto g = OpenGraphics(bmp);
        g->FillRectangle(SolidBrush{Color::FromColorRef(0x01000002)}, {4, 0, 2, 2});
    }
    EXPECT_EQ(bmp.Pixel(0, 0), 0x4080FFu);
    EXPECT_EQ(bmp.Pixel(4, 0), 0x4080FFu);
    // The brush keeps its raw value; the palette colour is resolved only when drawing.
    EXPECT_EQ(brush.color, 0x01000002u);  // the stored value stays
    // Other top bytes draw by their low 24 bits.
    EXPECT_EQ(ResolveColor(0x02123456), 0x123456u);
}

}  // namespace
}  // namespace nd::draw
