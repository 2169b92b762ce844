/*
 * Keeps a line as two directed end points while the inherited rectangle edges normally hold their
 * bounding box, which Normalize rebuilds after every change to the points. For archiving, and for
 * the base class's rotate, mirror and scale, a StoredEdges guard puts the end points into the
 * edges and sets edgesCarryPoints_ so Normalize leaves them alone. The base code then reads,
 * writes or maps the edges, and TakePoints copies them back into the points before the guard's
 * destructor restores the box. Hit testing, path, drawing, handles and region are all built from
 * the end points.
 */
#include "nd/CNdLine.h"

#include <algorithm>
#include <cmath>

#include "ShapeFrame.h"
#include "nd/mfc_archive.h"
#include "nd/numtext.h"

ND_IMPLEMENT_DYNCREATE(CNdLine, CNdControl, 100)

// While stored or read, the four edges are the end points in order; afterwards the
// rectangle is the bounding box again, even when reading fails half way.
class CNdLine::StoredEdges {
public:
    // The flag is set for reading too, so any Normalize call made while the guard lives cannot
    // sort the edges the base is filling in.
    StoredEdges(CNdLine& line, bool storing) : line_(line) {
        if (storing) {
            line.Left = line.StartPoint.x;
            line.Top = line.StartPoint.y;
            line.Right = line.EndPoint.x;
            line.Bottom = line.EndPoint.y;
        }
        line.edgesCarryPoints_ = true;
    }
    StoredEdges(const StoredEdges&) = delete;
    StoredEdges& operator=(const StoredEdges&) = delete;
    // TakePoints is skipped when the base call throws, so the points keep their earlier values and
    // the box is rebuilt from those.
    ~StoredEdges() {
        line_.edgesCarryPoints_ = false;
        line_.Normalize();
    }
    // Left/Top is the start and Right/Bottom the end, so a line from (10,5) to (2,8) comes back
    // with its direction, not as (2,5) to (10,8).
    void TakePoints() {
        line_.StartPoint = {line_.Left, line_.Top};
        line_.EndPoint = {line_.Right, line_.Bottom};
    }

private:
    CNdLine& line_;
};

void CNdLine::Serialize(CArchive& ar) {
    StoredEdges edges(*this, ar.IsStoring());
    CNdControl::Serialize(ar);
    // When storing, the edges were already loaded from the points in the guard's constructor.
    if (!ar.IsStoring()) edges.TakePoints();
}

void CNdLine::LoadStore(nd::CNdObjAr& ar) {
    StoredEdges edges(*this, ar.IsStoring());
    CNdControl::LoadStore(ar);
    if (!ar.IsStoring()) edges.TakePoints();
}

// The corners become the end points in the order given, so SetRect(10,0,0,10) makes a line from
// (10,0) to (0,10).
void CNdLine::SetRect(double x1, double y1, double x2, double y2) {
    StartPoint = {x1, y1};
    EndPoint = {x2, y2};
    Normalize();
}

void CNdLine::Offset(double dx, double dy) {
    StartPoint.x += dx;
    StartPoint.y += dy;
    EndPoint.x += dx;
    EndPoint.y += dy;
    Normalize();
}

CNdLine* CNdLine::Clone() const {
    auto* c = new CNdLine;
    c->CopyLine(*this);
    return c;
}

// The box of the end points grown by half the pen and a margin of 2.
bool CNdLine::Intersects(const CBaseRect& other) const {
    // Integer division: a pen width of 3 gives (3+1)/2 + 2 = 4, and a width of 0 gives 2.
    const double m = double((int64_t(Pen.Width) + 1) / 2 + 2);
    const CBaseRect box(std::min(StartPoint.x, EndPoint.x) - m, std::min(StartPoint.y, EndPoint.y) - m,
                        std::max(StartPoint.x, EndPoint.x) + m, std::max(StartPoint.y, EndPoint.y) + m);
    return box.Intersects(other);
}

void CNdLine::Normalize() {
    // While a guard is live the edges hold the end points, and sorting them here would lose the
    // line's direction.
    if (edgesCarryPoints_) return;
    Left = std::min(StartPoint.x, EndPoint.x);
    Top = std::min(StartPoint.y, EndPoint.y);
    Right = std::max(StartPoint.x, EndPoint.x);
    Bottom = std::max(StartPoint.y, EndPoint.y);
}

// The base operations map the edges without reordering them, so with the edges holding
// the end points they map the points, and the direction survives.
template <class Op>
void CNdLine::MapPoints(Op&& op) {
    // Storing mode loads the points into the edges, op maps the edges, TakePoints reads them back
    // and the destructor rebuilds the box.
    StoredEdges edges(*this, true);
    op();
    edges.TakePoints();
}

void CNdLine::RotateLeftAbout(double cx, double cy) {
    MapPoints([&] { CNdControl::RotateLeftAbout(cx, cy); });
}

