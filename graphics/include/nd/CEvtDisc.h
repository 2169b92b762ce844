#pragma once

#include <cstdint>

#include "nd/CNdEvent.h"

// Discrete input: switches the variable; OnMsg and OffMsg name the two states.
class CEvtDisc : public CNdEvent {
    ND_DECLARE_LINK_CLASS(CEvtDisc)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    bool Compile(nd::CompileMessage& msg) override;
    void CopyTypedFrom(const CEvtDisc& other);
    void SetDefaults() override;
    void RegisterLangTexts(const nd::UString& prefix) override;

    int32_t ON_SID = 0;
    int32_t OFF_SID = 0;
    nd::UString OnMsg;   // shown for value 1
    nd::UString OffMsg;  // shown for value 0
};
