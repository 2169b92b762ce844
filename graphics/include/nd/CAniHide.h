#pragma once

#include <cstdint>

#include "nd/CNdLink.h"

// Hide: with ShowTrue 1 the element is hidden while the expression is 0, with 0
// while it is not 0.
class CAniHide : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniHide)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void CopyAniFrom(const CAniHide& other);

    uint8_t ShowTrue = 1;
};
