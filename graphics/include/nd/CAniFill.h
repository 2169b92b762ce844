#pragma once

#include <cstdint>
#include "nd/CNdBrush.h"
#include "nd/CNdLink.h"

// Fill ratio: the value between minVal and maxVal fills the element from minPer to
// maxPer percent, starting at side Dir (1 left, 2 right, 3 bottom, 4 top), with Brush.
class CAniFill : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniFill)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void SetDefaults() override;
    void CopyAniFrom(const CAniFill& other);
    void SetPercentRange(uint8_t minPercent, uint8_t maxPercent) {
        minPer = minPercent;
        maxPer = maxPercent;
    }

    double minVal = 0;
    double maxVal = 100;
    uint8_t minPer = 0;
    uint8_t maxPer = 100;
    uint8_t Dir = 3;
    CNdBrush Brush;
};
