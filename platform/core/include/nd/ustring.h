// UTF-16 text, the system's native string, and the conversions to and from UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nd {

using UString = std::u16string;
using UStringView = std::u16string_view;

// UTF-8 <-> UTF-16. Invalid input becomes U+FFFD; nothing throws.
UString FromUtf8(std::string_view s);
std::string ToUtf8(UStringView s);

// Shorthand for literals and narrow ASCII texts.
inline UString U(std::string_view s) { return FromUtf8(s); }

// Case mapping and comparison as the Windows shell does it for names: simple
// one-to-one mapping of the Basic Multilingual Plane (ASCII, Latin, Greek, Cyrillic, full-width).
char16_t ToUpperChar(char16_t c);
char16_t ToLowerChar(char16_t c);
UString UpperCase(UStringView s);
UString LowerCase(UStringView s);
int CompareNoCase(UStringView a, UStringView b);
inline bool EqualsNoCase(UStringView a, UStringView b) { return CompareNoCase(a, b) == 0; }

// White space here means characters <= U+0020, as the editor's trimming does.
UString Trim(UStringView s);
UString TrimLeft(UStringView s);
UString TrimRight(UStringView s);

UString ReplaceAll(UStringView s, UStringView from, UStringView to);
std::vector<UString> Split(UStringView s, char16_t sep);
bool StartsWith(UStringView s, UStringView prefix);
bool EndsWith(UStringView s, UStringView suffix);

// Length of a NUL-terminated UTF-16 text; a null pointer has length 0.
size_t StrLen16(const char16_t* s);

}  // namespace nd
