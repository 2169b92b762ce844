// Polylines, polygons, curves and pipes: curve flattening, bounds, hit bands against areas,
// scaling, copying, the pipe's shading strokes, flow metrics and dashes, and the loads that
// must not trust a file's counts.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "compiled_test_util.h"
#include "graphic_test_util.h"
#include "recording_surface.h"
#include "nd/CAniPipe.h"
#include "nd/CNdCurve.h"
#include "nd/CNdPipe.h"
#include "nd/CNdPoly.h"
#include "nd/CompiledRecord.h"

namespace {

using ndtest::Enc;

// Sets isLine, the curve choice (left alone when curve is negative) and CurveLevel before any
// point is added, so each AddPoint already sees the final flags. The bounds depend on them, as
// RectangleIncludesThePen shows.
std::unique_ptr<CNdPoly> Make(std::vector<NdDPoint> pts, int32_t isLine, int32_t level = 0, int32_t curve = -1) {
    auto p = std::make_unique<CNdPoly>();
    p->isLine = isLine;
    if (curve >= 0) p->SetCurve(curve);
    p->CurveLevel = level;
    for (const NdDPoint& q : pts) p->AddPoint(q);
    return p;
}

// The uniform Catmull-Rom spline in its textbook form, at s in [0, 1] between a and b.
double CatmullRom(double q, double a, double b, double r, double s) {
    // At s = 0 this gives a. At s = 1 the terms sum to 0.5 * 2b = b, so each span runs exactly
    // from a to b, with q and r only shaping it.
    return 0.5 * (2 * a + (b - q) * s + (2 * q - 5 * a + 4 * b - r) * s * s + (3 * a - q - 3 * b + r) * s * s * s);
}

class PolyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

}  // namespace

