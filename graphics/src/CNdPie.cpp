#include "nd/CNdPie.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "nd/CompiledRecord.h"
#include "nd/FillPaint.h"
#include "nd/SectorRegion.h"
#include "ShapeFrame.h"
#include "nd/numtext.h"

ND_IMPLEMENT_DYNCREATE(CNdPie, CNdControl, 100)

namespace {

constexpr double kPi = 3.1415926;  // the value stored angles were computed with

using nd::shape::TruncToInt;

nd::NdPoint Truncated(const NdDPoint& p) { return {TruncToInt(p.x), TruncToInt(p.y)}; }
nd::NdPoint Rounded(const NdDPoint& p) { return {nd::RoundHalfAway(p.x), nd::RoundHalfAway(p.y)}; }

}  // namespace

CNdPie::CNdPie(int32_t left, int32_t top, int32_t right, int32_t bottom)
    : CNdControl(left, top, right, bottom), StartPoint{double(right), double(bottom)},
      EndPoint{double(left), double(top)} {
    Normalize();
}

CNdPie::~CNdPie() = default;

void CNdPie::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsStoring()) {
        ar << nd::CoordinateField(StartPoint.x, "pie start point") << nd::CoordinateField(StartPoint.y, "pie start point")
           << nd::CoordinateField(EndPoint.x, "pie end point") << nd::CoordinateField(EndPoint.y, "pie end point");
        // Only zero means a sector; a flag beyond the field stays an arc.
        const bool fits = isArc >= std::numeric_limits<int16_t>::min() && isArc <= std::numeric_limits<int16_t>::max();
        ar << int16_t(fits ? isArc : 1);
        return;
    }
    int16_t sx, sy, ex, ey, arc;
    ar >> sx >> sy >> ex >> ey >> arc;
    StartPoint = {double(sx), double(sy)};
    EndPoint = {double(ex), double(ey)};
    isArc = arc;
}

void CNdPie::LoadStore(nd::CNdObjAr& ar) {
    CNdControl::LoadStore(ar);
    if (ar.IsStoring()) {
        ar.WriteInt(u"StartX", TruncToInt(StartPoint.x));
        ar.WriteInt(u"StartY", TruncToInt(StartPoint.y));
        ar.WriteInt(u"EndX", TruncToInt(EndPoint.x));
        ar.WriteInt(u"EndY", TruncToInt(EndPoint.y));
        ar.WriteInt(u"isArc", isArc);
        return;
    }
    StartPoint.x = ar.ReadInt(u"StartX", 0);
    StartPoint.y = ar.ReadInt(u"StartY", 0);
    EndPoint.x = ar.ReadInt(u"EndX", 0);
    EndPoint.y = ar.ReadInt(u"EndY", 0);
    isArc = ar.ReadInt(u"isArc", 0);
}

void CNdPie::Offset(double dx, double dy) {
    CNdControl::Offset(dx, dy);
    StartPoint.x += dx;
    StartPoint.y += dy;
    EndPoint.x += dx;
    EndPoint.y += dy;
}

CNdPie* CNdPie::Clone() const {
    auto* p = new CNdPie;
    p->CopyPie(this);
    return p;
}

void CNdPie::RotateLeftAbout(double cx, double cy) {
    CNdControl::RotateLeftAbout(cx, cy);
    for (NdDPoint* p : {&StartPoint, &EndPoint}) *p = {cx + (p->y - cy), cy - (p->x - cx)};
    Normalize();
}

void CNdPie::RotateRightAbout(double cx, double cy) {
    CNdControl::RotateRightAbout(cx, cy);
    for (NdDPoint* p : {&StartPoint, &EndPoint}) *p = {cx - (p->y - cy), cy + (p->x - cx)};
    Normalize();
}

void CNdPie::MirrorX(double x0) {
    Normalize();
    CNdControl::MirrorX(x0);
    StartPoint.x = 2 * x0 - StartPoint.x;
    EndPoint.x = 2 * x0 - EndPoint.x;
    std::swap(StartPoint, EndPoint);
    Normalize();
}

void CNdPie::MirrorY(double y0) {
    CNdControl::MirrorY(y0);
    StartPoint.y = 2 * y0 - StartPoint.y;
    EndPoint.y = 2 * y0 - EndPoint.y;
    std::swap(StartPoint, EndPoint);
    Normalize();
}

bool CNdPie::PtInRect(int32_t x, int32_t y) const {
    // The arc band reaches the pen width and 3 pixels past the rectangle; the plain rectangle,
    // the fallback, lies within half a pixel of the rounded one.
    const int64_t reach = int64_t(std::max(Pen.Width, 1)) + 4;
    const double l = std::min(Left, Right), r = std::max(Left, Right);
    const double t = std::min(Top, Bottom), b = std::max(Top, Bottom);
    if (x < l - double(reach) || x > r + double(reach) || y < t - double(reach) || y > b + double(reach)) return false;
    return CNdControl::PtInRect(x, y);
}

TNdControlInfo CNdPie::GetTypeInfo() const { return *GetControlInfo(isArc ? OT_Arc : OT_Sector); }

ObjCaps CNdPie::GetCaps() const { return GetStaticCaps(GetTypeInfo().TypeId); }

