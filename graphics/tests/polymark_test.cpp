// Handle marks: marker kinds, the point block, bounds and handle tests, and exclusive-or
// drawing that erases itself when repeated, on the recording and on the real surface.
#include <gtest/gtest.h>

#include "nd/CNdEllipse.h"
#include "nd/CNdRndRect.h"
#include "nd/CPolymark.h"
#include "nd/GraphicClasses.h"
#include "nd/draw/surface.h"
#include "recording_surface.h"

namespace {

class PolymarkTest : public ::testing::Test {
protected:
    // Registers the graphic classes once for the suite, before any marker is built or looked up by
    // class.
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

// Logs the mix mode in force at each shape.
class MixLoggingDC : public ndtest::RecordingDC {
public:
    // Logs the current mix mode in place of the corner sizes, so a test can see which raster
    // operation each mark was drawn with.
    bool RoundRect(int l, int t, int r, int b, int w, int h) override {
        log.push_back("roundrect " + ndtest::Quad(l, t, r, b) + " rop " + std::to_string(rop));
        (void)w;
        (void)h;
        return true;
    }
};

TEST_F(PolymarkTest, NewSetIsEmptyWithRoomForAHundredPoints) {
    CPolymark set;
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(set.GetCount(), 0);
    // A new set starts empty with room for 100 points. Its marker type is square, but no marker
    // object exists yet.
    EXPECT_EQ(set.GetCapacity(), 100);
    EXPECT_EQ(set.GetMarkerType(), CPolymark::MT_Square);
    EXPECT_EQ(set.GetMarker(), nullptr);
    const CRuntimeClass* cls = set.GetRuntimeClass();
    EXPECT_STREQ(cls->m_lpszClassName, "CPolymark");
    EXPECT_EQ(cls->m_wSchema, 0xFFFFu);
    // A null creation function means the class cannot be built from its runtime class.
    EXPECT_EQ(cls->m_pfnCreateObject, nullptr);
}

TEST_F(PolymarkTest, MarkerTypesBuildTheirShapes) {
    struct Case {
        int32_t type;
        const CRuntimeClass* cls;  // none: no marker
        double size;
        CNdPen pen;
        uint32_t brushStyle;
        int32_t brushColor;
    } cases[] = {
        {1, RUNTIME_CLASS(CNdEllipse), 10, CNdPen(PS_Solid, 1, 0x00FFFF), BS_Hollow, 0x808080},
        {2, RUNTIME_CLASS(CNdRndRect), 6, CNdPen(PS_Solid, 1, 0xC4C4C4), BS_Hollow, 0xC4C4C4},
        {4, RUNTIME_CLASS(CNdRndRect), 8, CNdPen(PS_Null, 1, 0xFFFFFF), BS_Solid, 0xFFFFFF},
        {3, nullptr, 0, CNdPen(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CPolymark set;
        set.SetMarkerType(nullptr, c.type);
        EXPECT_EQ(set.GetMarkerType(), c.type);
        CNdControl* m = set.GetMarker();
        if (!c.cls) {
            EXPECT_EQ(m, nullptr);
            continue;
        }
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetRuntimeClass(), c.cls);
        EXPECT_EQ(m->Right - m->Left, c.size);
        EXPECT_EQ(m->Bottom - m->Top, c.size);
        EXPECT_EQ(m->Pen, c.pen);
        EXPECT_EQ(m->Brush.BStyle, c.brushStyle);
        EXPECT_EQ(m->Brush.BColor, c.brushColor);
        // The set takes the marker's pen and brush.
        EXPECT_EQ(set.Pen, m->Pen);
        EXPECT_EQ(set.Brush, m->Brush);
    }
}

TEST_F(PolymarkTest, PrototypeMarkerIsACloneAndNoneRemovesIt) {
    CNdEllipse proto(0, 0, 4, 4);
    proto.Pen = CNdPen(PS_Dash, 1, 0x0000FF);
    CPolymark set;
    // The prototype is cloned: the set's marker has the same class but is a different object, and
    // the type 7 is kept as given.
    set.SetMarkerType(&proto, 7);
    ASSERT_NE(set.GetMarker(), nullptr);
    EXPECT_NE(set.GetMarker(), &proto);
    EXPECT_EQ(set.GetMarker()->GetRuntimeClass(), RUNTIME_CLASS(CNdEllipse));
    EXPECT_EQ(set.Pen, proto.Pen);
    EXPECT_EQ(set.GetMarkerType(), 7);
    // SetMarker(nullptr) removes the marker, which is how marker type none leaves the set.
    set.SetMarker(nullptr);
    EXPECT_EQ(set.GetMarker(), nullptr);
}

TEST_F(PolymarkTest, BlockGrowsByAHundredAndKeepsThePoints) {
    CPolymark set;
    for (int i = 0; i < 100; ++i) set.AddPoint({i, -i});
    EXPECT_EQ(set.GetCapacity(), 100);
    // The 101st point grows the block by another 100. The earlier points are kept in order, and
    // Clear empties the set without shrinking it.
    set.AddPoint({100, -100});
    EXPECT_EQ(set.GetCapacity(), 200);
    EXPECT_EQ(set.GetCount(), 101);
    for (int i = 0; i <= 100; ++i) ASSERT_EQ(set.GetPoint(i), (nd::NdPoint{i, -i}));
    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(set.GetCapacity(), 200);
}

TEST_F(PolymarkTest, BoundsGrowByHalfTheMarkerPlusOne) {
    struct Case {
        int32_t type;
        std::vector<nd::NdPoint> points;
        NdDRect bounds;
    } cases[] = {
        {2, {{10, 20}, {50, 5}}, {6, 1, 54, 24}},
        {1, {{10, 20}, {50, 5}}, {4, -1, 56, 26}},
        {4, {{10, 20}}, {5, 15, 15, 25}},
        {2, {}, {-4, -4, 4, 4}},
    };
    for (const Case& c : cases) {
        CPolymark set;
        set.SetMarkerType(nullptr, c.type);
        set.AddPoints(c.points);
        CBaseRect b;
        set.GetBounds(b);
        EXPECT_EQ(b.Left, c.bounds.left) << c.type;
        EXPECT_EQ(b.Top, c.bounds.top) << c.type;
        EXPECT_EQ(b.Right, c.bounds.right) << c.type;
        EXPECT_EQ(b.Bottom, c.bounds.bottom) << c.type;
    }
}

TEST_F(PolymarkTest, SizeHandleTestNumbersTheHandles) {
    CPolymark set;
    set.SetMarkerType(nullptr, CPolymark::MT_Square);
    std::vector<nd::NdPoint> handles;
    // The eight size handles of a control are added in order, so HitTest can number them 1 to 8.
    CNdControl(100, 100, 200, 160).AddSizeHandles(handles);
    set.AddPoints(handles);
    ASSERT_EQ(set.GetCount(), 8);
    struct Case {
        nd::NdPoint p;
        int hit;
    } cases[] = {
        {{100, 100}, 1}, {{150, 100}, 2}, {{201, 98}, 3}, {{200, 130}, 4}, {{199, 161}, 5},
        {{150, 160}, 6}, {{100, 160}, 7}, {{98, 130}, 8}, {{150, 130}, 9}, {{203, 130}, 9},
        {{205, 130}, 0}, {{150, 300}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(set.HitTest(c.p), c.hit) << c.p.x << "," << c.p.y;
    // HitHandle counts handles from 0, so handle 5 at (199, 161) is 4. A point on no handle gives
    // -1.
    EXPECT_EQ(set.HitHandle({199, 161}), 4);
    EXPECT_EQ(set.HitHandle({150, 130}), -1);

    // Shape handles are not size handles: nothing is tested.
    CPolymark shape;
    shape.SetMarkerType(nullptr, CPolymark::MT_Square);
    shape.AddPoints({{0, 0}, {50, 50}});
    // With two points the set is not a set of size handles: HitTest returns 10 and HitHandle gives
    // the point's index.
    EXPECT_EQ(shape.HitTest({0, 0}), 10);
    EXPECT_EQ(shape.HitHandle({50, 50}), 1);
}

TEST_F(PolymarkTest, MarkerAtMovesItsCentreOntoThePoint) {
    CPolymark set;
    set.SetMarkerType(nullptr, CPolymark::MT_Circle);
    set.AddPoint({40, 30});
    CNdControl* m = set.GetMarkerAt(0);
    ASSERT_NE(m, nullptr);
    // The circle marker is 10 across, so its centre on (40, 30) puts Left at 35 and Bottom at 35.
    EXPECT_EQ(m->Left, 35);
    EXPECT_EQ(m->Bottom, 35);
    EXPECT_EQ(set.GetMarkerAt(1), nullptr);
    EXPECT_EQ(set.GetMarkerAt(-1), nullptr);
}

TEST_F(PolymarkTest, DrawsEachPointOnceWithTheExclusiveOrPen) {
    CPolymark set;
    set.SetMarkerType(nullptr, CPolymark::MT_Square);
    // The repeated point is drawn only once. Drawing it twice in exclusive-or mode would erase the
    // mark.
    set.AddPoints({{10, 10}, {30, 10}, {10, 10}});
    MixLoggingDC dc;
    set.Draw(dc);
    std::vector<std::string> shapes;
    for (const std::string& s : dc.log)
        if (s.rfind("roundrect", 0) == 0) shapes.push_back(s);
    const std::string xorMode = std::to_string(nd::draw::R2_XORPEN);
    // A square marker of size 6 around (10, 10) spans 7 to 13. Both marks use the exclusive-or
    // pen.
    EXPECT_EQ(shapes, (std::vector<std::string>{"roundrect 7,7,13,13 rop " + xorMode,
                                                 "roundrect 27,7,33,13 rop " + xorMode}));
    // Drawing puts the copy pen back afterwards, so later drawing on the surface is not inverted.
    EXPECT_EQ(dc.rop, nd::draw::R2_COPYPEN);

    // Without a marker nothing at all happens.
    CPolymark bare;
    bare.AddPoint({1, 1});
    MixLoggingDC untouched;
    untouched.rop = 99;
    bare.Draw(untouched);
    EXPECT_TRUE(untouched.log.empty());
}

// On the real surface: every kind of mark, a repeated point among them, drawn twice over a
// patterned background leaves every pixel as it was.
TEST_F(PolymarkTest, DrawingTwiceRestoresTheImage) {
    // The 80 by 60 bitmap has three colour areas, so a mark is checked over differing backgrounds.
    nd::draw::Bitmap bmp(80, 60, 0x336699);
    {
        auto dc = nd::draw::OpenDC(bmp);
        dc->FillRect({0, 0, 40, 60}, nd::draw::Brush{nd::draw::BS_SOLID, 0xFFFFFF, 0});
        dc->FillRect({40, 30, 80, 60}, nd::draw::Brush{nd::draw::BS_SOLID, 0x000000, 0});
    }
    const nd::draw::Bitmap before = bmp;
    // Counts the pixels in an inclusive rectangle that differ from the saved image.
    auto changedIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) n += bmp.Pixel(x, y) != before.Pixel(x, y);
        return n;
    };
    auto drawOn = [&](CPolymark& set) {
        auto dc = nd::draw::OpenDC(bmp);
        set.Draw(*dc);
    };
    for (int32_t type : {CPolymark::MT_Solid, CPolymark::MT_Square, CPolymark::MT_Circle}) {
        SCOPED_TRACE(type);
        CPolymark set;
        set.SetMarkerType(nullptr, type);
        set.AddPoints({{20, 20}, {40, 30}, {20, 20}, {70, 50}});
        drawOn(set);
        EXPECT_GT(changedIn(0, 0, 79, 59), 0);
        // The repeated point still carries its mark.
        EXPECT_GT(changedIn(14, 14, 26, 26), 0);
        drawOn(set);
        // Exclusive-or applied twice restores each pixel, so after the second pass the whole image
        // matches the saved copy.
        EXPECT_EQ(changedIn(0, 0, 79, 59), 0);
    }
}

}  // namespace
