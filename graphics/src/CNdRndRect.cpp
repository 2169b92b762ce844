#include "nd/CNdRndRect.h"

#include <algorithm>
#include <cmath>

#include "ShapeFrame.h"
#include "nd/CompiledRecord.h"
#include "nd/FillPaint.h"
#include "nd/numtext.h"

ND_IMPLEMENT_DYNCREATE(CNdRndRect, CNdControl, 100)

using nd::shape::TruncToInt;

CNdRndRect::~CNdRndRect() = default;

void CNdRndRect::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsStoring()) {
        // Whole numbers toward zero; a truncated value is already whole, so the field's
        // rounding leaves it as it is and only the range is checked.
        ar << nd::CoordinateField(std::trunc(RndW), "corner width")
           << nd::CoordinateField(std::trunc(RndH), "corner height");
        return;
    }
    int16_t w, h;
    ar >> w >> h;
    RndW = w;
    RndH = h;
}

void CNdRndRect::LoadStore(nd::CNdObjAr& ar) {
    CNdControl::LoadStore(ar);
    if (ar.IsStoring()) {
        ar.WriteFloat(u"RndW", RndW);
        ar.WriteFloat(u"RndH", RndH);
        return;
    }
    RndW = ar.ReadFloat(u"RndW", 0);
    RndH = ar.ReadFloat(u"RndH", 0);
}

TNdControlInfo CNdRndRect::GetTypeInfo() const { return *GetControlInfo(OT_Rect); }

CNdRndRect* CNdRndRect::Clone() const {
    auto* r = new CNdRndRect;
    r->AssignFrom(this);
    return r;
}

std::unique_ptr<nd::draw::Path> CNdRndRect::GetPath() const {
    const nd::NdRect r = GetIntRect();
    const nd::draw::RectF box{float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top)};
    auto path = std::make_unique<nd::draw::Path>();
    if (IsRounded())
        path->AddRoundedRectangle(box, float(nd::RoundHalfAway(RndW)), float(nd::RoundHalfAway(RndH)));
    else
        path->AddRectangle(box);
    return path;
}

void CNdRndRect::DrawShape(nd::draw::DC& dc) {
    const int w = nd::RoundHalfAway(RndW), h = nd::RoundHalfAway(RndH);
    if (!nd::shape::UsesGradientFill(Brush, dc)) {
        const nd::NdRect r = GetIntRect();
        dc.RoundRect(r.left, r.top, r.right, r.bottom, w, h);
        return;
    }
    const nd::NdRect r = nd::shape::Ordered(GetIntRect());
    nd::FillGradientRoundRect(dc, r, TruncToInt(RndW), TruncToInt(RndH), Brush.FStyle, uint32_t(Brush.FromColor),
                              uint32_t(Brush.ToColor));
    nd::shape::OutlineOverFill(dc, [&] { dc.RoundRect(r.left, r.top, r.right, r.bottom, w, h); });
}

void CNdRndRect::ScaleRect(const NdDRect& from, const NdDRect& to) {
    if (isLock) return;
    CNdControl::ScaleRect(from, to);
    if (RndW == 0 && RndH == 0) return;
    // A frame side below one whole pixel counts as 1.
    auto side = [](double a, double b) { return std::max(TruncToInt(b - a), 1); };
    RndW *= double(side(to.left, to.right)) / side(from.left, from.right);
    RndH *= double(side(to.top, to.bottom)) / side(from.top, from.bottom);
}

std::optional<nd::draw::Region> CNdRndRect::CreateRgn() const {
    if (auto rgn = nd::draw::Region::RoundRect(TruncToInt(Left), TruncToInt(Top), TruncToInt(Right),
                                               TruncToInt(Bottom), TruncToInt(RndW), TruncToInt(RndH)))
        return rgn;
    return CNdControl::CreateRgn();
}

// Only a clone carries the corner sizes, so a rounded rectangle saves one. Restoring goes by
// what was saved: a rectangle clone restores the whole element, any other entry (a plain
// rectangle, or another element's clone) the rectangle alone.
void CNdRndRect::RestoreGeometry(const GeometryList& list, size_t& index) {
    if (index < list.size()) {
        if (const auto* saved = dynamic_cast<const CNdRndRect*>(list[index].get())) {
            ++index;
            AssignFrom(saved);
            return;
        }
    }
    CNdControl::RestoreGeometry(list, index);
}

void CNdRndRect::SaveGeometry(GeometryList& list) const {
    if (RndW != 0 || RndH != 0) list.emplace_back(Clone());
    else CNdControl::SaveGeometry(list);
}

void CNdRndRect::CopyFrom(const CNdControl* control) {
    if (const auto* r = dynamic_cast<const CNdRndRect*>(control)) AssignFrom(r);
    else CNdControl::CopyFrom(control);
}

void CNdRndRect::AssignFrom(const CNdRndRect* other) {
    if (!other || other == this) return;
    CNdControl::CopyFrom(static_cast<const CNdControl*>(other));
    SetRndW(other->RndW);
    SetRndH(other->RndH);
}

namespace {

// A corner size within 0 and the side; what is not a number becomes 0.
double ClampCorner(double v, double side) {
    const double hi = std::fabs(side);
    if (!(v > 0)) return 0;
    return v > hi ? hi : v;
}

}  // namespace

void CNdRndRect::SetRndW(double w) { RndW = ClampCorner(w, Right - Left); }

void CNdRndRect::SetRndH(double h) { RndH = ClampCorner(h, Bottom - Top); }