// GDI+ angles run clockwise on the screen, so the figure starts at the end ray and sweeps
// clockwise back to the start ray: the same curve GDI draws counterclockwise.
std::unique_ptr<nd::draw::Path> CNdPie::GetPath() const {
    const double cix = std::trunc((Left + Right) * 0.5), ciy = std::trunc((Top + Bottom) * 0.5);
    auto angle = [&](const NdDPoint& p) {
        const double dx = std::trunc(p.x - cix), dy = std::trunc(p.y - ciy);
        float a = float(std::atan2(dy, dx) * 180 / kPi);
        if (a < 0) a += 360;
        return a;
    };
    const float as = angle(StartPoint), ae = angle(EndPoint);
    float sweep = as - ae;
    if (ae > as) sweep += 360;
    const nd::draw::RectF box{float(Left), float(Top), float(Right - Left), float(Bottom - Top)};
    auto path = std::make_unique<nd::draw::Path>();
    if (isArc) path->AddArc(box, ae, sweep);
    else path->AddPie(box, ae, sweep);
    return path;
}

void CNdPie::DrawShape(nd::draw::DC& dc) {
    const nd::NdRect r = GetIntRect();
    const nd::NdPoint s = Rounded(StartPoint), e = Rounded(EndPoint);
    if (isArc) {
        dc.Arc(r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y);
        return;
    }
    if (nd::shape::UsesGradientFill(Brush, dc)) {
        // Normalised for the painter on a copy: drawing leaves the element as it is.
        const nd::NdRect o = nd::shape::Ordered(r);
        nd::FillGradientSector(dc, o, s.x, s.y, e.x, e.y, Brush.FStyle, uint32_t(Brush.FromColor),
                               uint32_t(Brush.ToColor));
        nd::shape::OutlineOverFill(dc, [&] { dc.Pie(o.left, o.top, o.right, o.bottom, s.x, s.y, e.x, e.y); });
        return;
    }
    dc.Pie(r.left, r.top, r.right, r.bottom, s.x, s.y, e.x, e.y);
}

void CNdPie::ScaleRect(const NdDRect& from, const NdDRect& to) {
    if (isLock) return;
    CNdControl::ScaleRect(from, to);
    // The end points take the rectangle's own mapping: a scratch control whose edges are
    // the two points (x on the horizontal edges, y on the vertical ones, never normalised).
    CNdControl points(StartPoint.x, StartPoint.y, EndPoint.x, EndPoint.y);
    points.CNdControl::ScaleRect(from, to);
    StartPoint = {points.Left, points.Top};
    EndPoint = {points.Right, points.Bottom};
}

void CNdPie::AddShapeHandles(std::vector<nd::NdPoint>& handles) const {
    handles.push_back(Truncated(StartPoint));
    handles.push_back(Truncated(EndPoint));
}

std::optional<nd::draw::Region> CNdPie::CreateRgn() const {
    const nd::NdRect r = GetIntRect();
    const nd::NdPoint s = Truncated(StartPoint), e = Truncated(EndPoint);
    return isArc ? nd::MakeArcBandRgn(r, s, e, Pen.Width) : nd::MakeSectorRgn(r, s, e);
}

// An entry that is not a pie (a list saved before the element changed) restores the
// rectangle only.
void CNdPie::RestoreGeometry(const GeometryList& list, size_t& index) {
    if (index >= list.size()) return;
    if (const auto* saved = dynamic_cast<const CNdPie*>(list[index].get())) {
        CopyPie(saved);
        ++index;
        return;
    }
    CNdControl::RestoreGeometry(list, index);
}

void CNdPie::SaveGeometry(GeometryList& list) const { list.push_back(std::unique_ptr<CBaseRect>(Clone())); }

void CNdPie::CopyFrom(const CNdControl* control) {
    if (const auto* pie = dynamic_cast<const CNdPie*>(control)) CopyPie(pie);
    else CNdControl::CopyFrom(control);
}

void CNdPie::CopyPie(const CNdPie* other) {
    if (!other || other == this) return;
    CNdControl::CopyFrom(static_cast<const CNdControl*>(other));
    StartPoint = other->StartPoint;
    EndPoint = other->EndPoint;
    isArc = other->isArc;
}

void CNdPie::SetAngles(double startDeg, double endDeg) {
    double cx, cy;
    GetCenter(cx, cy);
    auto place = [&](double deg) {
        const double r = deg * kPi / 180;
        return GetEllipseBorderPoint(cx + 1000 * std::cos(r), cy - 1000 * std::sin(r));
    };
    StartPoint = place(startDeg);
    EndPoint = place(endDeg);
}

void CNdPie::GetAngles(double& startDeg, double& endDeg) const {
    startDeg = PointAngleDeg(StartPoint);
    endDeg = PointAngleDeg(EndPoint);
}

double CNdPie::PointAngleDeg(const NdDPoint& p) const {
    double cx, cy;
    GetCenter(cx, cy);
    const double dx = p.x - cx, dy = cy - p.y;  // upward positive
    if (dx == 0 && dy == 0) return 0;
    if (dx == 0) return dy > 0 ? 90 : 270;
    if (dy == 0) return dx > 0 ? 0 : 180;
    // Rounded after the turn to 0..360: adding 0.5 before it would lift every angle below the
    // axis by a degree, and a dialog showing these would move the sector on each confirmation.
    double a = std::atan2(dy, dx) * 180 / kPi;
    if (a < 0) a += 360;
    a = std::trunc(a + 0.5);
    return a >= 360 ? a - 360 : a;
}
