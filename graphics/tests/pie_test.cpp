// Arcs and sectors: angles, geometry, hit regions, drawing branches and both storage forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "compiled_test_util.h"
#include "graphic_test_util.h"
#include "nd/CNdPie.h"
#include "nd/CompiledRecord.h"
#include "nd/SectorRegion.h"
#include "recording_surface.h"

namespace {

using ndtest::Enc;
using ndtest::RecordingDC;

constexpr double kDeg = 3.14159265358979 / 180;

// The quarter sector from 0° to 90°: start on the right edge, end on the top.
std::unique_ptr<CNdPie> Quarter() {
    auto p = std::make_unique<CNdPie>();
    p->SetRect(0, 0, 200, 100);
    p->StartPoint = {200, 50};
    p->EndPoint = {100, 0};
    return p;
}

std::pair<double, double> Angles(const CNdPie& p) {
    double s, e;
    p.GetAngles(s, e);
    return {s, e};
}

// A true-colour device, on which sectors with a fill style take the gradient branch.
class TrueColourDC : public RecordingDC {
public:
    int GetDeviceCaps(int index) const override { return index == nd::draw::NUMCOLORS ? -1 : 0; }
};

}  // namespace

class PieTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

TEST_F(PieTest, PointAnglesFromTheCentre) {
    CNdPie p;
    p.SetRect(0, 0, 200, 100);  // centre (100, 50)
    struct Case {
        NdDPoint point;
        double angle;
    };
    const Case cases[] = {
        {{100, 50}, 0},     // the centre itself
        {{150, 50}, 0},     {{100, 10}, 90},   {{20, 50}, 180},   {{100, 99}, 270},
        {{150, 0}, 45},     {{50, 100}, 225},
        {{100 + 100 * std::cos(0.4 * kDeg), 50 + 100 * std::sin(0.4 * kDeg)}, 0},     // -0.4°
        {{100 + 100 * std::cos(10.7 * kDeg), 50 + 100 * std::sin(10.7 * kDeg)}, 349},  // -10.7° is 349.3°
        {{100 + 100 * std::cos(179.6 * kDeg), 50 - 100 * std::sin(179.6 * kDeg)}, 180},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(p.PointAngleDeg(c.point), c.angle) << c.point.x << "," << c.point.y;
        EXPECT_FALSE(std::signbit(p.PointAngleDeg(c.point)));
    }
}

TEST_F(PieTest, QuarterSectorAnglesHitsAndExchangedEnds) {
    auto p = Quarter();
    EXPECT_EQ(Angles(*p), std::make_pair(0.0, 90.0));
    EXPECT_TRUE(p->PtInRect(150, 30));
    EXPECT_FALSE(p->PtInRect(50, 30));
    EXPECT_FALSE(p->PtInRect(150, 70));

    std::swap(p->StartPoint, p->EndPoint);  // the three quarters from 90° round to 0°
    EXPECT_EQ(Angles(*p), std::make_pair(90.0, 0.0));
    EXPECT_FALSE(p->PtInRect(150, 30));
    EXPECT_TRUE(p->PtInRect(50, 30));
    EXPECT_TRUE(p->PtInRect(50, 70));
    EXPECT_TRUE(p->PtInRect(150, 70));
    EXPECT_FALSE(p->PtInRect(5, 5));  // inside the rectangle, outside the ellipse
}

