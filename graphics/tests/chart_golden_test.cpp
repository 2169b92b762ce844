// Compiled records of trends and window elements, hand-encoded field by field, and what the
// runtime's reader makes of them.
#include <gtest/gtest.h>

#include "chart_fakes.h"
#include "compiled_test_util.h"
#include "frm_reader.h"
#include "nd/CNdAlarmWin.h"
#include "nd/CNdEventWin.h"
#include "nd/CNdTrend.h"
#include "nd/GraphicClasses.h"

namespace {

using ndtest::Expect;

// Pen record: width, then style, each 16 bits, then a 32-bit colour, 8 bytes in all.
void Pen(Expect& e, int16_t width, int16_t style, uint32_t colour) {
    e.I16(width);
    e.I16(style);
    e.U32(colour);
}

// Plain brush with style 0, written in the field order of the brush case in compiled_golden_test:
// style, colour, hatch, gradient and two gradient colours.
void Brush(Expect& e, uint32_t colour) {
    e.I16(0);
    e.U32(colour);
    e.I16(0);
    e.I32(0);
    e.U32(0xFFFFFF);
    e.U32(0);
}

// Font record in the field order of the font case in compiled_golden_test. Here size 14, width 0,
// weight 400 and charset 1 are fixed, and only colour and style vary.
void Font(Expect& e, uint32_t colour, uint8_t style = 0) {
    e.U8(style);
    e.I16(14);
    e.I16(0);
    e.I16(400);
    e.U8(1);
    e.ShortText(u"宋体");
    e.U32(colour);
}

// The control part of an element at (10, 20) - (210, 120) with the given brush colour.
void Control(Expect& e, uint32_t brush, nd::UStringView name) {
    // Edges are written as 16-bit numbers in the order top, left, bottom, right, the same order as
    // the rectangle case in compiled_golden_test.
    e.I16(20), e.I16(10), e.I16(120), e.I16(210);
    Pen(e, 1, 0, 0);
    Brush(e, brush);
    e.ShortText(name);
    e.I32(0);
    e.U16(0);
    e.U16(0);
}

// Gives the four grid pens distinct colours so the record shows which pen lands in which field.
// ChartStart is fixed at 1000 because the round trip below sets it to 1000 again on the object
// read back.
template <class T>
std::unique_ptr<T> Trend() {
    auto t = std::make_unique<T>(10, 20, 210, 120);
    t->SetName(nd::UString(u"t"));
    t->ChartStart = 1000;
    t->MaXPen.Color = 0x111111;
    t->MaYPen.Color = 0x222222;
    t->MiXPen.Color = 0x333333;
    t->MiYPen.Color = 0x444444;
    t->UserGroup = 2;
    return t;
}

// The shared trend record after the control part. Only two fields differ between the cases: chart
// length and x style are 20 and 3 for the real-time trend, and 3600 and 34 for the history trend.
void TrendRecord(Expect& e, int32_t chartLen, uint8_t xStyle) {
    Control(e, 0x808080, u"t");
    e.I32(10), e.I32(20), e.I32(210), e.I32(120);
    e.U8(0);
    e.I16(2), e.U16(5);
    e.I32(3), e.I32(3), e.I32(2), e.I32(2);
    e.U16(3), e.U16(3);
    e.U8(0);
    Pen(e, 1, 0, 0);
    Brush(e, 0x808080);
    Pen(e, 1, 0, 0x00FFFF);
    // The grid pens come in the order MaX, MaY, MiX, MiY, with styles 0, 0, 2 and 2.
    Pen(e, 1, 0, 0x111111), Pen(e, 1, 0, 0x222222), Pen(e, 1, 2, 0x333333), Pen(e, 1, 2, 0x444444);
    Font(e, 0x0000FF);
    Font(e, 0x7F0000);
    e.F32(0.0f), e.F32(100.0f);
    // ChartStart, then the chart length; the reader reports the length as span.
    e.U32(1000), e.U32(uint32_t(chartLen));
    e.U8(xStyle), e.U8(1), e.U8(1), e.U8(3), e.U8(1), e.U8(0), e.U8(0);
    e.I16(2);
}

void WindowColours(Expect& e) {
    e.U32(0xC0C0C0), e.U32(0xFFFFFF), e.U32(0x808080), e.U32(0x800000), e.U32(0xFFFFFF);
}

// make builds the element, expect encodes its record by hand, and read checks fields under the
// names the runtime reader gives them.
struct Golden {
    const char* name;
    std::function<std::unique_ptr<CNdControl>()> make;
    std::function<void(Expect&)> expect;
    std::function<void(const ndtest::RtObject&)> read;
};

const Golden kGolden[] = {
    {"real-time trend with two curves",
     [] {
         auto t = Trend<CNdRealTrend>();
         t->Interval = 2;
         t->Curves.resize(2);
         t->Curves[0].Var.SetExpression(u"a");
         t->Curves[1].Pen = CNdPen(PS_Dash, 1, 0x0000FF);
         t->Curves[1].Var.SetExpression(u"b*2");
         return std::unique_ptr<CNdControl>(std::move(t));
     },
     [](Expect& e) {
         e.NewClass("CNdRealTrend");
         TrendRecord(e, 20, 3);
         // Interval is written in 32 bits; then come the curve count in 16 bits and each curve's
         // pen and expression.
         e.U32(2);
         e.U16(2);
         Pen(e, 1, 0, 0);
         e.Expr(u"a");
         // The PS_Dash pen of the second curve is written as style 1.
         Pen(e, 1, 1, 0x0000FF);
         e.Expr(u"b*2");
     },
     [](const ndtest::RtObject& o) {
         EXPECT_EQ(o.f.at("interval"), 2);
         EXPECT_EQ(o.f.at("curves"), 2);
         EXPECT_EQ(o.f.at("curve1.color"), 0x0000FF);
         ASSERT_EQ(o.children.size(), 2u);
         EXPECT_EQ(o.children[1].texts.at(0), u"b*2");
         // The editor's pen of the horizontal major lines is the runtime's "Y major" pen.
         EXPECT_EQ(o.f.at("ymajor.color"), 0x111111);
         EXPECT_EQ(o.f.at("xmajor.color"), 0x222222);
         EXPECT_EQ(o.f.at("reserved16"), 2) << "the runtime reads the access group as reserved";
         EXPECT_EQ(o.f.at("span"), 20);
     }},
    {"history trend",
     [] {
         auto t = Trend<CNdHisTrend>();
         t->Curves.resize(1);
         t->Curves[0].Var.SetExpression(u"温度");
         return std::unique_ptr<CNdControl>(std::move(t));
     },
     [](Expect& e) {
         e.NewClass("CNdHisTrend");
         // The history trend's x style 34 is what the reader reports as timeFormat.
         TrendRecord(e, 3600, 34);
         e.U16(1);
         Pen(e, 1, 0, 0);
         e.Expr(u"温度");
     },
     [](const ndtest::RtObject& o) {
         // A history record has no interval field, so the reader reports none.
         EXPECT_EQ(o.f.count("interval"), 0u);
         EXPECT_EQ(o.children.at(0).texts.at(0), u"温度");
         EXPECT_EQ(o.f.at("timeFormat"), 34);
     }},
    {"alarm window naming no group, three columns",
     [] {
         auto a = std::make_unique<CNdAlarmWin>(10, 20, 210, 120);
         a->Format.WinType = 2;
         a->Format.GroupName = u"nope";
         a->Format.ColCount = 3;
         // The column order fills the first three of 14 slots, and the remaining slots are written
         // as -1.
         a->Format.Ord[0] = 13, a->Format.Ord[1] = 1, a->Format.Ord[2] = 3;
         a->WinID = 5;
         return std::unique_ptr<CNdControl>(std::move(a));
     },
     [](Expect& e) {
         e.NewClass("CNdAlarmWin");
         Control(e, 0xFFFFFF, u"");
         e.U16(5);
         // With the fake project's empty group list, "nope" resolves to -1, which is written in
         // the fifth field and read back as group -1.
         e.I16(2), e.I16(127), e.U16(0xFFFF), e.U16(0xFFFF), e.I16(-1), e.I16(0), e.I16(0), e.I16(3);
         WindowColours(e);
         e.U8(18);
         Font(e, 0xFF0000), Font(e, 0x0000FF), Font(e, 0x008000), Font(e, 0);
         // Fourteen fields of 80 come before the column order.
         for (int i = 0; i < 14; ++i) e.I16(80);
         e.I16(13), e.I16(1), e.I16(3);
         for (int i = 3; i < 14; ++i) e.I16(-1);
     },
     [](const ndtest::RtObject& o) {
         EXPECT_EQ(o.f.at("shown"), 3);
         EXPECT_EQ(o.f.at("field0"), 13);
         EXPECT_EQ(o.f.at("spare"), 3);
         EXPECT_EQ(int16_t(o.f.at("group")), -1);
         EXPECT_EQ(o.f.at("options"), 127);
     }},
    {"alarm window without a group",
     [] {
         auto a = std::make_unique<CNdAlarmWin>(10, 20, 210, 120);
         // With no group name and no column count, the group index is 0 and all 14 columns are
         // written in the order 0 to 13.
         a->Format.WinType = 1;
         return std::unique_ptr<CNdControl>(std::move(a));
     },
     [](Expect& e) {
         e.NewClass("CNdAlarmWin");
         Control(e, 0xFFFFFF, u"");
         e.U16(0);
         e.I16(1), e.I16(127), e.U16(0xFFFF), e.U16(0xFFFF), e.I16(0), e.I16(0), e.I16(0), e.I16(14);
         WindowColours(e);
         e.U8(18);
         Font(e, 0xFF0000), Font(e, 0x0000FF), Font(e, 0x008000), Font(e, 0);
         for (int i = 0; i < 14; ++i) e.I16(80);
         for (int i = 0; i < 14; ++i) e.I16(int16_t(i));
     },
     [](const ndtest::RtObject& o) {
         EXPECT_EQ(o.f.at("shown"), 14);
         EXPECT_EQ(o.f.at("group"), 0);
         EXPECT_EQ(o.f.at("mode"), 1);
     }},
    {"event window",
     [] {
         auto w = std::make_unique<CNdEventWin>(10, 20, 210, 120);
         w->Format.ColCount = 2;
         w->Format.Ord[0] = 3, w->Format.Ord[1] = 1;
         w->Format.UserGroup = 4;
         return std::unique_ptr<CNdControl>(std::move(w));
     },
     [](Expect& e) {
         e.NewClass("CNdEventWin");
         Control(e, 0xFFFFFF, u"");
         e.U16(0);
         // Access group 4 and the column count 2 end the event window's shorter header. This
         // window has six fonts and nine column slots, where the alarm windows have four and
         // fourteen.
         e.I16(63), e.U16(0xFFFF), e.I16(4), e.I16(2);
         WindowColours(e);
         e.U8(34);
         Font(e, 0x0000FF), Font(e, 0xFF0000), Font(e, 0x008000), Font(e, 0), Font(e, 0), Font(e, 0);
         for (int i = 0; i < 9; ++i) e.I16(80);
         e.I16(3), e.I16(1);
         for (int i = 2; i < 9; ++i) e.I16(-1);
     },
     [](const ndtest::RtObject& o) {
         EXPECT_EQ(o.f.at("shown"), 2);
         EXPECT_EQ(o.f.at("access"), 4);
         EXPECT_EQ(o.f.at("font0.color"), 0x0000FF);
     }},
};

class ChartGolden : public ::testing::TestWithParam<Golden> {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

TEST_P(ChartGolden, BytesAndTheRuntimeReader) {
    const Golden& g = GetParam();
    // The fake project in this scope lists no alarm groups, which decides the group index written
    // for each alarm window.
    ndtest::ChartServicesScope s;
    auto obj = g.make();
    Expect e;
    g.expect(e);
    // The archive writes the class tag that NewClass encodes in the expected bytes.
    const std::vector<uint8_t> bytes = ndtest::Stored([&](CArchive& ar) { ar.WriteObject(obj.get()); });
    // Comparing hex strings makes a failure show the bytes that differ.
    EXPECT_EQ(ndtest::Hex(bytes), ndtest::Hex(e.data())) << g.name;
    ndtest::FrmReader reader(bytes);
    const ndtest::RtObject o = reader.Object();
    // The reader must use up the record exactly, so a field that was added or dropped shows as a
    // failure here.
    EXPECT_TRUE(reader.AtEnd()) << g.name;
    EXPECT_EQ(o.cls, obj->GetRuntimeClass()->m_lpszClassName);
    g.read(o);
    // The model reads its own record back to the same bytes.
    CArchive in(bytes);
    std::unique_ptr<CObject> back(in.ReadObject(nullptr));
    ASSERT_NE(back, nullptr) << g.name;
    auto* c = dynamic_cast<CNdControl*>(back.get());
    ASSERT_NE(c, nullptr);
    if (auto* t = dynamic_cast<CNdTrend*>(c)) t->ChartStart = 1000;
    // The group's name is not in the record; the index is refreshed from it.
    if (auto* a = dynamic_cast<CNdAlarmWin*>(c)) a->Format.GroupName = dynamic_cast<CNdAlarmWin&>(*obj).Format.GroupName;
    EXPECT_EQ(ndtest::Hex(ndtest::Stored([&](CArchive& ar) { ar.WriteObject(c); })), ndtest::Hex(bytes)) << g.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChartGolden, ::testing::ValuesIn(kGolden));

}  // namespace
