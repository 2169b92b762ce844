/*
 * Builds and parses the information-log datagram. Each one has a fixed header (magic, FILETIME,
 * kind, level, sequence, data length in bytes, and a zero-padded source field), followed by the
 * data. BuildTextPkg writes the text as UTF-16 with a terminator. ReadPkg checks the size and
 * magic, keeps whatever part of the data arrived and, for text packages, decodes units up to the
 * first zero.
 */
#include "nd/infolog/InfoLogPkg.h"

#include <algorithm>
#include <cstring>

#include "nd/bytes.h"

namespace nd::infolog {

std::vector<uint8_t> BuildTextPkg(UStringView text, UStringView source, int level, uint16_t sequence,
                                  FILETIME time) {
    // Longer texts are cut to kMaxTextChars characters, and the length field counts bytes
    // including the terminator. Example: a 5-character text gives n = 6 and a length field of 12.
    const size_t n = std::min(text.size() + 1, kMaxTextChars + 1);  // characters and the terminator
    ByteWriter w;
    w.U32(kPkgMagic);
    w.U32(time.dwLowDateTime);
    w.U32(time.dwHighDateTime);
    w.U16(uint16_t(PkgKind::Text));
    w.U16(NormalLevel(level));
    w.U16(sequence);
    w.U16(uint16_t(2 * n));
    const size_t s = std::min(source.size(), kMaxSourceChars);
    w.Utf16(source.substr(0, s), false);
    // The source field always takes its full kSourceUnits width, so the text begins right after
    // it.
    w.Zeros(2 * (kSourceUnits - s));
    w.Utf16(text.substr(0, n - 1), true);
    return w.take();
}

std::optional<InfoLogRecord> ReadPkg(const uint8_t* bytes, size_t size, PkgError* why) {
    auto fail = [&](PkgError e) -> std::optional<InfoLogRecord> {
        if (why) *why = e;
        return std::nullopt;
    };
    if (size < kHeaderSize) return fail(PkgError::TooShort);
    ByteReader r(bytes, size);
    if (r.U32() != kPkgMagic) return fail(PkgError::BadMagic);
    InfoLogRecord rec;
    rec.time.dwLowDateTime = r.U32();
    rec.time.dwHighDateTime = r.U32();
    rec.kind = r.U16();
    rec.level = r.U16();
    rec.sequence = r.U16();
    rec.dataLength = r.U16();
    for (size_t i = 0; i < kSourceUnits; ++i) {
        const char16_t c = char16_t(r.U16());
        if (c == 0) break;
        rec.source.push_back(c);
    }
    // A datagram shorter than its declared length is kept as far as it arrived and marked cut, and
    // bytes past the declared length are ignored. Example: declared 12, 8 arrived gives take = 8
    // and cut = true.
    const size_t arrived = size - kHeaderSize;
    const size_t take = std::min<size_t>(rec.dataLength, arrived);
    rec.cut = take < rec.dataLength;
    rec.data.assign(bytes + kHeaderSize, bytes + kHeaderSize + take);
    if (rec.kind == uint16_t(PkgKind::Text)) {
        // Stepping in pairs while i + 1 < take drops an odd trailing byte.
        for (size_t i = 0; i + 1 < take; i += 2) {
            const char16_t c = char16_t(LoadU16(rec.data.data() + i));
            if (c == 0) break;
            rec.text.push_back(c);
        }
    }
    if (why) *why = PkgError::None;
    return rec;
}

}  // namespace nd::infolog
