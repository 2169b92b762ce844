// The event history (ndevent.db, table TABEVENT): log-on and log-off, operator changes,
// runtime start and stop.
#pragma once

#include <vector>

#include "nd/process/HistoryStore.h"

namespace nd::rt {

enum EventTypeCode : uint16_t { kEvLogOn = 1, kEvLogOff = 2, kEvValueChange = 4, kEvStart = 8, kEvStop = 16 };

struct EventRecord {
    uint16_t eventType = 0;
    uint16_t var = 0;
    uint16_t op = 0;         // user id, 0 = none
    uint16_t fieldType = 0;  // attribute code of a value change
    double recTime = 0;      // OLE date
    double value = 0;
    double oldValue = 0;
    bool operator==(const EventRecord&) const = default;
};

class CEventDB : public CHistoryStore {
public:
    static constexpr int kPageKeep = 100;

    explicit CEventDB(HistoryEnv env);
    ~CEventDB() override;

    int Open();  // 0, or 1 when the database failed
    void AddEvent(const EventRecord& r) {
        if (open_) queue_.push_back(r);
    }
    void OnTimer() {
        if (CommitDue()) Commit();
    }
    void Close() { CloseStore(); }
    bool QueryBefore(HistCursor at, uint16_t mask, std::vector<EventRecord>& out, HistCursor* next = nullptr);
    bool QueryAfter(HistCursor at, uint16_t mask, std::vector<EventRecord>& out, HistCursor* next = nullptr);
    size_t Queued() const { return queue_.size(); }

private:
    bool Query(sql::Statement& s, HistCursor at, uint16_t mask, std::vector<EventRecord>& out, HistCursor* next);
    void Prepare() override;
    void FinalizeStatements() override;
    size_t QueueSize() const override { return queue_.size(); }
    void InsertQueue() override;
    void ClearQueue() override { queue_.clear(); }

    std::vector<EventRecord> queue_;
    sql::Statement insert_;
};

}  // namespace nd::rt