// The counts show 4, 10 and 20 points per segment at levels 0, 1 and 2, plus one starting point.
// An open three-point line has 2 segments (1 + 2*4 = 9). A closed one has 3 segments, since it
// returns to the start (3*4 + 1 = 13).
TEST_F(PolyTest, CurvePointCounts) {
    struct Case {
        const char* what;
        std::vector<NdDPoint> pts;
        int32_t isLine, level;
        size_t count;
    };
    const Case cases[] = {
        {"open, three points, level 0", {{0, 0}, {40, 30}, {80, 0}}, 1, 0, 1 + 2 * 4},
        {"open, three points, level 2", {{0, 0}, {40, 30}, {80, 0}}, 1, 2, 41},
        {"open, three points, level 1", {{0, 0}, {40, 30}, {80, 0}}, 1, 1, 21},
        {"closed, three points, level 0", {{0, 0}, {40, 30}, {80, 0}}, 0, 0, 3 * 4 + 1},
        {"closed, four points, level 1", {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 0, 1, 4 * 10 + 1},
        {"equal consecutive points add nothing between them", {{0, 0}, {40, 30}, {40, 30}, {80, 0}}, 1, 0, 1 + 2 * 4},
        {"one point flattens to nothing", {{5, 5}}, 1, 2, 0},
        {"no points", {}, 0, 2, 0},
    };
    for (const Case& c : cases) {
        // Every case passes curve 1, so flattening is always on and only the point list, isLine
        // and the level vary.
        auto p = Make(c.pts, c.isLine, c.level, 1);
        const auto pts = p->FlattenCurve();
        EXPECT_EQ(pts.size(), c.count) << c.what;
        // A closed flattened curve repeats its first point at the end, so it can be drawn as one
        // unbroken run.
        if (!pts.empty() && !c.isLine) {
            EXPECT_EQ(pts.front(), pts.back()) << c.what;
        }
    }
}

TEST_F(PolyTest, FlatteningFollowsTheCatmullRomSpline) {
    const std::vector<nd::NdPoint> in{{0, 0}, {50, 40}, {100, 0}};
    auto p = Make({{0, 0}, {50, 40}, {100, 0}}, 1, 2, 1);
    const auto pts = p->FlattenCurve();
    // Level 2 gives 20 points per segment over 2 segments, plus the first point: 1 + 2*20 = 41.
    ASSERT_EQ(pts.size(), 41u);
    // Open: the ends are doubled as neighbours; every point within a pixel of the spline.
    const nd::NdPoint seq[] = {in[0], in[0], in[1], in[2], in[2]};
    // k walks the output in step: the first point, then for each segment 19 inner samples at s =
    // j/20 and its exact end point. That uses all 41 entries.
    size_t k = 0;
    EXPECT_EQ(pts[k++], in[0]);
    for (int seg = 0; seg < 2; ++seg) {
        for (int j = 1; j < 20; ++j, ++k) {
            const double s = j / 20.0;
            // The tolerance of 1 allows for points held on whole pixels. Segment 0 uses in[0],
            // in[0], in[1], in[2], so the open start acts as its own outer neighbour.
            EXPECT_NEAR(pts[k].x, CatmullRom(seq[seg].x, seq[seg + 1].x, seq[seg + 2].x, seq[seg + 3].x, s), 1.0) << k;
            EXPECT_NEAR(pts[k].y, CatmullRom(seq[seg].y, seq[seg + 1].y, seq[seg + 2].y, seq[seg + 3].y, s), 1.0) << k;
        }
        EXPECT_EQ(pts[k++], in[size_t(seg) + 1]);
    }
}

// A straight polyline is widened by half the pen on each side across its run. A pen of 10 on y = 0
// gives top -5 and bottom 5. The curve case ignores the pen and ends one past its flattened points
// (41, 1).
TEST_F(PolyTest, RectangleIncludesThePen) {
    struct Case {
        const char* what;
        std::vector<NdDPoint> pts;
        int32_t isLine, curve, penWidth;
        NdDRect rect;
    };
    const Case cases[] = {
        {"horizontal polyline, pen 10", {{0, 0}, {100, 0}}, 1, 0, 10, {0, -5, 100, 5}},
        {"vertical polyline, pen 4", {{10, 0}, {10, 50}}, 1, 0, 4, {8, 0, 12, 50}},
        {"curve: flattened points plus one", {{0, 0}, {40, 0}}, 1, 1, 10, {0, 0, 41, 1}},
        {"curve with one point bounds nothing", {{7, 7}}, 1, 1, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CNdPoly p;
        p.Pen.Width = c.penWidth;
        p.isLine = c.isLine;
        p.SetCurve(c.curve);
        for (const NdDPoint& q : c.pts) p.AddPoint(q);
        EXPECT_EQ(p.Left, c.rect.left) << c.what;
        EXPECT_EQ(p.Top, c.rect.top) << c.what;
        EXPECT_EQ(p.Right, c.rect.right) << c.what;
        EXPECT_EQ(p.Bottom, c.rect.bottom) << c.what;
    }
    // A curve with no points drops any rectangle set beforehand, so RecalcRect leaves Right at 0
    // rather than 5.
    CNdCurve empty;
    empty.SetRect(3, 4, 5, 6);
    empty.RecalcRect();
    EXPECT_EQ(empty.Right, 0);
}

// Appending grows the rectangle by the new segment; it must match deriving it anew.
TEST_F(PolyTest, AppendedPointsGiveTheDerivedRectangle) {
    for (int width : {1, 4, 11}) {
        CNdPoly p;
        p.isLine = 1;
        p.Pen.Width = width;
        // A fixed linear congruential seed makes the 60 points the same on every run. They spread
        // over x in [-100, 399] and y in [-50, 249], so the rectangle grows on every side.
        uint32_t seed = 12345;
        for (int i = 0; i < 60; ++i) {
            seed = seed * 1103515245 + 12345;
            p.AppendPoint(double(seed % 500) - 100, double((seed >> 9) % 300) - 50);
            CNdPoly fresh;
            fresh.CopyPoly(p);
            fresh.RecalcRect();
            // The rectangle grown one point at a time must match, field for field, one derived
            // from scratch from the same points after each append.
            ASSERT_EQ(ndtest::Dump(p), ndtest::Dump(fresh)) << width << " after " << i;
        }
        // Moving the line and then appending checks that Offset leaves a rectangle the next append
        // can grow correctly.
        p.Offset(3, 0);
        p.AppendPoint(1000, 1000);
        CNdPoly fresh;
        fresh.CopyPoly(p);
        fresh.RecalcRect();
        EXPECT_EQ(ndtest::Dump(p), ndtest::Dump(fresh)) << width;
    }
}

// A closed polygon is hit across its area. An open polyline is hit only near its segments: 4
// pixels off the edge y = 0 hits, 6 misses, even inside the loop. A two-point polygon has no area,
// so it falls back to the band test.
TEST_F(PolyTest, BandsAgainstAreas) {
    struct Case {
        const char* what;
        std::vector<NdDPoint> pts;
        int32_t isLine;
        int x, y;
        bool hit;
    };
    const std::vector<NdDPoint> loop{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const Case cases[] = {
        {"inside a closed polygon", loop, 0, 50, 50, true},
        {"inside the loop of an open polyline", loop, 1, 50, 50, false},
        {"within 5 pixels of an open polyline's segment", loop, 1, 50, 4, true},
        {"6 pixels away", loop, 1, 50, 6, false},
        {"two-point polygon is hit as a band", {{0, 0}, {100, 0}}, 0, 50, 4, true},
        {"two-point polygon has no area", {{0, 0}, {100, 0}}, 0, 50, 20, false},
    };
    for (const Case& c : cases) {
        auto p = Make(c.pts, c.isLine);
        EXPECT_EQ(p->PtInRect(c.x, c.y), c.hit) << c.what;
    }
    // A single point gives no region: CreateRgn returns an empty optional.
    EXPECT_FALSE(Make({{5, 5}}, 1)->CreateRgn().has_value());
}

TEST_F(PolyTest, LockedScalingAndCopies) {
    auto p = Make({{0, 0}, {10, 20}}, 1);
    p->Pen.Width = 1;
    p->RecalcRect();
    // With isLock set, ScaleRect must leave every dumped field unchanged.
    p->isLock = 1;
    const std::string before = ndtest::Dump(*p);
    p->ScaleRect({0, 0, 10, 20}, {0, 0, 100, 200});
    EXPECT_EQ(ndtest::Dump(*p), before);

    p->isLock = 0;
    // Scaling from 10 by 20 to 20 by 40 doubles both axes, so (10, 20) moves to (20, 40).
    p->ScaleRect({0, 0, 10, 20}, {0, 0, 20, 40});
    EXPECT_EQ(p->Points[1], (NdDPoint{20, 40}));

    // Copying a polyline without points keeps the target's flags.
    auto target = Make({{0, 0}, {5, 5}, {9, 0}}, 0, 2, 1);
    // Copying an empty polyline clears the points, but isLine 0, Curve 1 and CurveLevel 2 stay as
    // they were on the target.
    target->CopyPoly(CNdPoly());
    EXPECT_EQ(target->isLine, 0);
    EXPECT_EQ(target->Curve, 1);
    EXPECT_EQ(target->CurveLevel, 2);
    EXPECT_EQ(target->GetPointCount(), 0);
}

TEST_F(PolyTest, TurnsAndMirrorsMoveThePoints) {
    auto p = Make({{10, 0}, {20, 5}}, 1);
    // A left turn about the origin maps (x, y) to (y, -x): (10, 0) becomes (0, -10) and (20, 5)
    // becomes (5, -20). The right turn undoes it.
    p->RotateLeftAbout(0, 0);
    EXPECT_EQ(p->Points[0], (NdDPoint{0, -10}));
    EXPECT_EQ(p->Points[1], (NdDPoint{5, -20}));
    p->RotateRightAbout(0, 0);
    EXPECT_EQ(p->Points[1], (NdDPoint{20, 5}));
    // Mirroring about a line at c maps a coordinate v to 2c - v. MirrorX(0) sends x 10 to -10.
    // MirrorY(1) sends y 5 to 2 - 5 = -3.
    p->MirrorX(0);
    EXPECT_EQ(p->Points[0], (NdDPoint{-10, 0}));
    p->MirrorY(1);
    EXPECT_EQ(p->Points[1], (NdDPoint{-20, -3}));
}

TEST_F(PolyTest, CompiledRecordLeavesTheBrush) {
    auto p = Make({{0, 0}, {10, 10}}, 1);
    p->Brush.BStyle = BS_Solid;
    // Writing the compiled record must not change the object's brush style as a side effect.
    ndtest::Stored([&](CArchive& ar) { ar.WriteObject(p.get()); });
    EXPECT_EQ(p->Brush.BStyle, uint32_t(BS_Solid));

    // Past the record's signed point count the picture is refused.
    CNdPoly big;
    // One point past kMaxPoints throws PictureLimitError. Exactly kMaxPoints is accepted, so the
    // limit is inclusive.
    big.Points.assign(CNdPoly::kMaxPoints + 1, NdDPoint{1, 1});
    EXPECT_THROW(ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&big); }), nd::PictureLimitError);
    big.Points.resize(CNdPoly::kMaxPoints);
    EXPECT_NO_THROW(ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&big); }));
}

