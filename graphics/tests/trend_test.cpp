// Trends: division lines, ticks, labels, layout, curve previews, copies, storage and what
// drawing leaves of the element.
#include <gtest/gtest.h>

#include <cstdlib>

#include "chart_fakes.h"
#include "graphic_test_util.h"
#include "recording_surface.h"
#include "nd/CNdTrend.h"
#include "nd/CompiledRecord.h"

namespace {

using ndtest::Enc;

// Records the texts and polylines a trend draws.
class TextDC : public ndtest::RecordingDC {
public:
    // Flags are ignored; each text is kept with the box it was drawn in, so tests can check both
    // content and position.
    int DrawText(nd::UStringView text, nd::NdRect& r, unsigned) override {
        texts.push_back({nd::UString(text), r});
        return 0;
    }
    // Each polyline is one curve preview; the points are copied because the span lives only for
    // the call.
    bool Polyline(std::span<const nd::NdPoint> pts) override {
        lines.emplace_back(pts.begin(), pts.end());
        return true;
    }
    // Only the height is set: 12, which the time-label test expects as the gap between a label's
    // two lines.
    nd::draw::TextMetrics GetTextMetrics() const override {
        nd::draw::TextMetrics m;
        m.height = 12;
        return m;
    }
    struct Text {
        nd::UString text;
        nd::NdRect rect;
    };
    std::vector<Text> texts;
    std::vector<std::vector<nd::NdPoint>> lines;
};

// Builds a trend of type T in the given box with SetDefaults applied; callers then overwrite the
// plot edges or counts they test.
template <class T>
std::unique_ptr<T> Trend(int l, int t, int r, int b) {
    RegisterGraphicClasses();
    auto tr = std::make_unique<T>();
    tr->SetRect(l, t, r, b);
    tr->SetDefaults();
    return tr;
}

// One length serves both axes and the expected offsets are measured from the plot's own edges, so
// rows and columns must agree.
struct DivisionCase {
    const char* name;
    int majors, minors, length;
    std::vector<int> major, minor;
};

// Major lines split the length into majors + 1 equal parts, truncated: 200 / 4 = 50, and 7 / 4 =
// 1.75 gives 1, 3, 5. Minor lines split each major interval by its own width. In "uneven
// intervals" 13 / 2 = 6.5 puts the major at 6, then 6 / 3 gives 2, 4 and 7 / 3 gives 8, 10. Across
// 100, 25 / 3 ≈ 8.33 gives the minors 8, 16.
const DivisionCase kDivisions[] = {
    {"defaults across 200", 3, 2, 200, {50, 100, 150}, {16, 33, 66, 83, 116, 133, 166, 183}},
    {"defaults across 100", 3, 2, 100, {25, 50, 75}, {8, 16, 33, 41, 58, 66, 83, 91}},
    {"three over 7", 3, 0, 7, {1, 3, 5}, {}},
    {"three over 5 do not fit", 3, 2, 5, {}, {}},
    {"uneven intervals", 1, 2, 13, {6}, {2, 4, 8, 10}},
    {"minor lines stop at the first interval too narrow", 2, 2, 11, {3, 7}, {}},
    {"no majors, no minors", 0, 2, 200, {}, {}},
};

class Divisions : public ::testing::TestWithParam<DivisionCase> {};

TEST_P(Divisions, RowsAndColumns) {
    const DivisionCase& c = GetParam();
    auto t = Trend<CNdHisTrend>(0, 0, 10, 10);
    // The plot starts at 10 and 20, yet the expected offsets carry neither, so they are relative
    // to the plot.
    t->intL = 10, t->intR = 10 + c.length, t->intT = 20, t->intB = 20 + c.length;
    t->MaX = t->MaY = c.majors;
    t->MiX = t->MiY = c.minors;
    EXPECT_EQ(t->MajorColumnOffsets(), c.major) << c.name;
    EXPECT_EQ(t->MajorRowOffsets(), c.major) << c.name;
    EXPECT_EQ(t->MinorColumnOffsets(), c.minor) << c.name;
    EXPECT_EQ(t->MinorRowOffsets(), c.minor) << c.name;
    // Other styles and the null pen draw no division lines.
    t->MaYPen.Style = PS_Null;
    EXPECT_TRUE(t->MajorColumnOffsets().empty());
    t->AxStyle = 1;
    EXPECT_TRUE(t->MajorRowOffsets().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Divisions, ::testing::ValuesIn(kDivisions));

TEST(TrendDraw, MajorRowsAcrossThePlot) {
    auto t = Trend<CNdRealTrend>(0, 0, 220, 120);
    t->intL = 10, t->intT = 10, t->intR = 210, t->intB = 110;
    t->Pen.Width = 4;  // q = 3
    t->MaX = 0, t->MiY = 0;
    ndtest::RecordingDC dc;
    t->DrawMajorRows(dc);
    // Rows come at 10 + 100 / 4 = 35, then 60 and 85. MaX = 0 does not stop them, and each line is
    // held 3 pixels inside the plot at both ends, from 13 to 207.
    const std::vector<std::string> want = {"move 13,35", "line 207,35", "move 13,60", "line 207,60", "move 13,85",
                                           "line 207,85"};
    std::vector<std::string> got;
    for (const std::string& s : dc.log)
        if (s.rfind("move", 0) == 0 || s.rfind("line", 0) == 0) got.push_back(s);
    EXPECT_EQ(got, want);
}

TEST(TrendDraw, TickMarksWhereTheyFit) {
    auto t = Trend<CNdRealTrend>(0, 0, 100, 100);
    t->intL = 0, t->intT = 0, t->intR = 100, t->intB = 5;
    t->AxStyle = 1;
    t->MarkLen = 4;
    t->MaX = 3, t->MaY = 3;
    ndtest::RecordingDC dc;
    // Each column tick runs from intB + MarkLen to intB − MarkLen, that is 5 + 4 = 9 to 5 − 4 = 1,
    // at 100 / 4 = 25, 50 and 75.
    t->DrawAxes(dc);
    // Columns fit (100 / 4 = 25), rows do not (5 / 4 = 1).
    const std::vector<std::string> want = {"move 25,9", "line 25,1", "move 50,9", "line 50,1", "move 75,9",
                                           "line 75,1"};
    std::vector<std::string> got;
    for (const std::string& s : dc.log)
        if (s.rfind("move", 0) == 0 || s.rfind("line", 0) == 0) got.push_back(s);
    EXPECT_EQ(got, want);
}

TEST(TrendSplit, EvenPositions) {
    // On success the positions replace the vector. A count of 0 or less gives one midpoint, 10 / 2
    // = 5, and 2 over 4 gives 1.33 and 2.67, truncated to 1 and 2. Three over 5 is refused and the
    // vector keeps its seed of 9.
    struct Case {
        int n, length;
        bool ok;
        std::vector<int> pos;
    } cases[] = {{3, 200, true, {50, 100, 150}}, {0, 10, true, {5}}, {-4, 10, true, {5}}, {3, 5, false, {9}},
                 {2, 4, true, {1, 2}}};
    for (const Case& c : cases) {
        std::vector<int> p{9};
        EXPECT_EQ(CBaseTrend::SplitEvenly(p, c.n, c.length), c.ok) << c.n << " " << c.length;
        EXPECT_EQ(p, c.pos) << c.n << " " << c.length;
    }
}

struct LabelCase {
    const char* name;
    int labels;
    std::vector<std::pair<const char16_t*, int>> want;  // text, baseline
};

// Values run from 0 to 100 with three integer digits and one decimal. Each baseline is the label's
// height on the 10..110 plot plus 6: the middle 60 gives 66 and the bottom 110 gives 116. A third
// of the way up, 110 − 33.3 + 6 ≈ 82.7 rounds to 83.
const LabelCase kLabels[] = {
    {"one label: the middle value", 1, {{u"050.0", 66}}},
    {"two labels: bottom and top", 2, {{u"000.0", 116}, {u"100.0", 16}}},
    {"four labels, rounded", 4, {{u"000.0", 116}, {u"033.3", 83}, {u"066.7", 49}, {u"100.0", 16}}},
};

class ValueLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ValueLabels, TextsAndBaselines) {
    const LabelCase& c = GetParam();
    auto t = Trend<CNdRealTrend>(0, 0, 200, 120);
    t->intT = 10, t->intB = 110;
    t->YLabel = uint16_t(c.labels);
    const auto labels = t->ValueLabels(30, 12);
    ASSERT_EQ(labels.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i].text, c.want[i].first) << c.name << " " << i;
        EXPECT_EQ(labels[i].y, c.want[i].second) << c.name << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueLabels, ::testing::ValuesIn(kLabels));

