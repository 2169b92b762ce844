/*
 * Number text: formatting of integers and reals, strict parsing of whole texts in UTF-16 or UTF-8,
 * half-away rounding, and a printf engine with Windows C runtime conventions. Parsing trims
 * blanks, rejects any non-ASCII character, then tries a short fast path before std::from_chars.
 * The engine walks the format itself and decodes flags, width, precision and length prefixes. It
 * fetches each argument with the type those prefixes imply, formats single numbers through
 * snprintf with a rebuilt narrow spec, and then pads them.
 */
#include "nd/numtext.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <locale.h>
#include <limits>
#include <string_view>
#include <type_traits>

namespace nd {

UString IntToText(int64_t v) {
    char buf[32];
    // to_chars writes plain digits with no grouping, and 32 bytes hold any int64 including the
    // sign.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return UString(buf, r.ptr);
}

UString FloatToText(double v) {
    if (std::isnan(v)) return u"NAN";
    if (std::isinf(v)) return v < 0 ? u"-INF" : u"INF";
    if (v == 0) return u"0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);  // d.dddddddddddddde[+-]xx, 15 significant digits
    const char* p = buf;
    std::string sign;
    if (*p == '-') { sign = "-"; ++p; }
    std::string digits;
    while (*p && *p != 'e') {
        if (*p != '.') digits += *p;
        ++p;
    }
    // Example: 0.000123 prints as 1.23000000000000e-04, so digits is trimmed to "123" and exp is
    // -4. The last branch then writes "0.", three zeros and "123".
    const int exp = (*p == 'e') ? std::atoi(p + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = sign;
    // Example: 1.5e-7 gives "1.5E-7"; the exponent has no plus sign and no padding.
    if (exp < -4 || exp > 14) {
        out += digits[0];
        if (digits.size() > 1) { out += '.'; out.append(digits, 1, std::string::npos); }
        out += 'E';
        out += std::to_string(exp);
    } else if (exp >= 0) {
        const size_t intLen = size_t(exp) + 1;
        // 1e14 has exp 14, so intLen is 15; its one digit is followed by 14 zeros. 123.45 gives
        // intLen 3 and "123.45".
        if (digits.size() <= intLen) {
            out += digits;
            out.append(intLen - digits.size(), '0');
        } else {
            out.append(digits, 0, intLen);
            out += '.';
            out.append(digits, intLen, std::string::npos);
        }
    } else {
        out += "0.";
        out.append(size_t(-exp - 1), '0');
        out += digits;
    }
    return UString(out.begin(), out.end());
}

namespace {

// The blanks around a text removed; false when a character outside ASCII appears
// (every byte of a UTF-8 sequence beyond ASCII is above 0x7E, as its character is).
template <class Ch>
bool AsciiTrim(const Ch*& b, const Ch*& e) {
    using U = std::make_unsigned_t<Ch>;  // a byte of a UTF-8 sequence is no blank
    while (b < e && U(b[0]) <= 0x20) ++b;
    while (e > b && U(e[-1]) <= 0x20) --e;
    // After trimming only code units up to '~' may remain; DEL or anything beyond ASCII fails the
    // whole parse.
    for (const Ch* p = b; p < e; ++p)
        if (U(*p) > 0x7E) return false;
    return true;
}

// A narrow copy of a trimmed UTF-16 text for the parsers below, on the stack when short.
class Narrow {
public:
    explicit Narrow(UStringView s) {
        const char16_t* b = s.data();
        const char16_t* e = b + s.size();
        ok_ = AsciiTrim(b, e);
        if (!ok_) return;
        const size_t n = size_t(e - b);
        // Texts up to 64 characters use the inline array and longer ones the string. The view
        // points into this object's own storage, so it is valid only while the object lives.
        char* out = n <= sizeof small_ ? small_ : (big_.resize(n), big_.data());
        for (size_t i = 0; i < n; ++i) out[i] = char(b[i]);
        view_ = {out, n};
    }
    bool ok() const { return ok_; }
    std::string_view view() const { return view_; }

private:
    char small_[64];
    std::string big_;
    std::string_view view_;
    bool ok_ = false;
};

// Plain decimal digits, at most 18 of them: they cannot overflow, so no general parse.
bool ShortDigits(const char* b, const char* e, uint64_t& v) {
    // 18 digits stay below 10^18, under the int64 limit, so neither the accumulation nor the
    // negation can overflow.
    if (b == e || e - b > 18) return false;
    uint64_t m = 0;
    for (; b < e; ++b) {
        // Characters below '0' wrap to large unsigned values, so one comparison rejects every
        // non-digit.
        const unsigned d = unsigned(static_cast<unsigned char>(*b)) - '0';
        if (d > 9) return false;
        m = m * 10 + d;
    }
    v = m;
    return true;
}

std::optional<int64_t> ParseInt64(std::string_view t) {
    if (t.empty()) return std::nullopt;
    const char* b = t.data();
    const char* e = b + t.size();
    // Nearly every number stored is a short one.
    const bool negative = *b == '-';
    uint64_t m;
    // negative is 0 or 1 and shifts the start past the '-'. "-0" gives 0, and "-" alone gives an
    // empty range and falls through to fail below.
    if (ShortDigits(b + negative, e, m)) return negative ? -int64_t(m) : int64_t(m);
    // from_chars takes no '+', so it is skipped here, but only before a digit: "+" and "+-5" fail.
    if (*b == '+') {
        ++b;
        if (b == e || !std::isdigit(static_cast<unsigned char>(*b))) return std::nullopt;
    }
    int64_t v = 0;
    // Reached for texts of 19 or more digits. A value out of range gives an error code and fails
    // the parse.
    const auto r = std::from_chars(b, e, v, 10);
    if (r.ec != std::errc() || r.ptr != e) return std::nullopt;
    return v;
}

std::optional<int32_t> ParseInt32(std::string_view t) {
    const auto v = ParseInt64(t);
    if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(*v);
}

// Matches a text against an uppercase literal, so "nan", "Inf" and "-inf" are accepted.
bool EqualsNoCase(std::string_view t, std::string_view upper) {
    if (t.size() != upper.size()) return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(t[i])) != upper[i]) return false;
    return true;
}

// Digits, a point and digits, with at most 15 significant digits in all: the digits as
// an integer and the power of ten are both exact doubles, so their quotient is the
// correctly rounded value, the same that the general parse gives. Anything else
// (exponents, long mantissas, a point without digits on both sides) is left to it.
std::optional<double> ShortDecimal(const char* b, const char* e) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = b < e && *b == '-';
    if (negative) ++b;
    uint64_t m = 0;
    int significant = 0, fraction = 0;
    bool point = false;
    const char* digitsFrom = b;
    for (; b < e; ++b) {
        const unsigned d = unsigned(static_cast<unsigned char>(*b)) - '0';
        if (d <= 9) {
            // Leading zeros are not significant: "0.000123456789012345" counts 15 and stays on
            // this path, with a fraction of 18.
            if (m != 0 || d != 0) ++significant;
            if (significant > 15) return std::nullopt;
            m = m * 10 + d;
            if (point) ++fraction;
        } else if (*b == '.' && !point) {
            // A point with no digit before it (".5") or after it ("5.") leaves the text to the
            // general parse.
            if (b == digitsFrom || b + 1 == e) return std::nullopt;
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // b == digitsFrom means there was no digit, as in "-". A fraction of at most 22 keeps the
    // divisor within the table of exact powers.
    if (b == digitsFrom || fraction > 22) return std::nullopt;
    // Example: "12.5" gives 125 / 10 = 12.5.
    const double v = double(m) / kPow10[fraction];
    return negative ? -v : v;
}

std::optional<double> ParseFloat(std::string_view t) {
    if (t.empty()) return std::nullopt;
    // Only digits, a sign and a point pass here: no other spelling is taken for them.
    if (const auto fast = ShortDecimal(t.data(), t.data() + t.size())) return *fast;
    if (EqualsNoCase(t, "NAN")) return std::numeric_limits<double>::quiet_NaN();
    if (EqualsNoCase(t, "INF") || EqualsNoCase(t, "+INF")) return std::numeric_limits<double>::infinity();
    if (EqualsNoCase(t, "-INF")) return -std::numeric_limits<double>::infinity();
    const char* b = t.data();
    const char* e = b + t.size();
    if (*b == '+') ++b;
    // After one '+', a second sign or a spelled NaN or infinity is rejected, so "++1" and "+nan"
    // fail; "+INF" was matched above.
    if (b == e || *b == '+' || *b == 'i' || *b == 'I' || *b == 'n' || *b == 'N') return std::nullopt;
    // A '-' must be followed by a digit or a point, so "-nan" fails here.
    if (b + 1 < e && *b == '-' && !(std::isdigit(static_cast<unsigned char>(b[1])) || b[1] == '.'))
        return std::nullopt;
    double v = 0;
    // The general format accepts fixed and exponent spellings but no hex.
    const auto r = std::from_chars(b, e, v, std::chars_format::general);
    if (r.ptr != e) return std::nullopt;
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow reads as 0 like the C runtime's strtod; overflow is an error.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        const double big = strtod_l(std::string(b, e).c_str(), nullptr, c);
        if (std::isinf(big)) return std::nullopt;
        return big;
    }
    if (r.ec != std::errc()) return std::nullopt;
    return v;
}

std::optional<std::string_view> TrimmedUtf8(std::string_view s) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (!AsciiTrim(b, e)) return std::nullopt;
    return std::string_view(b, size_t(e - b));
}

}  // namespace

