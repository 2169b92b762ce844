#pragma once

#include <cstdint>
#include <optional>
#include "nd/CNdLink.h"

// Discrete output: OnMsg while the value is not 0, OffMsg while it is 0. The compiled
// record carries only the text ids.
class CAniDiscOut : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniDiscOut)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    void SetDefaults() override;
    void RegisterLangTexts(const nd::UString& prefix) override;
    void CopyAniFrom(const CAniDiscOut& other);
    // Each replaced by a copy; none removes it.
    void SetTexts(std::optional<nd::UString> on, std::optional<nd::UString> off) {
        OnMsg = std::move(on);
        OffMsg = std::move(off);
    }

    int32_t ON_SID = 0;
    int32_t OFF_SID = 0;
    std::optional<nd::UString> OnMsg;
    std::optional<nd::UString> OffMsg;
};