TEST(TrendLabels, NumberForms) {
    auto t = Trend<CNdHisTrend>(0, 0, 200, 120);
    t->YLabel = 1;
    t->ValStart = 0, t->ValLen = 100;
    EXPECT_EQ(t->ValueLabels(0, 0).at(0).text, u"050.0");
    // With isSci the middle value 50 is written with two decimals as 5.00, followed by an exponent
    // marked E; the exponent digits are not checked.
    t->isSci = 1, t->Point = 2;
    const nd::UString sci = t->ValueLabels(0, 0).at(0).text;
    EXPECT_EQ(sci.substr(0, 4), u"5.00") << nd::ToUtf8(sci);
    EXPECT_NE(sci.find(u'E'), nd::UString::npos) << nd::ToUtf8(sci);
}

// The sample the layout measures has nCount digits however many that is; counts from files
// are cut as the number text cuts them.
TEST(TrendLabels, ValueSampleIsDigits) {
    struct Case {
        int count, point;
        const char16_t* want;
    } cases[] = {{1, 0, u"4"},  {3, 1, u"445.0"}, {4, 0, u"4456"}, {10, 0, u"4456789012"},
                 {12, 1, u"445678901234.0"}};
    // nCount sets how many digits the sample has, and Point adds a point and that many zeros.
    auto t = Trend<CNdHisTrend>(0, 0, 200, 120);
    for (const Case& c : cases) {
        t->nCount = uint8_t(c.count), t->Point = uint8_t(c.point);
        EXPECT_EQ(t->ValueLabelSample(), c.want) << c.count;
    }
    // With both counts at 255, each is cut to 30, giving 30 digits, the point and 30 decimals.
    t->nCount = 255, t->Point = 255;
    EXPECT_EQ(t->ValueLabelSample().size(), size_t(30 + 1 + 30));
}

