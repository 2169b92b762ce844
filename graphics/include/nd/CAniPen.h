#pragma once

#include <cstdint>
#include <vector>

#include "nd/CNdPen.h"
#include "nd/CNdLink.h"

// Line colour: a table of values, each with the pen shown from that value on.
class CAniPen : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniPen)
    struct Entry {
        CNdPen Pen;
        double Value = 0;
    };

    void Serialize(CArchive& ar) override;

    void LoadStore(nd::CNdObjAr& ar) override;
    void SetDefaults() override;
    void CopyAniFrom(const CAniPen& other);

    std::vector<Entry> Entries;  // project files keep at most 32767
};
