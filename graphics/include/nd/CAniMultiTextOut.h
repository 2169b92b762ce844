#pragma once

#include <cstdint>
#include <vector>

#include "nd/CNdFont.h"
#include "nd/CNdLink.h"

// One state of a multi-state text: font, colour, alignment, the value it stands for
// and the text with its text id.
struct TextContext {
    FontDesc Font;  // constructed reset
    int32_t Color = 0;
    int32_t Align = 0;
    double Value = 0;
    int32_t SID = 0;
    nd::UString Text;

    void LoadStore(nd::CNdObjAr& ar);
};

// Multi-state text: a table of states, each shown from its value on.
class CAniMultiTextOut : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniMultiTextOut)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void SetDefaults() override;
    void RegisterLangTexts(const nd::UString& prefix) override;
    void CopyAniFrom(const CAniMultiTextOut& other);

    std::vector<TextContext> Entries;
};
