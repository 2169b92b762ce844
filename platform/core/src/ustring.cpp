/*
 * Converts between UTF-8 and UTF-16, putting one U+FFFD in place of each malformed sequence or
 * lone surrogate. It also maps case for fixed Latin, Greek, Cyrillic and fullwidth ranges, and
 * trims, splits, replaces and compares strings. Case mapping works on single UTF-16 units, so
 * surrogate pairs and units outside those ranges pass through unchanged. CompareNoCase upper-cases
 * both sides before comparing them.
 */
#include "nd/ustring.h"

#include <cstring>

namespace nd {

UString FromUtf8(std::string_view s) {
    // Never more units than bytes: the text is written in place, then cut to its length.
    const size_t n = s.size();
    UString out(n, u'\0');
    char16_t* o = out.data();
    // The leading ASCII run, which is most texts, eight bytes a step.
    size_t i = 0;
    // The block loop stops at the first 8-byte block that holds any non-ASCII byte, and the next
    // loop copies the rest of the ASCII run one byte at a time; for "abcdefghé" the first block
    // passes and the byte loop stops at é's lead byte.
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        // The mask tests the top bit of each of the eight bytes at once.
        if (w & 0x8080808080808080ull) break;
        for (size_t k = 0; k < 8; ++k) o[i + k] = char16_t(static_cast<unsigned char>(s[i + k]));
    }
    for (; i < n && static_cast<unsigned char>(s[i]) < 0x80; ++i) o[i] = char16_t(static_cast<unsigned char>(s[i]));
    // Up to here each byte gave one unit, so i also counts the units written; from here on o may
    // fall behind i.
    o += i;
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t len;
        // Lead bytes are read as 110xxxxx for two bytes, 1110xxxx for three and 11110xxx for four.
        // A stray continuation byte, or a byte from 0xF8 up, becomes one U+FFFD and the loop moves
        // one byte on.
        if (c < 0x80) { *o++ = c; ++i; continue; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
        else { *o++ = u'\uFFFD'; ++i; continue; }
        // A sequence cut off at the end moves only one byte on, so each leftover continuation byte
        // gives its own U+FFFD: "a\xE6\x96" becomes "a" followed by two U+FFFD.
        if (i + len > n) { *o++ = u'\uFFFD'; ++i; continue; }
        bool bad = false;
        for (size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            // On a bad continuation byte, i has not moved; the check below then moves it by one,
            // so the offending byte is read again as a possible lead.
            if ((cc & 0xC0) != 0x80) { bad = true; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to cp 0, which is below kMin[2] = 0x80, so it is rejected as overlong.
        if (bad || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            *o++ = u'\uFFFD'; ++i; continue;
        }
        // U+1F600 gives 0xF600 after the subtraction, so the high unit is 0xD800 + 0x3D = 0xD83D
        // and the low unit is 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = char16_t(cp);
        }
        i += len;
    }
    // Cuts the buffer down to the units actually written.
    out.resize(size_t(o - out.data()));
    return out;
}

std::string ToUtf8(UStringView s) {
    std::string out;
    // Each unit makes at least one byte, so the input size is only a lower bound.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // A high surrogate is joined only when a low one follows it; a reversed pair or a lone
        // half is encoded as U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// The Latin-1 range skips 0xF7, and 0xFF maps out of that range to 0x178. In Latin Extended-A,
// 0x101 maps to 0x100, while in the shifted runs 0x13A maps to 0x139. Cyrillic 0x450–0x45F moves
// down by 80, not 32.
char16_t ToUpperChar(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return char16_t(c - 32);
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs: even upper, odd lower, except the runs 0x139-0x148 and 0x179-0x17E.
        const bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (shifted) return (c % 2 == 0) ? char16_t(c - 1) : c;
        return (c % 2 == 1) ? char16_t(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return char16_t(c - 32);
    if (c >= 0x430 && c <= 0x44F) return char16_t(c - 32);
    if (c >= 0x450 && c <= 0x45F) return char16_t(c - 80);
    if (c >= 0xFF41 && c <= 0xFF5A) return char16_t(c - 32);
    return c;
}

// Mirrors ToUpperChar, but 0x130 is also left unchanged.
char16_t ToLowerChar(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return char16_t(c + 32);
    if (c == 0x178) return 0xFF;
    if (c >= 0x100 && c <= 0x17F) {
        const bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (shifted) return (c % 2 == 1) ? char16_t(c + 1) : c;
        return (c % 2 == 0) ? char16_t(c + 1) : c;
    }
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return char16_t(c + 32);
    if (c >= 0x410 && c <= 0x42F) return char16_t(c + 32);
    if (c >= 0x400 && c <= 0x40F) return char16_t(c + 80);
    if (c >= 0xFF21 && c <= 0xFF3A) return char16_t(c + 32);
    return c;
}

UString UpperCase(UStringView s) {
    UString r(s);
    for (auto& c : r) c = ToUpperChar(c);
    return r;
}

UString LowerCase(UStringView s) {
    UString r(s);
    for (auto& c : r) c = ToLowerChar(c);
    return r;
}

// Order follows the numeric values of the upper-cased units, not any locale; when one string is a
// prefix of the other, the shorter sorts first, so "ab" comes before "ABC".
int CompareNoCase(UStringView a, UStringView b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = ToUpperChar(a[i]), y = ToUpperChar(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Every unit up to 0x20 counts as blank, control characters included; no unit above 0x20 does.
static bool IsBlank(char16_t c) { return c <= 0x20; }

UString TrimLeft(UStringView s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return UString(s.substr(i));
}

UString TrimRight(UStringView s) {
    size_t n = s.size();
    while (n > 0 && IsBlank(s[n - 1])) --n;
    return UString(s.substr(0, n));
}

UString Trim(UStringView s) { return TrimLeft(TrimRight(s)); }

UString ReplaceAll(UStringView s, UStringView from, UStringView to) {
    // An empty find would match at pos every time while pos never advanced, so the loop would not
    // end.
    if (from.empty()) return UString(s);
    UString out;
    size_t pos = 0;
    while (true) {
        // The search resumes after the replaced text, so matches never overlap and inserted text
        // is not searched again: "aaa" with "aa"→"b" gives "ba".
        const size_t f = s.find(from, pos);
        if (f == UStringView::npos) break;
        out.append(s.substr(pos, f - pos));
        out.append(to);
        pos = f + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

// Always returns at least one part, and n separators give n+1 parts with empty ones kept: ",a,"
// gives "", "a" and "".
std::vector<UString> Split(UStringView s, char16_t sep) {
    std::vector<UString> parts;
    size_t pos = 0;
    while (true) {
        const size_t f = s.find(sep, pos);
        if (f == UStringView::npos) { parts.emplace_back(s.substr(pos)); break; }
        parts.emplace_back(s.substr(pos, f - pos));
        pos = f + 1;
    }
    return parts;
}

// substr stops at the end of s, so a p longer than s never matches.
bool StartsWith(UStringView s, UStringView p) { return s.substr(0, p.size()) == p; }
bool EndsWith(UStringView s, UStringView p) { return s.size() >= p.size() && s.substr(s.size() - p.size()) == p; }

// A null pointer counts as length 0.
size_t StrLen16(const char16_t* s) {
    if (!s) return 0;
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace nd
