// Drawing surfaces for the model's tests: they paint nothing and log the calls that matter to
// the element frames (selections, figures, copies, fills and outlines), so a test sees the order.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nd/draw/dc.h"
#include "nd/draw/graphics.h"

namespace ndtest {

// Joins four integers with commas, so Quad(7, 7, 13, 13) gives "7,7,13,13".
inline std::string Quad(int a, int b, int c, int d) {
    return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d);
}

// Keeps each setting in a field and returns the old value through std::exchange. A caller that
// restores what it replaced therefore sees the values a real surface would give. Only pen, brush,
// transparent mode, moves, lines, shapes, fills and copies are logged.
class RecordingDC : public nd::draw::DC {
public:
    // Logs the pen's width and colour, so the log shows both what is selected and what is
    // restored.
    nd::draw::Pen SelectPen(const nd::draw::Pen& p) override {
        log.push_back("pen " + std::to_string(p.width) + " " + std::to_string(p.color));
        return std::exchange(pen, p);
    }
    nd::draw::Brush SelectBrush(const nd::draw::Brush& b) override {
        log.push_back("brush " + std::to_string(b.style) + " " + std::to_string(b.color));
        return std::exchange(brush, b);
    }
    nd::draw::LogFont SelectFont(const nd::draw::LogFont& f) override { return std::exchange(font, f); }
    // Saving and restoring do nothing here. Restoring does not roll back any field, so only
    // explicit reselections show up.
    int SaveDC() override { return 1; }
    bool RestoreDC(int) override { return true; }
    nd::NdPoint SetViewportOrg(int x, int y) override { return std::exchange(org, nd::NdPoint{x, y}); }
    nd::NdPoint GetViewportOrg() const override { return org; }
    int SelectClipRgn(const nd::draw::Region*) override { return nd::draw::SIMPLEREGION; }
    int IntersectClipRect(int, int, int, int) override { return nd::draw::SIMPLEREGION; }
    int SetROP2(int mode) override { return std::exchange(rop, mode); }
    int SetBkMode(int mode) override {
        // Only the switch to transparent is logged. Returning to opaque leaves no entry.
        if (mode == nd::draw::TRANSPARENT) log.push_back("transparent");
        return std::exchange(bkMode, mode);
    }
    nd::draw::ColorRef SetBkColor(nd::draw::ColorRef c) override { return std::exchange(bkColor, c); }
    nd::draw::ColorRef SetTextColor(nd::draw::ColorRef c) override { return std::exchange(textColor, c); }
    nd::draw::FillMode SetPolyFillMode(nd::draw::FillMode m) override { return std::exchange(fillMode, m); }
    int SetStretchBltMode(int m) override { return std::exchange(stretchMode, m); }
    nd::NdPoint SetBrushOrg(int x, int y) override { return std::exchange(brushOrg, nd::NdPoint{x, y}); }
    int GetDeviceCaps(int) const override { return 0; }
    nd::NdPoint MoveTo(int x, int y) override {
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        return std::exchange(pos, nd::NdPoint{x, y});
    }
    bool LineTo(int x, int y) override {
        log.push_back("line " + std::to_string(x) + "," + std::to_string(y));
        pos = {x, y};
        return true;
    }
    // Point lists are not logged. A subclass that needs them can override these two.
    bool Polyline(std::span<const nd::NdPoint>) override { return true; }
    bool Polygon(std::span<const nd::NdPoint>) override { return true; }
    bool Rectangle(int l, int t, int r, int b) override {
        log.push_back("rect " + Quad(l, t, r, b));
        return true;
    }
    bool RoundRect(int l, int t, int r, int b, int w, int h) override {
        log.push_back("roundrect " + Quad(l, t, r, b) + " " + std::to_string(w) + "," + std::to_string(h));
        return true;
    }
    bool Ellipse(int l, int t, int r, int b) override {
        log.push_back("ellipse " + Quad(l, t, r, b));
        return true;
    }
    bool Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override {
        log.push_back("arc " + Quad(l, t, r, b) + " " + Quad(x1, y1, x2, y2));
        return true;
    }
    bool Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) override {
        log.push_back("pie " + Quad(l, t, r, b) + " " + Quad(x1, y1, x2, y2));
        return true;
    }
    bool FillRect(const nd::NdRect& r, const nd::draw::Brush&) override {
        log.push_back("fillrect " + Quad(r.left, r.top, r.right, r.bottom));
        return true;
    }
    bool FillRgn(const nd::draw::Region&, const nd::draw::Brush&) override { return true; }
    nd::draw::ColorRef SetPixel(int, int, nd::draw::ColorRef c) override { return c; }
    nd::draw::ColorRef GetPixel(int, int) const override { return 0xFFFFFFFF; }
    int DrawText(nd::UStringView, nd::NdRect&, unsigned) override { return 0; }
    nd::draw::TextMetrics GetTextMetrics() const override { return {}; }
    nd::draw::Size GetTextExtent(nd::UStringView) const override { return {}; }
    bool BitBlt(int x, int y, int w, int h, const DC&, int, int, uint32_t) override {
        log.push_back("blt " + Quad(x, y, w, h));
        return true;
    }
    bool StretchBlt(int x, int y, int w, int h, const DC&, int, int, int, int, uint32_t) override {
        log.push_back("stretch " + Quad(x, y, w, h));
        return true;
    }
    // The compatible surface is a fresh RecordingDC with its own log. Drawing on it does not
    // appear here; only the later copy is logged, as blt or stretch.
    std::unique_ptr<DC> CreateCompatible(int, int) const override { return std::make_unique<RecordingDC>(); }

    std::vector<std::string> log;
    // The distinct initial pen and brush values make a final reselection of the originals visible
    // in the log.
    nd::draw::Pen pen{0, 9, 9};
    nd::draw::Brush brush{0, 9, 9};
    nd::draw::LogFont font;
    nd::NdPoint org{0, 0}, pos{0, 0}, brushOrg{0, 0};
    // The mix mode starts as the copy pen, so a test can check that drawing left it there.
    int rop = nd::draw::R2_COPYPEN, bkMode = nd::draw::OPAQUE, stretchMode = nd::draw::COLORONCOLOR;
    nd::draw::ColorRef bkColor = 0xFFFFFF, textColor = 0;
    nd::draw::FillMode fillMode = nd::draw::FillMode::Alternate;
};

