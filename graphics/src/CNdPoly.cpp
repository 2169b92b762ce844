/*
 * Implements polylines and polygons built from double-precision control points, optionally drawn
 * as a smooth curve that a Catmull-Rom pass flattens into integer points. Points is the source of
 * truth. CurvePoints caches the flattened curve for the bounds. derived_ snapshots the rectangle,
 * pen width and last two points, so AddPoint can grow an open straight polyline by its newest
 * segment instead of re-measuring the whole line. Every mutator that moves points invalidates
 * derived_; rotations and mirrors also drop CurvePoints, which RecalcRect rebuilds. The binary
 * record keeps only the flattened outline as plain points, while the keyed format keeps the
 * control points and curve settings.
 */
#include "nd/CNdPoly.h"

#include <algorithm>
#include <cmath>

#include "PolyGeometry.h"
#include "ShapeFrame.h"
#include "nd/CNdLine.h"
#include "nd/CompiledRecord.h"
#include "nd/FillPaint.h"
#include "nd/GraphicStore.h"
#include "nd/numtext.h"

ND_IMPLEMENT_DYNCREATE(CNdPoly, CNdControl, 100)

namespace {

nd::draw::PointF ToF(nd::NdPoint p) { return {float(p.x), float(p.y)}; }

std::vector<nd::draw::PointF> ToF(const std::vector<nd::NdPoint>& pts) {
    std::vector<nd::draw::PointF> out;
    out.reserve(pts.size());
    for (const nd::NdPoint& p : pts) out.push_back(ToF(p));
    return out;
}

// Uniform Catmull-Rom segments A->B with neighbours Q and R, n steps each, in single precision.
void CatmullRomFlatten(const std::vector<nd::NdPoint>& seq, size_t segments, int n, std::vector<nd::NdPoint>& out) {
    // Precondition: seq holds segments + 3 points, with the first and last serving only as
    // neighbours. The output starts at seq[1], and each segment adds n - 1 interior points plus
    // its end, so it holds at most segments * n + 1 points.
    out.push_back(seq[1]);
    for (size_t s = 0; s < segments; ++s) {
        const nd::NdPoint q = seq[s], a = seq[s + 1], b = seq[s + 2], r = seq[s + 3];
        // A zero-length segment is skipped whole: its end equals the point already pushed, so
        // nothing is duplicated.
        if (a == b) continue;
        for (int j = 1; j < n; ++j) {
            // t runs over 0..0.5, and the weights are the Catmull-Rom basis in u = 2t = j / n, so
            // n = 4 samples u = 0.25, 0.5 and 0.75. The four weights always sum to 1, so collinear
            // points stay on their line.
            const float t = (0.5f / float(n)) * float(j);
            const float t2 = t * t, t3 = t2 * t;
            const float wq = 4 * t2 - t - 4 * t3, wa = 1 - 10 * t2 + 12 * t3, wb = t + 8 * t2 - 12 * t3,
                        wr = 4 * t3 - 2 * t2;
            out.push_back({nd::shape::TruncToInt(wq * float(q.x) + wa * float(a.x) + wb * float(b.x) + wr * float(r.x)),
                           nd::shape::TruncToInt(wq * float(q.y) + wa * float(a.y) + wb * float(b.y) + wr * float(r.y))});
        }
        out.push_back(b);
    }
}

}  // namespace

CNdPoly::~CNdPoly() = default;

