/*
 * Writes and reads byte records. ByteWriter appends raw host-order bytes to its buffer. ByteReader
 * walks its data with a position and an ok flag that stays false once cleared, so after any short
 * read every later read fails and yields zeros or empty text; callers can check once at the end.
 */
#include "nd/bytes.h"

#include <bit>

static_assert(std::endian::native == std::endian::little, "records are written in host order on little-endian hosts");

namespace nd {

void ByteWriter::Raw(const void* v, size_t n) {
    const auto* p = static_cast<const uint8_t*>(v);
    buf_.insert(buf_.end(), p, p + n);
}

void ByteWriter::Bytes(const void* p, size_t n) { Raw(p, n); }

void ByteWriter::Utf16(UStringView s, bool nul) {
    Raw(s.data(), s.size() * 2);
    if (nul) U16(0);
}

// Overwrites a value written earlier, such as a length filled in after its contents; an offset
// that would run past the buffer is ignored.
void ByteWriter::PatchU32(size_t at, uint32_t v) {
    if (at + 4 <= buf_.size()) std::memcpy(buf_.data() + at, &v, 4);
}

bool ByteReader::Take(void* out, size_t n) {
    if (!ok_ || n > remaining()) {
        ok_ = false;
        // Zeroing the output means a failed U32 or F64 returns 0 rather than an uninitialised
        // value.
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, d_.data() + pos_, n);
    pos_ += n;
    return true;
}

uint8_t ByteReader::U8() { uint8_t v; Take(&v, 1); return v; }
uint16_t ByteReader::U16() { uint16_t v; Take(&v, 2); return v; }
uint32_t ByteReader::U32() { uint32_t v; Take(&v, 4); return v; }
uint64_t ByteReader::U64() { uint64_t v; Take(&v, 8); return v; }
float ByteReader::F32() { float v; Take(&v, 4); return v; }
double ByteReader::F64() { double v; Take(&v, 8); return v; }

UString ByteReader::Utf16(size_t units) {
    // Comparing against remaining() / 2 avoids computing units * 2, which could overflow.
    if (!ok_ || units > remaining() / 2) { ok_ = false; return {}; }
    UString s(units, u'\0');
    std::memcpy(s.data(), d_.data() + pos_, units * 2);
    pos_ += units * 2;
    return s;
}

bool ByteReader::Bytes(void* out, size_t n) { return Take(out, n); }

bool ByteReader::Skip(size_t n) {
    if (!ok_ || n > remaining()) { ok_ = false; return false; }
    pos_ += n;
    return true;
}

bool ByteReader::Seek(size_t pos) {
    if (!ok_ || pos > d_.size()) { ok_ = false; return false; }
    pos_ = pos;
    return true;
}

}  // namespace nd