TEST_F(PieTest, SetAnglesPutsTheEndsOnTheEllipse) {
    CNdPie p;
    p.SetRect(0, 0, 100, 100);
    p.SetAngles(90, 90);
    EXPECT_NEAR(p.StartPoint.x, 50, 1e-3);
    EXPECT_NEAR(p.StartPoint.y, 0, 1e-3);
    EXPECT_EQ(p.StartPoint, p.EndPoint);
    // The same ray: a sweep of 0 leaves a bare radius on the surface.
    const nd::draw::RectF b = p.GetPath()->GetBounds();
    EXPECT_LT(b.width, 0.5f);
    EXPECT_NEAR(b.height, 50, 0.5);

    // A ray at 90° on a 200 x 100 ellipse meets its top point; one at 0° its right point.
    p.SetRect(0, 0, 200, 100);
    p.SetAngles(0, 90);
    EXPECT_NEAR(p.StartPoint.x, 200, 1e-6);
    EXPECT_NEAR(p.StartPoint.y, 50, 1e-6);
    EXPECT_NEAR(p.EndPoint.x, 100, 1e-3);
    EXPECT_NEAR(p.EndPoint.y, 0, 1e-6);
    EXPECT_EQ(Angles(p), std::make_pair(0.0, 90.0));
    // Angles read back as they were set, below the axis too.
    for (double a : {30.0, 181.0, 225.0, 300.0, 359.0}) {
        p.SetAngles(a, 0);
        EXPECT_EQ(Angles(p).first, a);
    }
}

TEST_F(PieTest, PathRunsCounterclockwiseFromStartToEnd) {
    struct Case {
        double start, end;
        nd::draw::RectF bounds;  // of the sector's figure on (0, 0, 200, 100)
    };
    const Case cases[] = {
        {0, 90, {100, 0, 100, 50}},
        {90, 180, {0, 0, 100, 50}},
        {270, 0, {100, 50, 100, 50}},
        {90, 0, {0, 0, 200, 100}},
    };
    for (const Case& c : cases) {
        CNdPie p;
        p.SetRect(0, 0, 200, 100);
        p.SetAngles(c.start, c.end);
        const nd::draw::RectF b = p.GetPath()->GetBounds();
        EXPECT_NEAR(b.x, c.bounds.x, 0.6) << c.start << " to " << c.end;
        EXPECT_NEAR(b.y, c.bounds.y, 0.6) << c.start << " to " << c.end;
        EXPECT_NEAR(b.width, c.bounds.width, 1.2) << c.start << " to " << c.end;
        EXPECT_NEAR(b.height, c.bounds.height, 1.2) << c.start << " to " << c.end;
    }
    // An arc is the open curve alone, without the radii to the centre.
    auto arc = Quarter();
    arc->isArc = 1;
    const auto path = arc->GetPath();
    ASSERT_FALSE(path->IsEmpty());
    EXPECT_NEAR(path->Points().front().x, 100, 0.01);  // starts at the end ray (GDI+ runs clockwise)
    EXPECT_NEAR(path->Points().front().y, 0, 0.01);
    EXPECT_EQ(path->Types().back() & nd::draw::Path::CloseFlag, 0);
}

TEST_F(PieTest, EllipseBorderPoints) {
    CNdPie p;
    p.SetRect(0, 0, 100, 100);
    struct Case {
        NdDPoint aim, border;
    };
    const Case cases[] = {
        {{50, 10}, {50, -1}},  {{50, 90}, {50, 101}}, {{90, 50}, {100, 50}},
        {{0, 50}, {0, 50}},    {{100, 0}, {50 + 50 / std::sqrt(2.0), 50 - 50 / std::sqrt(2.0)}},
    };
    for (const Case& c : cases) {
        const NdDPoint b = p.GetEllipseBorderPoint(c.aim.x, c.aim.y);
        EXPECT_NEAR(b.x, c.border.x, 1e-9);
        EXPECT_NEAR(b.y, c.border.y, 1e-9);
    }
}

TEST_F(PieTest, TypeAndCapsFollowTheArcFlag) {
    CNdPie p;
    EXPECT_EQ(p.GetTypeInfo().TypeId, OT_Sector);
    EXPECT_EQ(p.GetCaps(), GetStaticCaps(OT_Sector));
    p.isArc = 7;  // any value but 0 is an arc
    EXPECT_EQ(p.GetTypeInfo().TypeId, OT_Arc);
    EXPECT_EQ(p.GetTypeInfo().FamilyId, OF_ArcFamily);
    EXPECT_EQ(nd::UString(p.GetTypeInfo().Name), u"圆弧");
    EXPECT_EQ(p.GetCaps(), GetStaticCaps(OT_Arc));
    EXPECT_NE(GetStaticCaps(OT_Arc), GetStaticCaps(OT_Sector));
}

