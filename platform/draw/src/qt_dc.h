// The device context over a QPainter, and the painter target it shares with the graphics surface.
#pragma once

#include <optional>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include "nd/draw/dc.h"

namespace nd::draw {

// One painter, drawn on by a device context and a graphics surface in turn; whoever configured the
// painter last is remembered so that each applies its own state only when it takes over.
struct PainterTarget {
    QPainter* painter = nullptr;
    QImage* image = nullptr;  // the painter's device when readable
    const void* configuredBy = nullptr;
};

class QtDC : public DC {
public:
    explicit QtDC(PainterTarget& target) : t_(target) {}

    void ResetState();  // the default state of a fresh context
    const QImage* Image() const { return t_.image; }
    NdPoint Origin() const { return s_.org; }

    Pen SelectPen(const Pen& pen) override;
    Brush SelectBrush(const Brush& brush) override;
    LogFont SelectFont(const LogFont& font) override;
    int SaveDC() override;
    bool RestoreDC(int level) override;
    NdPoint SetViewportOrg(int x, int y) override;
    NdPoint GetViewportOrg() const override { return s_.org; }
    int SelectClipRgn(const Region* rgn) override;
    int IntersectClipRect(int left, int top, int right, int bottom) override;
    int SetROP2(int mode) override;
    int SetBkMode(int mode) override;
    ColorRef SetBkColor(ColorRef c) override;
    ColorRef SetTextColor(ColorRef c) override;
    FillMode SetPolyFillMode(FillMode mode) override;
    int SetStretchBltMode(int mode) override;
    NdPoint SetBrushOrg(int x, int y) override;
    int GetDeviceCaps(int index) const override;

    NdPoint MoveTo(int x, int y) override;
    bool LineTo(int x, int y) override;
    bool Polyline(std::span<const NdPoint> points) override;
    bool Polygon(std::span<const NdPoint> points) override;
    bool Rectangle(int left, int top, int right, int bottom) override;
    bool RoundRect(int left, int top, int right, int bottom, int w, int h) override;
    bool Ellipse(int left, int top, int right, int bottom) override;
    bool Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) override;
    bool Pie(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) override;
    bool FillRect(const NdRect& rect, const Brush& brush) override;
    bool FillRgn(const Region& rgn, const Brush& brush) override;
    ColorRef SetPixel(int x, int y, ColorRef c) override;
    ColorRef GetPixel(int x, int y) const override;

    int DrawText(UStringView text, NdRect& rect, unsigned flags) override;
    TextMetrics GetTextMetrics() const override;
    Size GetTextExtent(UStringView text) const override;

    bool BitBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, uint32_t rop) override;
    bool StretchBlt(int x, int y, int w, int h, const DC& src, int sx, int sy, int sw, int sh,
                    uint32_t rop) override;
    std::unique_ptr<DC> CreateCompatible(int w, int h) const override;

    using DC::Ellipse;
    using DC::Rectangle;

private:
    struct State {
        Pen pen;
        Brush brush;
        LogFont font;
        NdPoint org;
        std::optional<QRegion> clip;  // device coordinates
        int rop = R2_COPYPEN;
        int bkMode = OPAQUE;
        ColorRef bkColor = 0xFFFFFF;
        ColorRef textColor = 0;
        FillMode polyFill = FillMode::Alternate;
        int stretchMode = 1;
        NdPoint brushOrg;
        NdPoint pos;
    };

    QPainter& Begin();  // the painter configured for this context
    void Invalidate() { if (t_.configuredBy == this) t_.configuredBy = nullptr; }
    void StrokePath(const QPainterPath& path);
    // One segment from a to b, its end left out as GDI does.
    void Segment(NdPoint a, NdPoint b);
    void FillPathWith(const QPainterPath& path, const Brush& brush);
    void Figure(const QPainterPath& outline);  // fill with the brush, then the outline with the pen
    bool Blit(int x, int y, int w, int h, const QtDC& src, int sx, int sy, int sw, int sh, uint32_t rop);

    PainterTarget& t_;
    State s_;
    std::vector<State> saved_;
};

}  // namespace nd::draw
