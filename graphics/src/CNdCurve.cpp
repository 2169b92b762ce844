/*
 * A spline through the polygon's points, turned to integers first, open when isLine is set and
 * closed otherwise. The same flag picks the reported type, and an empty point list gives no path.
 */
#include "nd/CNdCurve.h"

ND_IMPLEMENT_DYNCREATE(CNdCurve, CNdPoly, 100)

CNdCurve* CNdCurve::Clone() const {
    auto* c = new CNdCurve;
    c->CopyPoly(*this);
    return c;
}

TNdControlInfo CNdCurve::GetTypeInfo() const { return *GetControlInfo(isLine ? OT_Curve : OT_ClosedCurve); }

void CNdCurve::RecalcRect() {
    const auto path = GetPath();
    // The bounds are the path widened by the pen width, so a thick pen enlarges the rectangle.
    SetRectFromWidened(path.get(), float(Pen.Width));
}

std::unique_ptr<nd::draw::Path> CNdCurve::GetPath() const {
    if (Points.empty()) return nullptr;
    std::vector<nd::draw::PointF> pts;
    for (const nd::NdPoint& p : IntPoints()) pts.push_back({float(p.x), float(p.y)});
    auto path = std::make_unique<nd::draw::Path>();
    if (isLine) path->AddCurve(pts);
    else path->AddClosedCurve(pts);
    return path;
}
