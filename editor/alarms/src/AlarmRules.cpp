/*
 * Checks an alarm definition against its variable's value range and fixed limits, collecting every
 * problem as a message instead of stopping at the first. RangeOfVar takes the floating bounds for
 * real variables and the integer ones for all others; AlarmRuleErrors applies the discrete or
 * numeric checks and then the priority check.
 */
#include "nd/alarms/AlarmRules.h"

#include <cmath>

#include "nd/DictVar.h"
#include "nd/ui/numcheck.h"

namespace nd::alarms {

AlarmVarRange RangeOfVar(const DictVar& v) {
    AlarmVarRange r;
    r.isReal = v.Type == VarKind::Real;
    r.min = r.isReal ? v.FMin : double(v.Min);
    r.max = r.isReal ? v.FMax : double(v.Max);
    // Equal bounds mean the variable has no range, which skips the range checks and makes a
    // rate-of-change alarm an error.
    r.hasRange = ui::CompareFloat(r.min, r.max) != 0;
    return r;
}

namespace {

bool Within(double v, double lo, double hi) { return ui::CompareFloat(v, lo) >= 0 && ui::CompareFloat(v, hi) <= 0; }

void NumericErrors(const TAlarmItem& a, const AlarmVarRange& r, std::vector<UString>& out) {
    const TAlmNumTail& n = a.Num;
    const bool deviation = a.Flag & (AF_DevLo | AF_DevHi);
    if (deviation && n.vDevTarget == 0) out.push_back(kMsgTargetZero);

    const struct { uint16_t bit; double v; } limits[] = {
        {AF_LoLo, n.vLoLo}, {AF_Lo, n.vLo}, {AF_Hi, n.vHi}, {AF_HiHi, n.vHiHi}};
    bool haveLast = false, ordered = true;
    double last = 0;
    for (const auto& l : limits) {
        if (!(a.Flag & l.bit)) continue;
        // Enabled limits must rise strictly from LoLo to HiHi; disabled ones are skipped, so Lo 10
        // with Hi 10 fails while Lo 10 alone passes.
        if (haveLast && !(last < l.v)) ordered = false;
        last = l.v, haveLast = true;
    }
    if (!ordered) out.push_back(kMsgLimitOrder);

    if (r.hasRange) {
        bool inside = true;
        for (const auto& l : limits)
            if ((a.Flag & l.bit) && !Within(l.v, r.min, r.max)) inside = false;
        if (deviation && !Within(n.vDevTarget, r.min, r.max)) inside = false;
        if (!inside) out.push_back(kMsgOutOfRange);
    }
    // The dead band is a width, not a value: it is measured against the range's span.
    if (a.Flag & AF_Dead) {
        if (n.vDead < 0 || (r.hasRange && ui::CompareFloat(n.vDead, r.max - r.min) > 0)) out.push_back(kMsgDeadBand);
        if (!r.isReal && n.vDead != std::trunc(n.vDead)) out.push_back(kMsgIntDeadBand);
    }
    // The runtime divides the change by the range.
    if ((a.Flag & AF_ROC) && !r.hasRange) out.push_back(kMsgRocNoRange);

    if (a.Flag & AF_DevDead) {
        // Each enabled deviation limit must exceed the deviation dead band.
        if (((a.Flag & AF_DevLo) && !(n.DevL > n.vDevDead)) || ((a.Flag & AF_DevHi) && !(n.DevH > n.vDevDead)))
            out.push_back(kMsgDevDead);
    }
    if (n.Delay < 0 || n.Delay > kMaxAlarmDelay) out.push_back(kMsgDelay);
}

}  // namespace

std::vector<UString> AlarmRuleErrors(const TAlarmItem& a, const AlarmVarRange& r) {
    std::vector<UString> out;
    if (a.IsDiscrete()) {
        // Exactly one discrete bit must be set; open and close together count as an error.
        if (a.Flag != AF_Open && a.Flag != AF_Close && a.Flag != AF_Change) out.push_back(kMsgDiscFlag);
    } else {
        NumericErrors(a, r, out);
    }
    if (a.Pri < kMinAlarmPri || a.Pri > kMaxAlarmPri) out.push_back(kMsgPriority);
    return out;
}

}  // namespace nd::alarms
