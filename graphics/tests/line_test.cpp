// The line element: its end points and direction through every geometry operation, its hit
// band and overlap test, drawing on both paths, the geometry snapshot, and both storage forms.
#include <gtest/gtest.h>

#include <functional>

#include "compiled_test_util.h"
#include "graphic_test_util.h"
#include "recording_surface.h"
#include "nd/CAniHide.h"
#include "nd/CNdLine.h"
#include "nd/CNdPicDoc.h"
#include "nd/CompiledPicture.h"
#include "nd/CompiledRecord.h"

namespace {

using ndtest::Enc;

// End points in drawing order: (x1,y1) is the start and (x2,y2) is the end. The tests check that
// this order survives every operation, so the two points must never be swapped.
struct Seg {
    double x1, y1, x2, y2;
};

// A line built from its end points; it is still of class CNdLine.
struct TestLine : CNdLine {
    // The start is set before the end, so the line runs from (x1,y1) to (x2,y2) even when the end
    // lies above or to the left of the start. The pen width defaults to 1, which is the width
    // behind the narrower hit band and overlap margin below.
    explicit TestLine(Seg s, int penWidth = 1) {
        Pen.Width = penWidth;
        SetStartPoint({s.x1, s.y1});
        SetEndPoint({s.x2, s.y2});
    }
};

// Checks both end points exactly, then checks that the rectangle fields are the min and max of the
// coordinates. For Seg {50,40,10,20} that is Left 10, Top 20, Right 50, Bottom 40, while the start
// stays (50,40). `what` labels each failure.
void ExpectLine(const CNdLine& l, Seg s, const std::string& what) {
    EXPECT_EQ(l.GetStartPoint(), (NdDPoint{s.x1, s.y1})) << what;
    EXPECT_EQ(l.GetEndPoint(), (NdDPoint{s.x2, s.y2})) << what;
    // The rectangle is always the box of the points.
    EXPECT_EQ(l.Left, std::min(s.x1, s.x2)) << what;
    EXPECT_EQ(l.Top, std::min(s.y1, s.y2)) << what;
    EXPECT_EQ(l.Right, std::max(s.x1, s.x2)) << what;
    EXPECT_EQ(l.Bottom, std::max(s.y1, s.y2)) << what;
}

// Registers the graphic classes once for the whole suite, before any test in it runs.
class LineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

}  // namespace