TEST_F(PieTest, CornerConstructorAndHandles) {
    const CNdPie a(10, 20, 110, 70);
    EXPECT_EQ(a.StartPoint, (NdDPoint{110, 70}));
    EXPECT_EQ(a.EndPoint, (NdDPoint{10, 20}));
    const CNdPie b(110, 70, 10, 20);
    EXPECT_EQ(b.Left, 10);
    EXPECT_EQ(b.Bottom, 70);
    EXPECT_EQ(b.StartPoint, (NdDPoint{10, 20}));

    CNdPie p;
    p.StartPoint = {7.9, -7.9};
    p.EndPoint = {-0.5, 12.5};
    std::vector<nd::NdPoint> handles;
    p.AddShapeHandles(handles);
    EXPECT_EQ(handles, (std::vector<nd::NdPoint>{{7, -7}, {0, 12}}));
}

TEST_F(PieTest, GeometryOperationsKeepTheSweep) {
    struct Case {
        const char* name;
        std::function<void(CNdPie&)> op;
        std::pair<double, double> angles;
        NdDRect rect;
    };
    const Case cases[] = {
        {"mirror about a vertical line", [](CNdPie& p) { p.MirrorX(100); }, {90, 180}, {0, 0, 200, 100}},
        {"mirror about a horizontal line", [](CNdPie& p) { p.MirrorY(50); }, {270, 0}, {0, 0, 200, 100}},
        {"turn left", [](CNdPie& p) { p.RotateLeftAbout(100, 50); }, {90, 180}, {50, -50, 150, 150}},
        {"turn right", [](CNdPie& p) { p.RotateRightAbout(100, 50); }, {270, 0}, {50, -50, 150, 150}},
        {"offset", [](CNdPie& p) { p.Offset(-30, 12.5); }, {0, 90}, {-30, 12.5, 170, 112.5}},
        {"scale", [](CNdPie& p) { p.ScaleRect({0, 0, 200, 100}, {10, 10, 410, 110}); }, {0, 90}, {10, 10, 410, 110}},
    };
    for (const Case& c : cases) {
        auto p = Quarter();
        c.op(*p);
        EXPECT_EQ(Angles(*p), c.angles) << c.name;
        EXPECT_DOUBLE_EQ(p->Left, c.rect.left) << c.name;
        EXPECT_DOUBLE_EQ(p->Top, c.rect.top) << c.name;
        EXPECT_DOUBLE_EQ(p->Right, c.rect.right) << c.name;
        EXPECT_DOUBLE_EQ(p->Bottom, c.rect.bottom) << c.name;
    }
    // The end points follow the rectangle's mapping.
    auto scaled = Quarter();
    scaled->ScaleRect({0, 0, 200, 100}, {10, 10, 410, 110});
    EXPECT_EQ(scaled->StartPoint, (NdDPoint{410, 60}));
    EXPECT_EQ(scaled->EndPoint, (NdDPoint{210, 10}));

    // A mirrored quarter is hit on its new side.
    auto mirrored = Quarter();
    mirrored->MirrorX(100);
    EXPECT_TRUE(mirrored->PtInRect(50, 30));
    EXPECT_FALSE(mirrored->PtInRect(150, 30));

    auto locked = Quarter();
    locked->isLock = 1;
    locked->ScaleRect({0, 0, 200, 100}, {0, 0, 400, 300});
    locked->ScaleTo({5, 5, 50, 50});
    EXPECT_EQ(ndtest::Dump(*locked), ndtest::Dump(*[] {
        auto q = Quarter();
        q->isLock = 1;
        return q;
    }()));
}

