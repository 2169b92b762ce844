/*
 * An ellipse control inscribed in its frame, with one integer rectangle shared by its path and its
 * hit region. Plain brushes draw straight to the DC; gradient brushes are filled first and then
 * outlined.
 */
#include "nd/CNdEllipse.h"

#include "ShapeFrame.h"
#include "nd/FillPaint.h"

ND_IMPLEMENT_DYNCREATE(CNdEllipse, CNdControl, 100)

using nd::shape::TruncToInt;

CNdEllipse::~CNdEllipse() = default;

TNdControlInfo CNdEllipse::GetTypeInfo() const { return *GetControlInfo(OT_Ellipse); }

CNdEllipse* CNdEllipse::Clone() const {
    auto* e = new CNdEllipse;
    e->CNdControl::CopyFrom(this);
    return e;
}

std::unique_ptr<nd::draw::Path> CNdEllipse::GetPath() const {
    const nd::NdRect r = GetIntRect();
    auto path = std::make_unique<nd::draw::Path>();
    // AddEllipse takes an origin plus a size, so the edges are converted: left 10 and right 50
    // give width 40.
    path->AddEllipse({float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top)});
    return path;
}

void CNdEllipse::DrawShape(nd::draw::DC& dc) {
    // Edges are truncated, not rounded, and on the plain path they reach Ellipse in whatever order
    // the frame holds.
    const nd::NdRect edges{TruncToInt(Left), TruncToInt(Top), TruncToInt(Right), TruncToInt(Bottom)};
    if (!nd::shape::UsesGradientFill(Brush, dc)) {
        dc.Ellipse(edges.left, edges.top, edges.right, edges.bottom);
        return;
    }
    // The ordered edges feed both the gradient fill and the outline drawn over it, so the two line
    // up even for a flipped frame.
    const nd::NdRect r = nd::shape::Ordered(edges);
    nd::FillGradientEllipse(dc, r, Brush.FStyle, uint32_t(Brush.FromColor), uint32_t(Brush.ToColor));
    nd::shape::OutlineOverFill(dc, [&] { dc.Ellipse(r.left, r.top, r.right, r.bottom); });
}

std::optional<nd::draw::Region> CNdEllipse::CreateRgn() const {
    const nd::NdRect r = GetIntRect();
    return nd::draw::Region::Ellipse(r.left, r.top, r.right, r.bottom);
}
