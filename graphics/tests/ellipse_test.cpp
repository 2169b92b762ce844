// Ellipses: the path's rounding, both drawing branches, the hit region, copies and both
// storage forms (an ellipse stores exactly as a control).
#include <gtest/gtest.h>

#include "compiled_test_util.h"
#include "graphic_test_util.h"
#include "nd/CNdEllipse.h"
#include "nd/CAniHide.h"
#include "shape_test_util.h"

namespace {

using ndtest::Dump;
using ndtest::Enc;

using ndtest::TrueColourDC;

class EllipseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

class EllipseStorage : public ::testing::TestWithParam<Enc> {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

// A clone must dump identically yet hold its own link object, which the differing link pointers
// show.
TEST_F(EllipseTest, TypeAndCopies) {
    CNdEllipse e(1, 2, 30, 40);
    EXPECT_EQ(e.GetTypeInfo().TypeId, OT_Ellipse);
    EXPECT_EQ(e.GetTypeInfo().FamilyId, 2);
    EXPECT_EQ(nd::UString(e.GetTypeInfo().Name), u"椭圆");
    EXPECT_TRUE(e.GetCaps()[ObjCap::hasBrush]);
    EXPECT_EQ(e.Right, 30);
    e.SetName(u"灯");
    e.Pen = CNdPen(PS_Dot, 2, 0x0102);
    e.SetLink(new CAniHide);
    std::unique_ptr<CNdEllipse> c(e.Clone());
    EXPECT_STREQ(c->GetRuntimeClass()->m_lpszClassName, "CNdEllipse");
    EXPECT_EQ(Dump(*c), Dump(e));
    EXPECT_NE(c->GetLink(LS_Hide), e.GetLink(LS_Hide));
}

// Worked values: 0.5 becomes 1, 1.4 becomes 1, 20.5 becomes 21 and 11.5 becomes 12; -0.5 becomes
// -1, -1.5 becomes -2 and 9.49 becomes 9.
TEST_F(EllipseTest, PathRoundsEveryEdgeHalfAwayFromZero) {
    struct Case {
        double l, t, r, b;
        float x, y, right, bottom;
    } cases[] = {
        {0.5, 1.4, 20.5, 11.5, 1, 1, 21, 12},
        {-0.5, -1.5, 9.49, 3, -1, -2, 9, 3},
    };
    for (const Case& c : cases) {
        CNdEllipse e;
        e.SetRect(c.l, c.t, c.r, c.b);
        const nd::draw::RectF b = e.GetPath()->GetBounds();
        EXPECT_NEAR(b.x, c.x, 0.01);
        EXPECT_NEAR(b.y, c.y, 0.01);
        EXPECT_NEAR(b.Right(), c.right, 0.01);
        EXPECT_NEAR(b.Bottom(), c.bottom, 0.01);
    }
}

TEST_F(EllipseTest, DrawingTruncatesTheEdgesAndFillsGradientsFirst) {
    CNdEllipse e;
    // Drawn backwards; truncates to 40, 30, 0, 1.
    e.Left = 40.9;
    e.Top = 30.5;
    e.Right = -0.9;
    e.Bottom = 1.9;
    e.Brush.SetGradient(5, 0x0000FF, 0x00FF00);

    // The palette DC gets a single ellipse with the unordered edges and no gradient fill.
    ndtest::RecordingDC palette;
    e.DrawShape(palette);
    EXPECT_EQ(palette.log, (std::vector<std::string>{"ellipse 40,30,0,1"}));

    TrueColourDC dc;
    e.DrawShape(dc);
    // On the true-colour DC the gradient is stretched first over the normalised edges, at (0,1)
    // with width 40 and height 29; the brush is swapped, the ellipse is drawn, and the brush is
    // restored.
    EXPECT_EQ(dc.log, (std::vector<std::string>{"stretch 0,1,40,29", "brush 1 0", "ellipse 0,1,40,30", "brush 0 9"}));
    // Drawing leaves the stored fractional edges untouched.
    EXPECT_EQ(e.Left, 40.9);

    // The whole frame: brush and pen selected, the shape, both selected back.
    e.Brush.FStyle = 0;
    TrueColourDC frame;
    e.Draw(frame);
    ASSERT_EQ(frame.log.size(), 6u);
    EXPECT_EQ(frame.log[3], "ellipse 40,30,0,1");
}

TEST_F(EllipseTest, HitRegionIsTheEllipse) {
    CNdEllipse e;
    e.SetRect(0.5, 0.5, 100.5, 50.4);  // rounds to 1, 1, 101, 50
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {
        {51, 25, true}, {3, 25, true},   {99, 25, true},  {51, 2, true},  {51, 48, true},
        {1, 1, false},  {100, 1, false}, {1, 49, false},  {100, 49, false},
        {0, 25, false}, {101, 25, false}, {51, 0, false}, {51, 50, false},
    };
    // The centre is (51,25). The corners of the bounding box and the points just outside each edge
    // must miss; points 2 pixels inside the edges must hit.
    for (const Case& c : cases) EXPECT_EQ(e.PtInRect(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_P(EllipseStorage, StoresAndCompilesExactlyAsAControl) {
    CNdEllipse e(10, 20, 110, 70);
    e.SetName(u"指示灯");
    e.Brush.SetGradient(2, 0x112233, 0x445566);
    e.Pen = CNdPen(PS_Dash, 1, 0x01000007);
    const auto read = ndtest::StoredAndLoaded(GetParam(), e);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Dump(*read), Dump(e));

    // The same keys as the control part alone.
    CNdControl asControl;
    // The qualified CopyFrom copies only the control part, so equal child dumps show the ellipse
    // writes no keys of its own.
    asControl.CNdControl::CopyFrom(&e);
    EXPECT_EQ(ndtest::DumpChild(e), ndtest::DumpChild(asControl));

    // The compiled record: the control part and nothing after it.
    CNdEllipse fresh;
    ndtest::Expect expect;
    expect.NewClass("CNdEllipse");
    expect.DefaultControl(0);
    // A default ellipse compiles to the class tag and a default control part with brush style 0,
    // and nothing more.
    EXPECT_EQ(ndtest::Hex(ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&fresh); })), ndtest::Hex(expect.data()));

    const std::vector<uint8_t> record = ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&e); });
    CArchive rin(record);
    std::unique_ptr<CNdEllipse> compiled(rin.ReadObjectOf<CNdEllipse>());
    ASSERT_TRUE(compiled);
    // Nothing may remain after the record, so reading it consumed exactly what was written.
    EXPECT_EQ(rin.Remaining(), 0u);
    EXPECT_EQ(compiled->Right, 110);
    EXPECT_EQ(*compiled->GetName(), u"指示灯");
    EXPECT_EQ(compiled->Brush, e.Brush);
}

INSTANTIATE_TEST_SUITE_P(Encodings, EllipseStorage, ::testing::Values(Enc::Bin, Enc::Xml),
                         [](const auto& info) { return std::string(ndtest::EncName(info.param)); });

}  // namespace
