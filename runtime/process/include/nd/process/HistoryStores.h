// The frame's three history stores and the data logging groups.
#pragma once

#include "nd/process/AlarmDB.h"
#include "nd/process/DataRecDB.h"
#include "nd/process/EventDB.h"
#include "nd/process/HistorySteps.h"
#include "nd/process/LogGroup.h"

namespace nd::rt {

// Serves the history steps by forwarding each one to one of four public members: the alarm, event
// and data-recording stores, and the logging groups.
class CHistoryStores final : public IHistorySteps {
public:
    CHistoryStores(CRealDB& db, std::function<int()> alarmCount, const HistoryEnv& env);

    // A null state falls back to the built-in noOp_, so op_ is never null.
    void SetOperatorState(const IOperatorState* s) override { op_ = s ? s : &noOp_; }
    bool OpenAlarmDB() override { return alarms.Open() == 0; }
    // LoadVarLogs returns 0 when VarLogs.dat is absent too, so this fails only when the file
    // exists but cannot be read (result 3).
    bool LoadVarLogs() override { return groups.LoadVarLogs(projectDir_) == 0; }
    bool OpenDataRecDB() override { return dataRecs.Open() == 0; }
    bool OpenEventDB() override { return events.Open() == 0; }
    void AddEvent(int type, int user, double oleTime) override;
    void PurgeExpired() override;
    void ClearRecords(int store, int days) override;
    // Groups are written into dataRecs, the same store opened by OpenDataRecDB.
    void RecordDataGroups() override { groups.RecordDataGroups(dataRecs); }
    void CommitStores() override;
    void CloseDataRecDB() override { dataRecs.Close(); }
    void CloseAlarmDB() override { alarms.Close(); }
    void CloseEventDB() override { events.Close(); }
    void FreeGroups() override { groups.FreeAll(); }
    int LogValueChange(int n, double now, double old, int code) override;
    // Forwards a variable's data-recording link and new value so groups can record on change.
    void RecordOnChange(uint32_t link, double value) override { groups.RecordOnChange(link, value, dataRecs); }
    void SetDataRecording(bool on) override { dataRecs.SetRecording(on); }
    void SetAlarmRecording(bool on) override { alarms.SetRecording(on); }
    void AddAlarm(const AlarmRecord& r) override { alarms.AddAlarm(r); }
    // Copies the alarm store's current alarms into a new vector, so callers hold no reference into
    // the store.
    std::vector<AlarmRecord> CurrentAlarms() const override {
        return {alarms.Current().begin(), alarms.Current().end()};
    }
    void SetAlarmGroups(const IAlarmGroupContains* g) override { alarms.SetGroups(g); }

    CAlarmDB alarms;
    CEventDB events;
    CDataRecDB dataRecs;
    CLogGroups groups;

private:
    IOperatorState noOp_;
    const IOperatorState* op_ = &noOp_;
    const IClock& clock_;
    std::string projectDir_;
};

}  // namespace nd::rt
