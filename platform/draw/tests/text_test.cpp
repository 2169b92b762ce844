/*
 * Tests the Qt-backed text drawing: Windows face names mapped to shipped families, LogFont
 * converted to QFont and text metrics, DrawText measuring, aligning, clipping and filling, and the
 * DrawString/MeasureString layout path. Each drawing test opens a DC or Graphics on a Bitmap
 * inside its own scope, so it is destroyed before the pixels are read with InkOf or Pixel. One
 * AlignCase table shape serves both the DrawText and the DrawString alignment suites, which check
 * the same box with the same bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "draw_test_util.h"
#include "ink.h"
#include "nd/draw/qt_draw.h"
#include "nd/draw/surface.h"

namespace nd::draw {
namespace {

using namespace test;

// The requested face name and the family FontFamilyFor must return for it.
struct FaceCase {
    const char16_t* face;
    const char16_t* family;
};

class FontMap : public ::testing::TestWithParam<FaceCase> {};

TEST_P(FontMap, WindowsFacesMapToShippedFonts) {
    LogFont lf;
    lf.faceName = GetParam().face;
    // The expected family is a raw char16_t pointer, so both sides go through ToUtf8 to compare
    // text rather than pointers.
    EXPECT_EQ(ToUtf8(FontFamilyFor(lf)), ToUtf8(GetParam().family));
}

// The Chinese faces and the empty name expect AR PL UMing CN, three Western faces their Liberation
// counterparts, and Tahoma and a Chinese face DejaVu Sans.
INSTANTIATE_TEST_SUITE_P(All, FontMap,
                         ::testing::Values(FaceCase{u"宋体", u"AR PL UMing CN"}, FaceCase{u"SimSun", u"AR PL UMing CN"},
                                           FaceCase{u"", u"AR PL UMing CN"}, FaceCase{u"Arial", u"Liberation Sans"},
                                           FaceCase{u"Courier New", u"Liberation Mono"},
                                           FaceCase{u"Times New Roman", u"Liberation Serif"},
                                           FaceCase{u"Tahoma", u"DejaVu Sans"}, FaceCase{u"微软雅黑", u"DejaVu Sans"}));

// Only the height and the face are set; every other LogFont field keeps its default. A negative
// height is the character height, a positive one the whole cell.
LogFont Font(int height, const char16_t* face = u"Arial") {
    LogFont lf;
    lf.height = height;
    lf.faceName = face;
    return lf;
}

TEST(Text, LogicalHeightIsAPixelSize) {
    // A height of -14 becomes a QFont pixel size of 14, and a weight of 700 must read as bold.
    EXPECT_EQ(ToQFont(Font(-14)).pixelSize(), 14);
    LogFont bold = Font(-14);
    bold.weight = 700;
    bold.italic = 1;
    bold.underline = 1;
    const QFont q = ToQFont(bold);
    EXPECT_TRUE(q.bold());
    EXPECT_TRUE(q.italic());
    EXPECT_TRUE(q.underline());

    Bitmap bmp(10, 10);
    auto dc = OpenDC(bmp);
    dc->SelectFont(Font(-20));
    const TextMetrics em = dc->GetTextMetrics();
    // The cell is exactly ascent plus descent.
    EXPECT_EQ(em.height, em.ascent + em.descent);
    EXPECT_GE(em.height, 20);  // the cell holds the character height and its leading
    // The internal leading is the part of the cell above the 20-pixel character height; a 23-pixel
    // cell, for example, gives 3.
    EXPECT_EQ(em.internalLeading, em.height - 20);
    dc->SelectFont(Font(20));  // a positive height is the cell
    // A positive 20 asks for the cell itself, allowing one pixel of rounding.
    EXPECT_NEAR(dc->GetTextMetrics().height, 20, 1);
}

// Input text, DrawText flags, rectangle width and the expected number of lines.
struct CalcCase {
    const char16_t* text;
    unsigned flags;
    int width;  // of the given rectangle
    int lines;
};

class CalcRect : public ::testing::TestWithParam<CalcCase> {};

// DT_CALCRECT is added to every case. The result must be whole lines of the selected font, the
// rectangle's bottom must move to its top plus that height, and nothing may be drawn.
TEST_P(CalcRect, MeasuresLinesWithoutDrawing) {
    Bitmap bmp(200, 100, kWhite);
    auto dc = OpenDC(bmp);
    dc->SelectFont(Font(-14));
    const int lineHeight = dc->GetTextMetrics().height;
    // The bottom of 20 is only a start value; DT_CALCRECT overwrites it.
    NdRect r{10, 10, 10 + GetParam().width, 20};
    const int h = dc->DrawText(GetParam().text, r, GetParam().flags | DT_CALCRECT);
    // With a line height of 17, for example, three lines give 51 and r.bottom becomes 61.
    EXPECT_EQ(h, lineHeight * GetParam().lines);
    EXPECT_EQ(r.bottom, 10 + h);
    // Every pixel is still white, which proves that measuring never paints.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(bmp.Pixel(x, y), kWhite);
}

// CRLF and LF both end a line, DT_SINGLELINE ignores both, and DT_WORDBREAK at 60 pixels puts four
// words on four lines. The Chinese text has no spaces and still breaks into four lines at 50
// pixels. Empty text measures as one line.
INSTANTIATE_TEST_SUITE_P(All, CalcRect,
                         ::testing::Values(CalcCase{u"Pump 1", DT_NOPREFIX, 100, 1},
                                           CalcCase{u"Pump 1\r\nPump 2\nPump 3", DT_NOPREFIX, 100, 3},
                                           CalcCase{u"Pump 1\r\nPump 2", DT_NOPREFIX | DT_SINGLELINE, 100, 1},
                                           CalcCase{u"alpha beta gamma delta", DT_NOPREFIX | DT_WORDBREAK, 60, 4},
                                           CalcCase{u"alpha beta gamma delta", DT_NOPREFIX, 60, 1},
                                           CalcCase{u"液位高报警液位高报警", DT_NOPREFIX | DT_WORDBREAK, 50, 4},
                                           CalcCase{u"", DT_NOPREFIX, 50, 1}));

TEST(Text, SingleLineWidthIsTheExtent) {
    Bitmap bmp(10, 10);
    auto dc = OpenDC(bmp);
    dc->SelectFont(Font(-14));
    // A 1x1 start rectangle, so the measured width cannot come from the input.
    NdRect r{0, 0, 1, 1};
    dc->DrawText(u"Tank level", r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    EXPECT_EQ(r.Width(), dc->GetTextExtent(u"Tank level").cx);
    // Without DT_NOPREFIX an ampersand marks an access key and "&&" shows one.
    NdRect p{0, 0, 1, 1}, q{0, 0, 1, 1};
    dc->DrawText(u"&&A&B", p, DT_CALCRECT | DT_SINGLELINE);
    dc->DrawText(u"&&A&B", q, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // With prefix processing, "&&" shows one ampersand and "&B" shows B, so the measured text is
    // "&AB".
    EXPECT_EQ(p.Width(), dc->GetTextExtent(u"&AB").cx);
    // DT_NOPREFIX measures all five characters as written.
    EXPECT_EQ(q.Width(), dc->GetTextExtent(u"&&A&B").cx);
}

// The flags are used only by DrawText; side and vert name the expected placement in each
// direction.
struct AlignCase {
    unsigned flags;
    char side;  // 'l', 'c', 'r' horizontally
    char vert;  // 't', 'c', 'b'
};

class DrawTextAlignment : public ::testing::TestWithParam<AlignCase> {};

// The box spans x 10..110 and y 5..55, with centre (60, 30). An edge check allows 3 to 5 pixels of
// side bearing, and a centre check allows 2 or 3.
TEST_P(DrawTextAlignment, PlacesTheTextInItsBox) {
    Bitmap bmp(120, 60, kWhite);
    {
        auto dc = OpenDC(bmp);
        dc->SelectFont(Font(-14));
        // TRANSPARENT prevents a background fill, so only the glyphs change the bitmap.
        dc->SetBkMode(TRANSPARENT);
        NdRect r{10, 5, 110, 55};
        dc->DrawText(u"HMI", r, GetParam().flags | DT_NOPREFIX);
    }
    const Ink ink = InkOf(bmp);
    // Some ink must have been found before the side checks mean anything.
    ASSERT_GE(ink.right, 0);
    switch (GetParam().side) {
        case 'l': EXPECT_LE(ink.left, 13); break;
        case 'c': EXPECT_NEAR(ink.CentreX(), 60, 2); break;
        case 'r': EXPECT_GE(ink.right, 106); break;
    }
    switch (GetParam().vert) {
        case 't': EXPECT_LE(ink.top, 10); break;
        case 'c': EXPECT_NEAR(ink.CentreY(), 30, 3); break;
        case 'b': EXPECT_GE(ink.bottom, 50); break;
    }
}

// The last case expects DT_VCENTER without DT_SINGLELINE to leave the text at the top.
INSTANTIATE_TEST_SUITE_P(All, DrawTextAlignment,
                         ::testing::Values(AlignCase{DT_LEFT, 'l', 't'}, AlignCase{DT_CENTER, 'c', 't'},
                                           AlignCase{DT_RIGHT, 'r', 't'},
                                           AlignCase{DT_CENTER | DT_VCENTER | DT_SINGLELINE, 'c', 'c'},
                                           AlignCase{DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 'r', 'b'},
                                           // vertical placement needs a single line, as on the platform
                                           AlignCase{DT_LEFT | DT_VCENTER, 'l', 't'}));

// Each pass runs on a fresh bitmap, first without DT_NOCLIP and then with it; the second pass only
// holds if "Temperature" is wider than the 20-pixel box.
TEST(Text, DrawTextClipsToItsBoxUnlessAskedNotTo) {
    for (unsigned extra : {0u, DT_NOCLIP}) {
        Bitmap bmp(100, 30, kWhite);
        {
            auto dc = OpenDC(bmp);
            dc->SelectFont(Font(-14));
            NdRect r{0, 0, 20, 30};
            dc->DrawText(u"Temperature", r, DT_NOPREFIX | DT_SINGLELINE | extra);
        }
        // Ink at x 20 or beyond may appear only when clipping is off.
        EXPECT_EQ(InkOf(bmp).right >= 20, extra == DT_NOCLIP);
    }
}

// The background mode is left at its default, so drawing the text fills behind it with the
// background colour.
TEST(Text, OpaqueBackgroundFillsBehindTheText) {
    Bitmap bmp(100, 30, kWhite);
    {
        auto dc = OpenDC(bmp);
        dc->SelectFont(Font(-14));
        dc->SetBkColor(kBlue);
        dc->SetTextColor(kRed);
        NdRect r{0, 0, 100, 30};
        dc->DrawText(u"Flow", r, DT_NOPREFIX);
    }
    // At (1, 1), inside the text cell, the pixel is the blue background.
    EXPECT_EQ(bmp.Pixel(1, 1), kBlue);
    // At x 90, beyond the width of "Flow", the pixel stays white, so the fill covers the text's
    // extent and not the whole rectangle.
    EXPECT_EQ(bmp.Pixel(90, 1), kWhite);
}

class StringAlignments : public ::testing::TestWithParam<AlignCase> {};

TEST_P(StringAlignments, PlaceTheTextInTheLayoutRectangle) {
    Bitmap bmp(120, 60, kWhite);
    StringFormat fmt;
    // 'l' and 't' map to Near, 'c' to Center, and 'r' and 'b' to Far.
    fmt.alignment = GetParam().side == 'l' ? StringAlignment::Near
                    : GetParam().side == 'c' ? StringAlignment::Center : StringAlignment::Far;
    fmt.lineAlignment = GetParam().vert == 't' ? StringAlignment::Near
                        : GetParam().vert == 'c' ? StringAlignment::Center : StringAlignment::Far;
    {
        auto g = OpenGraphics(bmp);
        // As origin and size, the layout rectangle is the same box as in the DrawText suite, which
        // is why the same bounds apply.
        g->DrawString(u"HMI", Font(-14), {10, 5, 100, 50}, fmt, SolidBrush{Color::FromColorRef(kBlack)});
    }
    const Ink ink = InkOf(bmp);
    ASSERT_GE(ink.right, 0);
    switch (GetParam().side) {
        case 'l': EXPECT_LE(ink.left, 13); break;
        case 'c': EXPECT_NEAR(ink.CentreX(), 60, 2); break;
        case 'r': EXPECT_GE(ink.right, 106); break;
    }
    switch (GetParam().vert) {
        case 't': EXPECT_LE(ink.top, 10); break;
        case 'c': EXPECT_NEAR(ink.CentreY(), 30, 3); break;
        case 'b': EXPECT_GE(ink.bottom, 50); break;
    }
}

// Three diagonal placements; the flags field is unused here.
INSTANTIATE_TEST_SUITE_P(All, StringAlignments,
                         ::testing::Values(AlignCase{0, 'l', 't'}, AlignCase{0, 'c', 'c'}, AlignCase{0, 'r', 'b'}));

TEST(Text, MeasureStringWrapsUnlessToldNotTo) {
    Bitmap bmp(10, 10);
    auto g = OpenGraphics(bmp);
    StringFormat wrap, noWrap;
    noWrap.noWrap = true;
    // A zero-size layout with noWrap gives the natural size of one word.
    const RectF one = g->MeasureString(u"alpha", Font(-14), {0, 0, 0, 0}, noWrap);
    const RectF wrapped = g->MeasureString(u"alpha beta gamma", Font(-14), {0, 0, 60, 0}, wrap);
    const RectF long1 = g->MeasureString(u"alpha beta gamma", Font(-14), {0, 0, 60, 0}, noWrap);
    EXPECT_GT(one.width, 20);
    // At a width of 60, three words wrap onto three lines, each as high as the single word's line
    // (within 0.5).
    EXPECT_NEAR(wrapped.height, 3 * one.height, 0.5);
    EXPECT_NEAR(long1.height, one.height, 0.5);
    // With noWrap the same text stays on one line and overflows the 60-pixel layout.
    EXPECT_GT(long1.width, 60);
}

}  // namespace
}  // namespace nd::draw