// An open polyline travels hollow, whatever its brush says; the element keeps its brush.
void CNdPoly::Serialize(CArchive& ar) {
    // Both directions invalidate the AddPoint snapshot; loading does so because it replaces the
    // points.
    derived_.valid = false;
    if (ar.IsStoring()) {
        // A curve is written as its flattened outline, so the record holds what is drawn and
        // reloads as straight segments.
        const std::vector<nd::NdPoint> pts = OutlinePoints();
        if (pts.size() > kMaxPoints)
            throw nd::PictureLimitError("polyline: " + std::to_string(pts.size()) + " points, at most 32767 fit");
        const uint32_t keptStyle = Brush.BStyle;
        // The brush style is restored on both the normal and the exceptional path, so a failed
        // write leaves the brush unchanged.
        if (isLine) Brush.BStyle = BS_Hollow;
        try {
            CNdControl::Serialize(ar);
        } catch (...) {
            Brush.BStyle = keptStyle;
            throw;
        }
        Brush.BStyle = keptStyle;
        // The count field is 16 bits, and the limit check above keeps the count from being
        // truncated.
        ar << uint32_t(isLine) << uint16_t(pts.size());
        for (const nd::NdPoint& p : pts)
            ar << nd::CoordinateField(p.x, "polyline point") << nd::CoordinateField(p.y, "polyline point");
        return;
    }
    CNdControl::Serialize(ar);
    uint32_t line;
    uint16_t n;
    ar >> line >> n;
    // Runs before Points.reserve(n), at 4 bytes per point for the two int16_t coordinates read
    // below.
    ar.RequireRemaining(n, 4);
    isLine = int32_t(line);
    // The points read are the outline itself.
    SetCurve(0);
    Points.clear();
    Points.reserve(n);
    for (uint16_t i = 0; i < n; ++i) {
        int16_t x, y;
        ar >> x >> y;
        Points.push_back({double(x), double(y)});
    }
}

void CNdPoly::LoadStore(nd::CNdObjAr& ar) {
    derived_.valid = false;
    CNdControl::LoadStore(ar);
    if (ar.IsStoring()) {
        ar.WriteInt(u"isLine", isLine);
        // PCount comes from the same GetPointCount that bounds the loop, so the count and the
        // PX/PY entries agree.
        ar.WriteInt(u"PCount", GetPointCount());
        ar.WriteInt(u"Curve", Curve);
        ar.WriteInt(u"CurveLevel", CurveLevel);
        for (int i = 0; i < GetPointCount(); ++i) {
            ar.WriteFloat(nd::NumberedKey(u"PX", i), Points[size_t(i)].x);
            ar.WriteFloat(nd::NumberedKey(u"PY", i), Points[size_t(i)].y);
        }
        return;
    }
    isLine = ar.ReadInt(u"isLine", 0);
    const int32_t count = nd::ReadCount(ar, u"PCount", 0, false);
    SetCurve(ar.ReadInt(u"Curve", 0));
    CurveLevel = ar.ReadInt(u"CurveLevel", 0);
    // Points are allocated as they are found, never on the count's word alone.
    Points.clear();
    for (int32_t i = 0; i < count; ++i) {
        const nd::UString px = nd::NumberedKey(u"PX", i), py = nd::NumberedKey(u"PY", i);
        // A point is kept when either key exists, and the missing one reads as 0. Reading stops
        // with a warning at the first index that has neither key, so a count larger than the
        // entries does not pad the list with zero points.
        if (!nd::HasKey(ar, px) && !nd::HasKey(ar, py)) {
            nd::WarnMissingEntries(u"PCount", count, i);
            break;
        }
        Points.push_back({ar.ReadFloat(px, 0), ar.ReadFloat(py, 0)});
    }
}

void CNdPoly::Offset(double dx, double dy) {
    derived_.valid = false;
    CNdControl::Offset(dx, dy);
    for (NdDPoint& p : Points) p.x += dx, p.y += dy;
    // Translation keeps the flattened curve valid, so the cache is shifted rather than dropped;
    // each coordinate is rebuilt from the double sum through TruncToInt.
    if (Curve)
        for (nd::NdPoint& p : CurvePoints)
            p = {nd::shape::TruncToInt(dx + p.x), nd::shape::TruncToInt(dy + p.y)};
}

CNdPoly* CNdPoly::Clone() const {
    auto* c = new CNdPoly;
    c->CopyPoly(*this);
    return c;
}

// The flattened curve is rebuilt from the turned points whenever it is needed.
void CNdPoly::RotateLeftAbout(double cx, double cy) {
    // Quarter turn about (cx, cy): with the centre at the origin, (10, 0) becomes (0, -10) here,
    // and (0, 10) in RotateRightAbout.
    derived_.valid = false;
    CNdControl::RotateLeftAbout(cx, cy);
    for (NdDPoint& p : Points) p = {cx + (p.y - cy), cy - (p.x - cx)};
    CurvePoints.clear();
}

