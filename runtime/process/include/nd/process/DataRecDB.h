// The recorded values of the data logging groups (nddatarec.db, table TABVARREC).
#pragma once

#include <functional>
#include <vector>

#include "nd/process/HistoryStore.h"

namespace nd::rt {

struct DataRecRecord {
    uint16_t var = 0;
    double value = 0;
    double time = 0;  // OLE date
    bool operator==(const DataRecRecord&) const = default;
};

class CDataRecDB : public CHistoryStore {
public:
    static constexpr int kDefaultKeepDays = 10;
    static constexpr int kHistoryLimit = 2000;

    // `groupCount` is the number of data logging groups: no groups, no file.
    CDataRecDB(HistoryEnv env, std::function<int()> groupCount);
    ~CDataRecDB() override;

    int Open();  // 0, or 1 when the database failed
    void SetRecording(bool on) { recording_ = on; }
    bool IsRecording() const { return open_ && recording_; }
    void AddRecord(uint16_t var, double time, double value) {
        if (open_) queue_.push_back({var, value, time});
    }
    // The variable's records with from <= time < to, oldest first, at most 2000.
    void QueryHistory(uint16_t var, double from, double to, std::vector<DataRecRecord>& out);
    void OnTimer() {
        if (CommitDue() && recording_) Commit();
    }
    void Close() { CloseStore(); }
    size_t Queued() const { return queue_.size(); }

private:
    void Prepare() override;
    void FinalizeStatements() override;
    size_t QueueSize() const override { return queue_.size(); }
    void InsertQueue() override;
    void ClearQueue() override { queue_.clear(); }

    std::function<int()> groupCount_;
    bool recording_ = false;
    std::vector<DataRecRecord> queue_;
    sql::Statement insert_, history_;
};

}  // namespace nd::rt
