// Value conversions shared by the drivers: byte orders, BCD, parameter texts.
#pragma once

#include <cstdint>
#include <optional>

namespace nd::drv {

// Byte order of 16- and 32-bit values on the wire, named by where the bytes V1 V2 V3 V4
// (most to least significant) go.
enum class ByteOrder : uint16_t { B1234 = 1234, B2143 = 2143, B3412 = 3412, B4321 = 4321 };

// Exactly one of the four codes; anything else (a typo, "1243", a non-number) is refused.
std::optional<ByteOrder> ParseByteOrder(const char16_t* text);

void Put16(ByteOrder order, uint16_t v, uint8_t* out);
uint16_t Get16(ByteOrder order, const uint8_t* in);
void Put32(ByteOrder order, uint32_t v, uint8_t* out);
uint32_t Get32(ByteOrder order, const uint8_t* in);

// BCD with `digits` decimal digits (4 or 8), most significant nibble first. Encoding keeps
// the value modulo 10^digits and refuses negative values; decoding refuses a nibble above 9.
std::optional<uint32_t> EncodeBcd(int64_t value, int digits);
std::optional<uint32_t> DecodeBcd(uint32_t raw, int digits);

// A driver parameter text read as a decimal integer; a text that is not a number reads as 0.
int32_t ParamInt(const char16_t* text);
// The same, strictly: none for a text that is not a decimal integer.
std::optional<int32_t> ParamIntStrict(const char16_t* text);

}  // namespace nd::drv
