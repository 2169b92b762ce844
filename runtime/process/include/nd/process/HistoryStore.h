// What the alarm, event and data-record histories share: the options of project.ndeprj,
// one SQLite file in the data folder, a queue written in one transaction per Interval,
// deletion by record time, and the export copy. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "nd/runtime/RtInterfaces.h"
#include "nd/sqlite.h"
#include "nd/ustring.h"

namespace nd::rt {

// What the stores reach beyond their files; the frame fills it in, tests inject.
struct HistoryEnv {
    std::string projectDir;  // each ends in "/"
    std::string dataDir;
    const IClock* clock = nullptr;
    std::function<int(const std::string&)> freeSpace;  // percent free; none: GetFolderFreeSpace
    std::function<void(int)> storageFull;              // the frame's 0x4C8 with its wParam
    std::function<void(const UString&)> message;       // an export failure, OK only
};

struct HistoryOptions {
    int saveToFile = 0;
    int keepTime = 0;
    bool hasKeepTime = false;
    int interval = 1;  // minutes, at least 1
    int rtBufCount = 0;
};
// The section's options ("AlarmOpt" or "VarLogOpt"); defaults when the file or section is missing.
HistoryOptions ReadHistoryOptions(const std::string& projectFile, const char* section);

// Where a page stops: rows are ordered by record time, then by their row number, so rows
// stamped with the same second still come once each.
struct HistCursor {
    double time = 0;
    int64_t id = 0;
};
constexpr int64_t kCursorNewest = INT64_MAX;  // QueryBefore from a time: every row of that time
constexpr int64_t kCursorOldest = 0;          // QueryAfter from a time

class CHistoryStore {
public:
    CHistoryStore(const CHistoryStore&) = delete;
    CHistoryStore& operator=(const CHistoryStore&) = delete;
    virtual ~CHistoryStore() = default;

    bool IsOpen() const { return open_; }
    const HistoryOptions& Options() const { return opt_; }
    std::string FilePath() const { return folder_ + fileName_; }
    void PurgeExpired();
    void DeleteOlderThan(int days);
    // Writes what is queued, then a consistent copy into the folder; false on a failure
    // (shown through the environment's message).
    bool ExportFile(const std::string& folder);

protected:
    // `paged`: the table serves older and newer pages (older_, newer_).
    CHistoryStore(HistoryEnv env, const char* fileName, const char* table, int storageWParam, bool paged);
    // Opens the file, creates table and index when the table is missing, prepares and
    // purges: 0, or 1 when SQLite failed (the store stays closed).
    int OpenFile(const char* createTable, const char* createIndex);
    // Commits the queue and closes; always, so nothing queued is lost.
    void CloseStore();
    // The timer's commit is due (more than Interval minutes since the last).
    bool CommitDue();
    void Commit();
    double NowOle() const;
    uint64_t Tick() const;
    // Steps a page statement from the cursor; `row` takes each row and answers false to
    // stop. `next` becomes the key of the last row seen. True when more rows may follow.
    template <class F>
    bool Page(sql::Statement& s, int timeColumn, HistCursor at, HistCursor* next, F&& row);

    virtual void Prepare() = 0;
    virtual void FinalizeStatements() = 0;
    virtual size_t QueueSize() const = 0;
    virtual void InsertQueue() = 0;  // inside the transaction
    virtual void ClearQueue() = 0;

    HistoryEnv env_;
    HistoryOptions opt_;
    sql::Statement older_, newer_;
    std::string folder_;
    sql::Database db_;
    bool open_ = false;

private:
    void DeleteBefore(double oleTime);
    void FinalizeAll();
    std::string fileName_;
    std::string table_;
    int storageWParam_;
    bool paged_;
    uint64_t lastCommit_ = 0;
    sql::Statement delete_;
};

// The page statements of a table: older rows newest first, newer rows oldest first, 500 at most.
std::string OlderPageSql(const char* table);
std::string NewerPageSql(const char* table);

template <class F>
bool CHistoryStore::Page(sql::Statement& s, int timeColumn, HistCursor at, HistCursor* next, F&& row) {
    if (next) *next = at;
    if (!open_) return false;
    s.Bind(1, at.time);
    s.Bind(2, at.id);
    int examined = 0;
    bool more = false;
    try {
        while (s.Step()) {
            ++examined;
            if (next) *next = {s.Double(timeColumn), s.Int(0)};
            if (!row(s)) {
                more = true;
                break;
            }
        }
    } catch (...) {
        s.Reset();
        throw;
    }
    s.Reset();
    return more || examined == 500;
}

}  // namespace nd::rt
