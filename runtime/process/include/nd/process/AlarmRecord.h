// One alarm event as it travels from the checks to the current list, the history,
// the alarm windows and alarm sending. Shared by the alarm checks and the stores.
#pragma once
#include <cstdint>

namespace nd::rt {

enum AlarmEventType : uint16_t { kAlarmRaise = 1, kAlarmRecover = 2, kAlarmAck = 4 };

// The alarm type of a record: the discrete codes below; the limit, rate and deviation
// types are their AlarmKindFlags bits (RealDB.h), 8 to 512.
enum AlarmTypeCode : uint16_t { kAlmOn = 1, kAlmOff = 2, kAlmChange = 4 };

struct AlarmRecord {
    uint16_t eventType = 0;  // AlarmEventType
    uint16_t var = 0;        // variable number
    uint16_t priority = 0;
    uint16_t group = 0;
    uint16_t op = 0;         // logged-on user's id, 0 = nobody
    uint16_t alarmType = 0;  // AlarmTypeCode
    double alarmTime = 0;    // OLE date of the raise
    double recTime = 0;      // OLE date of this record
    double value = 0;
    double oldValue = 0;
    double limit = 0;      // rate limit for rate alarms, percentage for deviation alarms
    double devTarget = 0;  // deviation alarms only
};

// Argument of the history page queries.
struct AlarmFilter {
    uint16_t eventMask = 0;
    uint16_t typeMask = 0;
    uint16_t minPriority = 0;
    uint16_t group = 0;
};

}  // namespace nd::rt
