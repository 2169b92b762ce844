// The runtime's shapes and fills drawn offscreen on the integer device context.
#include <gtest/gtest.h>

#include <memory>

#include "nd/draw/surface.h"
#include "nd/rtpictures/LiveDraw.h"
#include "nd/rtpictures/RtObjects.h"

namespace rt = nd::rt;
using nd::NdPoint;
using nd::NdRect;
using nd::draw::ColorRef;

namespace {

constexpr ColorRef kBack = 0x336699;  // not white or black, so the masks' leftovers show
constexpr int32_t kFrom = 0x0000FF, kTo = 0xFF0000;

struct Canvas {
    nd::draw::Bitmap bmp{200, 120, kBack};
    std::unique_ptr<nd::draw::DC> dc = nd::draw::OpenDC(bmp);
    ColorRef At(int x, int y) const { return dc->GetPixel(x, y); }
};

TEST(GradientFill, StylesRunBetweenTheirEdges) {
    const NdRect r{20, 10, 120, 60};  // 100 wide, 50 high: the middles are 70 and 35
    const struct {
        int style;
        ColorRef first, middle, last;  // left, middle, right - 1 (or top, middle, bottom - 1)
    } cases[] = {
        {1, kFrom, 0, kTo}, {2, kTo, 0, kFrom}, {3, kFrom, ColorRef(kTo), kFrom}, {4, kTo, ColorRef(kFrom), kTo},
        {5, kFrom, 0, kTo}, {6, kTo, 0, kFrom}, {7, kFrom, ColorRef(kTo), kFrom}, {8, kTo, ColorRef(kFrom), kTo},
    };
    for (const auto& c : cases) {
        Canvas cv;
        rt::FillGradientRect(*cv.dc, r, c.style, kFrom, kTo);
        const bool across = c.style <= 4;
        auto at = [&](int along) { return across ? cv.At(along, 30) : cv.At(60, along); };
        const int first = across ? r.left : r.top, last = (across ? r.right : r.bottom) - 1;
        const int mid = across ? 70 : 35;
        EXPECT_EQ(at(first), c.first) << c.style;
        EXPECT_EQ(at(last), c.last) << c.style;
        if (c.middle) {
            EXPECT_EQ(at(mid), c.middle) << c.style;
        } else {
            EXPECT_NE(at(mid), c.first) << c.style;  // a single ramp is half way there
        }
        // Runs along one axis only, and stays inside the rectangle.
        EXPECT_EQ(across ? cv.At(first, r.top) : cv.At(r.left, first), at(first)) << c.style;
        EXPECT_EQ(cv.At(r.left - 1, 30), kBack) << c.style;
        EXPECT_EQ(cv.At(60, r.bottom), kBack) << c.style;
    }
    for (int none : {0, 9, -1}) {
        Canvas cv;
        rt::FillGradientRect(*cv.dc, r, none, kFrom, kTo);
        EXPECT_EQ(cv.At(60, 30), kBack) << none;
    }
}

// A rectangle element with a white brush and a black pen over the background.
std::unique_ptr<rt::CNdRndRect> Box(int corner = 0) {
    auto e = std::make_unique<rt::CNdRndRect>(20, 20, 120, 80);
    e->brush.colour = 0xFFFFFF;
    e->pen = rt::CNdPen(0, 1, 0);
    e->cornerW = e->cornerH = int16_t(corner);
    return e;
}

TEST(FilledPart, PaintsTheShapeInsideThePartOnly) {
    rt::CNdBrush fill(0x00FF00, 0, 0);
    const struct {
        NdRect part;
        NdPoint filled, notFilled;
    } cases[] = {
        {{20, 50, 120, 80}, {70, 60}, {70, 40}},   // the lower half
        {{20, 20, 20, 80}, {-1, -1}, {70, 50}},    // amount 0: nothing
        {{0, 0, 200, 120}, {70, 50}, {-1, -1}},    // beyond the element: the whole shape
    };
    for (const auto& c : cases) {
        Canvas cv;
        auto e = Box(30);
        e->Draw(*cv.dc);
        rt::PaintFilledPart(*cv.dc, *e, c.part, fill, e->GetGdiPen());
        if (c.filled.x >= 0) {
            EXPECT_EQ(cv.At(c.filled.x, c.filled.y), 0x00FF00u) << c.part.top;
        }
        if (c.notFilled.x >= 0) {
            EXPECT_EQ(cv.At(c.notFilled.x, c.notFilled.y), 0xFFFFFFu) << c.part.top;
        }
        // Outside the shape every pixel of the part is as it was, the corners included.
        EXPECT_EQ(cv.At(21, 79), kBack) << c.part.top;
        EXPECT_EQ(cv.At(10, 60), kBack) << c.part.top;
        EXPECT_EQ(cv.At(20, 60), 0u) << c.part.top;  // the outline keeps the pen's colour
        EXPECT_EQ(e->brush.colour, 0xFFFFFF);         // the element's own brush is back
    }
}

TEST(FilledPart, GradientFillBrushIsPaintedToo) {
    Canvas cv;
    auto e = Box();
    e->Draw(*cv.dc);
    rt::CNdBrush fill(0xFFFFFF, 0, 0);
    fill.FStyle = 5, fill.FromColor = kFrom, fill.ToColor = kTo;
    rt::PaintFilledPart(*cv.dc, *e, {0, 0, 200, 120}, fill, e->GetGdiPen());
    EXPECT_GT(nd::draw::RedOf(cv.At(50, 21)), 0xF0);  // the first row inside the pen
    EXPECT_EQ(cv.At(50, 78), ColorRef(kTo));          // the last
    EXPECT_EQ(e->brush.FStyle, 0);
}

TEST(Shapes, GradientShapesAreLimitedToTheirOutline) {
    // Rounded corners and a polygon: the gradient inside, the background outside, the pen on the
    // outline, and no seam of background inside the outline on the right or at the bottom.
    Canvas rc;
    auto rect = Box(40);
    rect->brush.FStyle = 1, rect->brush.FromColor = kFrom, rect->brush.ToColor = kTo;
    rect->Draw(*rc.dc);
    EXPECT_EQ(rc.At(22, 22), kBack);                   // cut off by the corner
    EXPECT_GT(nd::draw::RedOf(rc.At(21, 50)), 0xF0);   // next to the gradient's first column
    EXPECT_EQ(rc.At(119, 50), 0u);                     // the pen
    EXPECT_EQ(rc.At(118, 50), ColorRef(kTo));          // no seam before the right edge
    EXPECT_NE(rc.At(70, 78), kBack);                   // nor above the bottom edge

    Canvas pc;
    rt::CNdPoly tri;
    tri.points = {{100, 10}, {180, 110}, {20, 110}};
    tri.RecalcRect();
    tri.pen = rt::CNdPen(0, 1, 0x00FF00);
    tri.brush.FStyle = 5, tri.brush.FromColor = kFrom, tri.brush.ToColor = kTo;
    tri.Draw(*pc.dc);
    EXPECT_EQ(pc.At(30, 20), kBack);
    EXPECT_EQ(pc.At(100, 10), 0x00FF00u);
    const ColorRef high = pc.At(100, 30), low = pc.At(100, 105);
    EXPECT_GT(nd::draw::RedOf(high), nd::draw::RedOf(low));    // from red at the top
    EXPECT_GT(nd::draw::BlueOf(low), nd::draw::BlueOf(high));  // to blue at the bottom
}

TEST(Shapes, LineKeepsItsDirectionAndIsHitInItsBox) {
    for (NdRect r : {NdRect{100, 50, 20, 10}, NdRect{20, 50, 100, 10}, NdRect{20, 10, 100, 50}}) {
        rt::CNdLine line(r.left, r.top, r.right, r.bottom);
        EXPECT_TRUE(line.PtInRect({60, 30})) << r.left << "," << r.top;
        EXPECT_FALSE(line.PtInRect({10, 30}));
        EXPECT_EQ(line.GetRect(), r);  // the hit test leaves the end points as they were
        line.Offset(5, 5);
        EXPECT_EQ(line.GetRect(), (NdRect{r.left + 5, r.top + 5, r.right + 5, r.bottom + 5}));
    }
    const struct {
        NdRect line;
        int penWidth;
        NdRect bounds;
    } bounds[] = {
        {{100, 50, 20, 10}, 4, {17, 7, 103, 53}},  // half the pen + 1
        {{20, 30, 100, 30}, 1, {19, 29, 101, 31}}, // horizontal: at least 1
        {{20, 30, 20, 90}, 6, {17, 27, 23, 93}},   // vertical: half the pen
    };
    for (const auto& b : bounds) {
        rt::CNdLine line(b.line.left, b.line.top, b.line.right, b.line.bottom);
        line.pen.width = b.penWidth;
        rt::CBaseRect out;
        line.GetBounds(out);
        EXPECT_EQ(out.GetRect(), b.bounds) << b.penWidth;
    }
}

TEST(Shapes, GeometryOperations) {
    rt::CNdPoly poly;
    poly.points = {{100, 50}, {0, 0}};
    poly.RecalcRect();
    poly.ScaleRect({0, 0, 100, 100}, {0, 0, 50, 200});
    EXPECT_EQ(poly.points[0], (NdPoint{50, 100}));
    EXPECT_EQ(poly.GetRect(), (NdRect{0, 0, 50, 100}));
    poly.ScaleRect({10, 0, 10, 100}, {0, 0, 60, 100});  // no width: every x onto the centre
    EXPECT_EQ(poly.points[0].x, 30);
    EXPECT_EQ(poly.points[1].x, 30);
    poly.Offset(-30, 5);
    EXPECT_EQ(poly.points[1], (NdPoint{0, 5}));
    EXPECT_EQ(poly.GetRect().top, 5);
    poly.Clear();
    EXPECT_EQ(poly.GetRect(), (NdRect{0, 5, 0, 5}));

    rt::CNdRndRect rect(0, 0, 80, 40);
    rect.SetCornerWidth(500);
    rect.SetCornerHeight(-3);
    EXPECT_EQ(rect.cornerW, 80);
    EXPECT_EQ(rect.cornerH, 0);
    rect.cornerH = 15;
    rect.ScaleRect({0, 0, 80, 40}, {0, 0, 40, 30});
    EXPECT_EQ(rect.cornerW, 40);
    EXPECT_EQ(rect.cornerH, 11);  // 15 * 0.75, truncated
    EXPECT_EQ(rect.GetRect(), (NdRect{0, 0, 40, 30}));

    rt::CNdPie pie(20, 20, 120, 100);  // centre (70, 60)
    EXPECT_EQ(pie.PlaceOnEllipse({70, 20}), (NdPoint{70, 19}));
    EXPECT_EQ(pie.PlaceOnEllipse({70, 90}), (NdPoint{70, 101}));
    EXPECT_EQ(pie.PlaceOnEllipse({90, 60}), (NdPoint{120, 60}));
    pie.startX = 120, pie.startY = 60, pie.endX = 70, pie.endY = 20;  // the upper right quarter
    rt::CBaseRect b;
    pie.GetBounds(b);
    EXPECT_EQ(b.GetRect(), (NdRect{70, 19, 121, 60}));  // passes the rightmost point, just outside
    pie.startX = 20, pie.startY = 60, pie.endX = 120, pie.endY = 60;  // left to right over the bottom
    pie.GetBounds(b);
    EXPECT_EQ(b.GetRect(), (NdRect{20, 60, 120, 101}));
    pie.Offset(40000, -5);  // the 16-bit end points stop at their range rather than wrap
    EXPECT_EQ(pie.startX, 32767);
    EXPECT_EQ(pie.endY, 55);
}

TEST(Shapes, FillStylesWithoutGradientUseThePlainBrush) {
    // Hatched and hollow brushes keep their look; the editor's styles beyond 8 show the colour.
    const struct {
        uint16_t brushStyle;
        int fillStyle;
        ColorRef inside;
    } cases[] = {{0, 11, 0xFFFFFF}, {0, 30, 0xFFFFFF}, {1, 1, kBack}, {0, 0, 0xFFFFFF}};
    for (const auto& c : cases) {
        Canvas cv;
        auto e = Box();
        e->brush.style = c.brushStyle;
        e->brush.FStyle = c.fillStyle, e->brush.FromColor = kFrom, e->brush.ToColor = kTo;
        e->Draw(*cv.dc);
        EXPECT_EQ(cv.At(70, 50), c.inside) << c.brushStyle << "/" << c.fillStyle;
    }
}

TEST(Shapes, TooSmallRectangleIsNotDrawn) {
    Canvas cv;
    rt::CNdRndRect r(50, 50, 53, 53);
    r.pen = rt::CNdPen(0, 5, 0);
    r.brush.colour = 0;
    r.Draw(*cv.dc);
    EXPECT_EQ(cv.At(51, 51), kBack);
}

// A pipe from (20, 60) to (180, 60), 20 wide, grey outside and white along the middle.
std::unique_ptr<rt::CNdPipe> Pipe() {
    auto p = std::make_unique<rt::CNdPipe>();
    p->points = {{20, 60}, {180, 60}};
    p->open = 1;
    p->pipeWidth = 20;
    p->flow = {12, 24, 12};
    p->brush.FromColor = 0x808080, p->brush.ToColor = 0xFFFFFF;
    p->pen = rt::CNdPen(0, 1, 0x0000FF);
    p->RecalcRect();
    return p;
}

TEST(Pipe, RunningPictureShowsItShaded) {
    Canvas cv;
    auto p = Pipe();
    p->DrawLive(*cv.dc);
    EXPECT_EQ(cv.At(100, 60), 0xFFFFFFu);  // the inner colour along the centre line
    int edge = 60;
    while (edge > 0 && cv.At(100, edge - 1) != kBack) --edge;
    EXPECT_NEAR(edge, 50, 1);                 // 20 wide
    EXPECT_EQ(cv.At(100, edge), 0x808080u);   // the outer colour at the edge
    const ColorRef between = cv.At(100, 55);
    EXPECT_GT(nd::draw::RedOf(between), 0x80);
    EXPECT_LT(nd::draw::RedOf(between), 0xFF);
    EXPECT_EQ(cv.At(100, 40), kBack);
    rt::CBaseRect b;
    p->GetBounds(b);
    EXPECT_EQ(b.GetRect(), (NdRect{-21, 19, 221, 101}));  // the pipe's box, grown by the pipe again

    // With a pipe-flow link the pen's dashes run along the middle and move with the flow.
    std::vector<std::unique_ptr<rt::CNdLink>> links;
    links.emplace_back(new rt::CAniPipe);
    p->SetLinks(rt::LMB_Output, uint16_t(rt::RTO_Pipe << 8), std::move(links));
    Canvas flow;
    p->DrawLive(*flow.dc);
    EXPECT_EQ(flow.At(30, 60), 0x0000FFu);   // in the first dash
    EXPECT_EQ(flow.At(50, 60), 0xFFFFFFu);   // in the first gap
    p->flowPhase = 10;
    Canvas moved;
    p->DrawLive(*moved.dc);
    EXPECT_EQ(moved.At(50, 60), 0x0000FFu);
}

}  // namespace

