/*
 * The number output link keeps a digit count, a decimal count and a scientific flag. FormatNumber
 * turns a value into text with C-runtime formats: fixed-point, zero-padded to the digit width,
 * unless the text would be too long or scientific notation is asked for.
 */
#include "nd/CAniNumOut.h"

#include <string>

#include "nd/CompiledRecord.h"
#include "nd/GraphicStore.h"
#include <algorithm>

#include "nd/numtext.h"
ND_IMPLEMENT_LINK_CLASS(CAniNumOut, CNdLink, LS_Output, 4, u"数字输出", CopyAniFrom)

void CAniNumOut::Serialize(CArchive& ar) {
    CNdLink::Serialize(ar);
    if (ar.IsStoring()) ar << nCount << Point << isSci;
    else ar >> nCount >> Point >> isSci;
}

void CAniNumOut::LoadStore(nd::CNdObjAr& ar) {
    CNdLink::LoadStore(ar);
    // Missing keys take the values of a default-constructed link.
    const CAniNumOut def;
    nd::StoreNarrow(ar, u"nCount", nCount, def.nCount);
    nd::StoreNarrow(ar, u"Point", Point, def.Point);
    nd::StoreNarrow(ar, u"isSci", isSci, def.isSci);
}

void CAniNumOut::SetDefaults() {
    nCount = 1;
    Point = 0;
    isSci = 0;
}

void CAniNumOut::CopyAniFrom(const CAniNumOut& o) {
    CNdLink::CopyFrom(&o);
    nCount = o.nCount;
    Point = o.Point;
    isSci = o.isSci;
}

void CAniNumOut::SetFormat(int digits, int decimals, bool scientific) {
    // Both counts are clamped to 0 .. kMaxDigits before being narrowed to a byte.
    nCount = uint8_t(std::clamp(digits, 0, kMaxDigits));
    Point = uint8_t(std::clamp(decimals, 0, kMaxDigits));
    isSci = scientific ? 1 : 0;
}

nd::UString FormatNumber(double value, int digits, int decimals, bool scientific) {
    // 200 bytes with the terminating NUL.
    constexpr size_t kMaxUnits = 99;
    digits = std::clamp(digits, 0, CAniNumOut::kMaxDigits);
    decimals = std::clamp(decimals, 0, CAniNumOut::kMaxDigits);
    // With 2 decimals the format string becomes "%1.2E".
    const nd::UString sciFormat = nd::CrtFormat(u"%%1.%dE", decimals);
    if (!scientific) {
        // For 5 digits and 2 decimals the width is 8, giving "%08.2f", so 3.14159 becomes
        // "00003.14".
        const int width = decimals > 0 ? digits + decimals + 1 : digits;
        const nd::UString fixedFormat = nd::CrtFormat(u"%%0%d.%df", width, decimals);
        nd::UString text = nd::CrtFormat(fixedFormat.c_str(), value);
        // Fixed text longer than 99 units, such as the full digits of 1e200, falls back to
        // scientific notation.
        if (text.size() <= kMaxUnits) return text;
    }
    return nd::CrtFormat(sciFormat.c_str(), value);
}
