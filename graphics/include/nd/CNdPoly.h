// The element made of a list of points: an open polyline or a closed polygon, optionally
// smoothed into a curve through its points. Its rectangle is derived from the points and
// already includes the pen's thickness.
#pragma once

#include <vector>

#include "nd/CNdControl.h"

class CNdPoly : public CNdControl {
    ND_DECLARE_DYNCREATE(CNdPoly)
public:
    CNdPoly() = default;
    ~CNdPoly() override;

    // Beyond this many points the compiled record cannot say the count.
    static constexpr size_t kMaxPoints = 32767;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void Offset(double dx, double dy) override;
    CNdPoly* Clone() const override;
    void RotateLeftAbout(double cx, double cy) override;
    void RotateRightAbout(double cx, double cy) override;
    void MirrorX(double x0) override;
    void MirrorY(double y0) override;
    TNdControlInfo GetTypeInfo() const override;
    void RecalcRect() override;
    std::unique_ptr<nd::draw::Path> GetPath() const override;
    void DrawShape(nd::draw::DC& dc) override;
    // Nothing when locked.
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    void GetPenBounds(CBaseRect& out) const override;
    void DeflateByPen(CBaseRect&) const override {}
    void AddShapeHandles(std::vector<nd::NdPoint>& handles) const override;
    std::optional<nd::draw::Region> CreateRgn() const override;
    void RestoreGeometry(const GeometryList& list, size_t& index) override;
    void SaveGeometry(GeometryList& list) const override;
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;

    // Another polyline's points and flags; copying one without points keeps the own flags.
    virtual void CopyPoly(const CNdPoly& other);
    virtual void CopyPoints(const CNdPoly& other);
    virtual void AddPoint(const NdDPoint& p);
    void AppendPoint(double x, double y) { AddPoint({x, y}); }
    // Rebuilds CurvePoints from the points.
    virtual void BuildCurvePoints();
    virtual void ClearPoints();
    nd::NdPoint GetIntPoint(int i) const;
    int GetPointCount() const { return int(Points.size()); }
    void SetCurve(int32_t curve);

    // The flattened curve through the points; fewer than two points flatten to nothing.
    std::vector<nd::NdPoint> FlattenCurve() const;
    // Steps per curve segment: 10 for level 1, 20 for level 2, else 4.
    int CurveSteps() const { return CurveLevel == 1 ? 10 : CurveLevel == 2 ? 20 : 4; }
    // The points rounded half away from zero.
    std::vector<nd::NdPoint> IntPoints() const;

    std::vector<NdDPoint> Points;
    std::vector<nd::NdPoint> CurvePoints;
    int32_t Curve = 0;
    int32_t isLine = 0;
    int32_t CurveLevel = 0;

protected:
    // The outline drawn and hit: the compiled points of the curve or the rounded points.
    std::vector<nd::NdPoint> OutlinePoints() const;
    // The rectangle the pen covers along the path; (0, 0, 0, 0) without a path.
    void SetRectFromWidened(const nd::draw::Path* path, float width);
    // The union of line bands along the points, each as wide as a line of penWidth has.
    std::optional<nd::draw::Region> BandRegion(int32_t penWidth) const;

private:
    // What the last straight-line RecalcRect derived, so appending a point widens the
    // rectangle by the new segment alone while nothing else changed.
    struct Derived {
        size_t points = 0;
        int32_t penWidth = 0;
        NdDRect rect;
        NdDPoint last, beforeLast;
        bool valid = false;
    } derived_;
    void Derive();
};
