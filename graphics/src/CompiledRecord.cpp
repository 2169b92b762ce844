/*
 * Converts values into the fixed-width fields of the compiled format, throwing PictureLimitError
 * with the field's name when a value doesn't fit. It also reads entry counts back.
 */
#include "nd/CompiledRecord.h"

#include <cmath>

#include "nd/CNdFont.h"
#include "nd/numtext.h"

namespace nd {

namespace {
[[noreturn]] void Refuse(const char* what, const std::string& detail) {
    throw PictureLimitError(std::string(what) + ": " + detail);
}
}  // namespace

int16_t CoordinateField(double v, const char* what) {
    // The check comes before rounding half away from zero: kMaxCoordinate + 0.4 passes and becomes
    // kMaxCoordinate, while kMaxCoordinate + 0.5, NaN and infinities are refused.
    if (!std::isfinite(v) || std::fabs(v) >= kMaxCoordinate + 0.5)
        Refuse(what, "coordinate " + std::to_string(v) + " beyond ±32767");
    return int16_t(RoundHalfAway(v));
}

int16_t CoordinateField(int32_t v, const char* what) {
    // The range is symmetric, so -kMaxCoordinate is the lowest value accepted.
    if (v > kMaxCoordinate || v < -kMaxCoordinate)
        Refuse(what, "coordinate " + std::to_string(v) + " beyond ±32767");
    return int16_t(v);
}

uint16_t ObjectCountField(size_t n, const char* what) {
    if (n > kMaxCompiledObjects) Refuse(what, std::to_string(n) + " entries, at most 65535 fit");
    return uint16_t(n);
}

int16_t EntryCountField(size_t n, const char* what) {
    if (n > kMaxCompiledEntries) Refuse(what, std::to_string(n) + " entries, at most 32767 fit");
    return int16_t(n);
}

size_t ReadEntryCount(CArchive& ar, uint64_t minBytes) {
    int16_t n;
    ar >> n;
    // A zero or negative count reads as no entries.
    if (n <= 0) return 0;
    ar.RequireRemaining(uint64_t(n), minBytes);
    return size_t(n);
}

void WriteFaceName(CArchive& ar, const char16_t* face) {
    UStringView f(face);
    // An empty name writes kDefaultFace; a longer one is cut to kFaceUnits - 1 units.
    ar.WriteShortString(f.empty() ? UStringView(kDefaultFace) : f.substr(0, FontDesc::kFaceUnits - 1));
}

}  // namespace nd
