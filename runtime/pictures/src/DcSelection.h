// The drawing objects an element selects for one drawing, put back when it ends.
#pragma once

#include "nd/draw/dc.h"

namespace nd::rt {

class PenAndBrush {
public:
    PenAndBrush(draw::DC& dc, const draw::Brush& b, const draw::Pen& p)
        : dc_(dc), pen_(dc.SelectPen(p)), brush_(dc.SelectBrush(b)) {}
    ~PenAndBrush() {
        dc_.SelectPen(pen_);
        dc_.SelectBrush(brush_);
    }
    PenAndBrush(const PenAndBrush&) = delete;
    PenAndBrush& operator=(const PenAndBrush&) = delete;

protected:
    draw::DC& dc_;

private:
    draw::Pen pen_;
    draw::Brush brush_;
};

// A shape's pen and brush over a transparent background.
class ShapeObjects : public PenAndBrush {
public:
    ShapeObjects(draw::DC& dc, const draw::Brush& b, const draw::Pen& p)
        : PenAndBrush(dc, b, p), mode_(dc.SetBkMode(draw::TRANSPARENT)) {}
    ~ShapeObjects() { dc_.SetBkMode(mode_); }

private:
    int mode_;
};

}  // namespace nd::rt
