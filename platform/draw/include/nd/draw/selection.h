// A pen and a brush selected into a context for one drawing; the context gets the ones it
// had back when the scope ends.
#pragma once

#include "nd/draw/dc.h"

namespace nd::draw {

class PenAndBrush {
public:
    PenAndBrush(DC& dc, const Brush& b, const Pen& p) : dc_(dc), pen_(dc.SelectPen(p)), brush_(dc.SelectBrush(b)) {}
    ~PenAndBrush() {
        dc_.SelectPen(pen_);
        dc_.SelectBrush(brush_);
    }
    PenAndBrush(const PenAndBrush&) = delete;
    PenAndBrush& operator=(const PenAndBrush&) = delete;

protected:
    DC& dc_;

private:
    Pen pen_;
    Brush brush_;
};

}  // namespace nd::draw