TEST_F(LineTest, GeometryKeepsTheDirection) {
    // Each case builds a fresh line from `from`, applies `op` and checks the result against `to`,
    // so operations never carry over between cases. Worked example for MoveTo(0, 0) on
    // {50,40,10,20}: the box corner (10,20) moves to (0,0), a shift of (-10,-20), which gives
    // {40,20,0,0}. For a left turn about the origin, (x,y) becomes (y,-x), so (10,0) becomes
    // (0,-10) and (20,5) becomes (5,-20).
    struct Case {
        const char* what;
        Seg from;
        std::function<void(CNdLine&)> op;
        Seg to;
    };
    const Case cases[] = {
        {"new line", {50, 40, 10, 20}, [](CNdLine&) {}, {50, 40, 10, 20}},
        {"SetRect as given", {0, 0, 0, 0}, [](CNdLine& l) { l.SetRect(50, 40, 10, 20); }, {50, 40, 10, 20}},
        {"Offset", {50, 40, 10, 20}, [](CNdLine& l) { l.Offset(-5, 2.5); }, {45, 42.5, 5, 22.5}},
        {"MoveTo moves the box corner", {50, 40, 10, 20}, [](CNdLine& l) { l.MoveTo(0, 0); }, {40, 20, 0, 0}},
        {"MirrorX about 0", {10, 0, 20, 5}, [](CNdLine& l) { l.MirrorX(0); }, {-10, 0, -20, 5}},
        {"MirrorY about 10", {10, 0, 20, 5}, [](CNdLine& l) { l.MirrorY(10); }, {10, 20, 20, 15}},
        {"left turn", {10, 0, 20, 5}, [](CNdLine& l) { l.RotateLeftAbout(0, 0); }, {0, -10, 5, -20}},
        {"right turn", {10, 0, 20, 5}, [](CNdLine& l) { l.RotateRightAbout(0, 0); }, {0, 10, -5, 20}},
        {"four left turns", {3, 7, -2, 1}, [](CNdLine& l) { for (int i = 0; i < 4; ++i) l.RotateLeftAbout(5, 5); },
         {3, 7, -2, 1}},
        {"flip about its centre", {0, 0, 10, 4}, [](CNdLine& l) { l.FlipHorizontal(); }, {10, 0, 0, 4}},
        {"scale from its box", {100, 50, 20, 80},
         [](CNdLine& l) { l.ScaleRect({20, 50, 100, 80}, {0, 0, 40, 60}); }, {40, 0, 0, 60}},
        {"scale a horizontal line: height below 2 counts as 2", {0, 0, 10, 0},
         [](CNdLine& l) { l.ScaleRect({0, 0, 10, 0}, {0, 0, 20, 4}); }, {0, 0, 20, 0}},
        {"ScaleTo", {10, 10, 0, 0}, [](CNdLine& l) { l.ScaleTo({0, 0, 5, 5}); }, {5, 5, 0, 0}},
        {"SetEndPoint", {1, 2, 3, 4}, [](CNdLine& l) { l.SetEndPoint({-1, -2}); }, {1, 2, -1, -2}},
        {"CopyFrom of a plain control takes its rectangle", {1, 2, 3, 4},
         [](CNdLine& l) { CNdControl c(5, 6, 7, 8); l.CopyFrom(&c); }, {5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        TestLine l(c.from);
        c.op(l);
        ExpectLine(l, c.to, c.what);
    }
}

// With isLock set, both ScaleRect and ScaleTo leave the end points and the box untouched.
TEST_F(LineTest, ALockedLineIsNotScaled) {
    TestLine l({100, 50, 20, 80});
    l.isLock = 1;
    l.ScaleRect({20, 50, 100, 80}, {0, 0, 400, 600});
    ExpectLine(l, {100, 50, 20, 80}, "locked");
    l.ScaleTo({0, 0, 1, 1});
    ExpectLine(l, {100, 50, 20, 80}, "locked ScaleTo");
}

// Neither a null brush nor a new brush changes Brush from its earlier value. The clone serialises
// identically to the original.
TEST_F(LineTest, CloneAndCopyKeepEverythingButTheBrush) {
    TestLine l({50, 40, 10, 20}, 3);
    l.SetName(u"L1");
    l.isLock = 1;
    l.CID = 4;
    auto* hide = new CAniHide;
    hide->Exp = u"H";
    l.SetLink(hide);
    const CNdBrush before = l.Brush;
    l.SetBrush(nullptr);
    CNdBrush red(0x0000FF, BS_Solid, 0);
    l.SetBrush(&red);
    // The const_cast is needed only because `before` is const and DumpChild is given a non-const
    // reference.
    EXPECT_EQ(ndtest::DumpChild(l.Brush), ndtest::DumpChild(const_cast<CNdBrush&>(before)));

    std::unique_ptr<CNdLine> c(l.Clone());
    ExpectLine(*c, {50, 40, 10, 20}, "clone");
    EXPECT_EQ(ndtest::Dump(*c), ndtest::Dump(l));
    CNdLine other;
    // The static_cast selects the CopyFrom that takes the rectangle base. Even so, the pen width
    // and the hide link come across, as the checks below show.
    other.CopyFrom(static_cast<const CBaseRect&>(l));
    ExpectLine(other, {50, 40, 10, 20}, "CopyFrom through the rectangle base");
    EXPECT_EQ(other.Pen.Width, 3);
    EXPECT_NE(other.GetLink(LS_Hide), nullptr);
}

// The hit band reaches 5 units either side of the segment for pen 1 and 10 units for pen 6. It
// stops at the end points and does not depend on drawing direction. A zero-length line falls back
// to its rectangle, so only the point (5,5) itself hits.
TEST_F(LineTest, HitBandAndZeroLengthLine) {
    struct Probe {
        int x, y;
        bool hit;
    };
    struct Case {
        const char* what;
        Seg seg;
        int pen;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"horizontal, pen 1: 5 either side, not past the ends", {0, 0, 100, 0}, 1,
         {{50, 0, true}, {50, -4, true}, {50, 4, true}, {50, 8, false}, {50, -8, false}, {1, 0, true},
          {-3, 0, false}, {103, 0, false}}},
        {"vertical, pen 6: 10 either side", {20, 10, 20, 60}, 6,
         {{20, 30, true}, {28, 30, true}, {12, 30, true}, {32, 30, false}, {20, 5, false}}},
        {"diagonal, drawn either way", {100, 100, 0, 0}, 1,
         {{50, 50, true}, {53, 47, true}, {60, 40, false}, {0, 100, false}}},
        {"zero length: the rectangle test", {5, 5, 5, 5}, 1, {{5, 5, true}, {6, 5, false}, {5, 4, false}}},
    };
    for (const Case& c : cases) {
        const TestLine l(c.seg, c.pen);
        for (const Probe& p : c.probes)
            EXPECT_EQ(l.PtInRect(p.x, p.y), p.hit) << c.what << " at " << p.x << "," << p.y;
    }
    // A zero-length line yields no region. A horizontal line from 0 to 100 yields a band equal to
    // the rectangle from (0,-5) to (100,5).
    EXPECT_FALSE(TestLine({5, 5, 5, 5}).CreateRgn().has_value());
    // The band is the polygon of the truncated corners.
    const auto band = TestLine({0, 0, 100, 0}).CreateRgn();
    ASSERT_TRUE(band.has_value());
    EXPECT_EQ(*band, *nd::draw::Region::Rect(0, -5, 100, 5));
}

// Worked example: with pen 1 the line's box x 10..50, y 10 grows by 3 to x 7..53, y 7..13. So a
// rectangle whose top is 12 overlaps, while one whose top is 13 only touches and does not. With
// pen 6 the box grows by 5, so its bottom is 15: a top of 15 misses and a top of 14 hits.
TEST_F(LineTest, OverlapUsesTheBoxGrownByHalfThePen) {
    struct Case {
        int pen;
        CBaseRect other;
        bool overlaps;
    };
    // A horizontal line at y = 10 from x = 10 to 50: pen 1 grows its box by 3, pen 6 by 5;
    // boxes that only share an edge do not overlap.
    const Case cases[] = {
        {1, {20, 12, 30, 20}, true}, {1, {20, 13, 30, 20}, false},
        {1, {53, 0, 60, 20}, false}, {1, {52, 0, 60, 20}, true},  {6, {20, 15, 30, 20}, false},
        {6, {20, 14, 30, 20}, true}, {1, {0, 0, 5, 5}, false},
    };
    for (const Case& c : cases) {
        // The line is drawn right to left, yet its box is still x 10..50.
        const TestLine l({50, 10, 10, 10}, c.pen);
        EXPECT_EQ(l.Intersects(c.other), c.overlaps)
            << "pen " << c.pen << " against " << c.other.Left << "," << c.other.Top;
    }
}

// Handles truncate toward zero: 10.5 becomes 10, -2.5 becomes -2, -3.7 becomes -3 and 7.9 becomes
// 7. Drawing rounds halves away from zero: 10.5 becomes 11, -2.5 becomes -3, -3.7 becomes -4 and
// 7.9 becomes 8.
TEST_F(LineTest, HandlesAndDrawingRoundAsTheyShould) {
    const TestLine l({10.5, -2.5, -3.7, 7.9});
    std::vector<nd::NdPoint> handles;
    l.AddShapeHandles(handles);
    EXPECT_EQ(handles, (std::vector<nd::NdPoint>{{10, -2}, {-3, 7}}));

    TestLine drawn({10.5, -2.5, -3.7, 7.9}, 2);
    ndtest::RecordingDC dc;
    // The log shows the brush, a pen of width 2 and a transparent mode being set, then a move to
    // the start and a line to the end. Two further selections follow the line.
    drawn.Draw(dc);
    EXPECT_EQ(dc.log, (std::vector<std::string>{"brush 0 16777215", "pen 2 0", "transparent", "move 11,-3",
                                                 "line -4,8", "brush 0 9", "pen 9 9"}));

    // No fill on the float path, only the outline of a path from start to end.
    ndtest::RecordingGraphics g;
    drawn.DrawPlus(g);
    EXPECT_EQ(g.log, (std::vector<std::string>{"outline 0 2 0"}));
    // The path holds the same rounded points as the integer drawing, in the same order.
    const auto path = drawn.GetPath();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->Points(), (std::vector<nd::draw::PointF>{{11, -3}, {-4, 8}}));
}