void CNdPoly::RotateRightAbout(double cx, double cy) {
    derived_.valid = false;
    CNdControl::RotateRightAbout(cx, cy);
    for (NdDPoint& p : Points) p = {cx - (p.y - cy), cy + (p.x - cx)};
    CurvePoints.clear();
}

void CNdPoly::MirrorX(double x0) {
    derived_.valid = false;
    CNdControl::MirrorX(x0);
    for (NdDPoint& p : Points) p.x = 2 * x0 - p.x;
    // Mirroring keeps the point order, so the polyline or curve simply reflects.
    CurvePoints.clear();
}

void CNdPoly::MirrorY(double y0) {
    derived_.valid = false;
    CNdControl::MirrorY(y0);
    for (NdDPoint& p : Points) p.y = 2 * y0 - p.y;
    CurvePoints.clear();
}

TNdControlInfo CNdPoly::GetTypeInfo() const { return *GetControlInfo(isLine ? OT_Polyline : OT_Polygon); }

void CNdPoly::RecalcRect() {
    if (Curve) {
        BuildCurvePoints();
        if (CurvePoints.empty()) {
            SetRect(0, 0, 0, 0);
            return;
        }
        // The box includes the last pixel, so right and bottom sit one past the largest
        // coordinate: curve points spanning (2, 3) to (9, 7) give the rectangle 2, 3, 10, 8. This
        // branch ignores the pen width and leaves derived_ untouched.
        int l = CurvePoints[0].x, t = CurvePoints[0].y, r = l, b = t;
        for (const nd::NdPoint& p : CurvePoints)
            l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
        SetRect(l, t, double(r) + 1, double(b) + 1);
        return;
    }
    // Straight shapes take their bounds from the path widened by the pen, then snapshot them for
    // AddPoint.
    const auto path = GetPath();
    SetRectFromWidened(path.get(), float(Pen.Width));
    Derive();
}

void CNdPoly::Derive() {
    const size_t n = Points.size();
    // The snapshot counts as valid only with at least two points, which also ensures that AddPoint
    // has a Points[n - 3] to compare.
    derived_ = {n, Pen.Width, {Left, Top, Right, Bottom}, n >= 1 ? Points[n - 1] : NdDPoint{},
                n >= 2 ? Points[n - 2] : NdDPoint{}, n >= 2};
}

void CNdPoly::SetRectFromWidened(const nd::draw::Path* path, float width) {
    if (!path || path->IsEmpty()) {
        SetRect(0, 0, 0, 0);
        return;
    }
    const nd::draw::RectI r = nd::shape::WidenedBounds(*path, width);
    SetRect(r.x, r.y, double(r.x) + r.width, double(r.y) + r.height);
}

std::unique_ptr<nd::draw::Path> CNdPoly::GetPath() const {
    if (Points.empty()) return nullptr;
    // Paths use the control points as rounded by GetIntPoint, not the stored doubles.
    const std::vector<nd::draw::PointF> pts = ToF(IntPoints());
    auto path = std::make_unique<nd::draw::Path>();
    if (Curve) {
        if (isLine) path->AddCurve(pts);
        else path->AddClosedCurve(pts);
    } else if (isLine) {
        path->AddLines(pts);
    } else {
        path->AddPolygon(pts);
    }
    return path;
}

void CNdPoly::DrawShape(nd::draw::DC& dc) {
    if (Points.empty()) return;
    const std::vector<nd::NdPoint> pts = OutlinePoints();
    // A curve with fewer than two control points flattens to nothing, so nothing is drawn.
    if (pts.empty()) return;
    if (isLine) {
        dc.Polyline(pts);
        return;
    }
    if (!nd::shape::UsesGradientFill(Brush, dc)) {
        dc.Polygon(pts);
        return;
    }
    // The gradient box is normalised on a copy, so an element with swapped edges still fills and
    // keeps its own edges.
    const nd::NdRect box = nd::shape::Ordered({nd::shape::TruncToInt(Left), nd::shape::TruncToInt(Top),
                                               nd::shape::TruncToInt(Right), nd::shape::TruncToInt(Bottom)});
    nd::FillGradientPolygon(dc, box, pts, Brush.FStyle, uint32_t(Brush.FromColor), uint32_t(Brush.ToColor));
    nd::shape::OutlineOverFill(dc, [&] { dc.Polygon(pts); });
}