namespace {

struct CountingWindow : rt::ILiveWindow {
    std::vector<NdRect> areas;
    void InvalidateRect(const NdRect& r) override { areas.push_back(r); }
};

TEST(Pipe, FlowTickInvalidatesWhileItFlows) {
    const struct {
        const char* name;
        std::vector<int> flows;        // the link's value at each tick
        std::vector<bool> invalidated; // whether that tick repaints the pipe
        int phase;                     // where the dashes end up
    } cases[] = {
        {"stays 0", {0, 0, 0}, {true, false, false}, 0},
        {"stays 5", {5, 5, 5}, {true, true, true}, 15},
        {"backwards", {-3, -3}, {true, true}, -6},
        {"starts", {0, 4}, {true, true}, 4},
        {"far outside, then steady", {50, 50}, {false, true}, 10},
        {"jumps far", {50, 80}, {false, false}, 0},
    };
    for (const auto& c : cases) {
        auto p = Pipe();
        std::vector<std::unique_ptr<rt::CNdLink>> links;
        auto* flow = new rt::CAniPipe;
        links.emplace_back(flow);
        p->SetLinks(rt::LMB_Output, uint16_t(rt::RTO_Pipe << 8), std::move(links));
        for (size_t i = 0; i < c.flows.size(); ++i) {
            CountingWindow wnd;
            flow->flow = c.flows[i];
            p->BlinkStep(wnd, 100);
            if (!c.invalidated[i]) {
                EXPECT_TRUE(wnd.areas.empty()) << c.name << " tick " << i;
                continue;
            }
            ASSERT_EQ(wnd.areas.size(), 2u) << c.name << " tick " << i;  // now and before
            EXPECT_EQ(wnd.areas[0], (NdRect{-27, 13, 227, 107})) << c.name;  // bounds + pen + 5
        }
        EXPECT_EQ(p->flowPhase, c.phase) << c.name;
    }
}

}  // namespace

