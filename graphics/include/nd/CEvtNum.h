#pragma once

#include <cstdint>

#include "nd/CNdEvent.h"

// Numeric input into the variable the expression names, within [minVal, maxVal].
class CEvtNum : public CNdEvent {
    ND_DECLARE_LINK_CLASS(CEvtNum)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    bool Compile(nd::CompileMessage& msg) override;
    void CopyTypedFrom(const CEvtNum& other);
    void SetDefaults() override;
    void SetRange(float minValue, float maxValue) {
        minVal = minValue;
        maxVal = maxValue;
    }

    double minVal = 0;
    double maxVal = 100;
};
