#pragma once

#include <cstdint>
#include <vector>
#include "nd/CNdLink.h"

// Multi-state picture: a table of values, each with the library image shown from
// that value on (-1 none).
class CAniMultiGraphicOut : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniMultiGraphicOut)
    struct Entry {
        double Value = 0;
        int16_t PID = -1;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    void Serialize(CArchive& ar) override;

    void LoadStore(nd::CNdObjAr& ar) override;
    void SetDefaults() override;
    bool Compile(nd::CompileMessage& msg) override;
    void CopyAniFrom(const CAniMultiGraphicOut& other);

    std::vector<Entry> Entries;
};
