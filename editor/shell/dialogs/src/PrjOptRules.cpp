/*
 * Supplies the date and time pattern choices for each format kind and the field of a TDateFmtItem
 * that each kind edits. It also gives a preview of a pattern at a fixed moment and the storage
 * type labels with an index guard. CheckIntText turns the conversion exception into an error text.
 */
#include "nd/dialogs/PrjOptRules.h"

#include "nd/datepicture.h"
#include "nd/shell/convert.h"

namespace nd::dialogs {

const std::vector<const char16_t*>& DateFmtChoices(int kind) {
    static const std::vector<const char16_t*> longDate = {
        u"yyyy-MM-dd", u"yyyy.MM.dd", u"yyyy/MM/dd", u"yyyy'年'M'月'd'日'", u"yyyy'年'M'月'd'日',dddd",
        u"MM/dd/yyyy", u"dd/MM/yyyy", u"yyyy MMMM dd", u"dd MMMM yyyy", u"d MMMM yyyy", u"dd MMMM,yyyy",
        u"MMMM dd,yyyy", u"dddd,MMMM dd,yyyy"};
    static const std::vector<const char16_t*> shortDate = {
        u"yyyy-MM-dd", u"yyyy.MM.dd", u"yyyy/MM/dd", u"yyyy-M-d", u"yyyy.M.d", u"yyyy/M/d", u"yy-MM-dd",
        u"yy.MM.dd", u"yy/MM/dd", u"MM/dd/yyyy", u"M/d/yyyy", u"dd/MM/yyyy", u"d/M/yyyy", u"MM-dd",
        u"MM/dd", u"dd/MM", u"M-d", u"M/d", u"d/M"};
    static const std::vector<const char16_t*> longTime = {u"HH:mm:ss", u"H:mm:ss", u"hh:mm:ss tt",
                                                          u"h:mm:ss tt", u"tt hh:mm:ss", u"tt h:mm:ss"};
    static const std::vector<const char16_t*> shortTime = {u"HH:mm", u"H:mm", u"hh:mm tt", u"h:mm tt"};
    switch (kind) {
        case dfLongDate: return longDate;
        case dfShortDate: return shortDate;
        case dfLongTime: return longTime;
        // Any kind other than 0 to 2, including out-of-range values, falls to the short time list.
        // DateFmtField below does the same.
        default: return shortTime;
    }
}

UString& DateFmtField(shell::TDateFmtItem& item, int kind) {
    switch (kind) {
        case dfLongDate: return item.LongDate;
        case dfShortDate: return item.ShortDate;
        case dfLongTime: return item.LongTime;
        default: return item.ShortTime;
    }
}

UString DateFmtPreview(int kind, UStringView pattern) {
    // Tuesday, 1 February 2011, 09:30:00.
    const SYSTEMTIME st{2011, 2, 2, 1, 9, 30, 0, 0};
    // Kinds 0 and 1 format as dates; every other kind formats as a time.
    return FormatPicture(pattern, st, UserDateNames(), kind <= dfShortDate ? PictureKind::Date : PictureKind::Time);
}

const std::vector<const char16_t*>& StorageTypes() {
    static const std::vector<const char16_t*> t = {u"系统默认", u"机身内存", u"根目录", u"存储卡", u"U盘"};
    return t;
}

// There are five entries, so type 3 gives 3, while -1 or 5 gives 0.
int StorageTypeIndex(int32_t type) { return type >= 0 && size_t(type) < StorageTypes().size() ? type : 0; }

std::optional<int32_t> CheckIntText(const UString& text, UString& error) {
    try {
        // Only ConvertError is caught; any other exception passes on to the caller.
        return shell::StrToIntChecked(text);
    } catch (const shell::ConvertError& e) {
        error = e.Message();
        return std::nullopt;
    }
}

}  // namespace nd::dialogs
