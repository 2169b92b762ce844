// What every input link has: the security group allowed to use it, the prompt with
// its text id and an equivalent key. Input links sit in slot 0 of an element.
#pragma once

#include <cstdint>

#include "nd/CNdLink.h"

enum NdHotKeyBits : uint16_t { HK_KeyMask = 0x1FFF, HK_Shift = 0x2000, HK_Ctrl = 0x4000, HK_Alt = 0x8000 };

class CNdEvent : public CNdLink {
    ND_DECLARE_DYNCREATE(CNdEvent)
public:
    static const LinkKindInfo KindInfo;

    void Serialize(CArchive& ar) override;

    void LoadStore(nd::CNdObjAr& ar) override;
    const LinkKindInfo& GetKindInfo() const override { return KindInfo; }
    CNdEvent* Clone() const override;
    void CopyFrom(const CNdLink* link) override;
    void SetDefaults() override { Msg.clear(); }
    void RegisterLangTexts(const nd::UString& prefix) override;
    // The security group only; an unknown group is kept and reported as an error.
    bool Compile(nd::CompileMessage& msg) override;
    void CopyEventFrom(const CNdEvent& other);

    int16_t Group = 0;
    int32_t SID = 0;
    nd::UString Msg;  // empty: the default prompt
    int16_t HotKey = 0;
};
