// The rules a numeric or discrete definition must keep, shared by the alarm dialog's
// OK and the compile step so that imported or hand-edited definitions meet the same
// checks before they reach Alarm.dat.
#pragma once

#include <vector>

#include "nd/alarms/AlarmItem.h"
#include "nd/ustring.h"

namespace nd {
struct DictVar;
}

namespace nd::alarms {

inline constexpr int kMinAlarmPri = 1, kMaxAlarmPri = 999;
inline constexpr int kMaxAlarmDelay = 3600;

inline constexpr const char16_t* kMsgTargetZero = u"偏差百分比的目标值不能是0";
inline constexpr const char16_t* kMsgLimitOrder = u"请检查报警门限值的相对关系\r要求：高高>高>低>低低";
inline constexpr const char16_t* kMsgOutOfRange = u"所有的报警界限、死区、偏差目标值都必须在变量的最大值和最小值之间";
inline constexpr const char16_t* kMsgDevDead = u"偏差死区必须小于高、低偏差比例";
inline constexpr const char16_t* kMsgDeadBand = u"死区不可小于0，也不可大于变量的最大值与最小值之差";
inline constexpr const char16_t* kMsgIntDeadBand = u"整数变量的死区必须是整数";
inline constexpr const char16_t* kMsgRocNoRange = u"变量的最大值和最小值相同，不可设置变化率报警";
inline constexpr const char16_t* kMsgPriority = u"报警优先级必须在1到999之间";
inline constexpr const char16_t* kMsgDelay = u"报警延时必须在0到3600秒之间";
inline constexpr const char16_t* kMsgDiscFlag = u"开关量报警必须且只能选择开、关、变化中的一种";

// What the numeric rules need of the variable.
struct AlarmVarRange {
    bool isReal = false;
    bool hasRange = false;   // minimum and maximum differ
    double min = 0, max = 0;
};
AlarmVarRange RangeOfVar(const DictVar& v);

// Every rule the definition breaks, in the dialog's order of checks; empty when it
// keeps them all. Limit order, target, ranges and dead bands for a numeric
// definition; one flag for a discrete one; priority and delay for both kinds.
std::vector<UString> AlarmRuleErrors(const TAlarmItem& a, const AlarmVarRange& r);

}  // namespace nd::alarms
