/*
 * Builds the binary variable database: a header, then fixed-size little-endian records laid out by
 * the offsets below, then one text block per kept string. BuildVarDbFile first numbers the kept
 * strings and then encodes every record with EncodeVarRecord. It then appends the kept texts in
 * that same order, so a record with KeptIndex k refers to the k-th block.
 */
#include "nd/DictVar.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace nd {

namespace {

// Record offsets.
constexpr size_t kOffRefCnt = 0, kOffType = 2, kOffName = 4, kOffCommentSid = 68, kOffVarGrp = 72,
                 kOffSaveVP = 74, kOffValue = 76, kValueAreaSize = 32, kTailZero = 20;
// The name field holds kMaxVarName units plus a zero terminator and ends exactly where the comment
// id starts.
static_assert(kOffName + 2 * (kMaxVarName + 1) == kOffCommentSid);
static_assert(kOffValue + kValueAreaSize + kTailZero == kVarRecordSize);
static_assert(kKeptBlockSize == 2 * (kMaxKeptText + 1));

template <class T>
void Put(uint8_t* rec, size_t at, T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(rec + at, &v, sizeof v);  // the host is little-endian (checked in nd_core)
}

// Value, minimum, maximum and sensitivity, one after the other.
template <class T>
void PutRange(uint8_t* at, std::initializer_list<T> values) {
    for (T v : values) {
        Put<T>(at, 0, v);
        at += sizeof(T);
    }
}

void PutText(uint8_t* at, UStringView text, size_t maxUnits) {
    const UString cut = CutAtCodePoint(text, maxUnits);
    // Copies without a terminator. The destination is zero-filled beforehand, which supplies one.
    std::memcpy(at, cut.data(), cut.size() * 2);
}

}  // namespace

UString CutAtCodePoint(UStringView text, size_t maxUnits) {
    if (text.size() <= maxUnits) return UString(text);
    size_t n = maxUnits;
    // Never keep a high surrogate without its low half.
    if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    return UString(text.substr(0, n));
}

std::array<uint8_t, kVarRecordSize> EncodeVarRecord(const DictVar& v) {
    std::array<uint8_t, kVarRecordSize> rec{};
    uint8_t* r = rec.data();
    // Counts above kMaxRefCount are stored as kMaxRefCount.
    Put<int16_t>(r, kOffRefCnt, std::min(v.RefCNT, kMaxRefCount));
    Put<uint16_t>(r, kOffType, uint16_t(v.Type));
    PutText(r + kOffName, v.Name, kMaxVarName);
    Put<int32_t>(r, kOffCommentSid, v.CommentSID);
    Put<int16_t>(r, kOffVarGrp, v.VarGrp);
    Put<uint16_t>(r, kOffSaveVP, v.SaveVP);
    switch (v.Type) {
    case VarKind::Disc: Put<int16_t>(r, kOffValue, v.Value ? 1 : 0); break;
    case VarKind::Int: PutRange(r + kOffValue, {v.Value, v.Min, v.Max, v.Sensi}); break;
    case VarKind::Real: PutRange(r + kOffValue, {v.FValue, v.FMin, v.FMax, v.FSensi}); break;
    case VarKind::Str:
        Put<int32_t>(r, kOffValue, v.SID_Value);
        Put<int32_t>(r, kOffValue + 4, v.KeptIndex);
        break;
    default: break;
    }
    return rec;
}

std::vector<uint8_t> BuildVarDbFile(const std::vector<std::unique_ptr<DictVar>>& vars) {
    uint32_t kept = 0;
    for (const auto& v : vars) {
        if (v->Type != VarKind::Str) continue;
        if (v->IsKeptString()) {
            v->KeptIndex = int32_t(kept++);
            v->SID_Value = 0;
        } else {
            // A string without a kept block must never point at one.
            v->KeptIndex = -1;
        }
    }
    // The buffer holds the header, then vars.size() records, then the kept blocks. It is
    // zero-filled, so unused bytes and terminators are 0.
    std::vector<uint8_t> out(kVarDbHeaderSize + vars.size() * kVarRecordSize + kept * kKeptBlockSize, 0);
    // The header words at offsets 0, 4 and 8 are the version, the record count and the kept count.
    Put<uint32_t>(out.data(), 0, kVarDbVersion);
    Put<uint32_t>(out.data(), 4, uint32_t(vars.size()));
    Put<uint32_t>(out.data(), 8, kept);
    uint8_t* p = out.data() + kVarDbHeaderSize;
    for (const auto& v : vars) {
        const auto rec = EncodeVarRecord(*v);
        std::memcpy(p, rec.data(), rec.size());
        p += kVarRecordSize;
    }
    for (const auto& v : vars) {
        if (!v->IsKeptString()) continue;
        PutText(p, v->StrValue, kMaxKeptText);
        p += kKeptBlockSize;
    }
    return out;
}

}  // namespace nd
