/*
 * An image control that draws a library picture chosen by PID inside its frame. When there is no
 * picture, it draws a placeholder box crossed by both diagonals. RndW and RndH are corner sizes:
 * the setters clamp them to the frame, they scale with the frame, they are saved as integers, and
 * they shape the handles and the hit region. Cloning, typed copying and geometry restore all go
 * through CopyGraphic, so the corners and PID travel with the base control data.
 */
#include "nd/CNdGraphic.h"

#include <algorithm>
#include <cmath>

#include "ShapeFrame.h"
#include "nd/CompiledRecord.h"
#include "nd/GraphicServices.h"
#include "nd/numtext.h"

ND_IMPLEMENT_DYNCREATE(CNdGraphic, CNdControl, 100)

namespace {

// A corner size as the int16 of the compiled record; beyond it the picture is refused.
int16_t CornerField(double v) { return nd::CoordinateField(nd::shape::TruncToInt(v), "image corner"); }

// Each edge is rounded half away from zero, so 10.5 becomes 11 and -10.5 becomes -11. Drawing uses
// these edges, while the region and the handles truncate.
nd::NdRect RoundedEdges(const CBaseRect& r) {
    return {nd::RoundHalfAway(r.Left), nd::RoundHalfAway(r.Top), nd::RoundHalfAway(r.Right),
            nd::RoundHalfAway(r.Bottom)};
}

}  // namespace

void CNdGraphic::Serialize(CArchive& ar) {
    CNdControl::Serialize(ar);
    if (ar.IsStoring()) {
        // PID is written as unsigned 32-bit and read back as signed.
        ar << CornerField(RndW) << CornerField(RndH) << uint32_t(PID);
        return;
    }
    int16_t w, h;
    uint32_t pid;
    ar >> w >> h >> pid;
    RndW = w;
    RndH = h;
    PID = int32_t(pid);
}

// The corners are kept as whole numbers. A missing PID means no image.
void CNdGraphic::LoadStore(nd::CNdObjAr& ar) {
    CNdControl::LoadStore(ar);
    if (ar.IsStoring()) {
        ar.WriteInt(u"RndW", nd::shape::TruncToInt(RndW));
        ar.WriteInt(u"RndH", nd::shape::TruncToInt(RndH));
        ar.WriteInt(u"PID", PID);
        return;
    }
    RndW = ar.ReadInt(u"RndW", 0);
    RndH = ar.ReadInt(u"RndH", 0);
    PID = ar.ReadInt(u"PID", kNoImage);
}

CNdGraphic* CNdGraphic::Clone() const {
    auto* c = new CNdGraphic;
    c->CopyGraphic(*this);
    return c;
}

TNdControlInfo CNdGraphic::GetTypeInfo() const { return *GetControlInfo(OT_Image); }

bool CNdGraphic::HasImage() const {
    nd::ImageLibrary* lib = nd::Services().images;
    // The image is drawn only when PID is set, an image library service exists and that library
    // holds the bitmap; otherwise the placeholder is drawn.
    return PID != kNoImage && lib && lib->BitmapExists(PID);
}

void CNdGraphic::DrawPlus(nd::draw::Graphics& g) {
    const nd::NdRect r = RoundedEdges(*this);
    if (HasImage()) {
        nd::Services().images->DrawLibImageGdiPlus(g, PID, r.left, r.top, r.Width(), r.Height());
        return;
    }
    nd::draw::GPen pen;
    // The placeholder uses an opaque black one-pixel pen. The diagonals end at right-1 and
    // bottom-1, so they stop on the last pixel inside the box.
    pen.color = nd::draw::Color::FromArgb(255, 0, 0, 0);
    pen.width = 1;
    g.DrawRectangle(pen, {float(r.left), float(r.top), float(r.Width()), float(r.Height())});
    g.DrawLine(pen, {float(r.left), float(r.top)}, {float(r.right - 1), float(r.bottom - 1)});
    g.DrawLine(pen, {float(r.left), float(r.bottom - 1)}, {float(r.right - 1), float(r.top)});
}

void CNdGraphic::DrawShape(nd::draw::DC& dc) {
    const nd::NdRect r = RoundedEdges(*this);
    if (HasImage()) {
        // The image call gets rounded corner sizes while the placeholder RoundRect below truncates
        // them: RndW 7.6 gives 8 here and 7 there.
        nd::Services().images->DrawLibImage(dc, PID, r.left, r.top, r.Width(), r.Height(), nd::RoundHalfAway(RndW),
                                            nd::RoundHalfAway(RndH));
        return;
    }
    dc.RoundRect(r.left, r.top, r.right, r.bottom, nd::shape::TruncToInt(RndW), nd::shape::TruncToInt(RndH));
    dc.MoveTo(r.left, r.top);
    dc.LineTo(r.right - 1, r.bottom - 1);
    dc.MoveTo(r.left, r.bottom - 1);
    dc.LineTo(r.right - 1, r.top);
}

