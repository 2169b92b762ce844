/*
 * Checks numeric entry-box input by kind: integer, real or real with exponent, each signed or
 * unsigned. CheckNumChar filters one keystroke by testing whether the text would still parse with
 * that key inserted at the caret. CheckNumText checks the finished text: it falls back to the
 * default value, clamps negative values for unsigned kinds, applies the min/max range and, for
 * real kinds, rounds to a set number of decimals. It rewrites the text whenever it corrects it.
 * The formatting helpers produce the rewritten text.
 */
#include "nd/ui/numcheck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace nd::ui {

namespace {

bool IntegerKind(int kind) { return kind == kNumSignedInt || kind == kNumInt; }

// Digits pass for every kind; an unknown kind accepts any character, and the exponent letter is
// accepted only in lower case.
bool Allowed(int kind, char16_t c) {
    if (c >= u'0' && c <= u'9') return true;
    switch (kind) {
        case kNumSignedRealExp: return c == u'-' || c == u'.' || c == u'e';
        case kNumRealExp: return c == u'.' || c == u'e';
        case kNumSignedReal: return c == u'-' || c == u'.';
        case kNumReal: return c == u'.';
        case kNumSignedInt: return c == u'-';
        case kNumInt: return false;
        default: return true;
    }
}

// Only finite numbers count: "inf" or "nan" in a numeric box is not a number.
std::optional<double> Parse(int kind, UStringView text) {
    if (IntegerKind(kind)) {
        if (auto v = TextToInt(text)) return double(*v);
        return std::nullopt;
    }
    auto v = TextToFloat(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Adds one unit in the last place of a digit string ("129" -> "130", "99" -> "100").
void IncrementDigits(std::string& digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return;
        }
    }
    digits.insert(digits.begin(), '1');
}

}  // namespace

bool CheckNumChar(int kind, UStringView text, size_t caret, size_t selLength, char16_t& key) {
    // Key 8 (backspace) always passes, so deleting is never blocked.
    if (key == 8) return true;
    if (!Allowed(kind, key)) {
        key = 0;
        return false;
    }
    // With a selection the key replaces text in a way not simulated here, so it is let through and
    // left to CheckNumText.
    if (selLength > 0) return true;
    // A lone or leading minus would not parse yet, so it is accepted without the parse test.
    if (key == u'-') return true;
    UString candidate(text);
    // A caret past the end is clamped to the text length. Example: kNumInt, "12", caret 0, key '3'
    // gives "312", which parses, so the key is kept.
    candidate.insert(std::min(caret, candidate.size()), 1, key);
    if (!Parse(kind, candidate)) {
        key = 0;
        return false;
    }
    return true;
}

int CompareFloat(double a, double b) {
    // Relative tolerance: values are equal when they differ by at most about 7.07e-5 of the larger
    // magnitude, so 1.0 and 1.00005 compare as 0, and two zeros are equal. If either value is NaN
    // the test fails and the result is -1.
    constexpr double kTolerance = 7.0710678118654755e-5;  // sqrt(5e-9)
    const double scale = std::max(std::fabs(a), std::fabs(b));
    if (std::fabs(a - b) <= kTolerance * scale) return 0;
    return a > b ? 1 : -1;
}

UString FormatNumByKind(int kind, double value) {
    if (!IntegerKind(kind)) return FloatToText(value);
    if (std::isnan(value)) return u"0";
    const double r = std::round(value);  // half away from zero
    // 9.2e18 lies just below the int64 limit, so large or infinite values saturate instead of
    // overflowing the cast.
    if (r >= 9.2e18) return IntToText(std::numeric_limits<int64_t>::max());
    if (r <= -9.2e18) return IntToText(std::numeric_limits<int64_t>::min());
    return IntToText(int64_t(r));
}

// Formats the magnitude in shortest fixed form, then rounds half up on the first dropped digit,
// carrying into the whole part, and trims trailing zeros. Example: 2.675 with 2 decimals gives
// frac "675", so "267" becomes "268", giving "2.68". For 9.996 the digits "999" become "1000",
// giving "10".
UString FormatDecimals(double value, int decimals) {
    if (!std::isfinite(value)) return FloatToText(value);
    decimals = std::clamp(decimals, 0, 15);
    // 400 characters hold the fixed form of any finite double, which can reach about 309 integer
    // digits.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    std::string s(buf, res.ptr);
    const size_t dot = s.find('.');
    std::string whole = dot == std::string::npos ? s : s.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    if (frac.size() > size_t(decimals)) {
        const bool up = frac[size_t(decimals)] >= '5';
        frac.resize(size_t(decimals));
        if (up) {
            std::string all = whole + frac;
            IncrementDigits(all);
            whole = all.substr(0, all.size() - frac.size());
            frac = all.substr(all.size() - frac.size());
        }
    }
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    std::string out = whole + (frac.empty() ? "" : "." + frac);
    // The sign is added only when a non-zero digit remains, so -0.0004 with 3 decimals gives "0"
    // rather than "-0".
    if (value < 0 && out.find_first_not_of("0.") != std::string::npos) out = "-" + out;
    return FromUtf8(out);
}

bool CheckNumText(int kind, UString& text, double def, double min, double max, int decimals) {
    // An empty text or a bare minus is replaced with the default written by FloatToText, and the
    // check reports failure.
    if (text.empty() || text == u"-") {
        text = FloatToText(def);
        return false;
    }
    const auto parsed = Parse(kind, text);
    if (!parsed) {
        text = FormatNumByKind(kind, def);
        return false;
    }
    double v = *parsed;
    bool ok = true;
    bool changed = false;
    if ((kind == kNumReal || kind == kNumInt) && v < 0) {
        v = 0;
        ok = false;
        changed = true;
    }
    // When min and max compare equal, no range is applied.
    if (CompareFloat(max, min) != 0) {
        if (v > max) {
            v = max;
            ok = false;
            changed = true;
        } else if (v < min) {
            v = min;
            ok = false;
            changed = true;
        }
    }
    if (changed) text = FormatNumByKind(kind, v);
    // Real kinds must match the rounded form exactly, so with 2 decimals "3.14159" becomes "3.14"
    // and "3.10" becomes "3.1"; either change makes the result false.
    if ((kind == kNumSignedReal || kind == kNumReal) && decimals >= 1) {
        const UString formatted = FormatDecimals(v, decimals);
        if (formatted != text) {
            text = formatted;
            ok = false;
        }
    }
    return ok;
}

}  // namespace nd::ui
