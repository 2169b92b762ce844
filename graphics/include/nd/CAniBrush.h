#pragma once

#include <cstdint>
#include <vector>

#include "nd/CNdBrush.h"
#include "nd/CNdLink.h"

// Fill colour: a table of values, each with the brush shown from that value on.
class CAniBrush : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniBrush)
    struct Entry {
        CNdBrush Brush;
        double Value = 0;
    };

    void Serialize(CArchive& ar) override;

    void LoadStore(nd::CNdObjAr& ar) override;
    void SetDefaults() override;
    void CopyAniFrom(const CAniBrush& other);

    std::vector<Entry> Entries;  // project files keep at most 32767
};
