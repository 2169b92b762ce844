// Field helpers of the compiled picture records: the rounding and narrowing rules
// of the stream, and the limits a writer must refuse so the runtime never misreads
// a count or a coordinate that wrapped.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "nd/mfc_archive.h"

namespace nd {

// A picture that cannot be written within the format's field widths.
class PictureLimitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr uint32_t kTextIdMask = 0xFFFFFF;
inline constexpr int32_t kMaxCoordinate = 32767;
inline constexpr uint32_t kMaxCompiledObjects = 65535;   // uint16 counts
inline constexpr uint32_t kMaxCompiledEntries = 32767;   // int16 counts

// A coordinate rounded half away from zero; beyond ±32767 it is refused.
int16_t CoordinateField(double v, const char* what);
// An integer coordinate; beyond ±32767 it is refused.
int16_t CoordinateField(int32_t v, const char* what);
// A count for a uint16 (objects, points) or int16 (children, table entries) field.
uint16_t ObjectCountField(size_t n, const char* what);
int16_t EntryCountField(size_t n, const char* what);

// Reading an int16 entry count: negative reads nothing; every entry takes at least
// minBytes of what remains.
size_t ReadEntryCount(CArchive& ar, uint64_t minBytes);

// A table of entries each written as its member's record followed by its double Value,
// after an int16 count; every entry takes at least minBytes on reading.
template <class Entry, class Member>
void SerializeItemTable(CArchive& ar, std::vector<Entry>& entries, Member Entry::*item, const char* what,
                        uint64_t minBytes) {
    if (ar.IsStoring()) {
        ar << EntryCountField(entries.size(), what);
        for (Entry& e : entries) {
            (e.*item).Serialize(ar);
            ar << e.Value;
        }
        return;
    }
    entries.assign(ReadEntryCount(ar, minBytes), Entry{});
    for (Entry& e : entries) {
        (e.*item).Serialize(ar);
        ar >> e.Value;
    }
}

// The low 24 bits of a text id or a gradient colour.
inline uint32_t Low24(int32_t v) { return uint32_t(v) & kTextIdMask; }

// The text ids of a two-state text pair: on, then off, each uint32 of 24 bits.
inline void SerializeOnOffIds(CArchive& ar, int32_t& on, int32_t& off) {
    if (ar.IsStoring()) {
        ar << Low24(on) << Low24(off);
        return;
    }
    uint32_t a, b;
    ar >> a >> b;
    on = int32_t(a);
    off = int32_t(b);
}

// A face name as a short string of at most 31 units; an empty face writes "宋体".
void WriteFaceName(CArchive& ar, const char16_t* face);

}  // namespace nd
