#include "nd/runtime/LanguageMgr.h"

#include <bit>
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

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

constexpr size_t kMaxFmtUnits = 63;  // the 64-unit fields of the record

}  // namespace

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

int CLanguageMgr::SelectLanguage(int n) {
    if (n < 0 || n >= kLangCount || n == current_) return 0;
    const auto path = ResolveExisting(dir_ + "MultiLang.Dat");
    if (!path) {
        current_ = n;  // nothing to load: the texts stay
        return 0;
    }
    ++reads_;
    std::vector<uint8_t> file;
    try {
        if (!ReadWholeFile(*path, file)) return kResFileFormat;
    } catch (const std::bad_alloc&) {
        return kResNoMemory;
    }
    if (!headerRead_) {
        if (file.size() < 16) return kResFileFormat;
        const uint32_t count = Le32(&file[8]);
        const uint32_t mask = Le32(&file[12]);
        if (count > uint32_t(kLangCount) || 16 + size_t(count) * 4 > file.size()) return kResFileFormat;
        std::vector<uint32_t> offsets(count);
        for (uint32_t k = 0; k < count; ++k) offsets[k] = Le32(&file[16 + k * 4]);
        fileWord_ = Le32(&file[0]);
        mask_ = mask;
        offsets_ = std::move(offsets);
        headerRead_ = true;
    }
    if (mask_ & (1u << n)) {
        const size_t k = size_t(std::popcount(mask_ & ((1u << n) - 1)));
        if (k >= offsets_.size()) return kResFileFormat;
        const size_t at = offsets_[k];
        if (at + 4 > file.size()) return kResFileFormat;
        const uint32_t len = Le32(&file[at]);
        if (len < 4 || len > file.size() - at) return kResFileFormat;
        try {
            block_.assign(file.begin() + long(at + 4), file.begin() + long(at + len));
        } catch (const std::bad_alloc&) {
            return kResNoMemory;
        }
    }
    current_ = n;
    return 0;
}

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

void CLanguageMgr::FormatSystemTime(UString& out, const SYSTEMTIME& st, int code) const {
    if (code & 0xF0) {
        UString pic = GetDateTimeFormat(code & 0xF0);
        if (pic.empty()) pic = (code & 0xF0) == fmtLongDate ? u"yyyy'年'M'月'd'日'" : u"yyyy/M/d";
        out = FormatPicture(pic, st, UserDateNames(), PictureKind::Date) + u" ";
    }
    if (code & 0x0F) {
        UString pic = GetDateTimeFormat(code & 0x0F);
        if (pic.empty()) pic = (code & 0x0F) == fmtLongTime ? u"H:mm:ss" : u"H:mm";
        out += FormatPicture(pic, st, UserDateNames(), PictureKind::Time);
    }
}

}  // namespace nd::rt