TEST_F(PieTest, SavedGeometryRestoresThePieOrOnlyTheRectangle) {
    auto p = Quarter();
    GeometryList saved;
    p->SaveGeometry(saved);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_NE(dynamic_cast<CNdPie*>(saved[0].get()), nullptr);
    p->MirrorX(0);
    size_t index = 0;
    p->RestoreGeometry(saved, index);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(ndtest::Dump(*p), ndtest::Dump(*Quarter()));

    // Past the end nothing changes; a plain rectangle entry restores the rectangle alone.
    p->RestoreGeometry(saved, index);
    EXPECT_EQ(index, 1u);
    saved.push_back(std::make_unique<CBaseRect>(1, 2, 3, 4));
    p->RestoreGeometry(saved, index);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(p->Right, 3);
    EXPECT_EQ(p->StartPoint, (NdDPoint{200, 50}));

    // A clone and a copy are the same pie; a copy from another kind of control copies the control.
    std::unique_ptr<CNdPie> clone(Quarter()->Clone());
    EXPECT_EQ(ndtest::Dump(*clone), ndtest::Dump(*Quarter()));
    CNdControl plain(5, 6, 7, 8);
    plain.CID = 44;
    clone->CopyFrom(&plain);
    EXPECT_EQ(clone->CID, 44);
    EXPECT_EQ(clone->Right, 7);
    EXPECT_EQ(clone->StartPoint, (NdDPoint{200, 50}));
}

