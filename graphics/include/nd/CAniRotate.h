#pragma once

#include <cstdint>

#include "nd/CNdLink.h"

// Rotation: the value between minVal and maxVal turns the element from minAngel to
// maxAngel degrees about (CenterX, CenterY).
class CAniRotate : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniRotate)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void CopyAniFrom(const CAniRotate& other);
    void SetValueRange(double minValue, double maxValue) {
        minVal = minValue;
        maxVal = maxValue;
    }
    void SetAngles(int16_t minAngle, int16_t maxAngle) {
        minAngel = minAngle;
        maxAngel = maxAngle;
    }
    void SetCenter(int32_t x, int32_t y) {
        CenterX = x;
        CenterY = y;
    }

    double minVal = 0;
    double maxVal = 100;
    int32_t CenterX = 0;
    int32_t CenterY = 0;
    int16_t minAngel = 0;
    int16_t maxAngel = 360;
};