// SaveGeometry appends one entry for the line. RestoreGeometry reads the entry at `index` and
// advances `index` by one.
TEST_F(LineTest, GeometrySnapshotRestoresTheDirection) {
    TestLine l({100, 50, 20, 80});
    GeometryList saved;
    l.SaveGeometry(saved);
    ASSERT_EQ(saved.size(), 1u);
    l.MirrorX(0);
    l.RotateLeftAbout(3, 4);
    size_t index = 0;
    l.RestoreGeometry(saved, index);
    EXPECT_EQ(index, 1u);
    ExpectLine(l, {100, 50, 20, 80}, "restored");

    // A locked line is restored too: restoring is not scaling.
    l.isLock = 1;
    l.Offset(7, 7);
    index = 0;
    l.RestoreGeometry(saved, index);
    ExpectLine(l, {100, 50, 20, 80}, "locked, restored");

    // An entry of another kind restores as a rectangle; past the list nothing changes.
    GeometryList other;
    // A plain rectangle entry sets the start to (Left,Top) and the end to (Right,Bottom). The
    // control entry that follows is then read on the second call.
    other.push_back(std::make_unique<CBaseRect>(1, 2, 3, 4));
    other.push_back(std::make_unique<CNdControl>(9, 9, 9, 9));
    index = 0;
    l.RestoreGeometry(other, index);
    ExpectLine(l, {1, 2, 3, 4}, "from a rectangle");
    l.RestoreGeometry(other, index);
    EXPECT_EQ(index, 2u);
    // With `index` already at the list size, the call leaves both `index` and the line unchanged.
    l.RestoreGeometry(other, index);
    EXPECT_EQ(index, 2u);
    ExpectLine(l, {9, 9, 9, 9}, "past the list");
}

