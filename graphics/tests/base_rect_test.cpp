/*
 * Unit tests of CBaseRect, whose four edges are doubles. They cover normalising on set, edge hit
 * bits, intersection and union, grid snapping, quarter turns and mirrors, integer rounding, and a
 * store-and-load cycle through the binary and the XML object archive. Every check of all four
 * edges goes through ExpectRect. Only the archive test needs the graphic classes registered, so
 * that the reader can rebuild the rectangle from its stored class.
 */
#include <gtest/gtest.h>

#include <memory>

#include "nd/CBaseRect.h"
#include "nd/CNdObjArBin.h"
#include "nd/CNdObjArXML.h"
#include "nd/GraphicClasses.h"
#include "nd/test/tempdir.h"

namespace {

// Uses exact equality; every expected edge in these tests is an integer or a short binary fraction
// such as 1.5 or 40.25, which doubles hold exactly.
void ExpectRect(const CBaseRect& r, double l, double t, double rr, double b) {
    EXPECT_EQ(r.Left, l);
    EXPECT_EQ(r.Top, t);
    EXPECT_EQ(r.Right, rr);
    EXPECT_EQ(r.Bottom, b);
}

}  // namespace

TEST(BaseRect, SetRectNormalisesOffsetDoesNot) {
    CBaseRect r;
    // Left 10 is greater than right 0 and top 20 is greater than bottom 5, so both pairs are
    // swapped, giving 0, 5, 10, 20.
    r.SetRect(10, 20, 0, 5);
    ExpectRect(r, 0, 5, 10, 20);
    // HitEdges returns a bit set: the top-left corner sets two bits, the bottom-right corner the
    // other two, and an interior point none.
    EXPECT_EQ(r.HitEdges(0, 5), CBaseRect::kEdgeLeft | CBaseRect::kEdgeTop);
    EXPECT_EQ(r.HitEdges(10, 20), CBaseRect::kEdgeRight | CBaseRect::kEdgeBottom);
    EXPECT_EQ(r.HitEdges(5, 10), 0);
    // The edges are already ordered, so shifting by -20 moves left from 0 to -20 and right from 10
    // to -10.
    r.Offset(-20, 0);
    ExpectRect(r, -20, 5, -10, 20);
    CBaseRect reversed(10, 10, 0, 0);
    EXPECT_EQ(reversed.GetWidth(), 10);  // normalises as a side effect
    ExpectRect(reversed, 0, 0, 10, 10);
    CBaseRect point(3, 3, 3, 3);
    EXPECT_EQ(point.HitEdges(3, 3), 15);  // a degenerate rectangle gives both bits of an axis
}

TEST(BaseRect, IntersectTable) {
    struct Case { CBaseRect a, b; bool hit; CBaseRect out; };
    // The touching case counts a shared edge at x = 10 as no overlap. In the last case the
    // expected result has whole edges 0 and 10, not the fractional 0.4 and 9.6 of the first input.
    const Case cases[] = {
        {{0, 0, 10, 20}, {5, 5, 30, 30}, true, {5, 5, 10, 20}},
        {{0, 0, 10, 10}, {20, 20, 30, 30}, false, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 0, 0}},  // touching only
        {{10, 20, 0, 0}, {5, 5, 30, 30}, true, {5, 5, 10, 20}},  // stored reversed
        {{0.4, 0.4, 9.6, 9.6}, {0, 0, 10, 10}, true, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        // Starts from a non-zero rectangle so that a miss must visibly reset the output to zeros.
        CBaseRect out(1, 1, 1, 1);
        EXPECT_EQ(c.a.Intersect(c.b, out), c.hit);
        ExpectRect(out, c.out.Left, c.out.Top, c.out.Right, c.out.Bottom);
        // Intersects must agree with Intersect's return value in every case.
        EXPECT_EQ(c.a.Intersects(c.b), c.hit);
    }
}

TEST(BaseRect, SnapToGridTable) {
    // Pairs of input and expected result on a grid of 10: 15 snaps to 10 and 16 to 20, while on
    // the negative side -14 and -16 both give -10.
    const std::pair<int, int> edges[] = {{14, 10}, {15, 10}, {16, 20}, {-14, -10}, {-16, -10}, {0, 0}, {20, 20}};
    for (auto [in, out] : edges) {
        // All four edges get the same value, so checking Left alone is enough.
        CBaseRect r(in, in, in, in);
        r.SnapToGrid(10);
        EXPECT_EQ(r.Left, out) << in;
    }
    CBaseRect r(14, 14, 16, 16);
    r.SnapToGrid(0);  // no grid: unchanged, no division by zero
    ExpectRect(r, 14, 14, 16, 16);
}

