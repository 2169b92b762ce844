// The drawing objects an element selects for one drawing, put back when it ends.
#pragma once

#include "nd/draw/selection.h"

namespace nd::rt {

using draw::PenAndBrush;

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