void CNdGraphic::ScaleRect(const NdDRect& from, const NdDRect& to) {
    // A locked image keeps both its frame and its corners.
    if (isLock) return;
    CNdControl::ScaleRect(from, to);
    if (RndW == 0 && RndH == 0) return;
    // Whole extents, 0 counting as 1, so a degenerate frame never divides by 0.
    auto extent = [](double a, double b) {
        const int32_t e = nd::shape::TruncToInt(b - a);
        return e == 0 ? 1.0 : double(e);
    };
    // Corners scale by the ratio of whole extents: a frame going from 100 to 50 wide turns RndW 20
    // into 10.
    RndW *= extent(to.left, to.right) / extent(from.left, from.right);
    RndH *= extent(to.top, to.bottom) / extent(from.top, from.bottom);
}

void CNdGraphic::GetPenBounds(CBaseRect& out) const { out.SetRect(Left, Top, Right, Bottom); }

void CNdGraphic::AddShapeHandles(std::vector<nd::NdPoint>& handles) const {
    CBaseRect n(Left, Top, Right, Bottom);
    n.Normalize();
    auto pt = [](double x, double y) { return nd::NdPoint{nd::shape::TruncToInt(x), nd::shape::TruncToInt(y)}; };
    // Eight handles, two on each edge, each inset by the corner size from a corner of the
    // normalized frame.
    handles.insert(handles.end(), {pt(n.Left + RndW, n.Top), pt(n.Right - RndW, n.Top), pt(n.Right, n.Top + RndH),
                                   pt(n.Right, n.Bottom - RndH), pt(n.Right - RndW, n.Bottom),
                                   pt(n.Left + RndW, n.Bottom), pt(n.Left, n.Bottom - RndH),
                                   pt(n.Left, n.Top + RndH)});
}

std::optional<nd::draw::Region> CNdGraphic::CreateRgn() const {
    using nd::shape::TruncToInt;
    // The base region is used when the rounded one cannot be created.
    if (auto rgn = nd::draw::Region::RoundRect(TruncToInt(Left), TruncToInt(Top), TruncToInt(Right),
                                               TruncToInt(Bottom), TruncToInt(RndW), TruncToInt(RndH)))
        return rgn;
    return CNdControl::CreateRgn();
}

void CNdGraphic::RestoreGeometry(const GeometryList& list, size_t& index) {
    if (index < list.size()) {
        // A saved image clone consumes one entry; any other entry is left for the base restore to
        // read.
        if (const auto* saved = dynamic_cast<const CNdGraphic*>(list[index].get())) {
            ++index;
            CopyGraphic(*saved);
            return;
        }
    }
    CNdControl::RestoreGeometry(list, index);
}

void CNdGraphic::SaveGeometry(GeometryList& list) const {
    // Only images with rounded corners save a full clone, and square ones save base geometry.
    // RestoreGeometry accepts either form by checking the entry's type.
    if (RndW != 0 || RndH != 0) list.push_back(std::unique_ptr<CBaseRect>(Clone()));
    else CNdControl::SaveGeometry(list);
}

void CNdGraphic::CopyFrom(const CNdControl* control) {
    if (const auto* image = dynamic_cast<const CNdGraphic*>(control)) CopyGraphic(*image);
    else CNdControl::CopyFrom(control);
}

void CNdGraphic::CopyGraphic(const CNdGraphic& other) {
    // Copying onto itself does nothing.
    if (&other == this) return;
    CNdControl::CopyFrom(&other);
    // The frame is copied above first, so the setters clamp the corners to the new frame.
    SetRndW(other.RndW);
    SetRndH(other.RndH);
    PID = other.PID;
}

// Clamped to the range 0 to |width|: a width of -30 with w 45 gives 30, and a negative w gives 0.
void CNdGraphic::SetRndW(double w) { RndW = std::clamp(w, 0.0, std::max(0.0, std::abs(Right - Left))); }

void CNdGraphic::SetRndH(double h) { RndH = std::clamp(h, 0.0, std::max(0.0, std::abs(Bottom - Top))); }