struct TimeCase {
    uint8_t style;
    const char16_t* text;
    size_t textsPerLabel;
};

TEST(TrendLabels, TimeLabelLines) {
    // Style 3 gives a time only, one text per label. The date-and-time styles give two texts per
    // label, 0x92 too although its time part is empty, and style 0 draws no labels. Three labels
    // are asked for, so the count is 3 times the texts per label.
    const TimeCase cases[] = {{3, u"HH:mm:ss", 1}, {34, u"yyyy-MM-dd HH:mm:ss", 2}, {17, u"yy-M-d H:mm", 2},
                              {0x92, u"yyyy-MM-dd ", 2}, {0, u"", 0}};
    ndtest::ChartServicesScope services;
    for (const TimeCase& c : cases) {
        auto t = Trend<CNdRealTrend>(0, 0, 200, 120);
        t->XStyle = c.style;
        t->XLabel = 3;
        // EffectiveXStyle is the style drawing uses; its format text is checked here, while XStyle
        // itself must stay as stored.
        EXPECT_EQ(nd::BuildDateTimeFormatText(t->EffectiveXStyle()), c.text) << int(c.style);
        TextDC dc;
        t->DrawTimeLabels(dc, 100);
        EXPECT_EQ(dc.texts.size(), 3 * c.textsPerLabel) << int(c.style);
        if (c.textsPerLabel == 2) {
            // Time above date.
            EXPECT_EQ(dc.texts[1].text, nd::UString(c.text).substr(0, nd::UString(c.text).find(u' ')));
            EXPECT_EQ(dc.texts[1].rect.top, dc.texts[0].rect.top + 12);
        }
        // Drawing never narrows the stored style.
        EXPECT_EQ(t->XStyle, c.style);
    }
}

TEST(TrendLabels, TimeLabelPositions) {
    auto t = Trend<CNdHisTrend>(0, 0, 200, 120);
    t->intL = 10, t->intR = 110;
    t->XLabel = 1;
    // One label sits at the plot centre, (10 + 110) / 2 = 60; with five, the two ends come first,
    // then the inner ones every 100 / 4 = 25 pixels.
    EXPECT_EQ(t->TimeLabelXs(), (std::vector<int>{60}));
    t->XLabel = 5;
    EXPECT_EQ(t->TimeLabelXs(), (std::vector<int>{10, 110, 35, 60, 85}));
}