std::optional<int64_t> TextToInt64(UStringView s) {
    const Narrow t(s);
    return t.ok() ? ParseInt64(t.view()) : std::nullopt;
}

std::optional<int32_t> TextToInt(UStringView s) {
    const Narrow t(s);
    return t.ok() ? ParseInt32(t.view()) : std::nullopt;
}

std::optional<double> TextToFloat(UStringView s) {
    const Narrow t(s);
    return t.ok() ? ParseFloat(t.view()) : std::nullopt;
}

std::optional<int32_t> TextToIntUtf8(std::string_view s) {
    const auto t = TrimmedUtf8(s);
    return t ? ParseInt32(*t) : std::nullopt;
}

std::optional<double> TextToFloatUtf8(std::string_view s) {
    const auto t = TrimmedUtf8(s);
    return t ? ParseFloat(*t) : std::nullopt;
}

int32_t RoundHalfAway(double v) {
    if (std::isnan(v)) return 0;
    // 2.5 gives 3 and -2.5 gives -3; results at or beyond the int32 limits, infinities included,
    // are clamped.
    const double r = v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

// ---- printf with the Windows C runtime's conventions ----

namespace {

// One parsed conversion: the flags as typed, width and precision -1 when absent, and the size
// class set by the length prefixes.
struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    enum Len { None, Short, Char, Long, LongLong, Size } len = None;
};

// A '-' flag left-aligns with spaces. A '0' flag on a numeric body puts zeros after any sign or 0x
// prefix, so "-0x1f" at width 8 gives "-0x0001f". Otherwise spaces go in front.
void Pad(UString& out, const UString& body, const Spec& sp, bool numeric) {
    const int w = sp.width;
    // A width of -1 (none), or one not above the body's length, leaves the body as it is.
    if (w <= int(body.size())) { out += body; return; }
    const size_t fill = size_t(w) - body.size();
    if (sp.flags.find('-') != std::string::npos) {
        out += body;
        out.append(fill, u' ');
    } else if (numeric && sp.flags.find('0') != std::string::npos) {
        // Zeros go after a sign or a 0x prefix.
        size_t at = 0;
        if (!body.empty() && (body[0] == u'-' || body[0] == u'+' || body[0] == u' ')) at = 1;
        if (body.size() >= at + 2 && body[at] == u'0' && (body[at + 1] == u'x' || body[at + 1] == u'X')) at += 2;
        out += body.substr(0, at);
        out.append(fill, u'0');
        out += body.substr(at);
    } else {
        out.append(fill, u' ');
        out += body;
    }
}

// At least three exponent digits, as the Windows C runtime writes them.
void WidenExponent(std::string& s) {
    const size_t e = s.find_first_of("eE");
    if (e == std::string::npos || e + 1 >= s.size()) return;
    // Example: "2.5e-01" becomes "2.5e-001", while "1e+123" is left as it is.
    size_t d = e + 1;
    if (s[d] == '+' || s[d] == '-') ++d;
    const size_t digits = s.size() - d;
    if (digits < 3) s.insert(d, 3 - digits, '0');
}

UString Engine(const UString& fmt, va_list ap, bool wideFormat) {
    UString out;
    size_t i = 0;
    const size_t n = fmt.size();
    while (i < n) {
        const char16_t c = fmt[i];
        if (c != u'%') { out += c; ++i; continue; }
        ++i;
        if (i < n && fmt[i] == u'%') { out += u'%'; ++i; continue; }
        Spec sp;
        while (i < n && (fmt[i] == u'-' || fmt[i] == u'+' || fmt[i] == u' ' || fmt[i] == u'#' || fmt[i] == u'0'))
            sp.flags += char(fmt[i++]);
        if (i < n && fmt[i] == u'*') {
            // A negative '*' width means left alignment.
            sp.width = va_arg(ap, int);
            if (sp.width < 0) { sp.flags += '-'; sp.width = -sp.width; }
            ++i;
        } else {
            while (i < n && fmt[i] >= u'0' && fmt[i] <= u'9') {
                sp.width = (sp.width < 0 ? 0 : sp.width) * 10 + (fmt[i++] - u'0');
                // Widths and precisions are capped at 4096, which bounds padding and snprintf
                // output.
                if (sp.width > 4096) sp.width = 4096;
            }
        }
        if (i < n && fmt[i] == u'.') {
            ++i;
            sp.precision = 0;
            if (i < n && fmt[i] == u'*') {
                sp.precision = va_arg(ap, int);
                ++i;
            } else {
                while (i < n && fmt[i] >= u'0' && fmt[i] <= u'9') {
                    sp.precision = sp.precision * 10 + (fmt[i++] - u'0');
                    if (sp.precision > 4096) sp.precision = 4096;
                }
            }
        }
        // wideArg starts as the format's own width and is switched by h (narrow) or by l or w
        // (wide), so %hs in a UTF-16 format takes a const char*.
        bool wideArg = wideFormat;  // what %s and %c take
        while (i < n) {
            const char16_t l = fmt[i];
            if (l == u'h') { sp.len = (sp.len == Spec::Short) ? Spec::Char : Spec::Short; wideArg = false; ++i; }
            else if (l == u'l') { sp.len = (sp.len == Spec::Long) ? Spec::LongLong : Spec::Long; wideArg = true; ++i; }
            else if (l == u'w') { wideArg = true; ++i; }
            else if (l == u'L' || l == u'j' || l == u't') { sp.len = Spec::LongLong; ++i; }
            else if (l == u'z') { sp.len = Spec::Size; ++i; }
            else if (l == u'I') {
                if (i + 2 < n && fmt[i + 1] == u'6' && fmt[i + 2] == u'4') { sp.len = Spec::LongLong; i += 3; }
                else if (i + 2 < n && fmt[i + 1] == u'3' && fmt[i + 2] == u'2') { sp.len = Spec::None; i += 3; }
                else { sp.len = Spec::Size; ++i; }
            } else break;
        }
        // When the format ends in the middle of a spec, output stops there.
        if (i >= n) break;
        const char16_t conv = fmt[i++];
        std::string nspec = "%" + sp.flags;
        char buf[512];
        switch (conv) {
        case u'd': case u'i': {
            long long v;
            switch (sp.len) {
            case Spec::LongLong: v = va_arg(ap, long long); break;
            case Spec::Size: v = va_arg(ap, ptrdiff_t); break;
            case Spec::Long: v = va_arg(ap, int); break;  // long is 32 bits on Windows
            case Spec::Short: v = short(va_arg(ap, int)); break;
            case Spec::Char: v = static_cast<signed char>(va_arg(ap, int)); break;
            default: v = va_arg(ap, int); break;
            }
            if (sp.precision >= 0) nspec += "." + std::to_string(sp.precision);
            // Every integer goes through snprintf as long long with the rebuilt flags and
            // precision, and Pad applies the width.
            nspec += "lld";
            std::snprintf(buf, sizeof buf, nspec.c_str(), v);
            // Zero padding applies only when no precision is given.
            Pad(out, UString(buf, buf + std::strlen(buf)), sp, sp.precision < 0);
            break;
        }
        case u'u': case u'x': case u'X': case u'o': {
            unsigned long long v;
            switch (sp.len) {
            case Spec::LongLong: v = va_arg(ap, unsigned long long); break;
            case Spec::Size: v = va_arg(ap, size_t); break;
            case Spec::Short: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
            case Spec::Char: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
            default: v = va_arg(ap, unsigned); break;
            }
            if (sp.precision >= 0) nspec += "." + std::to_string(sp.precision);
            nspec += "ll";
            nspec += char(conv);
            std::snprintf(buf, sizeof buf, nspec.c_str(), v);
            Pad(out, UString(buf, buf + std::strlen(buf)), sp, sp.precision < 0);
            break;
        }
        case u'e': case u'E': case u'f': case u'F': case u'g': case u'G': case u'a': case u'A': {
            const double v = va_arg(ap, double);
            if (sp.precision >= 0) nspec += "." + std::to_string(std::min(sp.precision, 340));
            nspec += char(conv);
            std::string s(512, '\0');
            int len = std::snprintf(s.data(), s.size(), nspec.c_str(), v);
            // 512 bytes can be too few for %f of a large value, so the returned length sizes a
            // second attempt.
            if (len >= int(s.size())) { s.resize(size_t(len) + 1); len = std::snprintf(s.data(), s.size(), nspec.c_str(), v); }
            s.resize(size_t(std::max(len, 0)));
            // Fixed and hex forms have no decimal exponent. %g is widened only when it chose the
            // exponent form, because otherwise no 'e' is found.
            if (conv != u'f' && conv != u'F' && conv != u'a' && conv != u'A') WidenExponent(s);
            // NaN and infinities are never zero-padded.
            Pad(out, UString(s.begin(), s.end()), sp, std::isfinite(v));
            break;
        }
        case u'c': case u'C': {
            const int v = va_arg(ap, int);
            // %C takes the width opposite to the format's own: a narrow char in a UTF-16 format
            // and a UTF-16 unit in a narrow one.
            const bool wide = (conv == u'c') ? wideArg : !wideFormat;
            UString body(1, wide ? char16_t(v) : char16_t(static_cast<unsigned char>(v)));
            Pad(out, body, sp, false);
            break;
        }
        case u's': case u'S': {
            const bool wide = (conv == u's') ? wideArg : !wideFormat;
            UString body;
            if (wide) {
                const char16_t* p = va_arg(ap, const char16_t*);
                body = p ? UString(p) : UString(u"(null)");
            } else {
                const char* p = va_arg(ap, const char*);
                // Narrow strings are read as UTF-8.
                body = p ? FromUtf8(p) : UString(u"(null)");
            }
            // The precision counts UTF-16 units, not bytes or characters.
            if (sp.precision >= 0 && size_t(sp.precision) < body.size()) body.resize(size_t(sp.precision));
            Pad(out, body, sp, false);
            break;
        }
        case u'p': {
            const void* p = va_arg(ap, const void*);
            // Pointers print as 16 upper-case hex digits with no 0x prefix.
            std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
            Pad(out, UString(buf, buf + std::strlen(buf)), sp, false);
            break;
        }
        case u'n':
            (void)va_arg(ap, void*);  // never written through: a format text must not write memory
            break;
        default:
            // An unknown conversion character is copied through with its '%', and the flags and
            // width before it are dropped.
            out += u'%';
            out += conv;
            break;
        }
    }
    return out;
}

}  // namespace

UString CrtFormatV(const char16_t* fmt, va_list args) {
    if (!fmt) return {};
    va_list ap;
    // The engine consumes a copy, so args itself is left unread.
    va_copy(ap, args);
    UString r = Engine(UString(fmt), ap, true);
    va_end(ap);
    return r;
}

UString CrtFormat(const char16_t* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    UString r = CrtFormatV(fmt, ap);
    va_end(ap);
    return r;
}

std::string CrtFormatAV(const char* fmt, va_list args) {
    if (!fmt) return {};
    va_list ap;
    va_copy(ap, args);
    // The narrow format is decoded as UTF-8, formatted in UTF-16, and the result encoded back to
    // UTF-8.
    UString r = Engine(FromUtf8(fmt), ap, false);
    va_end(ap);
    return ToUtf8(r);
}

std::string CrtFormatA(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string r = CrtFormatAV(fmt, ap);
    va_end(ap);
    return r;
}

}  // namespace nd
