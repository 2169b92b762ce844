/*
 * Keeps the runtime's current language. It maps language codes to numbers, loads one language's
 * text block from MultiLang.Dat on each switch, and answers texts by number from that block. Date
 * and time pictures per language come from the LangDateFmt element of project.ndeprj. The Format
 * functions use the current language's picture, or a built-in one when it is empty. The high
 * nibble of a format code chooses the date part and the low nibble the time part.
 */
#include "nd/runtime/LanguageMgr.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "nd/bytes.h"
#include "nd/datepicture.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/xml.h"

namespace nd::rt {

namespace {

const char16_t* const kCodes[kLangCount] = {
    u"CHS", u"CHT", u"EN", u"FR", u"DE", u"RU", u"JA", u"KO", u"AR", u"CS", u"DA", u"EL", u"ES", u"FI", u"HE",
    u"HU",  u"IT",  u"NL", u"NO", u"PL", u"PT", u"SV", u"TR", u"U1", u"U2", u"U3", u"U4", u"U5", u"U6", u"U7"};

// Assembles little-endian bytes, so the value is the same on any host.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

constexpr size_t kMaxFmtUnits = 63;  // the 64-unit fields of the record
constexpr size_t kMaxDateText = 128; // what the system's formatter gives in its buffer

}  // namespace

// Compares without regard to case, unlike IsLangCode, which compares exactly. An unknown code
// gives kNoLanguage.
int CLanguageMgr::GetLangNumber(UStringView code) {
    for (int i = 0; i < kLangCount; ++i)
        if (EqualsNoCase(code, kCodes[i])) return i;
    return kNoLanguage;
}

const char16_t* CLanguageMgr::GetLangCode(int n) { return n >= 0 && n < kLangCount ? kCodes[n] : nullptr; }

bool CLanguageMgr::IsLangCode(UStringView code) {
    for (auto* c : kCodes)
        if (code == c) return true;
    return false;
}

// Answers 0 on success or when there is nothing to change, otherwise kResFileFormat or
// kResNoMemory.
int CLanguageMgr::SelectLanguage(int n) {
    if (n < 0 || n >= kLangCount || n == current_) return 0;
    const auto path = ResolveExisting(dir_ + "MultiLang.Dat");
    if (!path) {
        current_ = n;  // nothing to load: the texts stay
        return 0;
    }
    ++reads_;
    // Only the header and the one block are read: a switch costs one language's texts.
    std::FILE* f = std::fopen(path->c_str(), "rb");
    if (!f) return kResFileFormat;
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    if (std::fseek(f, 0, SEEK_END) != 0) return kResFileFormat;
    const long end = std::ftell(f);
    if (end < 0) return kResFileFormat;
    const uint64_t fileSize = uint64_t(end);
    auto readAt = [&](uint64_t at, void* into, size_t n) {
        return at + n <= fileSize && std::fseek(f, long(at), SEEK_SET) == 0 && std::fread(into, 1, n, f) == n;
    };
    // The header is read once per manager. offsets_ holds one file offset per stored block, and
    // mask_ has bit n set for each language number n that has a block.
    if (!headerRead_) {
        uint8_t head[16];
        if (!readAt(0, head, sizeof head)) return kResFileFormat;
        const uint32_t count = Le32(&head[8]);
        if (count > uint32_t(kLangCount)) return kResFileFormat;
        std::vector<uint8_t> table(size_t(count) * 4);
        if (count && !readAt(16, table.data(), table.size())) return kResFileFormat;
        offsets_.resize(count);
        for (uint32_t k = 0; k < count; ++k) offsets_[k] = Le32(&table[k * 4]);
        fileWord_ = Le32(&head[0]);
        mask_ = Le32(&head[12]);
        headerRead_ = true;
    }
    // Blocks are stored only for languages in the mask, in bit order, so language n's block is the
    // k-th, where k counts the set bits below n. Example: mask 0b1011 and n = 3 give k = 2.
    // Without bit n, the previous block stays loaded and only current_ changes.
    if (mask_ & (1u << n)) {
        const size_t k = size_t(std::popcount(mask_ & ((1u << n) - 1)));
        if (k >= offsets_.size()) return kResFileFormat;
        const uint64_t at = offsets_[k];
        uint8_t lenWord[4];
        if (!readAt(at, lenWord, 4)) return kResFileFormat;
        const uint32_t len = Le32(lenWord);
        // The block's leading 32-bit length counts its own four bytes, and only the rest is kept.
        if (len < 4 || at + len > fileSize) return kResFileFormat;
        std::vector<uint8_t> block;
        try {
            block.resize(len - 4);
        } catch (const std::bad_alloc&) {
            return kResNoMemory;
        }
        if (!block.empty() && !readAt(at + 4, block.data(), block.size())) return kResFileFormat;
        // block_ is replaced only after the whole block was read, so a failed switch keeps the
        // previous texts.
        block_ = std::move(block);
    }
    current_ = n;
    return 0;
}

// The top 8 bits of n are dropped, and text 1 is entry 0. Each 12-byte entry has the text's byte
// offset at +4 and its unit count, terminator included, at +8. Example: n = 3 gives an entry at
// byte 24 and an offset from bytes 28 to 31.
UString CLanguageMgr::GetText(uint32_t n) const {
    n &= 0x00FFFFFF;
    if (n == 0) return {};
    const uint64_t entry = uint64_t(n - 1) * 12;
    if (entry + 12 > block_.size()) return {};
    const uint32_t off = Le32(&block_[entry + 4]);
    const uint32_t units = Le32(&block_[entry + 8]);
    if (units == 0 || uint64_t(off) + uint64_t(units) * 2 > block_.size()) return {};
    UString s;
    s.reserve(units - 1);
    // Copies little-endian units up to, but not including, the last counted unit, stopping early
    // at a zero.
    for (uint32_t i = 0; i + 1 < units; ++i) {
        const char16_t u = char16_t(block_[off + 2 * i] | block_[off + 2 * i + 1] << 8);
        if (u == 0) break;
        s.push_back(u);
    }
    return s;
}

void CLanguageMgr::SetDateFormats(int lang, UStringView longDate, UStringView shortDate, UStringView longTime,
                                  UStringView shortTime) {
    if (lang < 0 || lang >= kLangCount) return;
    // A picture longer than its field is cut to what the field holds.
    auto cut = [](UStringView s) { return UString(s.substr(0, kMaxFmtUnits)); };
    fmts_[size_t(lang)] = {cut(longDate), cut(shortDate), cut(longTime), cut(shortTime)};
}

void CLanguageMgr::LoadDateFormats() {
    const auto path = ResolveExisting(dir_ + "project.ndeprj");
    if (!path) return;
    xml::Document doc;
    if (!doc.Load(*path)) return;
    const xml::Element fmt = doc.Root().FirstChild(u"LangDateFmt");
    if (!fmt) return;
    for (int i = 0; i < kLangCount; ++i) {
        const xml::Element e = fmt.FirstChild(CrtFormat(u"Lang%d", i));
        if (!e) continue;
        // A Name outside the table has no record to receive its pictures.
        SetDateFormats(GetLangNumber(e.AttrOr(u"Name", u"")), e.AttrOr(u"LongDate", u""), e.AttrOr(u"ShortDate", u""),
                       e.AttrOr(u"LongTime", u""), e.AttrOr(u"ShortTime", u""));
    }
}

// Callers pass a single nibble. A code carrying both a date and a time part matches no case and
// gives an empty picture.
UString CLanguageMgr::GetDateTimeFormat(int code) const {
    if (current_ < 0 || current_ >= kLangCount) return {};
    const DateFmt& f = fmts_[size_t(current_)];
    switch (code) {
        case fmtShortTime: return f.shortTime;
        case fmtLongTime: return f.longTime;
        case fmtShortDate: return f.shortDate;
        case fmtLongDate: return f.longDate;
        default: return {};
    }
}

// One part in the current language's picture for `code`, else the fallback picture.
UString CLanguageMgr::Part(const SYSTEMTIME& st, int code, const char16_t* fallback, bool date) const {
    UString pic = GetDateTimeFormat(code);
    if (pic.empty()) pic = fallback;
    UString s = FormatPicture(pic, st, UserDateNames(), date ? PictureKind::Date : PictureKind::Time);
    if (s.size() > kMaxDateText) s.resize(kMaxDateText);
    return s;
}

UString CLanguageMgr::DatePart(const SYSTEMTIME& st, int code) const {
    const int c = code & 0xF0;
    // Every date code other than fmtLongDate falls back to the short numeric picture.
    return Part(st, c, c == fmtLongDate ? u"yyyy'年'M'月'd'日'" : u"yyyy/M/d", true);
}

UString CLanguageMgr::TimePart(const SYSTEMTIME& st, int code) const {
    const int c = code & 0x0F;
    return Part(st, c, c == fmtLongTime ? u"H:mm:ss" : u"H:mm", false);
}

void CLanguageMgr::FormatSystemTime(UString& out, const SYSTEMTIME& st, int code) const {
    if (code & 0xF0) out = DatePart(st, code) + u" ";
    if (code & 0x0F) out += TimePart(st, code);
}

// An OLE date that the converter rejects leaves out unchanged.
void CLanguageMgr::FormatOleDateTime(UString& out, double oleTime, int code) const {
    if (const auto st = DateTimeToSystemTime(oleTime)) FormatSystemTime(out, *st, code);
}

// Without a time part in code, out is left as it was. FormatDateText does the same for a missing
// date part.
void CLanguageMgr::FormatTimeText(UString& out, const SYSTEMTIME& st, int code) const {
    if (code & 0x0F) out = TimePart(st, code);
}

void CLanguageMgr::FormatDateText(UString& out, const SYSTEMTIME& st, int code) const {
    if (code & 0xF0) out = DatePart(st, code);
}

}  // namespace nd::rt