TEST_F(PolyTest, GdiDrawingOfPolylinesAndPolygons) {
    struct Case {
        const char* what;
        int32_t isLine, curve;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"open", 1, 0, {"brush 0 16777215", "pen 1 0", "transparent", "polyline 3", "brush 0 9", "pen 9 9"}},
        {"closed", 0, 0, {"brush 0 16777215", "pen 1 0", "transparent", "polygon 3", "brush 0 9", "pen 9 9"}},
        {"closed curve", 0, 1, {"brush 0 16777215", "pen 1 0", "transparent", "polygon 13", "brush 0 9", "pen 9 9"}},
    };
    // The base surface's Polyline and Polygon log nothing, so these overrides record the point
    // count handed to the device.
    struct CountingDC : ndtest::RecordingDC {
        bool Polyline(std::span<const nd::NdPoint> p) override {
            log.push_back("polyline " + std::to_string(p.size()));
            return true;
        }
        bool Polygon(std::span<const nd::NdPoint> p) override {
            log.push_back("polygon " + std::to_string(p.size()));
            return true;
        }
    };
    for (const Case& c : cases) {
        auto p = Make({{0, 0}, {40, 30}, {80, 0}}, c.isLine, 0, c.curve);
        // The cached curve points are emptied first, so the drawn count can only come from
        // flattening during Draw.
        p->CurvePoints.clear();
        CountingDC dc;
        p->Draw(dc);
        EXPECT_EQ(dc.log, c.log) << c.what;
        // Drawing works on its own copy of the flattened curve.
        EXPECT_TRUE(p->CurvePoints.empty()) << c.what;
    }
}

