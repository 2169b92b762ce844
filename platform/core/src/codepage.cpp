/*
 * Converts between UTF-16 and the GBK code page through iconv, detects a text's encoding by its
 * BOM, and splits text into lines. Convert runs one iconv descriptor over a whole buffer in 4 KB
 * output chunks. AnsiToU and UToAnsi wrap it with a replacement and a skip width that fit their
 * source encoding.
 */
#include "nd/codepage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace nd {

namespace {

// One conversion of a whole buffer; on an invalid sequence emit the replacement and
// skip a byte (or a unit) so the rest still converts.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view replacement,
                    size_t skip) {
    // When the descriptor cannot be opened the result is empty and no error is signalled.
    iconv_t cd = ::iconv_open(to, from);
    if (cd == iconv_t(-1)) return {};
    std::string out;
    out.reserve(in.size() * 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[4096];
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        const size_t r = ::iconv(cd, &src, &left, &dst, &room);
        out.append(buf, size_t(dst - buf));
        if (r == size_t(-1)) {
            // E2BIG only means the chunk is full; its output was already appended, so the loop
            // goes on with a fresh chunk.
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (a truncated sequence at the end).
            out.append(replacement);
            // skip is the width of one source unit (1 byte for GBK, 2 for UTF-16LE), so decoding
            // resumes on a unit boundary after an invalid sequence.
            const size_t n = std::min(skip, left);
            src += n;
            left -= n;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    ::iconv_close(cd);
    return out;
}

}  // namespace

UString AnsiToU(std::string_view gbk) {
    // The replacement is U+FFFD written in UTF-16LE byte order.
    const std::string le = Convert("UTF-16LE", "GBK", gbk, std::string("\xFD\xFF", 2), 1);
    UString s(le.size() / 2, u'\0');
    std::memcpy(s.data(), le.data(), s.size() * 2);
    return s;
}

std::string UToAnsi(UStringView s) {
    // GBK holds nothing beyond the BMP: a surrogate pair is one character, one "?".
    UString bmp;
    bmp.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        // A pair such as D83D DE00 becomes a single "?", and a lone surrogate also becomes "?".
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
            bmp += u'?';
        } else {
            bmp += c;
        }
    }
    const std::string_view in(reinterpret_cast<const char*>(bmp.data()), bmp.size() * 2);
    return Convert("GBK", "UTF-16LE", in, "?", 2);
}

// Picks the encoding by BOM: FF FE means UTF-16LE and EF BB BF means UTF-8. Anything else,
// including no BOM, is decoded as GBK.
UString DecodeText(std::span<const uint8_t> b, TextEncoding* found) {
    if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        if (found) *found = TextEncoding::Utf16Le;
        // An odd final byte after the BOM is dropped.
        UString s((b.size() - 2) / 2, u'\0');
        std::memcpy(s.data(), b.data() + 2, s.size() * 2);
        return s;
    }
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        if (found) *found = TextEncoding::Utf8;
        return FromUtf8(std::string_view(reinterpret_cast<const char*>(b.data()) + 3, b.size() - 3));
    }
    if (found) *found = TextEncoding::Ansi;
    return AnsiToU(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

std::string EncodeUtf16LeBom(UStringView s) {
    std::string out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(s.data()), s.size() * 2);
    return out;
}

// Splits on CR, LF or CRLF. "a\r\nb\n" gives {"a", "b"} with no empty last line, while "a\n\nb"
// keeps the empty middle line.
std::vector<UString> SplitLines(UStringView text) {
    std::vector<UString> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines.emplace_back(text.substr(start, i - start));
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

}  // namespace nd
