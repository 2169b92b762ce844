/*
 * Keeps a rectangle as four double edges and gives it geometry: moves, quarter-turn rotations,
 * mirrors, grid snapping, hit tests, intersection and union. It persists in two forms: a compact
 * binary record of int16 edges, and a keyed form of floats. Most edits end in the virtual
 * Normalize, so that Left <= Right and Top <= Bottom. Integer views come from GetIntRect, which
 * rounds the values read through the GetLeft-style accessors. Several queries normalize a private
 * copy so that a const rectangle can still be compared in order.
 */
#include "nd/CBaseRect.h"
#include "nd/CompiledRecord.h"

#include <utility>

#include "nd/numtext.h"

ND_IMPLEMENT_DYNCREATE(CBaseRect, CObject, 100)

CBaseRect::CBaseRect(const nd::NdRect& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
CBaseRect::CBaseRect(const NdDRect& r) : Left(r.left), Top(r.top), Right(r.right), Bottom(r.bottom) {}
CBaseRect::CBaseRect(double left, double top, double right, double bottom)
    : Left(left), Top(top), Right(right), Bottom(bottom) {}

// Edges as int16 in the order top, left, bottom, right. Reading normalizes through the
// virtual Normalize, which a line replaces to keep its direction.
void CBaseRect::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << nd::CoordinateField(Top, "rectangle") << nd::CoordinateField(Left, "rectangle")
           << nd::CoordinateField(Bottom, "rectangle") << nd::CoordinateField(Right, "rectangle");
    } else {
        // The binary record holds whole int16 coordinates, so edges read from it are always
        // integral.
        int16_t t, l, b, r;
        ar >> t >> l >> b >> r;
        Top = t;
        Left = l;
        Bottom = b;
        Right = r;
        Normalize();
    }
}

// Keyed form of the four edges as floats. A missing key reads as 0, and unlike Serialize, loading
// does not normalize.
void CBaseRect::LoadStore(nd::CNdObjAr& ar) {
    if (ar.IsStoring()) {
        ar.WriteFloat(u"T", Top);
        ar.WriteFloat(u"B", Bottom);
        ar.WriteFloat(u"L", Left);
        ar.WriteFloat(u"R", Right);
    } else {
        Top = ar.ReadFloat(u"T", 0);
        Bottom = ar.ReadFloat(u"B", 0);
        Left = ar.ReadFloat(u"L", 0);
        Right = ar.ReadFloat(u"R", 0);
    }
}

// Reads through the GetLeft/GetTop/GetRight/GetBottom accessors rather than the fields. CopyFrom,
// GetIntRect, GetBounds and FetchRect all build on it.
void CBaseRect::GetRect(double& left, double& top, double& right, double& bottom) const {
    left = GetLeft();
    top = GetTop();
    right = GetRight();
    bottom = GetBottom();
}

// Normalizes after storing, so SetRect(10, 0, 0, 5) leaves Left 0 and Right 10.
void CBaseRect::SetRect(double left, double top, double right, double bottom) {
    Left = left;
    Top = top;
    Right = right;
    Bottom = bottom;
    Normalize();
}

// A plain shift needs no Normalize because the order of the edges is unchanged.
void CBaseRect::Offset(double dx, double dy) {
    Left += dx;
    Right += dx;
    Top += dy;
    Bottom += dy;
}

CBaseRect* CBaseRect::Clone() const { return new CBaseRect(*this); }

void CBaseRect::CopyFrom(const CBaseRect& other) {
    double l, t, r, b;
    other.GetRect(l, t, r, b);
    SetRect(l, t, r, b);
}

// Works on the rounded integer edges and snaps each to a multiple of step. With step 10 and half
// 5: 17 leaves rem 7, which is above 5, so it goes to 20. 15 leaves rem 5, which is not above 5,
// so it goes to 10. A negative value leaves rem <= 0, so it always moves toward zero: -17 gives
// -10. The int64 sum keeps v + step from overflowing near INT32_MAX.
void CBaseRect::SnapToGrid(int32_t step) {
    if (step <= 0) return;  // no grid: nothing to snap to
    const nd::NdRect r = GetIntRect();
    const int32_t half = step / 2;
    auto snap = [&](int32_t v) {
        const int32_t rem = v % step;  // the sign of v
        return rem > half ? double(int64_t(v) + step - rem) : double(v - rem);
    };
    SetRect(snap(r.left), snap(r.top), snap(r.right), snap(r.bottom));
}

// Normalizes this rectangle in place before comparing. It returns a bitmask of the rounded edges
// that the point equals exactly. A corner sets two bits, and a point on no edge gives 0.
int CBaseRect::HitEdges(int32_t x, int32_t y) {
    Normalize();
    const nd::NdRect r = GetIntRect();
    int bits = 0;
    if (x == r.left) bits |= kEdgeLeft;
    if (x == r.right) bits |= kEdgeRight;
    if (y == r.top) bits |= kEdgeTop;
    if (y == r.bottom) bits |= kEdgeBottom;
    return bits;
}

// All four bounds are inclusive and expect a normalized rectangle: with Left > Right, no x passes
// both tests.
bool CBaseRect::ContainsPoint(double x, double y) const {
    return Left <= x && x <= Right && Top <= y && y <= Bottom;
}

bool CBaseRect::PtInRect(int32_t x, int32_t y) const { return ContainsPoint(double(x), double(y)); }

// Only this side is normalized, on a copy. other is tested as it stands, by its two opposite
// corners.
bool CBaseRect::IsInside(const CBaseRect& other) const {
    CBaseRect n(*this);
    n.Normalize();
    return other.ContainsPoint(n.Left, n.Top) && other.ContainsPoint(n.Right, n.Bottom);
}