// Each storage test runs once per encoding, binary and XML.
class LineStorageTest : public ::testing::TestWithParam<Enc> {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

// The keys L, T, R and B hold start x, start y, end x and end y, not the min and max. So
// {50,40,10,20} stores R = 10, which is below L = 50. Storing leaves the line untouched, and
// loading through the CObject base gives a CNdLine that dumps exactly like the original.
TEST_P(LineStorageTest, EdgesCarryTheEndPoints) {
    TestLine l({50, 40, 10, 20}, 2);
    l.SetName(u"斜线");
    const std::string bytes = ndtest::WriteArchive(GetParam(), [&](nd::CNdObjAr& a) { a.StoreObject(u"O", &l); });
    ExpectLine(l, {50, 40, 10, 20}, "after storing");
    auto r = ndtest::OpenArchive(GetParam(), bytes);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->EnterNode(u"O"));
    EXPECT_EQ(r->ReadFloat(u"L", 0), 50);
    EXPECT_EQ(r->ReadFloat(u"T", 0), 40);
    EXPECT_EQ(r->ReadFloat(u"R", 0), 10);
    EXPECT_EQ(r->ReadFloat(u"B", 0), 20);
    r->LeaveNode();
    std::unique_ptr<CNdLoadStoreAble> loaded(nd::LoadGraphicObject(*r, u"O", &CObject::classCObject));
    auto* line = dynamic_cast<CNdLine*>(loaded.get());
    ASSERT_NE(line, nullptr);
    ExpectLine(*line, {50, 40, 10, 20}, "loaded");
    EXPECT_EQ(ndtest::Dump(*line), ndtest::Dump(l));

