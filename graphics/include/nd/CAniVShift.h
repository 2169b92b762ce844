#pragma once

#include <cstdint>

#include "nd/CNdLink.h"

// Vertical move: the value between UpVal and DownVal moves the element between
// the pixel offsets PosUp and PosDown.
class CAniVShift : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniVShift)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void CopyAniFrom(const CAniVShift& other);
    void SetValueRange(double first, double second) {
        UpVal = first;
        DownVal = second;
    }
    void SetPositions(int16_t first, int16_t second) {
        PosUp = first;
        PosDown = second;
    }

    double UpVal = 0;
    double DownVal = 100;
    int16_t PosUp = 0;
    int16_t PosDown = 100;
    int16_t Reserved[2] = {0, 0};  // copied; compiled as 0
};