// Every pair of a set of angles, some on the axes, some inside the quarters: the region against
// an independent test of the probe (inside the ellipse, its direction between the two rays).
TEST_F(PieTest, SectorRegionCoversTheSweepInEveryQuarterCombination) {
    const nd::NdRect rect{10, 20, 251, 171};
    const double cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    const double a = (rect.right - rect.left) / 2.0, b = (rect.bottom - rect.top) / 2.0;
    const nd::NdPoint c{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    const double angles[] = {0, 20, 45, 90, 110, 180, 225, 270, 300, 315, 359};
    // End points on the ellipse, and halfway to it: only their direction may count.
    for (double reach : {1.0, 0.5}) {
        for (double as : angles) {
            for (double ae : angles) {
                CNdPie pie;
                pie.SetRect(rect.left, rect.top, rect.right, rect.bottom);
                pie.SetAngles(as, ae);
                auto toward = [&](NdDPoint p) {
                    return nd::NdPoint{int32_t(cx + reach * (p.x - cx)), int32_t(cy + reach * (p.y - cy))};
                };
                const nd::NdPoint s = toward(pie.StartPoint), e = toward(pie.EndPoint);
                const auto rgn = nd::MakeSectorRgn(rect, s, e);
                ASSERT_TRUE(rgn) << as << " to " << ae;

                // Angles counterclockwise on the screen, from the integer centre the rays start at.
                auto dir = [&](double x, double y) {
                    double d = std::atan2(c.y - y, x - c.x) / kDeg;
                    return d < 0 ? d + 360 : d;
                };
                const double ds = dir(s.x, s.y), de = dir(e.x, e.y);
                const double sweep = s.x - c.x == e.x - c.x && s.y - c.y == e.y - c.y
                                         ? 360
                                         : std::fmod(de - ds + 720, 360);
                auto rayDistance = [&](double x, double y, nd::NdPoint p) {
                    const double vx = p.x - c.x, vy = p.y - c.y, wx = x - c.x, wy = y - c.y;
                    const double len = std::hypot(vx, vy);
                    return vx * wx + vy * wy < 0 ? std::hypot(wx, wy) : std::fabs(vx * wy - vy * wx) / len;
                };
                int checked = 0;
                for (int y = rect.top - 3; y <= rect.bottom + 3; y += 4) {
                    for (int x = rect.left - 3; x <= rect.right + 3; x += 4) {
                        const double px = x + 0.5, py = y + 0.5;
                        const double r = std::hypot((px - cx) / a, (py - cy) / b);
                        if (std::fabs(r - 1) < 0.05) continue;  // too close to the outline to tell
                        if (rayDistance(px, py, s) < 3 || rayDistance(px, py, e) < 3) continue;
                        const bool within = sweep >= 360 || std::fmod(dir(px, py) - ds + 720, 360) < sweep;
                        const bool expected = r < 1 && within;
                        ++checked;
                        ASSERT_EQ(rgn->Contains(x, y), expected)
                            << "sweep " << as << " to " << ae << " reach " << reach << " at " << x << "," << y;
                    }
                }
                EXPECT_GT(checked, 1000);
            }
        }
    }
}

// An end on an axis puts both ends in one corner's quarter; the sweep still gets every corner.
TEST_F(PieTest, SectorRegionWithAnEndOnAnAxis) {
    struct Case {
        double start, end;
        nd::NdPoint hit, miss;
    };
    const Case cases[] = {
        {45, 0, {170, 80}, {195, 45}},    // round the long way to exactly 0°: the lower right is in
        {90, 135, {80, 10}, {40, 80}},    // the short way: nothing below the centre
        {180, 135, {150, 80}, {30, 40}},  // the long way from exactly 180°
        {0, 0, {40, 80}, {2, 2}},         // one ray: the whole ellipse
    };
    for (const Case& c : cases) {
        CNdPie p;
        p.SetRect(0, 0, 200, 100);
        p.SetAngles(c.start, c.end);
        EXPECT_TRUE(p.PtInRect(c.hit.x, c.hit.y)) << c.start << " to " << c.end;
        EXPECT_FALSE(p.PtInRect(c.miss.x, c.miss.y)) << c.start << " to " << c.end;
    }
}

TEST_F(PieTest, ArcBandFollowsThePenWidth) {
    // From 300° round through 0°, 90° and 180° to 240°: the bottom axis point lies outside the sweep.
    struct Case {
        int32_t pen, inside, outside;
    };
    const Case cases[] = {{1, 3, 6}, {5, 7, 10}};
    for (const Case& c : cases) {
        CNdPie arc;
        arc.isArc = 1;
        arc.Pen.Width = c.pen;
        arc.SetRect(0, 0, 200, 100);
        arc.SetAngles(300, 240);
        for (int d : {-c.inside, 0, c.inside}) {
            EXPECT_TRUE(arc.PtInRect(200 + d, 50)) << c.pen << " right " << d;
            EXPECT_TRUE(arc.PtInRect(100, 0 + d)) << c.pen << " top " << d;
            EXPECT_TRUE(arc.PtInRect(0 + d, 50)) << c.pen << " left " << d;
            EXPECT_FALSE(arc.PtInRect(100, 100 + d)) << c.pen << " bottom " << d;
        }
        for (int d : {-c.outside, c.outside}) {
            EXPECT_FALSE(arc.PtInRect(200 + d, 50)) << c.pen << " right " << d;
            EXPECT_FALSE(arc.PtInRect(100, 0 + d)) << c.pen << " top " << d;
            EXPECT_FALSE(arc.PtInRect(0 + d, 50)) << c.pen << " left " << d;
        }
        EXPECT_FALSE(arc.PtInRect(100, 50));  // the centre is not on an arc
    }
    // Exactly 4 on the axes with a thin pen.
    const auto band = nd::MakeArcBandRgn({0, 0, 200, 100}, {200, 50}, {0, 50}, 1);
    ASSERT_TRUE(band);
    EXPECT_TRUE(band->Contains(100, -4));
    EXPECT_FALSE(band->Contains(100, -5));
    EXPECT_FALSE(band->Contains(100, 60));  // below the centre: outside the sweep
}

TEST_F(PieTest, ArcBandWithoutARayHasNoRegion) {
    EXPECT_FALSE(nd::MakeArcBandRgn({0, 0, 200, 100}, {100, 50}, {0, 50}, 1));
    EXPECT_FALSE(nd::MakeArcBandRgn({0, 0, 200, 100}, {200, 50}, {100, 50}, 3));
    // The hit test then takes the rectangle.
    CNdPie arc;
    arc.isArc = 1;
    arc.SetRect(0, 0, 200, 100);
    arc.StartPoint = {100, 50};
    arc.EndPoint = {0, 50};
    EXPECT_FALSE(arc.CreateRgn());
    EXPECT_TRUE(arc.PtInRect(100, 50));
    EXPECT_FALSE(arc.PtInRect(250, 50));
    // A pen wider than the arc's rectangle leaves the outer sector whole; a huge one no region.
    const auto thick = nd::MakeArcBandRgn({0, 0, 20, 10}, {20, 5}, {0, 5}, 9);
    ASSERT_TRUE(thick);
    EXPECT_TRUE(thick->Contains(10, 3));
    EXPECT_FALSE(nd::MakeArcBandRgn({0, 0, 20, 10}, {20, 5}, {0, 5}, INT32_MAX));
}

TEST_F(PieTest, DrawingBranches) {
    auto pieOf = [](int32_t arc, int32_t fillStyle) {
        auto p = std::make_unique<CNdPie>();
        p->Left = 100.5;  // as left by hand: drawing must not normalise the element
        p->Top = 1.5;
        p->Right = 0.4;
        p->Bottom = 50.5;
        p->StartPoint = {100.5, 25.4};
        p->EndPoint = {-2.5, 1.5};
        p->isArc = arc;
        p->Brush.SetGradient(fillStyle, 0x0000FF, 0x00FF00);
        return p;
    };
    struct Case {
        const char* name;
        int32_t arc, fillStyle;
        bool trueColour;
        std::vector<std::string> tail;  // the last calls
    };
    const Case cases[] = {
        {"arc", 1, 5, true, {"arc 101,2,0,51 101,25,-3,2"}},
        {"plain sector", 0, 0, true, {"pie 101,2,0,51 101,25,-3,2"}},
        {"gradient on a palette device", 0, 5, false, {"pie 101,2,0,51 101,25,-3,2"}},
        {"gradient sector", 0, 5, true,
         {"brush 1 0", "pie 0,2,101,51 101,25,-3,2", "brush 0 16711680"}},
    };
    for (const Case& c : cases) {
        auto p = pieOf(c.arc, c.fillStyle);
        const std::string before = ndtest::Dump(*p);
        std::unique_ptr<RecordingDC> dc = c.trueColour ? std::make_unique<TrueColourDC>() : std::make_unique<RecordingDC>();
        dc->brush = nd::draw::Brush{0, 0xFF0000, 0};
        p->DrawShape(*dc);
        ASSERT_GE(dc->log.size(), c.tail.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(dc->log.end() - long(c.tail.size()), dc->log.end()), c.tail) << c.name;
        EXPECT_EQ(dc->brush.style, 0u) << c.name;  // the element's brush is back
        EXPECT_EQ(ndtest::Dump(*p), before) << c.name;
    }
}

TEST_F(PieTest, SurfaceFillsOnlySectors) {
    for (int32_t arc : {0, 1}) {
        auto p = Quarter();
        p->isArc = arc;
        p->Brush = CNdBrush(0x0000FF, BS_Solid, 0);
        p->Pen = CNdPen(PS_Solid, 2, 0x00FF00);
        ndtest::RecordingGraphics g;
        p->DrawPlus(g);
        const std::vector<std::string> sector{"fill 255", "outline 65280 2 0"}, curve{"outline 65280 2 0"};
        EXPECT_EQ(g.log, arc ? curve : sector) << arc;
    }
}

class PieStorageTest : public ::testing::TestWithParam<Enc> {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
};

TEST_P(PieStorageTest, EndPointsAreStoredTruncatedTowardZero) {
    CNdPie p;
    p.SetRect(-20, 5, 300, 200.25);
    p.StartPoint = {7.9, -7.9};
    p.EndPoint = {-0.5, 199.99};
    p.isArc = 1;
    p.Pen.Width = 4;
    const std::string bytes = ndtest::WriteArchive(GetParam(), [&](nd::CNdObjAr& a) { a.StoreObject(u"O", &p); });
    auto r = ndtest::OpenArchive(GetParam(), bytes);
    ASSERT_TRUE(r);
    const auto loaded = nd::LoadTyped<CNdPie>(*r, u"O", RUNTIME_CLASS(CNdPie));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->StartPoint, (NdDPoint{7, -7}));
    EXPECT_EQ(loaded->EndPoint, (NdDPoint{0, 199}));
    EXPECT_EQ(loaded->isArc, 1);
    EXPECT_EQ(loaded->Pen.Width, 4);
    EXPECT_EQ(loaded->Bottom, 200.25);
    // Whole end points come back exactly.
    EXPECT_EQ(ndtest::Dump(*loaded), ndtest::Dump(*std::unique_ptr<CNdPie>(loaded->Clone())));
    p.StartPoint = {7, -7};
    p.EndPoint = {0, 199};
    EXPECT_EQ(ndtest::Dump(*loaded), ndtest::Dump(p));

    // A node without the pie's keys gives a new sector.
    const std::string bare = ndtest::WriteArchive(GetParam(), [](nd::CNdObjAr& a) {
        a.EnterNode(u"O");
        a.WriteClassName(u"CNdPie");
        a.LeaveNode();
    });
    auto rb = ndtest::OpenArchive(GetParam(), bare);
    ASSERT_TRUE(rb);
    const auto fresh = nd::LoadTyped<CNdPie>(*rb, u"O", RUNTIME_CLASS(CNdPie));
    ASSERT_TRUE(fresh);
    CNdPie def;
    EXPECT_EQ(ndtest::Dump(*fresh), ndtest::Dump(def));
}