namespace {

// Builds a horizontal pipe from (0, 50) to (200, 50), shaded from 0x808080 to 0xFFFFFF. An
// animation link is added only when flow is set. defFlow sets isDefFlowProp, which decides whether
// the flow metrics come from the width.
std::unique_ptr<CNdPipe> Pipe(uint32_t width, bool flow, uint8_t defFlow = 1) {
    auto p = std::make_unique<CNdPipe>();
    p->PipeWidth = width;
    p->isDefFlowProp = defFlow;
    p->Brush.FromColor = 0x808080;
    p->Brush.ToColor = 0xFFFFFF;
    p->Pen.Color = 0x0000FF;
    p->AppendPoint(0, 50);
    p->AppendPoint(200, 50);
    if (flow) p->SetLink(new CAniPipe);
    return p;
}

}  // namespace

TEST_F(PolyTest, PipeStrokes) {
    struct Case {
        const char* what;
        uint32_t width;
        std::vector<int> widths;
        uint32_t firstChannel, lastChannel;
    };
    const Case cases[] = {
        {"width 20: ten strokes from 20 down to 2", 20, {20, 18, 16, 14, 12, 10, 8, 6, 4, 2}, 128, 255},
        {"width 1: one stroke in the outer colour", 1, {1}, 128, 128},
        {"width 0: one stroke of width 0", 0, {0}, 128, 128},
    };
    for (const Case& c : cases) {
        auto p = Pipe(c.width, false);
        ndtest::RecordingGraphics g;
        p->DrawPlus(g);
        ASSERT_EQ(g.log.size(), c.widths.size()) << c.what;
        for (size_t i = 0; i < c.widths.size(); ++i) {
            std::istringstream line(g.log[i]);
            std::string word;
            uint32_t colour;
            int w;
            // Each log line reads "outline <colour> <width> ...", so the second and third words
            // are the colour and the stroke width.
            line >> word >> colour >> w;
            EXPECT_EQ(w, c.widths[i]) << c.what << " stroke " << i;
            // Both end colours are greys, so the low byte stands for all three channels.
            const uint32_t channel = colour & 0xFF;
            if (i == 0) {
                EXPECT_EQ(channel, c.firstChannel) << c.what;
            }
            if (i + 1 == c.widths.size()) {
                EXPECT_EQ(channel, c.lastChannel) << c.what;
            }
            // The channel climbs by 127/9 per stroke, rounded.
            if (c.width == 20) {
                // For example, stroke 1 gives trunc(14.11 + 128.5) = 142 and stroke 9 gives
                // trunc(127 + 128.5) = 255.
                EXPECT_EQ(channel, uint32_t(std::trunc(i * 127.0 / 9 + 128 + 0.5))) << i;
            }
        }
    }
    auto wide = Pipe(200, false);
    ndtest::RecordingGraphics g;
    wide->DrawPlus(g);
    // At width 200, steps of 2 would give 100 strokes, but only 64 are drawn.
    EXPECT_EQ(g.log.size(), 64u);
}