TEST(TrendLayout, MinimumSizeAfterScaling) {
    // A target narrower than 40 or lower than 20, or reversed, grows on that side to the minimum:
    // 10 by 5 becomes 40 by 20, and 300 by 8 keeps 300 but becomes 20 high. The reversed box from
    // 50,50 to 20,30 becomes 40 by 20. The plot must keep a positive size inside the outer box.
    struct Case {
        NdDRect to;
        double w, h;
    } cases[] = {{{0, 0, 10, 5}, 40, 20}, {{0, 0, 300, 8}, 300, 20}, {{0, 0, 20, 200}, 40, 200},
                 {{50, 50, 20, 30}, 40, 20}};
    for (const Case& c : cases) {
        auto t = Trend<CNdRealTrend>(0, 0, 100, 100);
        t->ScaleRect({0, 0, 100, 100}, c.to);
        EXPECT_DOUBLE_EQ(t->Right - t->Left, c.w);
        EXPECT_DOUBLE_EQ(t->Bottom - t->Top, c.h);
        EXPECT_LT(t->intL, t->intR);
        EXPECT_LT(t->intT, t->intB);
        EXPECT_GE(t->intL, int(t->Left));
        EXPECT_LE(t->intR, int(t->Right));
    }
}

TEST(TrendLayout, PlotMakesRoomForLabels) {
    auto t = Trend<CNdRealTrend>(0, 0, 400, 300);
    // Laying out a 400 by 300 trend keeps the outer box and moves the plot in from the left and
    // bottom edges.
    t->UpdateLayout();
    EXPECT_GT(t->intL, 0) << "room for the value labels";
    EXPECT_GT(300 - t->intB, 12) << "room for the time labels";
    EXPECT_DOUBLE_EQ(t->Right, 400);
    EXPECT_DOUBLE_EQ(t->Bottom, 300);
    // Fitting the outside to the plot and back keeps the plot.
    const int l = t->intL, r = t->intR, top = t->intT, b = t->intB;
    // The round trip must be lossless, so the plot edges found by layout come back unchanged.
    t->FitOuterToInner(nullptr);
    t->FitInnerToOuter(nullptr);
    EXPECT_EQ(std::vector<int>({t->intL, t->intT, t->intR, t->intB}), std::vector<int>({l, top, r, b}));
}

TEST(TrendCurves, ZigzagPerCurveAndRepeatable) {
    // Arguments are the curve index, the plot's left, top, right and bottom, and a width that the
    // trend fills with its axis pen width. Each curve gives 20 points, the same on every call and
    // different for another index. The points lie within the plot horizontally and from one pixel
    // below its top down to its bottom.
    const auto a = CurvePreviewPoints(0, 10, 10, 210, 110, 1);
    const auto b = CurvePreviewPoints(1, 10, 10, 210, 110, 1);
    ASSERT_EQ(a.size(), 20u);
    EXPECT_EQ(a, CurvePreviewPoints(0, 10, 10, 210, 110, 1)) << "the same line every time";
    EXPECT_NE(a, b) << "each curve its own line";
    for (const nd::NdPoint& p : a) {
        EXPECT_GE(p.y, 11);
        EXPECT_LE(p.y, 110);
        EXPECT_GE(p.x, 10);
        EXPECT_LE(p.x, 210);
    }
    EXPECT_TRUE(CurvePreviewPoints(0, 10, 10, 10, 110, 1).empty()) << "no width";
    EXPECT_TRUE(CurvePreviewPoints(0, 10, 10, 210, 10, 1).empty()) << "no height";
}