void CNdLine::RotateRightAbout(double cx, double cy) {
    MapPoints([&] { CNdControl::RotateRightAbout(cx, cy); });
}

void CNdLine::MirrorX(double x0) {
    MapPoints([&] { CNdControl::MirrorX(x0); });
}

void CNdLine::MirrorY(double y0) {
    MapPoints([&] { CNdControl::MirrorY(y0); });
}

TNdControlInfo CNdLine::GetTypeInfo() const { return *GetControlInfo(OT_Line); }

std::unique_ptr<nd::draw::Path> CNdLine::GetPath() const {
    auto path = std::make_unique<nd::draw::Path>();
    // Each coordinate is rounded half away from zero before the float conversion, the same
    // rounding DrawShape uses, so path and drawn line agree.
    path->AddLine({float(nd::RoundHalfAway(StartPoint.x)), float(nd::RoundHalfAway(StartPoint.y))},
                  {float(nd::RoundHalfAway(EndPoint.x)), float(nd::RoundHalfAway(EndPoint.y))});
    return path;
}

void CNdLine::DrawShape(nd::draw::DC& dc) {
    dc.MoveTo(nd::RoundHalfAway(StartPoint.x), nd::RoundHalfAway(StartPoint.y));
    dc.LineTo(nd::RoundHalfAway(EndPoint.x), nd::RoundHalfAway(EndPoint.y));
}

// Locked lines stay as they are: the base mapping does nothing for them.
void CNdLine::ScaleRect(const NdDRect& from, const NdDRect& to) {
    MapPoints([&] { CNdControl::ScaleRect(from, to); });
}

void CNdLine::AddShapeHandles(std::vector<nd::NdPoint>& handles) const {
    // Exactly two handles, start then end, each coordinate converted with TruncToInt.
    handles.push_back({nd::shape::TruncToInt(StartPoint.x), nd::shape::TruncToInt(StartPoint.y)});
    handles.push_back({nd::shape::TruncToInt(EndPoint.x), nd::shape::TruncToInt(EndPoint.y)});
}

std::optional<nd::draw::Region> CNdLine::CreateRgn() const {
    // The band extends d to each side of the segment. For (0,0) to (10,0) with pen width 1: d = 5,
    // len = 10, ox = 0, oy = -5, giving corners (0,-5), (10,-5), (10,5), (0,5).
    const double d = double(Pen.Width) + 4;
    const double dx = EndPoint.x - StartPoint.x, dy = EndPoint.y - StartPoint.y;
    const double len = std::hypot(dx, dy);
    // A zero-length or non-finite segment has no direction for the band, so no region is returned
    // and the base region is not tried.
    if (len == 0 || !std::isfinite(len)) return std::nullopt;
    // Perpendicular to the segment, d long.
    const double ox = d * dy / len, oy = -d * dx / len;
    auto corner = [](double x, double y) { return nd::NdPoint{nd::shape::TruncToInt(x), nd::shape::TruncToInt(y)}; };
    const nd::NdPoint band[] = {corner(StartPoint.x + ox, StartPoint.y + oy), corner(EndPoint.x + ox, EndPoint.y + oy),
                                corner(EndPoint.x - ox, EndPoint.y - oy), corner(StartPoint.x - ox, StartPoint.y - oy)};
    if (auto rgn = nd::draw::Region::Polygon(band, nd::draw::FillMode::Alternate)) return rgn;
    // The base region is used only when the polygon cannot be made.
    return CNdControl::CreateRgn();
}

void CNdLine::RestoreGeometry(const GeometryList& list, size_t& index) {
    if (index < list.size()) {
        // Consumes one entry only when it is a saved line, matching SaveGeometry's single clone;
        // otherwise the base handles the entry with index unchanged.
        if (const auto* saved = dynamic_cast<const CNdLine*>(list[index].get())) {
            ++index;
            StartPoint = saved->StartPoint;
            EndPoint = saved->EndPoint;
            Normalize();
            return;
        }
    }
    CNdControl::RestoreGeometry(list, index);
}

void CNdLine::SaveGeometry(GeometryList& list) const { list.push_back(std::unique_ptr<CBaseRect>(Clone())); }

void CNdLine::CopyFrom(const CNdControl* control) {
    // From any other kind of control only the base part is copied, and the end points stay as they
    // were.
    if (const auto* line = dynamic_cast<const CNdLine*>(control)) CopyLine(*line);
    else CNdControl::CopyFrom(control);
}

void CNdLine::SetStartPoint(const NdDPoint& p) {
    StartPoint = p;
    Normalize();
}

void CNdLine::SetEndPoint(const NdDPoint& p) {
    EndPoint = p;
    Normalize();
}

void CNdLine::CopyLine(const CNdLine& other) {
    // Normalize runs last so the box comes from the copied points rather than from the copied base
    // edges.
    if (&other == this) return;
    CNdControl::CopyFrom(&other);
    StartPoint = other.StartPoint;
    EndPoint = other.EndPoint;
    Normalize();
}
