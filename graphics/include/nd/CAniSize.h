#pragma once

#include <cstdint>

#include "nd/CNdLink.h"

// Size: the value between minVal and maxVal scales the element from minPer to maxPer
// percent. Dir: 1 horizontal, left fixed; 2 horizontal, right fixed; 3 vertical, bottom
// fixed; 4 vertical, top fixed; 5 both about the centre; 6 horizontal and 7 vertical
// about the centre.
class CAniSize : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniSize)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void SetDefaults() override;
    void CopyAniFrom(const CAniSize& other);

    int16_t Dir = 5;
    double minVal = 0;
    uint8_t minPer = 0;
    uint8_t maxPer = 100;
    double maxVal = 100;
};
