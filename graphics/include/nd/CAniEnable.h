#pragma once

#include <cstdint>

#include "nd/CNdLink.h"

// Enable: with EnableTrue 1 the element is disabled while the expression is 0, with
// 0 while it is not 0.
class CAniEnable : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniEnable)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void CopyAniFrom(const CAniEnable& other);

    uint8_t EnableTrue = 1;
};