TEST(TrendCurves, OnlyBoundCurvesDrawAndTheProcessGeneratorIsLeftAlone) {
    auto t = Trend<CNdRealTrend>(0, 0, 200, 120);
    t->Curves.resize(3);
    t->Curves[0].Var.SetExpression(u"a");
    t->Curves[2].Var.SetExpression(u"b");
    // Seeding 77, taking one number and seeding again means the number after drawing matches only
    // if drawing leaves the generator where the reseed put it.
    std::srand(77);
    const int expected = std::rand();
    std::srand(77);
    TextDC dc;
    t->Draw(dc);
    EXPECT_EQ(std::rand(), expected);
    // The unbound middle curve is skipped, so two lines are drawn. The second is the preview for
    // index 2, so a curve keeps its own index, not its place among the drawn ones.
    ASSERT_EQ(dc.lines.size(), 2u);
    EXPECT_EQ(dc.lines[1], CurvePreviewPoints(2, t->intL, t->intT, t->intR, t->intB, t->AxPen.Width));
    TextDC again;
    t->Draw(again);
    EXPECT_EQ(again.lines, dc.lines);
}

TEST(TrendCopies, OwnTheirCurves) {
    auto t = Trend<CNdRealTrend>(0, 0, 200, 120);
    t->Curves.resize(2);
    t->Curves[0].Var.SetExpression(u"a");
    t->Curves[1].Pen.Color = 0x123456;
    t->Interval = 5;
    {
        // The clone is changed and destroyed inside this scope; the original must still hold its
        // own curves afterwards.
        std::unique_ptr<CNdControl> c(t->Clone());
        auto& copy = dynamic_cast<CNdRealTrend&>(*c);
        ASSERT_EQ(copy.Curves.size(), 2u);
        EXPECT_EQ(copy.Interval, 5);
        EXPECT_EQ(copy.Curves[0].Var.GetExpression(), u"a");
        copy.Curves[0].Var.SetExpression(u"changed");
    }
    EXPECT_EQ(t->Curves[0].Var.GetExpression(), u"a");
    EXPECT_EQ(t->Curves[1].Pen.Color, 0x123456);
}

TEST(TrendDefaults, NewTrends) {
    CNdRealTrend r;
    CNdHisTrend h;
    // The real-time trend spans 20 and labels with style 3, a time only; the historic one spans
    // 3600 with style 34, date and time, the formats TimeLabelLines checks.
    EXPECT_EQ(r.ChartLen, 20);
    EXPECT_EQ(r.XStyle, 3);
    EXPECT_EQ(r.Interval, 1);
    EXPECT_EQ(h.ChartLen, 3600);
    EXPECT_EQ(h.XStyle, 34);
    EXPECT_TRUE(r.Curves.empty());
    EXPECT_EQ(r.AxPen.Color, 0x00FFFF);
    EXPECT_EQ(r.MiXPen.Style, PS_Dot);
    EXPECT_EQ(r.Brush.BColor, 0x808080);
    EXPECT_EQ(r.XFont.Color, 0x0000FF);
    EXPECT_EQ(r.YFont.Color, 0x7F0000);
    EXPECT_EQ(r.GetTypeInfo().TypeId, OT_RealTrend);
    EXPECT_EQ(h.GetTypeInfo().TypeId, OT_HisTrend);
}

TEST(TrendRename, EveryCurve) {
    ndtest::ScopedServices services;
    auto t = Trend<CNdHisTrend>(0, 0, 200, 120);
    t->Curves.resize(3);
    t->Curves[0].Var.SetExpression(u"tank");
    t->Curves[1].Var.SetExpression(u"pump");
    t->Curves[2].Var.SetExpression(u"tank");
    // Both curves named tank are renamed and counted; pump is untouched.
    EXPECT_EQ(t->ReplaceVarName(u"tank", u"vessel"), 2);
    EXPECT_EQ(t->Curves[2].Var.GetExpression(), u"vessel");
}