void CNdPoly::ScaleRect(const NdDRect& from, const NdDRect& to) {
    if (isLock) return;
    CNdControl::ScaleRect(from, to);
    const nd::shape::FrameMap map(from, to);
    // Each control point takes the frame mapping. RecalcRect then replaces the rectangle set by
    // CNdControl::ScaleRect with the bounds of the mapped points widened by the pen.
    for (NdDPoint& p : Points) p = map(p);
    RecalcRect();
}

void CNdPoly::GetPenBounds(CBaseRect& out) const { out.SetRect(Left, Top, Right, Bottom); }

void CNdPoly::AddShapeHandles(std::vector<nd::NdPoint>& handles) const {
    for (int i = 0; i < GetPointCount(); ++i) handles.push_back(GetIntPoint(i));
}

std::optional<nd::draw::Region> CNdPoly::BandRegion(int32_t penWidth) const {
    if (Points.size() < 2) return std::nullopt;
    nd::draw::Region all = nd::draw::Region::Empty();
    bool any = false;
    // A scratch line with the given pen width supplies each segment's band, and the union covers
    // every segment that yields a region.
    CNdLine seg;
    seg.Pen.Width = penWidth;
    for (size_t i = 0; i + 1 < Points.size(); ++i) {
        seg.SetStartPoint(Points[i]);
        seg.SetEndPoint(Points[i + 1]);
        // Two equal points make no band; the others still do.
        const auto band = seg.CreateRgn();
        if (!band) continue;
        all = nd::draw::Region::Combine(all, *band, nd::draw::CombineMode::Or);
        any = true;
    }
    // When no segment yields a region, the element's own rectangle region is used.
    if (!any) return CNdControl::CreateRgn();
    return all;
}

std::optional<nd::draw::Region> CNdPoly::CreateRgn() const {
    if (Points.size() < 2) return std::nullopt;
    // Open polylines and two-point polygons are hit-tested as one-pixel bands. Larger polygons use
    // alternate (even-odd) filling, so areas where the outline crosses itself become holes.
    if (isLine || Points.size() == 2) return BandRegion(1);
    const std::vector<nd::NdPoint> pts = IntPoints();
    if (auto rgn = nd::draw::Region::Polygon(pts, nd::draw::FillMode::Alternate)) return rgn;
    return CNdControl::CreateRgn();
}

void CNdPoly::RestoreGeometry(const GeometryList& list, size_t& index) {
    if (index < list.size()) {
        if (const auto* saved = dynamic_cast<const CNdPoly*>(list[index].get())) {
            // The index advances only when the entry is a CNdPoly; any other entry is left to
            // CNdControl::RestoreGeometry.
            ++index;
            CopyPoly(*saved);
            return;
        }
    }
    CNdControl::RestoreGeometry(list, index);
}

void CNdPoly::SaveGeometry(GeometryList& list) const { list.push_back(std::unique_ptr<CBaseRect>(Clone())); }

void CNdPoly::CopyFrom(const CNdControl* control) {
    if (const auto* poly = dynamic_cast<const CNdPoly*>(control)) CopyPoly(*poly);
    else CNdControl::CopyFrom(control);
}

void CNdPoly::CopyPoly(const CNdPoly& other) {
    if (&other == this) return;
    CNdControl::CopyFrom(&other);
    // ClearPoints also invalidates derived_. An empty source copies only the base fields and
    // recomputes the bounds, leaving isLine, Curve and CurveLevel as they were.
    ClearPoints();
    if (other.Points.empty()) {
        RecalcRect();
        return;
    }
    Points = other.Points;
    isLine = other.isLine;
    // SetCurve drops CurvePoints, so the next RecalcRect rebuilds them from the copied points;
    // until then the rectangle stays as CNdControl::CopyFrom set it.
    SetCurve(other.Curve);
    CurveLevel = other.CurveLevel;
}

void CNdPoly::CopyPoints(const CNdPoly& other) {
    if (&other != this) Points = other.Points;
    RecalcRect();
}

