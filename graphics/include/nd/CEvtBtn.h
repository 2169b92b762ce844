#pragma once

#include <cstdint>

#include "nd/CNdEvent.h"

// Button input: Down runs on press, Press while held (every Interval ms), the
// event's own expression on release.
class CEvtBtn : public CNdEvent {
    ND_DECLARE_LINK_CLASS(CEvtBtn)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    bool Compile(nd::CompileMessage& msg) override;
    void CopyTypedFrom(const CEvtBtn& other);
    int ReplaceVarName(const nd::UString& oldName, const nd::UString& newName) override;
    bool IsEnabled() const override;
    void RegisterLangTexts(const nd::UString&) override {}
    CNdLink* GetDownLink() { return &Down; }
    CNdLink* GetPressLink() { return &Press; }
    CNdLink* GetUpLink() { return this; }

    CNdLink Down;
    CNdLink Press;
    int16_t Interval = 1000;
};
