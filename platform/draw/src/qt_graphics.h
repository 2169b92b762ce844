// The graphics surface over a QPainter.
#pragma once

#include <optional>

#include "nd/draw/graphics.h"
#include "qt_dc.h"
#include "qt_internal.h"

namespace nd::draw {

// A path-based surface that draws on the same painter as the device context it hands out.
class QtGraphics : public Graphics {
public:
    explicit QtGraphics(PainterTarget& target);

    void SetAntialias(bool on) override;
    bool Antialias() const override { return antialias_; }
    void FillPath(const GBrush& brush, const Path& path) override;
    void DrawPath(const GPen& pen, const Path& path) override;
    void DrawString(UStringView text, const LogFont& font, RectF layout, const StringFormat& format,
                    const GBrush& brush) override;
    RectF MeasureString(UStringView text, const LogFont& font, RectF layout,
                        const StringFormat& format) const override;
    void DrawImage(const Bitmap& image, RectF dest) override;
    void SetClip(const Path& path) override;
    void IntersectClip(const Path& path) override;
    void ResetClip() override;
    DC& GetDC() override;
    void ReleaseDC(DC& dc) override;

private:
    // Lines from LayoutText with the font metrics used to place them.
    struct Layout {
        std::vector<TextLine> lines;
        qreal lineHeight = 0, ascent = 0, width = 0, height = 0;
    };
    Layout LayoutString(UStringView text, const LogFont& font, RectF layout, const StringFormat& format) const;
    QPainter& Begin();

    // Shared with dc_; configuredBy in it decides which of the two reconfigures the painter.
    PainterTarget& t_;
    // Built on the same target, and returned by GetDC with its state reset.
    QtDC dc_;
    bool antialias_ = false;
    // Empty means no clip; the path is in surface coordinates.
    std::optional<QPainterPath> clip_;
};

}  // namespace nd::draw