void CNdPoly::AddPoint(const NdDPoint& p) {
    Points.push_back(p);
    const Derived& d = derived_;
    const size_t n = Points.size();
    // The snapshot can only be valid with two or more points, so d.points + 1 == n implies n >= 3
    // before Points[n - 3] is read. For example, with a snapshot taken at 3 points, adding a
    // fourth passes only if the pen width, the rectangle, Points[2] and Points[1] all still match.
    const bool same = d.valid && d.points + 1 == n && d.penWidth == Pen.Width && d.rect.left == Left &&
                      d.rect.top == Top && d.rect.right == Right && d.rect.bottom == Bottom &&
                      d.last == Points[n - 2] && d.beforeLast == Points[n - 3];
    // Only an open straight polyline grows by its last segment alone; any other is derived anew.
    if (!same || Curve || !isLine || GetTypeInfo().TypeId != OT_Polyline) {
        // The type check sends subclasses that report another type, such as CNdPipe, whose bounds
        // use PipeWidth, through their own RecalcRect.
        RecalcRect();
        return;
    }
    std::vector<nd::draw::PointF> tail;
    // The last three points cover the new segment and the join at the former end point, whose
    // widened bounds may reach past the old rectangle.
    for (size_t i = n - 3; i < n; ++i) tail.push_back({float(GetIntPoint(int(i)).x), float(GetIntPoint(int(i)).y)});
    nd::draw::Path path;
    path.AddLines(tail);
    const nd::draw::RectI r = nd::shape::WidenedBounds(path, float(Pen.Width));
    // The rectangle only grows: it becomes the union of the old bounds and those of the tail.
    SetRect(std::min(Left, double(r.x)), std::min(Top, double(r.y)), std::max(Right, double(r.x) + r.width),
            std::max(Bottom, double(r.y) + r.height));
    Derive();
}

std::vector<nd::NdPoint> CNdPoly::FlattenCurve() const {
    std::vector<nd::NdPoint> out;
    const std::vector<nd::NdPoint> p = IntPoints();
    const size_t k = p.size();
    if (k < 2) return out;
    std::vector<nd::NdPoint> seq;
    seq.reserve(k + 3);
    size_t segments;
    // An open line doubles its end points as their own neighbours: k = 3 gives p0, p0, p1, p2, p2
    // and 2 segments. A closed shape wraps around: p2, p0, p1, p2, p0, p1 with 3 segments, the
    // last joining p2 back to p0. Either way seq has segments + 3 points, as CatmullRomFlatten
    // needs.
    if (isLine) {
        seq.push_back(p[0]);
        seq.insert(seq.end(), p.begin(), p.end());
        seq.push_back(p[k - 1]);
        segments = k - 1;
    } else {
        seq.push_back(p[k - 1]);
        seq.insert(seq.end(), p.begin(), p.end());
        seq.push_back(p[0]);
        seq.push_back(p[1]);
        segments = k;
    }
    out.reserve(segments * size_t(CurveSteps()) + 1);
    CatmullRomFlatten(seq, segments, CurveSteps(), out);
    return out;
}

// Refreshes the cache from the current control points; RecalcRect calls this before measuring a
// curve.
void CNdPoly::BuildCurvePoints() { CurvePoints = FlattenCurve(); }

void CNdPoly::ClearPoints() {
    derived_.valid = false; Points.clear(); }

nd::NdPoint CNdPoly::GetIntPoint(int i) const {
    const NdDPoint& p = Points[size_t(i)];
    // RoundHalfAway rounding is used for handles, paths and the straight outline alike.
    return {nd::RoundHalfAway(p.x), nd::RoundHalfAway(p.y)};
}

std::vector<nd::NdPoint> CNdPoly::IntPoints() const {
    std::vector<nd::NdPoint> out;
    out.reserve(Points.size());
    for (int i = 0; i < GetPointCount(); ++i) out.push_back(GetIntPoint(i));
    return out;
}

// This is the outline that Serialize writes and DrawShape draws: the flattened curve, or the
// rounded control points.
std::vector<nd::NdPoint> CNdPoly::OutlinePoints() const { return Curve ? FlattenCurve() : IntPoints(); }

void CNdPoly::SetCurve(int32_t curve) {
    Curve = curve;
    // Clearing the cache on every change of Curve stops a flattening built for one mode from
    // outliving it.
    CurvePoints.clear();
}