bool CBaseRect::Intersects(const CBaseRect& other) const {
    CBaseRect scratch;
    return Intersect(other, scratch);
}

// Compares rounded integer rectangles, so the result has whole-number edges. When
// nd::IntersectRect reports no overlap, out is set to all zeros and false is returned.
bool CBaseRect::Intersect(const CBaseRect& other, CBaseRect& out) const {
    CBaseRect a(*this);
    a.Normalize();
    nd::NdRect r;
    if (!nd::IntersectRect(r, a.GetIntRect(), other.GetIntRect())) {
        out.SetRect(0, 0, 0, 0);
        return false;
    }
    out.SetRect(r.left, r.top, r.right, r.bottom);
    return true;
}

void CBaseRect::Normalize() {
    if (Left > Right) std::swap(Left, Right);
    if (Top > Bottom) std::swap(Top, Bottom);
}

// Quarter turn about (cx, cy). For (0,0,4,2) about its centre (2,1): l = 2+(0-1) = 1, t = 1-(0-2)
// = 3, r = 2+(2-1) = 3, b = 1-(4-2) = -1. After Normalize this gives (1,-1,3,3): width and height
// are swapped around the same centre.
void CBaseRect::RotateLeftAbout(double cx, double cy) {
    const double l = cx + (Top - cy), t = cy - (Left - cx);
    const double r = cx + (Bottom - cy), b = cy - (Right - cx);
    Left = l;
    Top = t;
    Right = r;
    Bottom = b;
    Normalize();
}

// The mirror image of RotateLeftAbout. The signs of both offsets are reversed, and Normalize then
// restores edge order.
void CBaseRect::RotateRightAbout(double cx, double cy) {
    const double l = cx - (Top - cy), t = cy + (Left - cx);
    const double r = cx - (Bottom - cy), b = cy + (Right - cx);
    Left = l;
    Top = t;
    Right = r;
    Bottom = b;
    Normalize();
}

// Reflects across the vertical line at x. For x = 5 and edges 1..3, the new Left/Right are 9 and
// 7, which Normalize swaps to 7..9.
void CBaseRect::MirrorX(double x) {
    Left = 2 * x - Left;
    Right = 2 * x - Right;
    Normalize();
}

void CBaseRect::MirrorY(double y) {
    Top = 2 * y - Top;
    Bottom = 2 * y - Bottom;
    Normalize();
}

// Mirroring about its own centre leaves the rectangle's edges where they were. The effect comes
// from MirrorX overrides such as CNdControl's, which turns the fill style.
void CBaseRect::FlipHorizontal() {
    double cx, cy;
    GetCenter(cx, cy);
    MirrorX(cx);
}

void CBaseRect::FlipVertical() {
    double cx, cy;
    GetCenter(cx, cy);
    MirrorY(cy);
}

// Swaps width and height while keeping the centre fixed.
void CBaseRect::RotateLeft() {
    double cx, cy;
    GetCenter(cx, cy);
    RotateLeftAbout(cx, cy);
}

void CBaseRect::RotateRight() {
    double cx, cy;
    GetCenter(cx, cy);
    RotateRightAbout(cx, cy);
}

// Normalizes first, so positive amounts always grow outward and negative ones shrink. Nothing
// stops a shrink from crossing the edges over.
void CBaseRect::Inflate(double l, double t, double r, double b) {
    Normalize();
    Left -= l;
    Top -= t;
    Right += r;
    Bottom += b;
}

nd::NdRect CBaseRect::GetIntRect() const {
    double l, t, r, b;
    GetRect(l, t, r, b);
    return {nd::RoundHalfAway(l), nd::RoundHalfAway(t), nd::RoundHalfAway(r), nd::RoundHalfAway(b)};
}

void CBaseRect::GetBounds(CBaseRect& out) const {
    double l, t, r, b;
    GetRect(l, t, r, b);
    out.SetRect(l, t, r, b);
}

void CBaseRect::FetchRect(double& left, double& top, double& right, double& bottom) const {
    GetRect(left, top, right, bottom);
}

// The midpoint is the same whether or not the edges are ordered, so no normalization is needed
// here.
void CBaseRect::GetCenter(double& x, double& y) const {
    x = (GetLeft() + GetRight()) / 2;
    y = (GetTop() + GetBottom()) / 2;
}

// Not const, because it normalizes the stored edges first; the width returned is never negative.
double CBaseRect::GetWidth() {
    Normalize();
    return Right - Left;
}

double CBaseRect::GetHeight() {
    Normalize();
    return Bottom - Top;
}

void CBaseRect::MoveCenterTo(double x, double y) {
    double cx, cy;
    GetCenter(cx, cy);
    Offset(x - cx, y - cy);
}

// Moves the Left/Top corner to (x, y) and keeps the size. On an unnormalized rectangle, this is
// not necessarily the smaller edge.
void CBaseRect::MoveTo(double x, double y) { Offset(x - Left, y - Top); }

// Normalizes copies of both inputs and writes their bounding box to out. out may be one of the
// inputs, because the copies are taken first.
void CBaseRect::Union(const CBaseRect& a, const CBaseRect& b, CBaseRect& out) {
    CBaseRect na(a), nb(b);
    na.Normalize();
    nb.Normalize();
    out.SetRect(std::min(na.Left, nb.Left), std::min(na.Top, nb.Top), std::max(na.Right, nb.Right),
                std::max(na.Bottom, nb.Bottom));
}
