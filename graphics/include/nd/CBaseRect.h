// The rectangle every graphic element is built on: four doubles in picture pixels,
// y growing downwards.
#pragma once

#include "nd/CNdObjAr.h"
#include "nd/geom.h"

// Four zero-initialised edges in picture pixels; nothing in the struct keeps left <= right or top
// <= bottom.
struct NdDRect {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// A point in picture pixels.
struct NdDPoint {
    double x = 0, y = 0;
    // The defaulted comparison tests x and y for exact double equality.
    friend bool operator==(const NdDPoint&, const NdDPoint&) = default;
};

// Stores its edges in the public fields Left, Top, Right and Bottom, which the four Get* accessors
// return as they are.
class CBaseRect : public CNdLoadStoreAble {
    ND_DECLARE_DYNCREATE(CBaseRect)
public:
    CBaseRect() = default;
    // Explicit, so an integer rectangle never turns into a CBaseRect by implicit conversion.
    explicit CBaseRect(const nd::NdRect& r);
    // Explicit for the same reason: an NdDRect must be wrapped on purpose.
    explicit CBaseRect(const NdDRect& r);
    // Copying takes the four edges along with the base part.
    CBaseRect(const CBaseRect&) = default;
    CBaseRect& operator=(const CBaseRect&) = default;
    CBaseRect(double left, double top, double right, double bottom);
    ~CBaseRect() override = default;

    // Virtual operations in their table order (controls continue it).
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    virtual void GetRect(double& left, double& top, double& right, double& bottom) const;
    virtual void SetRect(double left, double top, double right, double bottom);
    virtual void Offset(double dx, double dy);
    virtual CBaseRect* Clone() const;
    virtual void CopyFrom(const CBaseRect& other);
    virtual void SnapToGrid(int32_t step);
    // The int it returns is meant to be read with the kEdge bits, which are distinct powers of two
    // and so can combine, e.g. kEdgeRight | kEdgeTop = 9.
    virtual int HitEdges(int32_t x, int32_t y);
    virtual double GetTop() const { return Top; }
    virtual double GetBottom() const { return Bottom; }
    virtual double GetLeft() const { return Left; }
    virtual double GetRight() const { return Right; }
    virtual bool ContainsPoint(double x, double y) const;
    virtual bool PtInRect(int32_t x, int32_t y) const;
    virtual bool IsInside(const CBaseRect& other) const;
    virtual bool Intersects(const CBaseRect& other) const;
    virtual bool Intersect(const CBaseRect& other, CBaseRect& out) const;
    virtual void Normalize();
    virtual void RotateLeftAbout(double cx, double cy);
    virtual void RotateRightAbout(double cx, double cy);
    virtual void MirrorX(double x);
    virtual void MirrorY(double y);
    virtual void FlipHorizontal();
    virtual void FlipVertical();
    virtual void RotateLeft();
    virtual void RotateRight();
    virtual void Inflate(double l, double t, double r, double b);

    // Hit-edge bits.
    enum : int { kEdgeRight = 1, kEdgeLeft = 2, kEdgeBottom = 4, kEdgeTop = 8 };

    nd::NdRect GetIntRect() const;
    void GetBounds(CBaseRect& out) const;
    void FetchRect(double& left, double& top, double& right, double& bottom) const;
    void GetCenter(double& x, double& y) const;
    double GetWidth();
    double GetHeight();
    void MoveCenterTo(double x, double y);
    void MoveTo(double x, double y);
    static void Union(const CBaseRect& a, const CBaseRect& b, CBaseRect& out);

    // All edges start at 0, so a default rectangle is empty at the origin. Being public, they can
    // be written directly without going through SetRect.
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};
