// Numbers as text, always with "." as the decimal point whatever the locale.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nd/ustring.h"

namespace nd {

// "%i": optional minus sign and digits.
UString IntToText(int64_t v);

// The general real format: the shortest decimal form with at most 15 significant
// digits and no trailing zeros; an exponent form ("1.5E-7", "1E20") when the
// decimal exponent is below -4 or above 14. NaN and infinities give "NAN", "INF", "-INF".
UString FloatToText(double v);

// Strict conversions of a whole text (blanks around it allowed). Decimal only for
// integers; out-of-range values fail. Reals accept what FloatToText and printf write.
std::optional<int32_t> TextToInt(UStringView s);
std::optional<int64_t> TextToInt64(UStringView s);
std::optional<double> TextToFloat(UStringView s);
// The same conversions of a UTF-8 text, with no UTF-16 copy made first.
std::optional<int32_t> TextToIntUtf8(std::string_view s);
std::optional<double> TextToFloatUtf8(std::string_view s);

// Rounding half away from zero to a 32-bit integer, clamped at its limits.
int32_t RoundHalfAway(double v);

// printf-style formatting that follows the Windows C runtime: exponents have at least
// three digits (2.500000E-001). The UTF-16 forms take %s as const char16_t* and %S
// as const char*; the narrow forms the other way round. %I64d and %lld both mean 64 bits.
UString CrtFormat(const char16_t* fmt, ...);
UString CrtFormatV(const char16_t* fmt, va_list args);
std::string CrtFormatA(const char* fmt, ...);
std::string CrtFormatAV(const char* fmt, va_list args);

}  // namespace nd
