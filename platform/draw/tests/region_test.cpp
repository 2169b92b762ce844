/*
 * Checks integer regions built from rectangles, ellipses, rounded rectangles and polygons, and
 * combinations of them. Each factory returns an optional that is empty when the shape is refused.
 * The table-driven cases probe Contains at chosen pixels. Separate tests cover refusals, shapes
 * without pixels, bounds and Offset, and equality. The last test compares random polygons and
 * every combination mode, pixel by pixel, with InPolygon, a direct crossing count over each row,
 * so the set operations and both fill modes are checked against an independent rule.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "nd/draw/region.h"

namespace nd::draw {
namespace {

struct Probe {
    int x, y;
    bool inside;
};

struct RegionCase {
    const char* name;
    std::function<std::optional<Region>()> make;
    std::vector<Probe> probes;
};

// A refused shape turns into an empty region, so Combine always gets a value.
Region Must(std::optional<Region> r) { return r ? *r : Region::Empty(); }

const NdPoint kTriangle[] = {{0, 0}, {20, 0}, {0, 20}};
// A five-pointed star drawn in one stroke: its centre is covered twice.
const NdPoint kStar[] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};

// Rect excludes its right and bottom edges, so (19, 14) is in while (20, 14) and (19, 15) are out.
// Corners given backwards are normalised. The ellipse likewise holds x 199 but not 200.
std::vector<RegionCase> Cases() {
    return {
        {"Rect", [] { return Region::Rect(10, 10, 20, 15); },
         {{10, 10, true}, {19, 14, true}, {20, 14, false}, {19, 15, false}, {9, 12, false}}},
        {"RectGivenBackwards", [] { return Region::Rect(20, 15, 10, 10); }, {{10, 10, true}, {20, 15, false}}},
        {"Ellipse", [] { return Region::Ellipse(0, 0, 200, 100); },
         {{100, 50, true}, {0, 50, true}, {199, 50, true}, {200, 50, false}, {100, 0, true}, {100, 99, true},
          {100, 100, false}, {2, 2, false}, {197, 97, false}}},
        {"SmallCircle", [] { return Region::Ellipse(0, 0, 10, 10); },
         {{5, 5, true}, {0, 5, true}, {9, 4, true}, {0, 0, false}, {9, 9, false}, {10, 5, false}}},
        {"RoundRect", [] { return Region::RoundRect(0, 0, 100, 50, 20, 20); },
         {{50, 25, true}, {0, 25, true}, {99, 25, true}, {50, 0, true}, {50, 49, true}, {0, 0, false},
          {1, 1, false}, {99, 49, false}, {10, 0, true}, {3, 3, true}}},
        {"RoundRectWithoutCorners", [] { return Region::RoundRect(0, 0, 100, 50, 0, 20); },
         {{0, 0, true}, {99, 49, true}, {100, 49, false}}},
        {"TriangleAlternate", [] { return Region::Polygon(kTriangle, FillMode::Alternate); },
         {{1, 1, true}, {0, 0, true}, {9, 9, true}, {11, 11, false}, {19, 0, true}, {20, 0, false}}},
        {"StarAlternate", [] { return Region::Polygon(kStar, FillMode::Alternate); },
         {{50, 50, false}, {50, 10, true}, {10, 37, true}, {0, 0, false}}},
        {"StarWinding", [] { return Region::Polygon(kStar, FillMode::Winding); },
         {{50, 50, true}, {50, 10, true}, {10, 37, true}, {0, 0, false}}},
        {"OrOfTwoRects",
         [] { return Region::Combine(Must(Region::Rect(0, 0, 10, 10)), Must(Region::Rect(20, 0, 30, 10)), CombineMode::Or); },
         {{5, 5, true}, {25, 5, true}, {15, 5, false}, {30, 5, false}}},
        {"AndOfEllipseAndRect",
         [] { return Region::Combine(Must(Region::Ellipse(0, 0, 100, 100)), Must(Region::Rect(50, 0, 100, 50)), CombineMode::And); },
         {{75, 25, true}, {50, 1, true}, {25, 25, false}, {75, 75, false}, {98, 2, false}}},
        {"EllipseMinusPolygon",
         [] {
             // The removed quarter covers x 50 to 100 and y 0 to 50, so (50, 25) is out and (49,
             // 25) stays in.
             const NdPoint quarter[] = {{50, 50}, {100, 50}, {100, 0}, {50, 0}};
             return Region::Combine(Must(Region::Ellipse(0, 0, 100, 100)),
                                    Must(Region::Polygon(quarter, FillMode::Winding)), CombineMode::Diff);
         },
         {{75, 25, false}, {25, 25, true}, {25, 75, true}, {75, 75, true}, {49, 25, true}, {50, 25, false}}},
        {"XorOfOverlappingRects",
         [] { return Region::Combine(Must(Region::Rect(0, 0, 20, 20)), Must(Region::Rect(10, 10, 30, 30)), CombineMode::Xor); },
         {{5, 5, true}, {15, 15, false}, {25, 25, true}}},
    };
}

class RegionShapes : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionShapes, PointTests) {
    const RegionCase& c = GetParam();
    const auto rgn = c.make();
    ASSERT_TRUE(rgn.has_value());
    for (const Probe& p : c.probes)
        EXPECT_EQ(rgn->Contains(p.x, p.y), p.inside) << "(" << p.x << ", " << p.y << ")";
}

INSTANTIATE_TEST_SUITE_P(All, RegionShapes, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Region, RefusedShapesGiveNoRegion) {
    const NdPoint one[] = {{1, 1}};
    // A region needs at least two polygon points, and coordinates as large as 1 << 28 are refused.
    EXPECT_FALSE(Region::Polygon(one, FillMode::Alternate));
    EXPECT_FALSE(Region::Polygon({}, FillMode::Winding));
    EXPECT_FALSE(Region::Rect(0, 0, 1 << 28, 10));
    const NdPoint far[] = {{0, 0}, {10, 0}, {0, -(1 << 28)}};
    EXPECT_FALSE(Region::Polygon(far, FillMode::Alternate));
    // Elliptic shapes are built row by row; an absurd height is refused rather than built.
    EXPECT_FALSE(Region::Ellipse(0, 0, 10, 1 << 20));
    EXPECT_FALSE(Region::RoundRect(0, 0, 10, 1 << 20, 5, 5));
}

TEST(Region, EmptyShapesAreRegionsWithoutPixels) {
    // A zero width gives a region without pixels rather than a refusal, and its Bounds are a
    // default NdRect.
    const auto r = Region::Ellipse(5, 5, 5, 40);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->IsEmpty());
    EXPECT_EQ(r->Bounds(), NdRect{});
    const NdPoint line[] = {{0, 0}, {10, 10}};
    // Two points enclose nothing, so the polygon gives an empty region.
    const auto flat = Region::Polygon(line, FillMode::Alternate);
    ASSERT_TRUE(flat);
    EXPECT_TRUE(flat->IsEmpty());
}

TEST(Region, BoundsAndOffset) {
    auto r = *Region::Ellipse(10, 20, 50, 40);
    // Bounds are left, top, right and bottom. The offset (-10, 5) moves them from 10, 20, 50, 40
    // to 0, 25, 40, 45, so x 45 lies past the right edge.
    EXPECT_EQ(r.Bounds(), (NdRect{10, 20, 50, 40}));
    r.Offset(-10, 5);
    EXPECT_EQ(r.Bounds(), (NdRect{0, 25, 40, 45}));
    EXPECT_TRUE(r.Contains(20, 35));
    EXPECT_FALSE(r.Contains(45, 35));
    // Copy ignores its second operand's effect on the result here and must return an equal region.
    EXPECT_EQ(Region::Combine(r, r, CombineMode::Copy), r);
}


// Point by point against a direct evaluation: the integer point (x, y) is inside a polygon when
// the crossings of the row y to its left (edges taken from their upper end, exclusive of the
// lower) say so; combinations follow the set operation.
bool InPolygon(std::span<const NdPoint> pts, FillMode mode, int x, int y) {
    int winding = 0, crossings = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        NdPoint a = pts[i], b = pts[(i + 1) % pts.size()];
        // A horizontal edge never crosses a row.
        if (a.y == b.y) continue;
        int dir = 1;
        // Edges are turned to point downward, and dir remembers which way they went, for the
        // winding sum.
        if (a.y > b.y) {
            std::swap(a, b);
            dir = -1;
        }
        // The half-open range counts a vertex shared by two edges only once. For kTriangle at (20,
        // 0), the edges (20,0)-(0,20) and (0,20)-(0,0) both cross row 0 at x ≤ 20, which gives two
        // crossings, so the point is outside.
        if (y < a.y || y >= b.y) continue;
        const double cx = a.x + double(y - a.y) * (b.x - a.x) / double(b.y - a.y);
        // A crossing exactly at x counts, so the left edge is inside and the right edge is not.
        if (cx <= x) {
            winding += dir;
            ++crossings;
        }
    }
    return mode == FillMode::Winding ? winding != 0 : (crossings & 1) != 0;
}

TEST(Region, RandomPolygonsAndCombinationsAgreeWithADirectTest) {
    // The fixed seed makes every run draw the same polygons, so a failing round can be reproduced.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-20, 60);
    const CombineMode modes[] = {CombineMode::And, CombineMode::Or, CombineMode::Xor, CombineMode::Diff};
    for (int round = 0; round < 60; ++round) {
        // p gets 3 to 8 points and q gets 3 to 7, and the pairs change from round to round.
        std::vector<NdPoint> p(size_t(3 + round % 6)), q(size_t(3 + (round / 6) % 5));
        for (auto& v : p) v = {coord(rng), coord(rng)};
        for (auto& v : q) v = {coord(rng), coord(rng)};
        const FillMode fp = round % 2 ? FillMode::Winding : FillMode::Alternate;
        const FillMode fq = round % 3 ? FillMode::Alternate : FillMode::Winding;
        // Coordinates from -20 to 60 are far below the refused magnitudes, so both optionals are
        // dereferenced directly.
        const Region a = *Region::Polygon(p, fp), b = *Region::Polygon(q, fq);
        const CombineMode mode = modes[round % 4];
        const Region c = Region::Combine(a, b, mode);
        // The scan extends 2 pixels beyond the coordinate range on every side, which also checks
        // points outside all shapes.
        for (int y = -22; y < 62; ++y)
            for (int x = -22; x < 62; ++x) {
                const bool ia = InPolygon(p, fp, x, y), ib = InPolygon(q, fq, x, y);
                ASSERT_EQ(a.Contains(x, y), ia) << "round " << round << " (" << x << ", " << y << ")";
                // Diff keeps what is in a but not in b.
                const bool ic = mode == CombineMode::And ? ia && ib
                                : mode == CombineMode::Or ? ia || ib
                                : mode == CombineMode::Xor ? ia != ib
                                                           : ia && !ib;
                ASSERT_EQ(c.Contains(x, y), ic) << "round " << round << " (" << x << ", " << y << ")";
            }
        // Equal point sets have equal representations.
        EXPECT_EQ(Region::Combine(c, Region::Empty(), CombineMode::Or), c);
    }
}

}  // namespace
}  // namespace nd::draw
