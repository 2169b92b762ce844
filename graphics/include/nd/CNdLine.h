// The straight-line element: one segment from StartPoint to EndPoint drawn with the
// element's pen. The end points are the geometry; the rectangle is always their bounding
// box, except inside storage, where its four edges carry the points in order
// (left = start x, top = start y, right = end x, bottom = end y) so the direction survives.
#pragma once

#include "nd/CNdControl.h"

class CNdLine : public CNdControl {
    ND_DECLARE_DYNCREATE(CNdLine)
public:
    CNdLine() = default;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void SetRect(double x1, double y1, double x2, double y2) override;
    void Offset(double dx, double dy) override;
    CNdLine* Clone() const override;
    bool Intersects(const CBaseRect& other) const override;
    void Normalize() override;
    void RotateLeftAbout(double cx, double cy) override;
    void RotateRightAbout(double cx, double cy) override;
    void MirrorX(double x0) override;
    void MirrorY(double y0) override;
    TNdControlInfo GetTypeInfo() const override;
    std::unique_ptr<nd::draw::Path> GetPath() const override;
    void DrawShape(nd::draw::DC& dc) override;
    // Locked lines stay where they are.
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    // A line has no fill.
    void SetBrush(const CNdBrush*) override {}
    void AddShapeHandles(std::vector<nd::NdPoint>& handles) const override;
    // The band 2 * (pen width + 4) wide along the segment; none for a zero-length line.
    std::optional<nd::draw::Region> CreateRgn() const override;
    // A clone keeps the end points, which a bounding box cannot.
    void RestoreGeometry(const GeometryList& list, size_t& index) override;
    void SaveGeometry(GeometryList& list) const override;
    void CopyFrom(const CNdControl* control) override;

    using CNdControl::CopyFrom;

    void SetStartPoint(const NdDPoint& p);
    void SetEndPoint(const NdDPoint& p);
    const NdDPoint& GetStartPoint() const { return StartPoint; }
    const NdDPoint& GetEndPoint() const { return EndPoint; }
    void CopyLine(const CNdLine& other);

    NdDPoint StartPoint;
    NdDPoint EndPoint;

private:
    class StoredEdges;
    template <class Op>
    void MapPoints(Op&& op);
    // Set while the edges carry the end points, so the base's normalising leaves them alone.
    bool edgesCarryPoints_ = false;
};
