// The languages of a running project: the fixed table of 30 codes, the texts of the
// current language from MultiLang.Dat and each language's four date and time pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "nd/datetime.h"
#include "nd/ustring.h"

namespace nd::rt {

constexpr int kLangCount = 30;
constexpr int kNoLanguage = 30;

// Results of SelectLanguage (the numbers of their resource strings).
constexpr int kResNoMemory = 10;
constexpr int kResFileMissing = 6000;
constexpr int kResFileOpen = 6001;
constexpr int kResFileFormat = 6002;

enum DateFmtCode : int { fmtShortTime = 1, fmtLongTime = 2, fmtShortDate = 16, fmtLongDate = 32 };

class CLanguageMgr {
public:
    static int GetLangNumber(UStringView code);  // case-insensitive; 30 when unknown
    static const char16_t* GetLangCode(int n);   // none above 29
    static bool IsLangCode(UStringView code);    // exact

    // The folder MultiLang.Dat and project.ndeprj are looked up in (ending in "/").
    void SetProjectDir(std::string dir) { dir_ = std::move(dir); }

    // 0, 10 or 6002. The language becomes current only once its texts are in.
    int SelectLanguage(int n);
    int SelectLanguageByCode(UStringView code) { return SelectLanguage(GetLangNumber(code)); }
    int Current() const { return current_; }
    int FileReads() const { return reads_; }

    // Text n (top 8 bits ignored); an entry that does not lie whole in the block, or a
    // number beyond it, gives an empty text.
    UString GetText(uint32_t n) const;

    void LoadDateFormats();
    void SetDateFormats(int lang, UStringView longDate, UStringView shortDate, UStringView longTime,
                        UStringView shortTime);
    // The current language's picture for 1, 2, 16 or 32; empty otherwise.
    UString GetDateTimeFormat(int code) const;
    // With date bits (4..7) `out` becomes the date and a blank; with time bits (0..3) the
    // time is appended, so a time-only code adds to what `out` held.
    void FormatSystemTime(UString& out, const SYSTEMTIME& st, int code) const;
    // The same for a day-count time; a time no calendar holds leaves `out` alone.
    void FormatOleDateTime(UString& out, double oleTime, int code) const;
    // `out` becomes the time (bits 0..3) or the date (bits 4..7) alone, at most 128
    // units; without such bits it is left alone.
    void FormatTimeText(UString& out, const SYSTEMTIME& st, int code) const;
    void FormatDateText(UString& out, const SYSTEMTIME& st, int code) const;

private:
    UString Part(const SYSTEMTIME& st, int code, const char16_t* fallback, bool date) const;
    UString DatePart(const SYSTEMTIME& st, int code) const;
    UString TimePart(const SYSTEMTIME& st, int code) const;
    struct DateFmt {
        UString longDate, shortDate, longTime, shortTime;
    };
    std::string dir_;
    int current_ = kNoLanguage;
    int reads_ = 0;
    bool headerRead_ = false;
    uint32_t fileWord_ = 0;
    uint32_t mask_ = 0;
    std::vector<uint32_t> offsets_;
    std::vector<uint8_t> block_;
    std::array<DateFmt, kLangCount> fmts_{};
};

}  // namespace nd::rt
