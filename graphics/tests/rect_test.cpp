// Rectangles: corner sizes and their clamping, scaling, the path, both drawing branches, the hit
// region, the geometry snapshot, and both storage forms.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include <unistd.h>

#include "compiled_test_util.h"
#include "graphic_test_util.h"
#include "nd/CChooser.h"
#include "nd/CNdEllipse.h"
#include "nd/CNdRndRect.h"
#include "nd/CNdPicDoc.h"
#include "nd/CompiledPicture.h"
#include "nd/CompiledRecord.h"
#include "nd/Palette.h"
#include "nd/codepage.h"
#include "nd/test/tempdir.h"
#include "shape_test_util.h"

namespace {

using ndtest::Dump;
using ndtest::Enc;
using ndtest::Expect;
using ndtest::Stored;

using ndtest::TrueColourDC;

class RectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

TEST_F(RectTest, TypeAndCapabilities) {
    CNdRndRect r;
    EXPECT_EQ(r.GetTypeInfo().TypeId, OT_Rect);
    EXPECT_EQ(r.GetTypeInfo().FamilyId, 5);
    EXPECT_EQ(nd::UString(r.GetTypeInfo().Name), u"矩形");
    EXPECT_TRUE(r.GetCaps()[ObjCap::hasPen]);
    EXPECT_TRUE(r.GetCaps()[ObjCap::hasBrush]);
    EXPECT_STREQ(r.GetRuntimeClass()->m_lpszClassName, "CNdRndRect");
    EXPECT_EQ(r.GetRuntimeClass()->m_wSchema, 100u);
}

TEST_F(RectTest, CornerSizesAreKeptWithinTheRectangle) {
    struct Case {
        double value, width, height;  // value set as both sizes on a rectangle of that size
        double rndW, rndH;
    } cases[] = {
        {40, 100, 50, 40, 40},
        {500, 100, 50, 100, 50},
        {-3, 100, 50, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 100, 50, 0, 0},
        {10, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CNdRndRect r(0, 0, c.width, c.height);
        r.SetRndW(c.value);
        r.SetRndH(c.value);
        EXPECT_EQ(r.GetRndW(), c.rndW);
        EXPECT_EQ(r.GetRndH(), c.rndH);
    }
    // A rectangle drawn from right to left still has its width.
    CNdRndRect backwards(100, 50, 0, 0);
    backwards.SetRndW(30);
    EXPECT_EQ(backwards.RndW, 30);
}

TEST_F(RectTest, CopiesClampTheCornersToTheCopiedRectangle) {
    CNdRndRect big(0, 0, 200, 200);
    big.SetRndW(150);
    big.SetRndH(120);
    big.SetName(u"框");
    big.Pen = CNdPen(PS_Dash, 3, 0x123456);
    CNdRndRect small(0, 0, 10, 10);
    small.AssignFrom(&big);  // takes the rectangle first, so the sizes fit
    EXPECT_EQ(small.RndW, 150);
    EXPECT_EQ(*small.GetName(), u"框");

    std::unique_ptr<CNdRndRect> clone(big.Clone());
    EXPECT_EQ(Dump(*clone), Dump(big));

    // A chooser copies as a chooser; a plain control copies the control part only.
    CChooser chooser(5, 5);
    chooser.SetRect(0, 0, 40, 30);
    chooser.SetRndW(8);
    std::unique_ptr<CChooser> c2(chooser.Clone());
    EXPECT_STREQ(c2->GetRuntimeClass()->m_lpszClassName, "CChooser");
    EXPECT_EQ(c2->RndW, 8);
    EXPECT_EQ(c2->Pen.Style, PS_Dot);

    CNdEllipse e(1, 2, 3, 4);
    CNdRndRect r(0, 0, 100, 100);
    r.RndW = 20;
    r.CopyFrom(&e);
    EXPECT_EQ(r.Right, 3);
    EXPECT_EQ(r.RndW, 20);
}

TEST_F(RectTest, ScalingScalesTheCornersUnlessLocked) {
    struct Case {
        const char* name;
        NdDRect from, to;
        int32_t lock;
        double rndW, rndH;
        double right;
    } cases[] = {
        {"double the width", {0, 0, 100, 50}, {0, 0, 200, 50}, 0, 40, 10, 200},
        {"half the height", {0, 0, 100, 50}, {0, 0, 100, 25}, 0, 20, 5, 100},
        {"a frame of half a pixel counts as one", {0, 0, 0.5, 50}, {0, 0, 3, 50}, 0, 60, 10, 150},
        {"locked", {0, 0, 100, 50}, {0, 0, 300, 150}, 1, 20, 10, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNdRndRect r(0, 0, 100, 50);
        r.RndW = 20;
        r.RndH = 10;
        r.isLock = c.lock;
        r.ScaleRect(c.from, c.to);
        EXPECT_DOUBLE_EQ(r.RndW, c.rndW);
        EXPECT_DOUBLE_EQ(r.RndH, c.rndH);
        EXPECT_DOUBLE_EQ(r.Right, c.right);
    }
    // Scaling does not clamp: the corners may outgrow a rectangle that stays.
    CNdRndRect r(0, 0, 10, 10);
    r.RndW = 8;
    r.RndH = 8;
    r.ScaleRect({0, 0, 10, 10}, {0, 0, 10, 10});
    EXPECT_EQ(r.RndW, 8);
}

TEST_F(RectTest, PathIsRoundedOnlyWhenBothCornersAreAboveZero) {
    CNdRndRect r(10.5, 20.4, 110.5, 80.6);  // rounds to 11, 20, 111, 81
    r.RndW = 20;
    r.RndH = 0;
    auto plain = r.GetPath();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->PointCount(), 4);
    const nd::draw::RectF b = plain->GetBounds();
    EXPECT_FLOAT_EQ(b.x, 11);
    EXPECT_FLOAT_EQ(b.y, 20);
    EXPECT_FLOAT_EQ(b.Right(), 111);
    EXPECT_FLOAT_EQ(b.Bottom(), 81);
    EXPECT_EQ(r.RndW, 20);  // kept for later

    r.RndH = 10;
    auto rounded = r.GetPath();
    EXPECT_GT(rounded->PointCount(), 4);
    const nd::draw::RectF rb = rounded->GetBounds();
    EXPECT_NEAR(rb.x, 11, 0.01);
    EXPECT_NEAR(rb.Bottom(), 81, 0.01);
    // The top-left corner point itself lies outside the rounded figure.
    EXPECT_NE(rounded->Points().front(), (nd::draw::PointF{11, 20}));
}

TEST_F(RectTest, DrawingTakesTheGradientBranchOnlyOnTrueColourDevices) {
    CNdRndRect r(110.5, 20.5, 10.4, 80);  // drawn backwards: rounds to 111, 21, 10, 80
    r.RndW = 12.5;
    r.RndH = 7.4;
    r.Brush.SetGradient(3, 0x0000FF, 0x00FF00);

    ndtest::RecordingDC palette;  // reports no true colour: the plain rounded rectangle
    r.DrawShape(palette);
    EXPECT_EQ(palette.log, (std::vector<std::string>{"roundrect 111,21,10,80 13,7"}));

    TrueColourDC dc;
    r.DrawShape(dc);
    // The fill came first (the painter), then the outline over it with the null brush, and the
    // brush the element had is selected back.
    EXPECT_EQ(dc.log, (std::vector<std::string>{"stretch 10,21,101,59", "brush 1 0", "roundrect 10,21,111,80 13,7",
                                                "brush 0 9"}));
    EXPECT_EQ(r.Left, 110.5);  // drawing left the element as it was

    r.Brush.FStyle = 0;
    TrueColourDC solid;
    r.DrawShape(solid);
    EXPECT_EQ(solid.log, (std::vector<std::string>{"roundrect 111,21,10,80 13,7"}));

    // A fill style left on a hollow or hatched brush paints no gradient: the plain brush draws.
    for (uint32_t style : {uint32_t(BS_Hollow), uint32_t(BS_Hatched)}) {
        r.Brush.SetGradient(3, 0x0000FF, 0x00FF00);
        r.Brush.BStyle = style;
        TrueColourDC plain;
        r.DrawShape(plain);
        EXPECT_EQ(plain.log, (std::vector<std::string>{"roundrect 111,21,10,80 13,7"})) << style;
    }
}

// The surface path fills the shape's path, then outlines it; palette colours are resolved for
// drawing only, and nothing stored changes.
TEST_F(RectTest, ShapesDrawOnTheGraphicsSurface) {
    const std::string resolved = std::to_string(nd::PaletteEntry(4));
    struct Case {
        const char* name;
        std::function<CNdControl*()> make;
        std::vector<std::string> log;
    } cases[] = {
        {"rounded, palette fill", [] {
             auto* r = new CNdRndRect(0, 0, 100, 50);
             r->RndW = 10;
             r->RndH = 10;
             r->Brush.BColor = 0x01000004;
             return r;
         }, {"fill " + resolved, "outline 0 1 0"}},
        {"hollow", [] {
             auto* r = new CNdRndRect(0, 0, 100, 50);
             r->Brush.BStyle = BS_Hollow;
             r->Pen = CNdPen(PS_Dash, 2, 0x0000FF);
             return r;
         }, {"outline 255 2 1"}},
        {"gradient ellipse without a pen", [] {
             auto* e = new CNdEllipse(0, 0, 40, 40);
             e->Brush.SetGradient(7, 0x0000FF, 0x00FF00);
             e->Pen.Style = PS_Null;
             return e;
         }, {"fill gradient"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CNdControl> obj(c.make());
        const std::string before = Dump(*obj);
        ndtest::RecordingGraphics g;
        obj->DrawPlus(g);
        EXPECT_EQ(g.log, c.log);
        EXPECT_EQ(Dump(*obj), before);
    }
}

TEST_F(RectTest, HitRegionTruncatesAndSquaresCornersWhenEitherSizeIsZero) {
    struct Case {
        double rndW, rndH;
        int x, y;
        bool hit;
    } cases[] = {
        {20, 0, 10, 10, true},    // square corners, the corner pixel belongs
        {0, 20, 10, 10, true},
        {40, 40, 10, 10, false},  // cut off by the rounding
        {40, 40, 12, 30, true},   // on the left edge away from the corners
        {40, 40, 60, 35, true},
        {40, 40, 110, 35, false},  // right edge is exclusive (110.9 truncates to 110)
        {40, 40, 9, 35, false},
        {40, 40, 60, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rndW << "x" << c.rndH << " at " << c.x << "," << c.y);
        CNdRndRect r(10.9, 10.2, 110.9, 60.7);
        r.RndW = c.rndW;
        r.RndH = c.rndH;
        EXPECT_EQ(r.PtInRect(c.x, c.y), c.hit);
    }
}

TEST_F(RectTest, GeometrySnapshotRestoresByWhatWasSaved) {
    CNdRndRect r(0, 0, 100, 50);
    r.RndW = 20;
    r.RndH = 10;
    GeometryList saved;
    r.SaveGeometry(saved);
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_NE(dynamic_cast<CNdRndRect*>(saved[0].get()), nullptr);

    r.ScaleRect({0, 0, 100, 50}, {0, 0, 300, 150});
    size_t index = 0;
    r.RestoreGeometry(saved, index);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(r.Right, 100);
    EXPECT_EQ(r.RndW, 20);
    EXPECT_EQ(r.RndH, 10);

    CNdRndRect square(0, 0, 10, 10);
    GeometryList plain;
    square.SaveGeometry(plain);
    EXPECT_EQ(plain[0]->GetRuntimeClass(), RUNTIME_CLASS(CBaseRect));

    // Entries that are not rectangle clones restore the rectangle alone; an index past the
    // list changes nothing.
    GeometryList other;
    other.push_back(std::make_unique<CBaseRect>(1, 2, 3, 4));
    other.emplace_back(new CNdEllipse(5, 6, 7, 8));
    index = 0;
    r.RestoreGeometry(other, index);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(r.Right, 3);
    EXPECT_EQ(r.RndW, 20);
    r.RestoreGeometry(other, index);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(r.Right, 7);
    EXPECT_EQ(r.RndW, 20);
    r.RestoreGeometry(other, index);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(r.Right, 7);
}

class RectStorage : public ::testing::TestWithParam<Enc> {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

TEST_P(RectStorage, CornerSizesRoundTripAsReals) {
    CNdRndRect r(1.5, 2, 101.25, 52);
    r.RndW = 12.5;
    r.RndH = 7.25;
    r.SetName(u"槽");
    r.Brush.SetGradient(4, 0x010203, 0x040506);
    const auto read = ndtest::StoredAndLoaded(GetParam(), r);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->RndW, 12.5);
    EXPECT_EQ(read->RndH, 7.25);
    EXPECT_EQ(Dump(*read), Dump(r));
    // The keys follow the control's.
    const std::string dump = Dump(r);
    const nd::UString xml = nd::DecodeText(std::span(reinterpret_cast<const uint8_t*>(dump.data()), dump.size()));
    ASSERT_NE(xml.find(u"RndH"), nd::UString::npos);
    EXPECT_LT(xml.find(u"isLock"), xml.find(u"RndW"));
    EXPECT_LT(xml.find(u"RndW"), xml.find(u"RndH"));
}

TEST_P(RectStorage, MissingCornerKeysReadAsSquare) {
    const auto read = ndtest::LoadNode<CNdRndRect>(GetParam(), [](nd::CNdObjAr& a) {
        a.EnterNode(u"O");
        a.WriteClassName(u"CNdRndRect");
        a.WriteFloat(u"R", 10);
        a.LeaveNode();
    });
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->RndW, 0);
    EXPECT_EQ(read->RndH, 0);
    EXPECT_EQ(read->Right, 10);
}

INSTANTIATE_TEST_SUITE_P(Encodings, RectStorage, ::testing::Values(Enc::Bin, Enc::Xml),
                         [](const auto& info) { return std::string(ndtest::EncName(info.param)); });

TEST_F(RectTest, CompiledRecordTruncatesTheCornersToInt16) {
    CNdRndRect r;
    r.RndW = 12.9;
    r.RndH = -7.9;
    Expect e;
    e.NewClass("CNdRndRect");
    e.DefaultControl(0);
    e.I16(12);
    e.I16(-7);
    const std::vector<uint8_t> bytes = Stored([&](CArchive& ar) { ar.WriteObject(&r); });
    EXPECT_EQ(ndtest::Hex(bytes), ndtest::Hex(e.data()));

    CArchive in(bytes);
    std::unique_ptr<CNdRndRect> read(in.ReadObjectOf<CNdRndRect>());
    ASSERT_TRUE(read);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(read->RndW, 12);
    EXPECT_EQ(read->RndH, -7);

    // A size the field cannot carry is refused rather than wrapped.
    r.RndW = 40000;
    EXPECT_THROW(Stored([&](CArchive& ar) { ar.WriteObject(&r); }), nd::PictureLimitError);
}

// Both shapes in a compiled picture file, read back by class.
TEST_F(RectTest, CompiledPictureCarriesBothShapes) {
    CNdPicDoc doc;
    doc.SetInfo(u"形状", u"", nd::NdRect{0, 0, 800, 600});
    auto* r = new CNdRndRect(10, 10, 200, 100);
    r->RndW = 20.7;
    r->RndH = 12.5;
    doc.Picture.AppendObject(r);
    doc.Picture.AppendObject(new CNdEllipse(300, 50, 400, 120));
    const nd::test::TempDir dir("nd_shapes");
    ASSERT_TRUE(SaveDocRunFile(doc, dir.UFile("shapes.frm")));
    CNdPicDoc read;
    ASSERT_TRUE(LoadDocRunFile(read, dir.UFile("shapes.frm")));
    ASSERT_EQ(read.Picture.GetObjectCount(), 2);
    auto* rr = dynamic_cast<CNdRndRect*>(read.Picture.GetObject(0));
    ASSERT_NE(rr, nullptr);
    EXPECT_EQ(rr->RndW, 20);
    EXPECT_EQ(rr->RndH, 12);
    EXPECT_EQ(rr->Right, 200);
    EXPECT_EQ(read.Picture.GetObject(1)->GetRuntimeClass(), RUNTIME_CLASS(CNdEllipse));
}

}  // namespace
