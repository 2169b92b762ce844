// Occurrences of the schedule's entries inside a time window, and each entry's rule
// in words. Every loop is bounded: by the window, by a cap per entry and by the
// requirement that each step moves forward.
#include <cmath>

#include "nd/datetime.h"
#include "nd/numtext.h"
#include "nd/schedule/SchdMgr.h"

namespace nd {

namespace {

// The days a schedule can use: 1899-12-30 up to the end of year 9999.
constexpr double kMinDate = 0.0;
constexpr double kMaxDate = 2958466.0;

bool InRange(double t) { return std::isfinite(t) && t >= kMinDate && t < kMaxDate; }

constexpr double kNoEnd = 99999.0;
// Added before truncating a quotient of intervals, so that a time less than a
// millionth of an interval past an occurrence still counts as that occurrence.
constexpr double kCeil = 0.999999;
// An occurrence computed by adding intervals may differ from a stored end in the
// last bits; this is far below a second.
constexpr double kEndTolerance = 1e-9;
// 29 February exists at least once in any nine consecutive years.
constexpr int kLeapSearchYears = 9;

bool Between(int v, int lo, int hi) { return v >= lo && v <= hi; }

bool WorkdayOrRest(int dow, bool holiday, bool wantWorkday) {
    const bool weekend = dow == 0 || dow == 6;
    return wantWorkday ? !weekend && !holiday : weekend || holiday;
}

}  // namespace

bool ItemIsUsable(const TSchdItem& e) {
    if (!InRange(e.tmStart) || !(e.tmEnd == 0 || InRange(e.tmEnd))) return false;
    switch (e.Type) {
        case 0:
            return true;
        case 1:
            return Between(e.ParamX, 0, 999);
        case 2:
            return Between(e.ParamX, 0, 999) && Between(e.ParamY, 0, 127);
        case 3:
            return Between(e.ParamX, 0, 99) && Between(e.ParamY, 0, 31);
        case 4:
            return Between(e.ParamX, 0, 99) && Between(e.ParamY, 0, 4) && Between(e.ParamW, 0, 8);
        case 5:
            return Between(e.ParamX, 0, 12) && Between(e.ParamY, 0, 31) &&
                   e.ParamY <= DaysInMonth(2000, e.ParamX == 0 ? 1 : e.ParamX);
        case 6:
            return Between(e.ParamX, 0, 12) && Between(e.ParamY, 0, 4) && Between(e.ParamW, 0, 8);
        default:
            return false;
    }
}

void NormaliseParams(TSchdItem& e) {
    if (e.Type >= 1 && e.Type <= 6 && e.ParamX == 0) e.ParamX = 1;
    if ((e.Type == 3 || e.Type == 5) && e.ParamY == 0) e.ParamY = 1;
}

struct TNdSchdMgr::Gen {
    size_t steps = 0;         // occurrences considered for the owner entry
    TDateTime notBefore = 0;  // types 4 and 6: the day of the aligned start
};

void TNdSchdMgr::EnumItem(TDateTime from, TDateTime to, const EnumCallback& callback) {
    FilterItems.clear();
    if (std::isfinite(from) && std::isfinite(to)) {
        from = std::max(from, kMinDate);
        to = std::min(to, kMaxDate);
        for (const auto& item : Items) {
            if (!ItemIsUsable(*item)) continue;
            NormaliseParams(*item);
            Gen gen;
            GenItemOccurrences(gen, from, to, *item, *item);
        }
    }
    if (!callback) return;
    for (size_t i = 0; i < FilterItems.size(); ++i) {
        TSchdItem* e = FilterItems[i].entry;
        e->PointScript(build_ == SchdBuild::Compact);
        callback(int32_t(i), FilterItems[i].time, e->ScriptText().c_str(), e);
    }
}

void TNdSchdMgr::GenItemOccurrences(Gen& gen, TDateTime from, TDateTime to, TSchdItem& e, TSchdItem& owner) {
    const double end = e.tmEnd == 0 ? kNoEnd : e.tmEnd;
    if (end < from) return;
    const TDateTime s = e.tmStart;
    if (build_ == SchdBuild::Desktop && !AlignStart(e)) return;
    // Compared after aligning: an aligned start can lie before the stored one, and the
    // answer must not depend on whether an earlier enumeration aligned it already.
    if (e.tmStart > to) return;

    // Repeats NextOccurrence from g, stepping from each occurrence with next().
    auto run = [&](TDateTime g, auto next) {
        while (gen.steps < kMaxOccurrencesPerItem) {
            const auto h = NextOccurrence(e, g, to);
            if (!h || *h >= to) return;
            AddOccurrence(gen, *h, e, owner);
            const TDateTime following = next(*h);
            if (!(following > g)) return;
            g = following;
        }
    };

    switch (e.Type) {
        case 0:
            if (from <= s && s < to) AddOccurrence(gen, s, e, owner);
            break;
        case 1:
            run(from, [&](TDateTime h) { return h + e.ParamX; });
            break;
        case 2: {
            TSchdItem c = e;
            SetType(c, 1);
            for (int i = 0; i < 7; ++i) {
                if (!(e.ParamY & (1 << i))) continue;
                c.tmStart = NextWeekday(e.tmStart, i);
                c.tmEnd = e.tmEnd;
                c.ParamX = e.ParamX * 7;
                GenItemOccurrences(gen, from, to, c, e);
            }
            break;
        }
        case 3:
            run(from, [&](TDateTime h) { return IncMonth(h, e.ParamX); });
            break;
        case 5:
            run(from, [&](TDateTime h) { return IncYear(h, 1); });
            break;
        case 4:
        case 6:
            // These rules give dates; the next one is searched from the following day, so
            // that a month whose chosen day comes earlier than this one's is not passed over.
            gen.notBefore = DateOf(e.tmStart);
            run(std::max(from, gen.notBefore), [](TDateTime h) { return DateOf(h) + 1; });
            break;
        default:
            break;
    }
}

std::optional<TDateTime> TNdSchdMgr::NextOccurrence(TSchdItem& e, TDateTime t, TDateTime limit) const {
    NormaliseParams(e);
    const TDateTime tS = e.tmStart;
    const Ymd start = DecodeDate(tS);
    const Ymd at = DecodeDate(t);
    const bool useHoliday = e.UseHoliday != 0;
    switch (e.Type) {
        case 1: {
            if (t <= tS) return tS;
            const double k = std::trunc((t - tS) / e.ParamX + kCeil);
            return tS + e.ParamX * k;
        }
        case 3: {
            if (t <= tS) return tS;
            // The desktop build has aligned the start to the chosen day (clamped in a
            // shorter month); the compact build recurs on the stored day.
            const int dS = build_ == SchdBuild::Desktop ? e.ParamY : start.day;
            const long n = 12L * (at.year - start.year) + (at.month - start.month) + (at.day > dS ? 1 : 0);
            const long k = long(std::trunc(double(n) / e.ParamX + kCeil));
            const long m = long(start.month - 1) + k * e.ParamX;
            const int year = int(start.year + m / 12), month = int(m % 12 + 1);
            if (year > 9999) return std::nullopt;
            const auto d = EncodeDate(year, month, std::min(dS, DaysInMonth(year, month)));
            if (!d) return std::nullopt;
            return *d + TimeOf(tS);
        }
        case 4: {
            long n = 12L * (at.year - start.year) + (at.month - start.month);
            if (n < 0) n = 0;
            const long k = long(std::trunc(double(n) / e.ParamX + kCeil));
            long m = long(start.month - 1) + k * e.ParamX;
            // The chosen day of this interval's month, else of the following intervals'.
            while (true) {
                const int year = int(start.year + m / 12), month = int(m % 12 + 1);
                const auto first = EncodeDate(year, month, 1);
                if (!first || *first >= limit) return std::nullopt;
                const auto h = WeekdayOfMonth(year, month, e.ParamY, e.ParamW, useHoliday);
                if (h && *h >= t) return h;
                m += e.ParamX;
            }
        }
        case 5: {
            if (t <= tS) return tS;
            int year = at.year;
            if (at.month > start.month || (at.month == start.month && at.day > start.day)) ++year;
            // A day that a year lacks (29 February) is skipped in that year.
            for (int i = 0; i < kLeapSearchYears; ++i, ++year) {
                if (const auto d = EncodeDate(year, start.month, start.day)) return *d + TimeOf(tS);
                if (year >= 9999) break;
            }
            return std::nullopt;
        }
        case 6: {
            for (int year = at.year;; ++year) {
                const auto first = EncodeDate(year, 1, 1);
                if (!first || *first >= limit) return std::nullopt;
                const auto h = WeekdayOfMonth(year, e.ParamX, e.ParamY, e.ParamW, useHoliday);
                if (h && *h >= t) return h;
            }
        }
        default:
            return 0.0;
    }
}

void TNdSchdMgr::AddOccurrence(Gen& gen, TDateTime t, TSchdItem& e, TSchdItem& owner) {
    ++gen.steps;
    // An entry does not fire after its end.
    if (e.tmEnd != 0 && t > e.tmEnd + kEndTolerance) return;
    if (owner.UseHoliday != 0 && owner.Type != 4 && owner.Type != 6 && IsHoliday(t)) return;
    FilterItems.push_back(TSchdFilterItem{t, &owner});
}

std::optional<TDateTime> TNdSchdMgr::WeekdayOfMonth(int y, int m, int which, int kind, bool useHoliday) const {
    const int days = DaysInMonth(y, m);
    if (days == 0 || which < 0 || which > 4 || kind < 0 || kind > 8) return std::nullopt;
    const auto firstDay = EncodeDate(y, m, 1);
    if (!firstDay) return std::nullopt;
    const double first = *firstDay;
    const double last = first + days - 1;
    auto matches = [&](double day) { return WorkdayOrRest(DayOfWeek(day), useHoliday && IsHoliday(day), kind == 7); };
    if (which == 4) {
        const int wL = DayOfWeek(last);
        if (kind <= 6) return kind <= wL ? last - (wL - kind) : last - (wL + 7 - kind);
        for (double d = last; d >= first; d -= 1)
            if (matches(d)) return d;
        return std::nullopt;
    }
    const int wF = DayOfWeek(first);
    if (kind <= 6) return kind >= wF ? first + (kind - wF) + 7 * which : first + 7 - (wF - kind) + 7 * which;
    int seen = 0;
    for (double d = first; d <= last; d += 1) {
        if (!matches(d)) continue;
        if (seen == which) return d;
        ++seen;
    }
    return std::nullopt;
}

TDateTime TNdSchdMgr::NextWeekday(TDateTime x, int a) {
    const int b = DayOfWeek(x);
    if (a == b) return x;
    return a > b ? x + a - b : x + a + 7 - b;
}

bool TNdSchdMgr::IsHoliday(TDateTime t) const {
    for (const auto& h : Holidays)
        if (h.tmStart <= t && t < h.tmStart + h.tmLen) return true;
    return false;
}

bool TNdSchdMgr::AlignStart(TSchdItem& e) {
    if (e.Type < 3 || e.Type > 6) return true;
    if (!InRange(e.tmStart)) return false;
    const Ymd s = DecodeDate(e.tmStart);
    const double time = TimeOf(e.tmStart);
    const int day = std::max(e.ParamY, 1);
    const int month = std::max(e.ParamX, 1);
    std::optional<double> d;
    switch (e.Type) {
        case 3:
            // A day the start's month lacks falls on its last day, as later months do.
            d = EncodeDate(s.year, s.month, std::min(day, DaysInMonth(s.year, s.month)));
            break;
        case 4:
            d = EncodeDate(s.year, s.month, 1);
            break;
        case 5:
            // The first year from the start's own that has the day (29 February).
            for (int i = 0; i < kLeapSearchYears && !d && s.year + i <= 9999; ++i)
                d = EncodeDate(s.year + i, month, day);
            break;
        case 6:
            d = month <= 12 ? EncodeDate(s.year, month, 1) : std::nullopt;
            break;
    }
    if (!d) return false;
    e.tmStart = *d + time;
    return true;
}

UString TNdSchdMgr::WeekdayListText(int set) {
    static const char16_t* const kNames[7] = {u"星期日,", u"星期一,", u"星期二,", u"星期三,",
                                              u"星期四,", u"星期五,", u"星期六,"};
    UString s;
    for (int i = 0; i < 7; ++i)
        if (set & (1 << i)) s += kNames[i];
    if (!s.empty()) s.pop_back();
    return s;
}

UString TNdSchdMgr::RecurrenceText(const TSchdItem& e) {
    static const char16_t* const kOrdinals[5] = {u"第一个", u"第二个", u"第三个", u"第四个", u"最后一个"};
    static const char16_t* const kKinds[9] = {u"星期日", u"星期一", u"星期二", u"星期三", u"星期四",
                                              u"星期五", u"星期六", u"工作日", u"休息日"};
    const char16_t* ordinal = Between(e.ParamY, 0, 4) ? kOrdinals[e.ParamY] : u"";
    const char16_t* kind = Between(e.ParamW, 0, 8) ? kKinds[e.ParamW] : u"";
    switch (e.Type) {
        case 0:
            return u"单次执行";
        case 1:
            return CrtFormat(u"每隔%d天执行", e.ParamX);
        case 2:
            return CrtFormat(u"每隔%d周的[%s]执行", e.ParamX, WeekdayListText(e.ParamY).c_str());
        case 3:
            return CrtFormat(u"每隔%d个月的%d日执行", e.ParamX, e.ParamY);
        case 4:
            return CrtFormat(u"每隔%d个月的%s%s执行", e.ParamX, ordinal, kind);
        case 5:
            return CrtFormat(u"每年%d月%d日执行", e.ParamX, e.ParamY);
        case 6:
            return CrtFormat(u"每年的%d月的%s%s执行", e.ParamX, ordinal, kind);
        default:
            return {};
    }
}

}  // namespace nd
