#pragma once

#include <cstdint>

#include "nd/CNdLink.h"

// Blink with a period of Interval milliseconds.
class CAniBlink : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniBlink)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void CopyAniFrom(const CAniBlink& other);

    uint16_t Interval = 1000;
};
