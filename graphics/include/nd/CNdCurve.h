// The curve element: a polyline whose points are the control points of a smooth curve.
#pragma once

#include "nd/CNdPoly.h"

class CNdCurve : public CNdPoly {
    ND_DECLARE_DYNCREATE(CNdCurve)
public:
    CNdCurve() {
        Curve = 1;
        CurveLevel = 2;
    }

    CNdCurve* Clone() const override;
    TNdControlInfo GetTypeInfo() const override;
    // Bounds of the cardinal curve widened by the pen; (0, 0, 0, 0) without points.
    void RecalcRect() override;
    // Always the cardinal curve, open or closed.
    std::unique_ptr<nd::draw::Path> GetPath() const override;
};
