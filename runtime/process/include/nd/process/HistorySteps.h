// The history stores and data logging groups as the frame's load, tick and close steps
// and the database's recording hooks reach them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "nd/process/AlarmDB.h"
#include "nd/process/HistoryStore.h"

namespace nd::rt {

class CRealDB;

// The frame's operator state as the event log needs it.
class IOperatorState {
public:
    virtual ~IOperatorState() = default;
    virtual bool UserCommandActive() const { return false; }
    // Bits of the operator's current action: 0x01 discrete input, 0x02 numeric input,
    // 0x08 button script, 0x20 slider drag.
    virtual int ActionCode() const { return 0; }
    virtual int CurrentUser() const { return 0; }
};

class IHistorySteps {
public:
    virtual ~IHistorySteps() = default;
    virtual void SetOperatorState(const IOperatorState* s) = 0;
    virtual bool OpenAlarmDB() = 0;
    virtual bool LoadVarLogs() = 0;
    virtual bool OpenDataRecDB() = 0;
    virtual bool OpenEventDB() = 0;  // false on a failure; true also when the store stays closed
    virtual void AddEvent(int type, int user, double oleTime) = 0;
    virtual void PurgeExpired() = 0;
    virtual void RecordDataGroups() = 0;
    virtual void CommitStores() = 0;
    virtual void CloseDataRecDB() = 0;
    virtual void CloseAlarmDB() = 0;
    virtual void CloseEventDB() = 0;
    virtual void FreeGroups() = 0;
    // An operator's change of a variable whose keep flags hold 0x04: 1 when logged.
    virtual int LogValueChange(int n, double now, double old, int code) = 0;
    virtual void RecordOnChange(uint32_t link, double value) = 0;
    virtual void SetDataRecording(bool on) = 0;
    virtual void SetAlarmRecording(bool on) = 0;
    // The alarm checks' records: the current list and the history.
    virtual void AddAlarm(const AlarmRecord& r) = 0;
    virtual std::vector<AlarmRecord> CurrentAlarms() const = 0;
    virtual void SetAlarmGroups(const IAlarmGroupContains* groups) = 0;
    // The scripts' clears: the rows of store 0 alarms, 1 data records or 2 events older
    // than that many days.
    virtual void ClearRecords(int store, int days) = 0;
};

// `alarmCount` is the number of alarm definitions of the database.
std::unique_ptr<IHistorySteps> MakeHistoryStores(CRealDB& db, std::function<int()> alarmCount, const HistoryEnv& env);

}  // namespace nd::rt