// Surface colours are logged as the stored 0x00BBGGRR values.
inline std::string ColorText(nd::draw::Color c) { return std::to_string(nd::draw::Rgb(c.R(), c.G(), c.B())); }

class RecordingGraphics : public nd::draw::Graphics {
public:
    void SetAntialias(bool on) override { antialias = on; }
    bool Antialias() const override { return antialias; }
    void FillPath(const nd::draw::GBrush& brush, const nd::draw::Path&) override {
        // A solid brush logs its colour. Any other kind of brush is logged only as a gradient.
        if (const auto* s = std::get_if<nd::draw::SolidBrush>(&brush))
            log.push_back("fill " + ColorText(s->color));
        else
            log.push_back("fill gradient");
    }
    void DrawPath(const nd::draw::GPen& pen, const nd::draw::Path&) override {
        // Logs the colour, the width cut to an integer, the dash style as a number, and " round"
        // only for round joins, as in "outline 255 7 5 round".
        log.push_back("outline " + ColorText(pen.color) + " " + std::to_string(int(pen.width)) +
                      " " + std::to_string(int(pen.dashStyle)) +
                      (pen.lineJoin == nd::draw::LineJoin::Round ? " round" : ""));
    }
    void DrawString(nd::UStringView, const nd::draw::LogFont&, nd::draw::RectF, const nd::draw::StringFormat&,
                    const nd::draw::GBrush&) override {}
    nd::draw::RectF MeasureString(nd::UStringView, const nd::draw::LogFont&, nd::draw::RectF,
                                  const nd::draw::StringFormat&) const override {
        return {};
    }
    void DrawImage(const nd::draw::Bitmap&, nd::draw::RectF) override { log.push_back("image"); }
    void SetClip(const nd::draw::Path&) override {}
    void IntersectClip(const nd::draw::Path&) override {}
    void ResetClip() override {}
    nd::draw::DC& GetDC() override { return dc; }
    void ReleaseDC(nd::draw::DC&) override { log.push_back("release"); }

    RecordingDC dc;
    std::vector<std::string> log;
    // Antialiasing starts on and only records what the caller sets.
    bool antialias = true;
};

}  // namespace ndtest
