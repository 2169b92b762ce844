/*
 * Turns parameter text into integers and byte orders, places 16- and 32-bit values in wire bytes
 * according to a byte order, and converts values to and from BCD. The strict integer parser is the
 * base for both ParamInt and ParseByteOrder. Put16 and Get16 swap the two bytes for the orders
 * that swap within a 16-bit half. Put32 and Get32 share one position table per order, so Get32
 * undoes Put32.
 */
#include "nd/drv/convert.h"

#include "nd/numtext.h"
#include "nd/ustring.h"

namespace nd::drv {

// After trimming, every character must be a digit, except a leading '+' or '-' that has more
// characters after it: "+7" gives 7, while "-" alone or "12a" give none.
std::optional<int32_t> ParamIntStrict(const char16_t* text) {
    if (!text) return std::nullopt;
    UString t = Trim(text);
    if (t.empty()) return std::nullopt;
    for (size_t i = 0; i < t.size(); ++i) {
        char16_t c = t[i];
        bool sign = i == 0 && (c == u'-' || c == u'+') && t.size() > 1;
        if (!sign && (c < u'0' || c > u'9')) return std::nullopt;
    }
    return TextToInt(t);
}

// Null or refused text becomes 0.
int32_t ParamInt(const char16_t* text) { return ParamIntStrict(text).value_or(0); }

// Only the codes 1234, 2143, 3412 and 4321 are accepted; "1243" gives none, and so does a
// non-number.
std::optional<ByteOrder> ParseByteOrder(const char16_t* text) {
    auto v = ParamIntStrict(text);
    if (!v) return std::nullopt;
    switch (*v) {
        case 1234:
            return ByteOrder::B1234;
        case 2143:
            return ByteOrder::B2143;
        case 3412:
            return ByteOrder::B3412;
        case 4321:
            return ByteOrder::B4321;
        default:
            return std::nullopt;
    }
}

namespace {
// The two orders that exchange the bytes inside each 16-bit half.
bool Swaps16(ByteOrder o) { return o == ByteOrder::B2143 || o == ByteOrder::B4321; }
}  // namespace

// Example: 0x1234 with B2143 gives {0x34, 0x12}, and with B1234 or B3412 gives {0x12, 0x34}.
void Put16(ByteOrder order, uint16_t v, uint8_t* out) {
    uint8_t hi = uint8_t(v >> 8), lo = uint8_t(v);
    out[0] = Swaps16(order) ? lo : hi;
    out[1] = Swaps16(order) ? hi : lo;
}

uint16_t Get16(ByteOrder order, const uint8_t* in) {
    return Swaps16(order) ? uint16_t(in[1] << 8 | in[0]) : uint16_t(in[0] << 8 | in[1]);
}

// Wire position of V1..V4 for each order.
namespace {
// Entry i is the wire offset of value byte Vi, where V1 is the most significant byte; any other
// order falls back to 1234.
const uint8_t* Positions(ByteOrder order) {
    static const uint8_t k1234[4] = {0, 1, 2, 3};  // V1 V2 V3 V4
    static const uint8_t k2143[4] = {1, 0, 3, 2};  // V2 V1 V4 V3
    static const uint8_t k3412[4] = {2, 3, 0, 1};  // V3 V4 V1 V2
    static const uint8_t k4321[4] = {3, 2, 1, 0};  // V4 V3 V2 V1
    switch (order) {
        case ByteOrder::B2143:
            return k2143;
        case ByteOrder::B3412:
            return k3412;
        case ByteOrder::B4321:
            return k4321;
        default:
            return k1234;
    }
}
}  // namespace

// Example: 0x11223344 with B3412 puts V1 = 0x11 at offset 2, giving {0x33, 0x44, 0x11, 0x22}.
void Put32(ByteOrder order, uint32_t v, uint8_t* out) {
    const uint8_t* pos = Positions(order);
    for (int i = 0; i < 4; ++i) out[pos[i]] = uint8_t(v >> (24 - 8 * i));
}

uint32_t Get32(ByteOrder order, const uint8_t* in) {
    const uint8_t* pos = Positions(order);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(in[pos[i]]) << (24 - 8 * i);
    return v;
}

// Negative values are refused. Each decimal digit goes into a nibble, least significant first:
// 1234 with 4 digits gives 0x1234. Digits beyond `digits` are not kept, so 12345 with 4 digits
// gives 0x2345.
std::optional<uint32_t> EncodeBcd(int64_t value, int digits) {
    if (value < 0) return std::nullopt;
    uint64_t v = uint64_t(value);
    uint32_t raw = 0;
    for (int i = 0; i < digits; ++i) {
        raw |= uint32_t(v % 10) << (4 * i);
        v /= 10;
    }
    return raw;
}

// Nibbles are read from the most significant down, and any nibble above 9 refuses the value:
// 0x0123 gives 123, while 0x00A1 gives none.
std::optional<uint32_t> DecodeBcd(uint32_t raw, int digits) {
    uint32_t v = 0;
    for (int i = digits - 1; i >= 0; --i) {
        uint32_t nib = (raw >> (4 * i)) & 0xF;
        if (nib > 9) return std::nullopt;
        v = v * 10 + nib;
    }
    return v;
}

}  // namespace nd::drv