namespace {

// A link of class L with its states set as an evaluation would leave them.
template <class L, class F>
std::unique_ptr<rt::CNdLink> Link(F set) {
    auto l = std::make_unique<L>();
    set(*l);
    return l;
}

TEST(LiveFill, FilledPartAndTheLinksAroundIt) {
    const rt::CNdBrush red(0x0000FF, 0, 0);
    enum Extra { None, BrushLink, Turned };
    const struct {
        const char* name;
        int amount;
        Extra extra;
        ColorRef top, bottom;  // at (70, 30) and (70, 70)
    } cases[] = {
        {"amount 0", 0, None, 0xFFFFFF, 0xFFFFFF},
        {"lower third", 20, None, 0xFFFFFF, 0x00FF00},
        {"beyond the element", 500, None, 0x00FF00, 0x00FF00},
        {"brush link with fill: the body keeps its brush", 20, BrushLink, 0xFFFFFF, 0x0000FF},
        {"turned: no fill", 500, Turned, 0xFFFFFF, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        Canvas cv;
        auto e = Box();
        std::vector<std::unique_ptr<rt::CNdLink>> links;
        uint16_t mask = rt::LMB_Fill;
        if (c.extra == BrushLink) {
            mask |= rt::LMB_Brush;
            links.push_back(Link<rt::CAniBrush>([&](rt::CAniBrush& b) {
                b.GetTable().push_back({red, 0});
                b.brushes.index = 0;
            }));
        }
        if (c.extra == Turned) {
            mask |= rt::LMB_Rotate;
            links.push_back(Link<rt::CAniRotate>([](rt::CAniRotate& r) { r.angle = 180; }));
        }
        links.push_back(Link<rt::CAniFill>([&](rt::CAniFill& f) {
            f.direction = rt::FD_Bottom;
            f.amount = int16_t(c.amount);
            f.brush = rt::CNdBrush(0x00FF00, 0, 0);
        }));
        e->SetLinks(mask, 0, std::move(links));
        e->DrawLive(*cv.dc);
        EXPECT_EQ(cv.At(70, 30), c.top) << c.name;
        EXPECT_EQ(cv.At(70, 70), c.bottom) << c.name;
        EXPECT_EQ(cv.At(10, 50), kBack) << c.name;
        EXPECT_EQ(e->brush.colour, 0xFFFFFF) << c.name;
    }
}

TEST(LiveShapes, MovedPointsComeBackAfterDrawing) {
    Canvas cv;
    rt::CNdPoly tri;
    tri.points = {{40, 10}, {80, 60}, {0, 60}};
    tri.RecalcRect();
    tri.pen = rt::CNdPen(0, 1, 0);
    tri.brush = rt::CNdBrush(0x00FF00, 0, 0);
    std::vector<std::unique_ptr<rt::CNdLink>> links;
    links.push_back(Link<rt::CAniHShift>([](rt::CAniHShift& h) { h.shift.offsetB = 100; }));
    tri.SetLinks(rt::LMB_HShift, 0, std::move(links));
    const auto before = tri.points;
    tri.DrawLive(*cv.dc);
    EXPECT_EQ(cv.At(140, 50), 0x00FF00u);  // drawn 100 to the right
    EXPECT_EQ(cv.At(40, 50), kBack);
    EXPECT_EQ(tri.points, before);
    EXPECT_EQ(tri.GetRect(), (NdRect{0, 10, 80, 60}));
}

}  // namespace

namespace {

TEST(LivePie, TurnedAndFilled) {
    // A sector of the upper half, turned by 180 degrees, lies in the lower half; a fill link
    // paints nothing over a sector.
    const struct {
        const char* name;
        uint16_t mask;
        int angle;
        ColorRef upper, lower;  // at (100, 40) and (100, 80)
    } cases[] = {
        {"upper half", 0, 0, 0xFFFFFF, kBack},
        {"turned", rt::LMB_Rotate, 180, kBack, 0xFFFFFF},
        {"with a full fill", rt::LMB_Fill, 0, 0xFFFFFF, kBack},
    };
    for (const auto& c : cases) {
        Canvas cv;
        rt::CNdPie pie(40, 20, 160, 100);  // centre (100, 60)
        pie.startX = 160, pie.startY = 60, pie.endX = 40, pie.endY = 60;
        pie.pen = rt::CNdPen(0, 1, 0);
        pie.brush = rt::CNdBrush(0xFFFFFF, 0, 0);
        std::vector<std::unique_ptr<rt::CNdLink>> links;
        if (c.mask == rt::LMB_Rotate) links.push_back(Link<rt::CAniRotate>([&](rt::CAniRotate& r) { r.angle = int16_t(c.angle); }));
        if (c.mask == rt::LMB_Fill)
            links.push_back(Link<rt::CAniFill>([](rt::CAniFill& f) {
                f.direction = rt::FD_Bottom, f.amount = 500, f.brush = rt::CNdBrush(0x00FF00, 0, 0);
            }));
        if (c.mask) pie.SetLinks(c.mask, 0, std::move(links));
        pie.DrawLive(*cv.dc);
        EXPECT_EQ(cv.At(100, 40), c.upper) << c.name;
        EXPECT_EQ(cv.At(100, 80), c.lower) << c.name;
        EXPECT_EQ(pie.startX, 160) << c.name;
        if (auto* f = dynamic_cast<rt::CAniFill*>(pie.FindLink(rt::LMB_Fill))) {
            EXPECT_EQ(f->amount, 500);
        }
    }
}

}  // namespace

namespace {

TEST(LiveShapes, TurnedOpenLinesStayOpen) {
    // An L-shaped polyline turned by 90 degrees about its centre (50, 50): still two strokes,
    // no closing stroke and no fill. A pipe turns the same way and stays shaded.
    Canvas cv;
    rt::CNdPoly l;
    l.open = 1;
    l.points = {{20, 20}, {20, 80}, {80, 80}};
    l.RecalcRect();
    l.pen = rt::CNdPen(0, 1, 0);
    l.brush = rt::CNdBrush(0x00FF00, 0, 0);
    std::vector<std::unique_ptr<rt::CNdLink>> links;
    links.push_back(Link<rt::CAniRotate>([](rt::CAniRotate& r) { r.angle = 90; }));
    l.SetLinks(rt::LMB_Rotate, 0, std::move(links));
    l.DrawLive(*cv.dc);
    // Counter-clockwise on the screen: the left edge turns to the bottom, the bottom to the right.
    EXPECT_EQ(cv.At(50, 80), 0u);
    EXPECT_EQ(cv.At(80, 50), 0u);
    EXPECT_EQ(cv.At(50, 50), kBack);  // no closing stroke across the middle, no fill
    EXPECT_EQ(cv.At(20, 50), kBack);  // the old left edge is gone
    EXPECT_EQ(l.points[0], (NdPoint{20, 20}));
    EXPECT_NE(l.FindLink(rt::LMB_Rotate), nullptr);

    Canvas pc;
    auto p = Pipe();  // along y = 60 from x = 20 to 180, centre (100, 60)
    std::vector<std::unique_ptr<rt::CNdLink>> turn;
    turn.push_back(Link<rt::CAniRotate>([](rt::CAniRotate& r) { r.angle = 90; }));
    p->SetLinks(rt::LMB_Rotate, 0, std::move(turn));
    p->DrawLive(*pc.dc);
    EXPECT_EQ(pc.At(100, 30), 0xFFFFFFu);  // now upright: the inner colour on x = 100
    EXPECT_EQ(pc.At(40, 60), kBack);
}

}  // namespace