TEST(BaseRect, TurnsAndMirrors) {
    CBaseRect r(0, 0, 20, 10);
    // The box is 20 wide and 10 tall; turning it left about the origin makes it 10 wide and 20
    // tall above the x axis.
    r.RotateLeftAbout(0, 0);
    ExpectRect(r, 0, -20, 10, 0);
    r.RotateRightAbout(0, 0);
    ExpectRect(r, 0, 0, 20, 10);
    r.RotateRight();  // about its centre (10, 5)
    // The centre (10, 5) stays fixed while width and height swap: 10 wide and 20 tall gives 5, -5,
    // 15, 15.
    ExpectRect(r, 5, -5, 15, 15);
    // Reflects about x = 0: old right 15 becomes left -15 and old left 5 becomes right -5.
    r.MirrorX(0);
    ExpectRect(r, -15, -5, -5, 15);
    r.FlipVertical();
    ExpectRect(r, -15, -5, -5, 15);
    // Grows each side by its own amount: -15-1 = -16, -5-2 = -7, -5+3 = -2, 15+4 = 19.
    r.Inflate(1, 2, 3, 4);
    ExpectRect(r, -16, -7, -2, 19);
    CBaseRect u;
    // The reversed first box counts as 0..5, so with 2..9 by 3..8 the union is 0, 0, 9, 8.
    CBaseRect::Union(CBaseRect(5, 5, 0, 0), CBaseRect(2, 8, 9, 3), u);
    ExpectRect(u, 0, 0, 9, 8);
    // A shared right edge at 2 still counts as inside, but a right edge at 3 does not.
    EXPECT_TRUE(CBaseRect(1, 1, 2, 2).IsInside(CBaseRect(0, 0, 2, 2)));
    EXPECT_FALSE(CBaseRect(1, 1, 3, 2).IsInside(CBaseRect(0, 0, 2, 2)));
    r.MoveTo(0, 0);
    ExpectRect(r, 0, 0, 14, 26);
    // Half of the 14 by 26 box lies on each side of the origin.
    r.MoveCenterTo(0, 0);
    ExpectRect(r, -7, -13, 7, 13);
    // Each edge rounds half away from zero: -0.5 to -1, 0.5 to 1, 1.5 to 2 and -1.5 to -2.
    EXPECT_EQ(CBaseRect(-0.5, 0.5, 1.5, -1.5).GetIntRect(), (nd::NdRect{-1, 1, 2, -2}));
}

TEST(BaseRect, StoresItsEdgesAndIsCreatedByName) {
    RegisterGraphicClasses();
    const nd::test::TempDir dir("nd_rect");
    // Runs the same write-then-read cycle for each format, each one with its own file in the
    // temporary directory.
    for (bool binary : {true, false}) {
        std::unique_ptr<nd::CNdObjAr> w;
        if (binary) w = std::make_unique<nd::CNdObjArBin>();
        else w = std::make_unique<nd::CNdObjArXML>();
        const std::string path = dir.File("rect_" + std::to_string(binary) + ".dat");
        w->Open(nd::FromUtf8(path), true);
        CBaseRect r(1.5, -2, 30, 40.25);
        w->StoreObject(u"RECT", &r);
        w->Close();
        std::unique_ptr<nd::CNdObjAr> rd;
        if (binary) rd = std::make_unique<nd::CNdObjArBin>();
        else rd = std::make_unique<nd::CNdObjArXML>();
        ASSERT_TRUE(rd->Open(nd::FromUtf8(path), false));
        // The object is loaded under the same key it was stored with; the runtime class names what
        // the reader must create, and the unique_ptr then owns it.
        std::unique_ptr<CNdLoadStoreAble> back(rd->LoadObject(u"RECT", RUNTIME_CLASS(CBaseRect)));
        ASSERT_NE(back, nullptr);
        // The fractional and negative edges come back from both formats unrounded.
        ExpectRect(*static_cast<CBaseRect*>(back.get()), 1.5, -2, 30, 40.25);
    }
}