    // The earlier class name loads as a line too.
    auto old = ndtest::OpenArchive(GetParam(), ndtest::WriteArchive(GetParam(), [](nd::CNdObjAr& a) {
        // Only the class name and the four edges are written. That is enough for the loader to
        // produce a line with those end points.
        a.EnterNode(u"O");
        a.WriteClassName(u"CLine");
        a.WriteFloat(u"L", 100);
        a.WriteFloat(u"T", 50);
        a.WriteFloat(u"R", 20);
        a.WriteFloat(u"B", 80);
        a.LeaveNode();
    }));
    std::unique_ptr<CNdLoadStoreAble> fromOld(nd::LoadGraphicObject(*old, u"O", &CObject::classCObject));
    ASSERT_NE(dynamic_cast<CNdLine*>(fromOld.get()), nullptr);
    ExpectLine(static_cast<CNdLine&>(*fromOld), {100, 50, 20, 80}, "earlier name");
}

INSTANTIATE_TEST_SUITE_P(Encodings, LineStorageTest, ::testing::Values(Enc::Bin, Enc::Xml),
                         [](const auto& info) { return std::string(ndtest::EncName(info.param)); });

// The record is checked byte by byte. Reading it back consumes every byte, and writing the read
// object again reproduces the same bytes.
TEST_F(LineTest, CompiledRecordCarriesTheDirection) {
    TestLine l({100, 50, 20, 80});
    const std::vector<uint8_t> bytes = ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&l); });
    ExpectLine(l, {100, 50, 20, 80}, "after writing");
    // After the class tag, the rectangle as top, left, bottom, right: start y, start x, end y, end x.
    nd::ByteReader rd(bytes);
    // Skips the class tag that comes before the coordinates; its length is six plus the length of
    // the class name.
    rd.Skip(6 + std::strlen("CNdLine"));
    EXPECT_EQ(rd.I16(), 50);
    EXPECT_EQ(rd.I16(), 100);
    EXPECT_EQ(rd.I16(), 80);
    EXPECT_EQ(rd.I16(), 20);

    CArchive in(bytes);
    std::unique_ptr<CNdControl> read(in.ReadObjectOf<CNdControl>());
    ASSERT_NE(dynamic_cast<CNdLine*>(read.get()), nullptr);
    EXPECT_EQ(in.Remaining(), 0u);
    ExpectLine(static_cast<CNdLine&>(*read), {100, 50, 20, 80}, "read back");
    EXPECT_EQ(ndtest::Stored([&](CArchive& ar) { ar.WriteObject(read.get()); }), bytes);

    // In a whole picture as well.
    CNdPicDoc doc;
    // The coordinates are stored as 16-bit integers, so 7.5 comes back as 8 while the other end
    // points, already whole, are unchanged.
    doc.Picture.AppendObject(TestLine({7.5, 3, -2, 1}).Clone());
    CNdPicDoc back;
    nd::ReadDocStream(nd::WriteDocStream(doc), back);
    ASSERT_EQ(back.Picture.GetObjectCount(), 1);
    ExpectLine(static_cast<const CNdLine&>(*back.Picture.GetObject(0)), {8, 3, -2, 1}, "in a picture");
}

TEST_F(LineTest, ARefusedRecordLeavesTheLineWhole) {
    // 40000 exceeds the 16-bit range of 32767. Writing therefore throws PictureLimitError, and the
    // line keeps its end points.
    TestLine l({40000, 5, 10, 20});
    EXPECT_THROW(ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&l); }), nd::PictureLimitError);
    ExpectLine(l, {40000, 5, 10, 20}, "after the refusal");
}
