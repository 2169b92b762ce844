// The rectangle element, its corners optionally rounded by a RndW x RndH ellipse.
#pragma once

#include "nd/CNdControl.h"

class CNdRndRect : public CNdControl {
    ND_DECLARE_DYNCREATE(CNdRndRect)
public:
    CNdRndRect() = default;
    // Square corners.
    CNdRndRect(double left, double top, double right, double bottom) : CNdControl(left, top, right, bottom) {}
    ~CNdRndRect() override;

    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    TNdControlInfo GetTypeInfo() const override;
    CNdRndRect* Clone() const override;
    std::unique_ptr<nd::draw::Path> GetPath() const override;
    void DrawShape(nd::draw::DC& dc) override;
    void ScaleRect(const NdDRect& from, const NdDRect& to) override;
    std::optional<nd::draw::Region> CreateRgn() const override;
    void RestoreGeometry(const GeometryList& list, size_t& index) override;
    void SaveGeometry(GeometryList& list) const override;
    void CopyFrom(const CNdControl* control) override;
    using CNdControl::CopyFrom;

    // The control part, then the other's corner sizes clamped to the copied rectangle.
    // Nothing for none.
    virtual void AssignFrom(const CNdRndRect* other);
    virtual double GetRndW() const { return RndW; }
    virtual double GetRndH() const { return RndH; }
    // Kept within 0 and the rectangle's width (height).
    virtual void SetRndW(double w);
    virtual void SetRndH(double h);

    // Corners are rounded only when both sizes are above 0; the sizes are kept either way.
    bool IsRounded() const { return RndW > 0 && RndH > 0; }

    double RndW = 0;
    double RndH = 0;
};
