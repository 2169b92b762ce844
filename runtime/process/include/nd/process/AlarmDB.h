// The current alarms and the alarm history (ndalarm.db, table TABALARM).
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "nd/process/AlarmRecord.h"
#include "nd/process/HistoryStore.h"

namespace nd::rt {

// "Group `inner` is `outer` or lies below it"; the alarm group tree answers at run time.
class IAlarmGroupContains {
public:
    virtual ~IAlarmGroupContains() = default;
    virtual bool Contains(uint16_t outer, uint16_t inner) const = 0;
};

class CAlarmDB : public CHistoryStore {
public:
    static constexpr int kDefaultRTBufCount = 100;
    static constexpr int kPageScan = 500, kPageKeep = 100;

    // `alarmCount` is the number of alarm definitions: no definitions, no file.
    CAlarmDB(HistoryEnv env, std::function<int()> alarmCount);
    ~CAlarmDB() override;

    void SetGroups(const IAlarmGroupContains* g) { groups_ = g; }
    // 0, or 1 when the database failed.
    int Open();
    void AddAlarm(const AlarmRecord& r);
    void SetRecording(bool on) { recording_ = on; }
    bool Recording() const { return recording_; }
    void OnTimer();
    // Pages for the history window: rows before the cursor newest first, after it oldest
    // first; at most 100 records passing the filter out of 500 rows. `next` is where the
    // following page starts. True when more rows may follow.
    bool QueryBefore(HistCursor at, const AlarmFilter& f, std::vector<AlarmRecord>& out, HistCursor* next = nullptr);
    bool QueryAfter(HistCursor at, const AlarmFilter& f, std::vector<AlarmRecord>& out, HistCursor* next = nullptr);
    void Close() { CloseStore(); }

    const std::deque<AlarmRecord>& Current() const { return current_; }
    size_t Queued() const { return queue_.size(); }
    int RTBufCount() const { return rtBufCount_; }

private:
    bool Passes(const AlarmRecord& r, const AlarmFilter& f) const;
    bool Query(sql::Statement& s, HistCursor at, const AlarmFilter& f, std::vector<AlarmRecord>& out, HistCursor* next);
    void Prepare() override;
    void FinalizeStatements() override;
    size_t QueueSize() const override { return queue_.size(); }
    void InsertQueue() override;
    void ClearQueue() override { queue_.clear(); }

    std::function<int()> alarmCount_;
    const IAlarmGroupContains* groups_ = nullptr;
    bool recording_ = false;
    int rtBufCount_ = kDefaultRTBufCount;
    std::deque<AlarmRecord> current_;
    std::vector<AlarmRecord> queue_;
    sql::Statement insert_;
};

}  // namespace nd::rt