TEST_F(PolyTest, PipeFlowMetricsAndDashes) {
    struct Case {
        uint32_t width;
        uint32_t flowWidth, flowLen, blankLen;
    };
    // Wider pipes get a dash twice the flow width, with gaps equal to it (20 gives 12, 24, 12).
    // From width 5 down the dash stays 10 and the gap 5, while the flow width follows the pipe
    // width up to 4.
    const Case cases[] = {{20, 12, 24, 12}, {10, 7, 14, 7}, {5, 4, 10, 5}, {4, 4, 10, 5}, {3, 3, 10, 5}, {2, 2, 10, 5}, {0, 0, 10, 5}};
    for (const Case& c : cases) {
        const CNdPipe::FlowMetrics m = CNdPipe::MetricsFor(c.width);
        EXPECT_EQ(m.FlowWidth, c.flowWidth) << c.width;
        EXPECT_EQ(m.FlowLen, c.flowLen) << c.width;
        EXPECT_EQ(m.BlankLen, c.blankLen) << c.width;
    }
    // Drawing derives the metrics without storing them.
    auto p = Pipe(10, true);
    // The stored 99 must neither be used nor overwritten while isDefFlowProp is set. The dump
    // comparison checks the second part.
    p->FlowWidth = 99;
    const std::string before = ndtest::Dump(*p);
    ndtest::RecordingGraphics g;
    p->DrawPlus(g);
    EXPECT_EQ(ndtest::Dump(*p), before);
    // The last logged outline is the flow dash, with width 7 as MetricsFor(10) gives.
    EXPECT_EQ(g.log.back(), "outline 255 7 5 round");

    // Stored metrics hold when they do not follow the width.
    auto own = Pipe(10, true, 0);
    // With isDefFlowProp 0 the stored FlowWidth of 3 is drawn as it is.
    own->FlowWidth = 3;
    ndtest::RecordingGraphics g2;
    own->DrawPlus(g2);
    EXPECT_EQ(g2.log.back(), "outline 255 3 5 round");

    // No flow link, no dashes; a flow width of 0 has no dash pattern either.
    const std::pair<std::unique_ptr<CNdPipe>, size_t> quiet[] = {{Pipe(10, false), 5u}, {Pipe(0, true), 1u}};
    for (const auto& [pipe, strokes] : quiet) {
        ndtest::RecordingGraphics gg;
        pipe->DrawPlus(gg);
        EXPECT_EQ(gg.log.size(), strokes);
    }
}

TEST_F(PolyTest, PipeBoundsAndHits) {
    auto p = Pipe(20, false);
    // The 20-wide pipe on y = 50 spans 40 to 60 vertically. Its ends are not widened, so left and
    // right stay 0 and 200.
    EXPECT_EQ(p->Top, 40);
    EXPECT_EQ(p->Bottom, 60);
    EXPECT_EQ(p->Left, 0);
    EXPECT_EQ(p->Right, 200);
    // A point 20 pixels from the centre line still hits, though it lies outside the 10-pixel half
    // width; one 30 pixels away does not.
    EXPECT_TRUE(p->PtInRect(100, 70));   // 20 pixels from the centre line
    EXPECT_FALSE(p->PtInRect(100, 80));  // 30
    CNdPipe none;
    none.RecalcRect();
    EXPECT_EQ(none.Right, 0);
    EXPECT_FALSE(none.CreateRgn().has_value());
    // A pipe is always open and draws as a polyline on the device path.
    EXPECT_EQ(none.GetTypeInfo().TypeId, OT_Pipe);
    EXPECT_EQ(none.isLine, 1);
}

