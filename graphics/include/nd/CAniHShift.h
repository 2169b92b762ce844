#pragma once

#include <cstdint>

#include "nd/CNdLink.h"

// Horizontal move: the value between LeftVal and RightVal moves the element between
// the pixel offsets PosLeft and PosRight.
class CAniHShift : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniHShift)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void CopyAniFrom(const CAniHShift& other);
    void SetValueRange(double first, double second) {
        LeftVal = first;
        RightVal = second;
    }
    void SetPositions(int16_t first, int16_t second) {
        PosLeft = first;
        PosRight = second;
    }

    double LeftVal = 0;
    double RightVal = 100;
    int16_t PosLeft = 0;
    int16_t PosRight = 100;
    int16_t Reserved[2] = {0, 0};  // copied; compiled as 0
};
