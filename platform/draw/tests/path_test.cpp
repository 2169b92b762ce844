/*
 * Checks path geometry without drawing: points on an ellipse along true ray angles, arcs and pies,
 * cardinal curves, rounded rectangles, how successive Add calls start or continue figures,
 * widening by a pen, and hit tests under each fill mode. EllipseRayPoint is compared with the
 * first and last points of AddArc, so arcs start and end on the true rays. Pen-widened bounds are
 * checked twice, through GetBoundsInt with a pen and through Widen followed by plain bounds, and
 * the two must agree.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "nd/draw/graphics.h"
#include "nd/draw/path.h"

namespace nd::draw {
namespace {

// The angle is measured from the box's centre, with 0 pointing right and 90 pointing down.
struct RayCase {
    float angle;  // clockwise on the screen
    PointF expected;
};

class EllipseRays : public ::testing::TestWithParam<RayCase> {};

// The 200 x 100 ellipse of the box (0, 0, 200, 100): rays meet it where the true direction says,
// not at the parametric angle (which would put 45 degrees at (170.7, 85.4)).
TEST_P(EllipseRays, MeetTheEllipseOnTheRay) {
    const RectF box{0, 0, 200, 100};
    const PointF p = EllipseRayPoint(box, GetParam().angle);
    EXPECT_NEAR(p.x, GetParam().expected.x, 0.01);
    EXPECT_NEAR(p.y, GetParam().expected.y, 0.01);
    Path arc;
    arc.AddArc(box, GetParam().angle, 30);
    EXPECT_NEAR(arc.Points().front().x, GetParam().expected.x, 0.01);
    EXPECT_NEAR(arc.Points().front().y, GetParam().expected.y, 0.01);
}

// For 45 degrees, the point (100 + t, 50 + t) meets (t/100)² + (t/50)² = 1 at t ≈ 44.72, which
// gives (144.72, 94.72). An angle of 270 must equal -90.
INSTANTIATE_TEST_SUITE_P(All, EllipseRays,
                         ::testing::Values(RayCase{0, {200, 50}}, RayCase{-90, {100, 0}}, RayCase{270, {100, 0}},
                                           RayCase{90, {100, 100}}, RayCase{180, {0, 50}},
                                           RayCase{45, {144.72f, 94.72f}}, RayCase{-45, {144.72f, 5.28f}}));

TEST(Path, ArcEndsOnTheRayOfStartPlusSweepInEitherDirection) {
    const RectF box{0, 0, 200, 100};
    // A sweep of -300 ends on the ray at 60 degrees, and its midpoint at -150 lies in the upper
    // half.
    for (float sweep : {90.f, -90.f, 135.f, -300.f}) {
        Path p;
        p.AddArc(box, 0, sweep);
        const PointF end = EllipseRayPoint(box, sweep);
        EXPECT_NEAR(p.Points().back().x, end.x, 0.01) << sweep;
        EXPECT_NEAR(p.Points().back().y, end.y, 0.01) << sweep;
        // The arc stays on the side of the sweep: a positive sweep from 0 runs through the lower half.
        const PointF mid = p.Points()[p.PointCount() / 2];
        EXPECT_EQ(mid.y > 50, sweep > 0) << sweep;
    }
    Path none;
    // A sweep of zero still adds its start point.
    none.AddArc(box, 90, 0);
    EXPECT_EQ(none.PointCount(), 1);
}

TEST(Path, PieIsAClosedFigureFromTheCentre) {
    Path p;
    p.AddPie({0, 0, 200, 100}, -90, 90);  // the upper right quarter
    ASSERT_GT(p.PointCount(), 3);
    EXPECT_EQ(p.Points().front(), (PointF{100, 50}));
    EXPECT_TRUE(p.Types().back() & Path::CloseFlag);
    // (150, 25) lies in the upper right quarter. (50, 25) is to the left of it and (150, 75) below
    // it.
    EXPECT_TRUE(p.IsVisible(150, 25));
    EXPECT_FALSE(p.IsVisible(50, 25));
    EXPECT_FALSE(p.IsVisible(150, 75));
}

TEST(Path, CardinalCurveWithDefaultTensionIsCatmullRom) {
    const PointF pts[] = {{0, 0}, {10, 10}, {20, 0}, {30, 10}};
    Path p;
    p.AddCurve(pts);
    // Start, then three Bezier points per segment, passing through every given point.
    ASSERT_EQ(p.PointCount(), 1 + 3 * 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.Points()[size_t(3 * i)], pts[i]);
    // Inner control points: P1 + (P2 - P0) / 6.
    EXPECT_NEAR(p.Points()[4].x, 10 + 20.0 / 6, 1e-4);
    EXPECT_NEAR(p.Points()[4].y, 10 + 0.0 / 6, 1e-4);
    Path closed;
    // Three points give three segments, the last of which returns to the first point.
    closed.AddClosedCurve(std::span(pts, 3));
    EXPECT_EQ(closed.PointCount(), 1 + 3 * 3);
    EXPECT_EQ(closed.Points().back(), pts[0]);
    EXPECT_TRUE(closed.Types().back() & Path::CloseFlag);
}

TEST(Path, RoundedRectangleIsOneClosedFigureOfFourArcs) {
    Path p;
    // With corner ellipses of 20 by 10, the pixel at (1, 1) is outside the rounded corner. A
    // height of 0 gives square corners again.
    p.AddRoundedRectangle({0, 0, 100, 50}, 20, 10);
    const auto polys = p.Flatten();
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_TRUE(polys[0].closed);
    EXPECT_EQ(p.GetBoundsInt(), (RectI{0, 0, 100, 50}));
    EXPECT_TRUE(p.IsVisible(50, 1));
    EXPECT_FALSE(p.IsVisible(1, 1));  // cut off by the corner
    EXPECT_FALSE(p.IsVisible(99, 49));
    Path square;
    square.AddRoundedRectangle({0, 0, 100, 50}, 20, 0);
    EXPECT_TRUE(square.IsVisible(1, 1));
}

TEST(Path, FiguresContinueOrStart) {
    Path p;
    p.AddLine({0, 0}, {10, 0});
    p.AddLine({10, 0}, {10, 10});  // continues without a repeated point
    p.AddLine({20, 20}, {30, 20});  // joined to the figure by a line
    // 2 points from the first line, 1 more from the second, and 2 from the third, whose start is
    // joined by a line.
    EXPECT_EQ(p.PointCount(), 5);
    p.AddRectangle({0, 0, 5, 5});  // a figure of its own
    const auto polys = p.Flatten();
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_FALSE(polys[0].closed);
    EXPECT_TRUE(polys[1].closed);
    EXPECT_EQ(polys[1].points.size(), 4u);
    // The value matches the rectangle's first point being point 5 of the path, after the five line
    // points.
    EXPECT_EQ(polys[1].source.front(), 5.0f);
}

struct WidenCase {
    const char* name;
    GPen pen;
    RectI expected;
};

class Widening : public ::testing::TestWithParam<WidenCase> {};

// A polyline (0, 0)-(100, 0) with a wide pen: its rectangle includes the pen's thickness.
TEST_P(Widening, IntegerBoundsOfTheOutline) {
    Path p;
    const PointF pts[] = {{0, 0}, {100, 0}};
    p.AddLines(pts);
    EXPECT_EQ(p.GetBoundsInt(&GetParam().pen), GetParam().expected);
    Path w = p;
    w.Widen(GetParam().pen);
    EXPECT_EQ(w.GetFillMode(), FillMode::Winding);
    EXPECT_EQ(w.GetBoundsInt(), GetParam().expected);
}

// miterLimit 1 keeps any miter join close to the line, and the cases here use round joins.
GPen MakePen(float width, LineCap cap, LineJoin join = LineJoin::Round) {
    GPen pen;
    pen.width = width;
    pen.cap = cap;
    pen.lineJoin = join;
    pen.miterLimit = 1;
    return pen;
}

// A flat cap of width 10 reaches 5 above and below the line but not past its ends. A round cap
// also adds 5 at each end. Width 1 rounds its half-pixel outward to rows -1 to 0.
INSTANTIATE_TEST_SUITE_P(All, Widening,
                         ::testing::Values(WidenCase{"Flat", MakePen(10, LineCap::Flat), {0, -5, 100, 10}},
                                           WidenCase{"Round", MakePen(10, LineCap::Round), {-5, -5, 110, 10}},
                                           WidenCase{"Thin", MakePen(1, LineCap::Flat), {0, -1, 100, 2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pen of width 6 must push every side out by at least 3.
TEST(Path, WideningAClosedTriangleGrowsItOnEverySide) {
    Path p;
    const PointF tri[] = {{0, 0}, {100, 0}, {50, 80}};
    p.AddPolygon(tri);
    const RectI plain = p.GetBoundsInt();
    const GPen pen = MakePen(6, LineCap::Flat);
    const RectI wide = p.GetBoundsInt(&pen);
    EXPECT_EQ(plain, (RectI{0, 0, 100, 80}));
    EXPECT_LE(wide.x, -3);
    EXPECT_LE(wide.y, -3);
    EXPECT_GE(wide.x + wide.width, 103);
    EXPECT_GE(wide.y + wide.height, 83);
}

TEST(Path, FillModeDecidesTheInsideOfASelfCrossingFigure) {
    // The centre pentagon of the star is crossed twice. Alternate treats it as outside and Winding
    // as inside, while the tip at (50, 10) is inside under either rule.
    const PointF star[] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
    Path alt(FillMode::Alternate), wind(FillMode::Winding);
    alt.AddPolygon(star);
    wind.AddPolygon(star);
    EXPECT_FALSE(alt.IsVisible(50, 50));
    EXPECT_TRUE(wind.IsVisible(50, 50));
    EXPECT_TRUE(alt.IsVisible(50, 10));
}

}  // namespace
}  // namespace nd::draw
