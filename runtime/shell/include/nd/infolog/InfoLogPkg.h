// The information-log datagram: what the runtime and its ports send to the logger over
// UDP, one datagram per line. The writer applies the sending rules (level, source and
// text limits); the reader takes at most what arrived, whatever the header claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "nd/datetime.h"
#include "nd/ustring.h"

namespace nd::infolog {

constexpr uint32_t kPkgMagic = 0x5DCF09FF;
constexpr size_t kSourceUnits = 16;       // 15 characters and their zero
constexpr size_t kMaxSourceChars = kSourceUnits - 1;
constexpr size_t kMaxTextChars = 2000;
constexpr size_t kMaxTextDataLength = (kMaxTextChars + 1) * 2;  // 4002

enum class PkgKind : uint16_t { Binary = 1, Text = 2 };

// Levels shared with the runtime's trace level and the logger's filter.
enum InfoLevel : uint16_t {
    infoFullDebug = 0,
    infoExtDebug = 1,
    infoDebug = 2,
    infoHint = 3,
    infoWarn = 4,
    infoError = 5,
    infoSys = 6,
};

// The header as it lies on the wire (little-endian, every field at its natural
// alignment, so the layout has no padding).
struct TInfoLogPkgHeader {
    uint32_t magic;
    uint32_t timeLow;   // FILETIME, UTC
    uint32_t timeHigh;
    uint16_t kind;
    uint16_t level;
    uint16_t sequence;
    uint16_t dataLength;
    char16_t source[kSourceUnits];
};
static_assert(sizeof(TInfoLogPkgHeader) == 52);
static_assert(offsetof(TInfoLogPkgHeader, kind) == 12);
static_assert(offsetof(TInfoLogPkgHeader, dataLength) == 18);
static_assert(offsetof(TInfoLogPkgHeader, source) == 20);

constexpr size_t kHeaderSize = sizeof(TInfoLogPkgHeader);
constexpr size_t kMaxTextDatagram = kHeaderSize + kMaxTextDataLength;  // 4054

// A level outside 0..6 counts as infoHint, on sending and on showing.
inline uint16_t NormalLevel(int level) { return level < 0 || level > infoSys ? uint16_t(infoHint) : uint16_t(level); }

// One text datagram: the level normalised, the source cut to 15 characters, the text to
// 2000 characters plus its terminator.
std::vector<uint8_t> BuildTextPkg(UStringView text, UStringView source, int level, uint16_t sequence,
                                  FILETIME time);

struct InfoLogRecord {
    FILETIME time{};
    uint16_t kind = 0;
    uint16_t level = 0;  // as sent; NormalLevel() for showing
    uint16_t sequence = 0;
    uint16_t dataLength = 0;  // as claimed by the header
    UString source;           // up to its zero, at most 16 units
    UString text;             // kind 2: up to the terminator or the end of what arrived
    std::vector<uint8_t> data;  // the data that arrived, at most dataLength bytes
    bool cut = false;           // fewer data bytes arrived than the header claims
};

enum class PkgError { None, TooShort, BadMagic };

// Reads one received datagram. Shorter than a header or not carrying the magic: nothing.
std::optional<InfoLogRecord> ReadPkg(const uint8_t* bytes, size_t size, PkgError* why = nullptr);

}  // namespace nd::infolog
