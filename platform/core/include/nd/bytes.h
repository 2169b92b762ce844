// Bounded little-endian reading and writing of records.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "nd/ustring.h"

namespace nd {

class ByteWriter {
public:
    void U8(uint8_t v) { buf_.push_back(v); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void U64(uint64_t v) { Raw(&v, 8); }
    void I8(int8_t v) { U8(uint8_t(v)); }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void I64(int64_t v) { U64(uint64_t(v)); }
    void F32(float v) { uint32_t u; std::memcpy(&u, &v, 4); U32(u); }
    void F64(double v) { uint64_t u; std::memcpy(&u, &v, 8); U64(u); }
    // UTF-16LE units, optionally followed by a NUL unit.
    void Utf16(UStringView s, bool nul);
    void Bytes(const void* p, size_t n);
    void Zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }

    void PatchU32(size_t at, uint32_t v);
    size_t size() const { return buf_.size(); }
    std::vector<uint8_t>& data() { return buf_; }
    const std::vector<uint8_t>& data() const { return buf_; }
    std::vector<uint8_t> take() { return std::move(buf_); }

private:
    void Raw(const void* v, size_t n);  // host is little-endian (static_assert in the source)
    std::vector<uint8_t> buf_;
};

// Every read is checked against the bytes that remain. A failed read returns 0
// (or an empty text), leaves the position alone and sets the failed flag, which
// stays set: a caller may read a whole record and test ok() once.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> d) : d_(d) {}
    ByteReader(const void* p, size_t n) : d_(static_cast<const uint8_t*>(p), n) {}

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    int8_t I8() { return int8_t(U8()); }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    int64_t I64() { return int64_t(U64()); }
    float F32();
    double F64();
    // n UTF-16 units.
    UString Utf16(size_t units);
    bool Bytes(void* out, size_t n);
    bool Skip(size_t n);
    bool Seek(size_t pos);

    size_t pos() const { return pos_; }
    size_t size() const { return d_.size(); }
    size_t remaining() const { return d_.size() - pos_; }
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }
    std::span<const uint8_t> span() const { return d_; }

private:
    bool Take(void* out, size_t n);
    std::span<const uint8_t> d_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Unaligned little-endian loads from a buffer the caller has bounds-checked.
inline uint32_t LoadU32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
inline uint16_t LoadU16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }

}  // namespace nd
