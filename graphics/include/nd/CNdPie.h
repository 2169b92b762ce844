// An elliptic arc (isArc set, pen only) or a sector (pen and fill) of the ellipse inscribed in the
// rectangle. Two points fix the rays from the rectangle's centre; only their direction matters,
// and the curve runs counterclockwise on the screen from the start ray to the end ray.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "nd/CNdControl.h"

class CNdPie : public CNdControl {
    ND_DECLARE_DYNCREATE(CNdPie)
public:
    CNdPie() = default;
    // Start on (right, bottom), end on (left, top), then normalised.
    CNdPie(int32_t left, int32_t top, int32_t right, int32_t bottom);
    ~CNdPie() override;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void Offset(double dx, double dy) override;
    CNdPie* Clone() const override;
    void RotateLeftAbout(double cx, double cy) override;
    void RotateRightAbout(double cx, double cy) override;
    // A mirror reverses the sweep, so the end points exchange places.
    void MirrorX(double x0) override;
    void MirrorY(double y0) override;
    // A point beyond the reach of the region is refused before the region is built.
    bool PtInRect(int32_t x, int32_t y) const override;

    TNdControlInfo GetTypeInfo() const override;
    ObjCaps GetCaps() const override;
    std::unique_ptr<nd::draw::Path> GetPath() const override;
    void DrawShape(nd::draw::DC& dc) override;
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    void AddShapeHandles(std::vector<nd::NdPoint>& handles) const override;
    std::optional<nd::draw::Region> CreateRgn() const override;
    void RestoreGeometry(const GeometryList& list, size_t& index) override;
    void SaveGeometry(GeometryList& list) const override;
    // A pie copies the pie; another control copies as a control.
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;

    // Nothing for none.
    void CopyPie(const CNdPie* other);
    // Puts both end points on the ellipse at the given angles (degrees, counterclockwise on screen).
    void SetAngles(double startDeg, double endDeg);
    // Whole degrees 0 to 359 of the end points, counterclockwise on screen from the positive x axis.
    void GetAngles(double& startDeg, double& endDeg) const;
    // The angle of a point seen from the rectangle's centre, as GetAngles gives it.
    double PointAngleDeg(const NdDPoint& p) const;

    NdDPoint StartPoint;
    NdDPoint EndPoint;
    int32_t isArc = 0;
};