TEST(TrendStorage, CurvesInBothEncodings) {
    for (Enc enc : {Enc::Bin, Enc::Xml}) {
        auto t = Trend<CNdRealTrend>(0, 0, 200, 120);
        t->Curves.resize(2);
        t->Curves[0].Var.SetExpression(u"a");
        t->Curves[1].Var.SetExpression(u"b+1");
        t->Curves[1].Pen.Color = 0xABCDEF;
        t->Interval = 9;
        // Each encoding stores the trend through StoreObject and loads it back by class, and the
        // dumps of both objects must match field for field.
        const std::string bytes = ndtest::WriteArchive(enc, [&](nd::CNdObjAr& a) { a.StoreObject(u"O", t.get()); });
        auto r = ndtest::OpenArchive(enc, bytes);
        ASSERT_NE(r, nullptr);
        std::unique_ptr<CNdLoadStoreAble> back(nd::LoadGraphicObject(*r, u"O", RUNTIME_CLASS(CNdControl)));
        auto* rt = dynamic_cast<CNdRealTrend*>(back.get());
        ASSERT_NE(rt, nullptr) << ndtest::EncName(enc);
        ASSERT_EQ(rt->Curves.size(), 2u);
        EXPECT_EQ(rt->Curves[1].Var.GetExpression(), u"b+1");
        EXPECT_EQ(rt->Curves[1].Pen.Color, 0xABCDEF);
        EXPECT_EQ(rt->Interval, 9);
        EXPECT_EQ(ndtest::Dump(*rt), ndtest::Dump(*t)) << ndtest::EncName(enc);
    }
    // Exactly the four curve nodes, in order.
    auto t = Trend<CNdHisTrend>(0, 0, 200, 120);
    t->Curves.resize(2);
    std::string xml = ndtest::Dump(*t);
    // The dump is searched for narrow node names, so every zero byte is removed first.
    std::erase(xml, '\0');
    size_t at = 0;
    for (const char* node : {"<Pen0", "<Var0", "<Pen1", "<Var1"}) {
        // Each search starts at the last node found, so the four names must also appear in this
        // order.
        const size_t p = xml.find(node, at);
        ASSERT_NE(p, std::string::npos) << node << "\n" << xml;
        at = p;
    }
    EXPECT_EQ(xml.find("<Pen2"), std::string::npos);
}

// Curve counts from files: negative and past 65535 refused, curves made as their nodes are found.
TEST(TrendStorage, HostileCurveCounts) {
    // Negative counts and counts above 65535 load no curves. A positive count loads only as many
    // curves as there are Pen and Var nodes, 2 for a count of 5, and a count of 0 loads none even
    // with nodes present.
    struct Case {
        int count, nodes;
        size_t curves;
    } cases[] = {{-1, 2, 0}, {70000, 2, 0}, {5, 2, 2}, {2, 2, 2}, {0, 2, 0}};
    for (const Case& c : cases) {
        const std::string xml = ndtest::WriteArchive(Enc::Xml, [&](nd::CNdObjAr& a) {
            a.EnterNode(u"O");
            a.WriteInt(u"Count", c.count);
            CNdPen pen;
            CNdLink link;
            for (int i = 0; i < c.nodes; ++i) {
                a.LoadStoreChild(nd::NumberedKey(u"Pen", i), pen);
                a.LoadStoreChild(nd::NumberedKey(u"Var", i), link);
            }
            a.LeaveNode();
        });
        ndtest::CaptureReports reports;
        auto r = ndtest::OpenArchive(Enc::Xml, xml);
        ASSERT_NE(r, nullptr);
        CNdHisTrend t;
        // No class name was written, so the node is entered and loaded through LoadStore directly.
        r->EnterNode(u"O");
        t.LoadStore(*r);
        EXPECT_EQ(t.Curves.size(), c.curves) << c.count;
    }
}

TEST(TrendStorage, CompiledCurveCountsChecked) {
    auto t = Trend<CNdHisTrend>(0, 0, 200, 120);
    // 65536 is one more than two bytes can hold, so writing the compiled form throws.
    t->Curves.resize(65536);
    CArchive ar;
    EXPECT_THROW(t->Serialize(ar), nd::PictureLimitError);
    // A count the stream cannot hold is refused before anything is allocated.
    t->Curves.resize(1);
    CArchive out;
    t->Serialize(out);
    std::vector<uint8_t> bytes = out.TakeBuffer();
    // With one curve, the stream ends with the two-byte count and then its default pen and link,
    // 16 bytes. Setting both count bytes to 0xFF makes reading back throw.
    const size_t countAt = bytes.size() - 16 - 2;  // one default pen and link
    bytes[countAt] = 0xFF, bytes[countAt + 1] = 0xFF;
    CArchive in(bytes);
    CNdHisTrend back;
    EXPECT_ANY_THROW(back.Serialize(in));
}

}  // namespace