TEST_F(PolyTest, NewPipesFollowTheLastEdited) {
    // PipeDefaults is shared state, so it is saved here and restored at the end. EXPECT failures
    // do not return early, so the restore always runs.
    const TPipeDefaults saved = PipeDefaults;
    auto edited = Pipe(30, true, 0);
    edited->Brush.BColor = 0x112233;
    // TakeFrom copies the edited pipe's width, flow flag and brush. AttachDefaultLinks then gives
    // the new pipe those values and a CAniPipe output link.
    PipeDefaults.TakeFrom(*edited);
    CNdPipe next;
    next.AttachDefaultLinks();
    EXPECT_EQ(next.PipeWidth, 30u);
    EXPECT_EQ(next.isDefFlowProp, 0);
    EXPECT_EQ(next.Brush.BColor, 0x112233);
    EXPECT_NE(dynamic_cast<CAniPipe*>(next.GetOutputLink()), nullptr);
    PipeDefaults = saved;
}

class PolyStorageTest : public ::testing::TestWithParam<Enc> {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
    // Writes an archive in the current encoding with the given callback, reopens it, and loads the
    // object stored under node "O", with CNdControl as the base class to expect.
    std::unique_ptr<CNdLoadStoreAble> Load(const std::function<void(nd::CNdObjAr&)>& write) {
        auto r = ndtest::OpenArchive(GetParam(), ndtest::WriteArchive(GetParam(), write));
        EXPECT_NE(r, nullptr);
        return std::unique_ptr<CNdLoadStoreAble>(nd::LoadGraphicObject(*r, u"O", RUNTIME_CLASS(CNdControl)));
    }
};

TEST_P(PolyStorageTest, PointCountsAreNotTrusted) {
    struct Case {
        const char* what;
        int32_t count;
        int present;
        int expected;
        size_t warnings;
    };
    // The loader keeps only the points actually present. A huge count is cut to the 2 written, and
    // a negative count yields none; each mismatch raises one warning.
    const Case cases[] = {
        {"as stored", 3, 3, 3, 0},
        {"a count far beyond the points", 2000000000, 2, 2, 1},
        {"a negative count", -5, 2, 0, 1},
    };
    for (const Case& c : cases) {
        ndtest::CaptureReports reports;
        auto obj = Load([&](nd::CNdObjAr& a) {
            a.EnterNode(u"O");
            a.WriteClassName(u"CNdPipe");
            a.WriteInt(u"isLine", 1);
            a.WriteInt(u"PCount", c.count);
            for (int i = 0; i < c.present; ++i) {
                // X is i * 10.5, so the second point, when kept, must read back as exactly 10.5 in
                // both encodings.
                a.WriteFloat(nd::NumberedKey(u"PX", i), i * 10.5);
                a.WriteFloat(nd::NumberedKey(u"PY", i), 1);
            }
            a.LeaveNode();
        });
        auto* p = dynamic_cast<CNdPipe*>(obj.get());
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(p->GetPointCount(), c.expected) << c.what;
        EXPECT_EQ(reports.warnings.size(), c.warnings) << c.what;
        // Missing pipe keys read 0, not a new pipe's values.
        EXPECT_EQ(p->PipeWidth, 0u) << c.what;
        if (c.expected > 1) {
            EXPECT_EQ(p->Points[1].x, 10.5) << c.what;
        }
    }
}

// Runs every storage case once per encoding, naming each instance by EncName.
INSTANTIATE_TEST_SUITE_P(Encodings, PolyStorageTest, ::testing::Values(Enc::Bin, Enc::Xml),
                         [](const auto& info) { return std::string(ndtest::EncName(info.param)); });
