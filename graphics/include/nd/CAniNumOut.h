#pragma once

#include <cstdint>

#include "nd/CNdLink.h"

// Numeric output: nCount integer digits and Point decimals, or scientific notation.
class CAniNumOut : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniNumOut)
    static constexpr int kMaxDigits = 30;

    void Serialize(CArchive& ar) override;

    void LoadStore(nd::CNdObjAr& ar) override;
    void SetDefaults() override;
    void CopyAniFrom(const CAniNumOut& other);
    // Digits and decimals above 30 become 30.
    void SetFormat(int digits, int decimals, bool scientific);

    uint8_t nCount = 2;
    uint8_t Point = 0;
    uint8_t isSci = 0;
};

// A value as a numeric output shows it: "%1.<decimals>E" in scientific notation, else
// zero-padded "%0<w>.<decimals>f" with w = digits + decimals + 1 (digits without
// decimals). Digits and decimals are clamped to 0..30; a fixed form that would not fit
// the 100-unit output falls back to the scientific one.
nd::UString FormatNumber(double value, int digits, int decimals, bool scientific);