INSTANTIATE_TEST_SUITE_P(BothEncodings, PieStorageTest, ::testing::Values(Enc::Bin, Enc::Xml),
                         [](const auto& info) { return std::string(ndtest::EncName(info.param)); });

TEST_F(PieTest, CompiledRecordRoundsHalfAwayFromZero) {
    CNdPie p;
    p.SetRect(0, 0, 20, 10);
    p.StartPoint = {7.5, -7.5};
    p.EndPoint = {2.4, -2.6};
    p.isArc = 1;
    const std::vector<uint8_t> bytes = ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&p); });
    ndtest::Expect tail;
    for (int16_t v : {8, -8, 2, -3, 1}) tail.I16(v);
    const std::vector<uint8_t>& want = tail.data();
    ASSERT_GE(bytes.size(), want.size());
    EXPECT_EQ(ndtest::Hex(std::vector<uint8_t>(bytes.end() - long(want.size()), bytes.end())), ndtest::Hex(want));

    CArchive in(bytes);
    std::unique_ptr<CNdPie> read(in.ReadObjectOf<CNdPie>());
    ASSERT_TRUE(read);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(read->StartPoint, (NdDPoint{8, -8}));
    EXPECT_EQ(read->EndPoint, (NdDPoint{2, -3}));
    EXPECT_EQ(read->isArc, 1);
    EXPECT_EQ(read->Right, 20);

    // A flag beyond 16 bits stays an arc; a point beyond the field is refused.
    p.isArc = 0x10000;
    const std::vector<uint8_t> wide = ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&p); });
    CArchive again(wide);
    EXPECT_NE(std::unique_ptr<CNdPie>(again.ReadObjectOf<CNdPie>())->isArc, 0);
    p.EndPoint.x = 40000;
    EXPECT_THROW(ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&p); }), nd::PictureLimitError);
}
