#pragma once

#include <cstdint>

#include "nd/CNdEvent.h"

// Slider input: the positions come from the element's move links; IsContinue 0
// inputs when the mouse button is released, 1 continuously.
class CEvtShift : public CNdEvent {
    ND_DECLARE_LINK_CLASS(CEvtShift)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void CopyTypedFrom(const CEvtShift& other);
    // A slider's expression is not renamed.
    int ReplaceVarName(const nd::UString&, const nd::UString&) override { return 0; }
    void RegisterLangTexts(const nd::UString&) override {}

    int32_t IsContinue = 1;
};
