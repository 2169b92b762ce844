// A few pictures drawn through the layer and compared with checked images kept beside the tests.
// ND_UPDATE_GOLDEN=1 rewrites them (look at each before committing it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "draw_test_util.h"
#include "nd/draw/surface.h"

namespace nd::draw {
namespace {

using namespace test;

// One picture to check: the size of the bitmap it is drawn on and the function that draws it. The
// name is also the stem of the golden file and the suffix of the test's name.
struct GoldenCase {
    const char* name;
    int width, height;
    std::function<void(Bitmap&)> draw;
};

// gtest finds this PrintTo through argument-dependent lookup, so a failing case prints its name
// rather than the bytes of the std::function.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

Color C(ColorRef c) { return Color::FromColorRef(c); }

void Gradients(Bitmap& bmp) {
    auto g = OpenGraphics(bmp);
    g->SetAntialias(true);
    const RectF box{10, 10, 120, 60};
    // atan2(width, height) in degrees, about 63.4 for this 120 by 60 box. For a box of the same
    // 2:1 shape, the AngleOfTheDiagonal case in graphics_test puts t = 0.5 on the lower-left to
    // upper-right diagonal, and the 0, 1, 0 blend gives that line the white.
    const float theta = float(std::atan2(box.width, box.height) * 180 / 3.1415926);
    LinearGradientBrush band(box, C(0xFF8000), C(0xFFFFFF), theta, false);
    const float factors[] = {0, 1, 0}, positions[] = {0, 0.5f, 1};
    band.SetBlend(factors, positions);
    g->FillRectangle(band, box);

    Path ellipse;
    ellipse.AddEllipse({150, 10, 120, 60});
    PathGradientBrush radial(ellipse);
    radial.SetCenterPoint({210, 40});
    radial.SetCenterColor(C(0x00FFFF));
    // One surround colour for each point of the path. graphics_test shows that SetSurroundColors
    // refuses more colours than the path has points.
    const std::vector<Color> rim(size_t(ellipse.PointCount()), C(0x800000));
    radial.SetSurroundColors(rim);
    // The solid fill goes down first, and the radial brush is then painted over the same ellipse.
    g->FillPath(SolidBrush{C(0x800000)}, ellipse);
    g->FillPath(radial, ellipse);

    const PointF diamond[] = {{70, 80}, {10, 110}, {70, 140}, {130, 110}};
    // Built from a bare point array rather than a Path. A single surround colour then serves the
    // whole rim, as the corner case in graphics_test relies on.
    PathGradientBrush dia(diamond);
    dia.SetCenterPoint({70, 110});
    dia.SetCenterColor(C(0xFFFFFF));
    const Color green[] = {C(0x008000)};
    dia.SetSurroundColors(green);
    Path target;
    // The target lies inside the diamond, so the fill shows only the inner part of the gradient,
    // clipped to this rectangle.
    target.AddRectangle({40, 95, 60, 30});
    g->FillPath(dia, target);

    // The colour line runs from x 150 to 210, half of the 120-wide fill. TileFlipX mirrors it
    // beyond that, so the fill goes black to white and then white back to black.
    LinearGradientBrush ramp({150, 0}, {210, 0}, C(0x000000), C(0xFFFFFF));
    ramp.SetWrapMode(WrapMode::TileFlipX);
    g->FillRectangle(ramp, {150, 85, 120, 40});
}

void RoundRects(Bitmap& bmp) {
    {
        // The braces end the device context before OpenGraphics is called on the same bitmap.
        auto dc = OpenDC(bmp);
        dc->SelectPen(Pen{PS_SOLID, 1, 0x000000});
        dc->SelectBrush(Brush{BS_SOLID, 0x00C0FF, 0});
        dc->RoundRect(10, 10, 110, 70, 30, 20);
        dc->SelectPen(Pen{PS_SOLID, 4, 0x800000});
        // With TRANSPARENT background mode, the gaps between the hatch lines keep the white
        // beneath rather than the background colour.
        dc->SelectBrush(Brush{BS_HATCHED, 0x008000, HS_DIAGCROSS});
        dc->SetBkMode(TRANSPARENT);
        dc->RoundRect(10, 80, 110, 130, 40, 40);
    }
    auto g = OpenGraphics(bmp);
    g->SetAntialias(true);
    // The rectangle element's outline: four corner arcs joined by the figure.
    Path p;
    p.AddRoundedRectangle({130, 10, 120, 60}, 30, 20);
    g->FillPath(LinearGradientBrush({130, 10}, {130, 70}, C(0xFFFFFF), C(0xC08000)), p);
    GPen pen;
    pen.color = C(0x000080);
    pen.width = 3;
    g->DrawPath(pen, p);
}

void Pies(Bitmap& bmp) {
    {
        auto dc = OpenDC(bmp);
        dc->SelectBrush(Brush{BS_SOLID, 0x0000FF, 0});
        dc->Pie(10, 10, 130, 70, 130, 40, 70, 10);  // from the right to the top
        dc->SelectBrush(Brush{BS_SOLID, 0xFF8000, 0});
        dc->Pie(10, 75, 130, 135, 70, 75, 130, 105);  // the long way round
        dc->SelectPen(Pen{PS_SOLID, 3, 0x008000});
        // Both radials end at the top corners of the box, (260, 75) and (140, 75).
        dc->Arc(140, 75, 260, 135, 260, 75, 140, 75);
    }
    auto g = OpenGraphics(bmp);
    g->SetAntialias(true);
    Path pie;
    // Angles run clockwise on the screen, as path_test shows. The pie therefore goes from -135
    // (upper left) to -45 (upper right), the top quarter of the ellipse.
    pie.AddPie({140, 10, 120, 60}, -135, 90);
    g->FillPath(SolidBrush{C(0x00C000)}, pie);
    GPen pen;
    pen.color = C(0x000000);
    pen.width = 2;
    pen.lineJoin = LineJoin::Round;
    g->DrawPath(pen, pie);
}

void DashedLines(Bitmap& bmp) {
    {
        auto dc = OpenDC(bmp);
        dc->SetBkMode(TRANSPARENT);
        // The pen styles are used as consecutive integers, one line every 12 pixels. TRANSPARENT
        // leaves the gaps of each line white.
        for (int s = PS_SOLID; s <= PS_DASHDOTDOT; ++s) {
            dc->SelectPen(Pen{s, 1, 0x000000});
            dc->MoveTo(10, 10 + 12 * s);
            dc->LineTo(130, 10 + 12 * s);
        }
        // OPAQUE with a yellow background colour paints the gaps of the dashed red outline instead
        // of leaving them.
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(0x00FFFF);
        dc->SelectPen(Pen{PS_DASH, 1, 0xFF0000});
        dc->SelectBrush(NullBrush());
        dc->Rectangle(10, 75, 130, 130);
    }
    auto g = OpenGraphics(bmp);
    g->SetAntialias(true);
    // The first five DashStyle values are cast from 0 to 4, matching the device-context loop
    // above.
    for (int s = 0; s <= 4; ++s) {
        GPen pen;
        pen.color = C(0x000080);
        pen.width = 3;
        pen.dashStyle = DashStyle(s);
        g->DrawLine(pen, {150, 10.f + 12 * s}, {270, 10.f + 12 * s});
    }
    GPen custom;
    custom.color = C(0x0000C0);
    custom.width = 2;
    custom.dashStyle = DashStyle::Custom;
    // Lengths are in pen widths, as the Dashes test shows. At width 2 this is a 10-pixel dash, a
    // 4-pixel gap, a 2-pixel dot and a 4-pixel gap.
    custom.dashPattern = {5, 2, 1, 2};
    Path curve;
    const PointF pts[] = {{150, 120}, {180, 80}, {220, 125}, {265, 85}};
    curve.AddCurve(pts);
    g->DrawPath(custom, curve);
}

void TextAlignment(Bitmap& bmp) {
    auto dc = OpenDC(bmp);
    LogFont font;
    // A negative height follows the GDI LogFont convention of giving a character height rather
    // than a cell height.
    font.height = -14;
    font.faceName = u"Arial";
    dc->SelectFont(font);
    dc->SetBkMode(TRANSPARENT);
    dc->SelectBrush(NullBrush());
    dc->SelectPen(Pen{PS_SOLID, 1, 0xC0C0C0});
    const unsigned flags[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    for (int i = 0; i < 3; ++i) {
        // Three rows, 25 pixels apart and each 20 high, one for each horizontal alignment.
        NdRect r{10, 10 + 25 * i, 170, 30 + 25 * i};
        dc->Rectangle(r);
        dc->DrawText(u"Tank 1 level", r, flags[i] | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    }
    NdRect wrap{180, 10, 270, 120};
    dc->Rectangle(wrap);
    dc->SetTextColor(0x800000);
    // The same LogFont is changed and selected again, so the height of -14 carries over. The later
    // weight of 700 likewise keeps the Courier face's height.
    font.faceName = u"宋体";
    dc->SelectFont(font);
    // DT_WORDBREAK wraps the mixed-script text inside the 90-wide box, with each line centred.
    dc->DrawText(u"液位 high alarm on pump station 2", wrap, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    font.faceName = u"Courier New";
    font.weight = 700;
    dc->SelectFont(font);
    NdRect bottom{10, 85, 170, 130};
    dc->Rectangle(bottom);
    dc->DrawText(u"Bottom right", bottom, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, MatchesTheCheckedPicture) {
    const GoldenCase& c = GetParam();
    Bitmap bmp(c.width, c.height, 0xFFFFFF);
    c.draw(bmp);
    // The folder comes from SourceDir, so ND_SOURCE_DIR can point at another checkout.
    const std::string file = SourceDir() + "/platform/draw/tests/golden/" + c.name + ".png";
    // Only the presence of the variable is tested, so any value, even 0 or an empty one, rewrites
    // the file.
    if (std::getenv("ND_UPDATE_GOLDEN")) {
        ASSERT_TRUE(bmp.SavePng(file));
        GTEST_SKIP() << "rewrote " << file;
    }
    const auto golden = Bitmap::Load(file);
    ASSERT_TRUE(golden) << file;
    // Sizes are asserted before the loop so that golden->Pixel is never read outside the loaded
    // image.
    ASSERT_EQ(golden->Width(), bmp.Width());
    ASSERT_EQ(golden->Height(), bmp.Height());
    // Antialiasing and glyph rendering may differ a little between library versions.
    int off = 0;
    for (int y = 0; y < bmp.Height(); ++y) {
        for (int x = 0; x < bmp.Width(); ++x) {
            const ColorRef a = bmp.Pixel(x, y), b = golden->Pixel(x, y);
            // d is the largest channel difference, from 0 to 255.
            const int d = std::max({std::abs(RedOf(a) - RedOf(b)), std::abs(GreenOf(a) - GreenOf(b)),
                                    std::abs(BlueOf(a) - BlueOf(b))});
            // A pixel counts as off only when some channel differs by more than 48, which absorbs
            // small antialiasing shifts.
            off += d > 48;
        }
    }
    // One per cent of the pixels may differ; for the 280 by 150 gradient picture that is 420.
    const int allowed = bmp.Width() * bmp.Height() / 100;
    // The drawn picture is saved only on failure, under a path relative to the working directory.
    if (off > allowed) bmp.SavePng(std::string(c.name) + ".actual.png");
    EXPECT_LE(off, allowed) << "pixels differing; the picture drawn now is in the tests folder as "
                            << c.name << ".actual.png";
}

// The lambda names each instance after its case, such as
// All/Golden.MatchesTheCheckedPicture/round_rect. gtest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(All, Golden,
                         ::testing::Values(GoldenCase{"gradient", 280, 150, Gradients},
                                           GoldenCase{"round_rect", 260, 140, RoundRects},
                                           GoldenCase{"pie", 270, 145, Pies},
                                           GoldenCase{"dashed_line", 280, 135, DashedLines},
                                           GoldenCase{"text_alignment", 280, 135, TextAlignment}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nd::draw
