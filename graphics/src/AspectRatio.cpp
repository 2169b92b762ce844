/*
 * Brings a rectangle to another rectangle's aspect ratio by moving only its right or its bottom
 * edge. Growing lengthens the side that is relatively too short, and shrinking cuts the side that
 * is too long. KeepAspectRatio chooses between the two by comparing the rounded sizes of the old
 * and new rectangles.
 */
#include "nd/AspectRatio.h"

#include "nd/numtext.h"

namespace {

struct Sides {
    double w, h;
};

Sides SidesOf(const NdDRect& r) {
    // A zero side counts as 1, so no ratio divides by zero; a 10 x 0 rectangle behaves like 10 x
    // 1.
    double w = r.right - r.left, h = r.bottom - r.top;
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    return {w, h};
}

// grow: the side that is relatively too short is lengthened; else the too long one is cut.
void Fit(const NdDRect& ref, NdDRect& r, bool grow) {
    const Sides a = SidesOf(ref), b = SidesOf(r);
    // With ref 100 x 50 (ratio 0.5) and r 40 x 40 (ratio 1), flatter is false. Growing sets the
    // width to 40 * 100 / 50 = 80, and shrinking sets the height to 40 * 50 / 100 = 20.
    const bool flatter = b.h / b.w < a.h / a.w;
    if (flatter == grow) r.bottom = r.top + b.w * a.h / a.w;
    else r.right = r.left + b.h * a.w / a.h;
}

}  // namespace

void GrowToAspectRatio(const NdDRect& ref, NdDRect& r) { Fit(ref, r, true); }

void ShrinkToAspectRatio(const NdDRect& ref, NdDRect& r) { Fit(ref, r, false); }

void KeepAspectRatio(const NdDRect& oldRect, NdDRect& newRect) {
    const int ow = nd::RoundHalfAway(oldRect.right - oldRect.left), oh = nd::RoundHalfAway(oldRect.bottom - oldRect.top);
    const int nw = nd::RoundHalfAway(newRect.right - newRect.left), nh = nd::RoundHalfAway(newRect.bottom - newRect.top);
    // A wider result, or an equally wide but taller one, grows; the same rounded size is left
    // unchanged; a narrower result, or an equally wide but shorter one, shrinks.
    if (nw > ow || (nw == ow && nh > oh)) GrowToAspectRatio(oldRect, newRect);
    else if (nw == ow && nh == oh) return;
    else ShrinkToAspectRatio(oldRect, newRect);
}
