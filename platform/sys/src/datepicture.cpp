/*
 * Turns a date and time picture into text in one pass. Quoted text is copied, a run of one pattern
 * letter becomes a number or a name from a DateNames set, and any other character is copied. The
 * name sets come from the C library's locale data through nl_langinfo_l. Each set is built once
 * per process, on first use.
 */
#include "nd/datepicture.h"

#include <langinfo.h>
#include <locale.h>

namespace nd {

namespace {

UString Pad2(int v) {
    UString s;
    // The last two digits, zero-padded: 7 gives "07", 2024 gives "24".
    s += char16_t(u'0' + v / 10 % 10);
    s += char16_t(u'0' + v % 10);
    return s;
}

UString Number(int v) { return FromUtf8(std::to_string(v)); }

DateNames NamesOf(locale_t loc) {
    DateNames n;
    for (int i = 0; i < 12; ++i) {
        n.months[i] = FromUtf8(nl_langinfo_l(nl_item(MON_1 + i), loc));
        n.monthsShort[i] = FromUtf8(nl_langinfo_l(nl_item(ABMON_1 + i), loc));
    }
    for (int i = 0; i < 7; ++i) {
        n.days[i] = FromUtf8(nl_langinfo_l(nl_item(DAY_1 + i), loc));
        n.daysShort[i] = FromUtf8(nl_langinfo_l(nl_item(ABDAY_1 + i), loc));
    }
    n.am = FromUtf8(nl_langinfo_l(AM_STR, loc));
    n.pm = FromUtf8(nl_langinfo_l(PM_STR, loc));
    return n;
}

}  // namespace

const DateNames& EnglishDateNames() {
    static const DateNames names = [] {
        const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        DateNames n = NamesOf(c);
        freelocale(c);
        return n;
    }();
    return names;
}

const DateNames& UserDateNames() {
    // Built on the first call only. When newlocale fails or the locale's codeset is not UTF-8, the
    // English names are used.
    static const DateNames names = [] {
        // Only UTF-8 locales give names that can be read as text here.
        locale_t loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", locale_t(0));
        if (!loc) return EnglishDateNames();
        const std::string codeset = nl_langinfo_l(CODESET, loc);
        DateNames n = codeset == "UTF-8" ? NamesOf(loc) : EnglishDateNames();
        freelocale(loc);
        return n;
    }();
    return names;
}

UString FormatPicture(UStringView pic, const SYSTEMTIME& st, const DateNames& names, PictureKind kind) {
    const bool date = kind != PictureKind::Time;
    const bool time = kind != PictureKind::Date;
    // Out-of-range fields cannot index past the name arrays. The weekday is taken modulo 7, and a
    // month outside 1..12 picks the January names, while the numeric forms still print wMonth as
    // given.
    const int dow = st.wDayOfWeek % 7;
    const int month = (st.wMonth >= 1 && st.wMonth <= 12) ? st.wMonth - 1 : 0;
    UString out;
    size_t i = 0;
    while (i < pic.size()) {
        const char16_t c = pic[i];
        // Inside quotes, '' adds one quote and a single quote ends the quoted text; an unclosed
        // quote copies the rest. Example: 'it''s' gives it's.
        if (c == u'\'') {
            ++i;
            while (i < pic.size()) {
                if (pic[i] == u'\'') {
                    if (i + 1 < pic.size() && pic[i + 1] == u'\'') {
                        out += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += pic[i++];
            }
            continue;
        }
        size_t n = 1;
        while (i + n < pic.size() && pic[i + n] == c) ++n;
        const bool dateLetter = date && (c == u'd' || c == u'M' || c == u'y');
        const bool timeLetter = time && (c == u'h' || c == u'H' || c == u'm' || c == u's' || c == u't');
        if (!dateLetter && !timeLetter) {
            out += c;
            // A letter that does not count for this kind, such as d in a Time picture, is copied
            // one character at a time.
            ++i;
            continue;
        }
        i += n;
        switch (c) {
            case u'd':
                // Four or more letters give the full name, so dddd and ddddd print the same.
                out += n == 1 ? Number(st.wDay) : n == 2 ? Pad2(st.wDay) : n == 3 ? names.daysShort[dow]
                                                                                   : names.days[dow];
                break;
            case u'M':
                out += n == 1 ? Number(st.wMonth) : n == 2 ? Pad2(st.wMonth)
                               : n == 3 ? names.monthsShort[month] : names.months[month];
                break;
            case u'y':
                // y and yy take the year modulo 100 (2024 gives 24, 2005 gives 5 or 05); three or
                // more letters give the whole year.
                out += n == 1 ? Number(st.wYear % 100) : n == 2 ? Pad2(st.wYear % 100) : Number(st.wYear);
                break;
            case u'h': {
                // Hours 0 and 12 both print as 12, and 13 prints as 1.
                const int h = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
                out += n == 1 ? Number(h) : Pad2(h);
                break;
            }
            case u'H': out += n == 1 ? Number(st.wHour) : Pad2(st.wHour); break;
            case u'm': out += n == 1 ? Number(st.wMinute) : Pad2(st.wMinute); break;
            case u's': out += n == 1 ? Number(st.wSecond) : Pad2(st.wSecond); break;
            case u't': {
                const UString& d = st.wHour < 12 ? names.am : names.pm;
                // t gives the designator's first character (an empty one stays empty); tt and
                // longer give the whole designator.
                out += n == 1 ? d.substr(0, d.empty() ? 0 : 1) : d;
                break;
            }
            default: break;
        }
    }
    return out;
}

}  // namespace nd
