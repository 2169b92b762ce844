/*
 * Turns text into numbers for callers that want an exception instead of an empty result. Each
 * failure throws ConvertError, whose message is the input text followed by a fixed complaint.
 */
#include "nd/shell/convert.h"

#include <cmath>

#include "nd/numtext.h"
#include "nd/ui/msgtext.h"

namespace nd::shell {

int32_t StrToIntChecked(UStringView text) {
    if (auto v = TextToInt(text)) return *v;
    throw ConvertError(UString(text) + u"不是合法整数");
}

int32_t OctStrToInt(UStringView text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t')) ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t')) --e;
    // Empty or all-blank input fails here, and the digit loop then never runs.
    bool ok = b < e;
    uint64_t v = 0;
    for (size_t i = b; ok && i < e; ++i) {
        const char16_t c = text[i];
        ok = c >= u'0' && c <= u'7';
        v = v * 8 + uint64_t(c - u'0');
        // Checked after every digit, so the value never passes 2^31-1 before the loop stops and
        // cannot overflow 64 bits. For example, 20000000000 (8^10) fails at its last digit.
        ok = ok && v <= 0x7FFFFFFFu;
    }
    if (!ok) throw ConvertError(UString(text) + u"不是合法的8进制整数");
    return int32_t(v);
}

double StrToFloatChecked(UStringView text) {
    // A parse that yields an infinity or NaN is rejected too, so 1e999 fails like malformed text.
    if (auto v = TextToFloat(text); v && std::isfinite(*v)) return *v;
    throw ConvertError(UString(text) + ui::Sc(ui::ScId::ts_138));
}

}  // namespace nd::shell
