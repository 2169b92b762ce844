/*
 * Keeps the alarm history in two forms: an in-memory list of the alarms still standing, capped at
 * the configured buffer size, and an SQLite table TABALARM in ndalarm.db, used only when the
 * project's alarm options ask for saving to file. AddAlarm updates the standing list and appends
 * each record to a queue. OnTimer commits when the base store says a commit is due, and
 * InsertQueue binds each queued record to the prepared insert. Queries page over REC_TIME in
 * either direction and keep only the rows that pass an AlarmFilter. Open and Prepare must run
 * before records reach the file.
 */
#include "nd/process/AlarmDB.h"

#include <algorithm>

#include "nd/runtime/RtHelpers.h"

namespace nd::rt {

namespace {

// The column order is what FromRow and the insert's placeholders assume: AUTO_ID first, filled by
// autoincrement, then twelve fields in AlarmRecord order.
constexpr const char* kCreateTable =
    "CREATE TABLE TABALARM (\t\t\t\t\tAUTO_ID      integer PRIMARY KEY autoincrement,\t\t\t\t\t"
    "EVENT_TYPE   INTEGER,\t\t\t\t\tVAR_ID       INTEGER,\t\t\t\t\tPRI          INTEGER,\t\t\t\t\t"
    "GROUP_ID     INTEGER,\t\t\t\t\tOPERATE_ID   INTEGER,\t\t\t\t\tALARM_TYPE   INTEGER,\t\t\t\t\t"
    "ALARM_TIME   REAL,\t\t\t\t\tREC_TIME     REAL,\t\t\t\t\tVAR_VALUE    REAL,\t\t\t\t\t"
    "OLD_VALUE    REAL,\t\t\t\t\tLIMIT_VALUE  REAL,\t\t\t\t\tDEV_TARGET   REAL)";
constexpr const char* kCreateIndex = "CREATE INDEX idx ON TABALARM(REC_TIME)";
// REC_TIME's index, counting AUTO_ID as column 0; it is the column Page is given for the cursor.
constexpr int kRecTimeColumn = 8;

// Column 0 (AUTO_ID) is skipped; integers are narrowed to 16 bits, so a stored value above 65535
// wraps.
AlarmRecord FromRow(const sql::Statement& s) {
    AlarmRecord r;
    r.eventType = uint16_t(s.Int(1));
    r.var = uint16_t(s.Int(2));
    r.priority = uint16_t(s.Int(3));
    r.group = uint16_t(s.Int(4));
    r.op = uint16_t(s.Int(5));
    r.alarmType = uint16_t(s.Int(6));
    r.alarmTime = s.Double(7);
    r.recTime = s.Double(8);
    r.value = s.Double(9);
    r.oldValue = s.Double(10);
    r.limit = s.Double(11);
    r.devTarget = s.Double(12);
    return r;
}

}  // namespace

CAlarmDB::CAlarmDB(HistoryEnv env, std::function<int()> alarmCount)
    : CHistoryStore(std::move(env), "ndalarm.db", "TABALARM", 1, true), alarmCount_(std::move(alarmCount)) {}

CAlarmDB::~CAlarmDB() { CloseStore(); }

// Options are reread on each call, and a zero or negative rtBufCount falls back to the default.
// With saving off, no alarm count source, or fewer than one configured alarm, 0 is returned and no
// file is opened; AddAlarm queues only while open_ is set.
int CAlarmDB::Open() {
    opt_ = ReadHistoryOptions(env_.projectDir + "project.ndeprj", "AlarmOpt");
    rtBufCount_ = opt_.rtBufCount > 0 ? opt_.rtBufCount : kDefaultRTBufCount;
    folder_ = env_.dataDir;
    if (opt_.saveToFile != 1) return 0;
    SaveRecPath(env_.projectDir, u"alarm", FromUtf8(folder_));
    if (!alarmCount_ || alarmCount_() < 1) return 0;
    return OpenFile(kCreateTable, kCreateIndex);
}

void CAlarmDB::Prepare() {
    // The null lets AUTO_ID autoincrement; placeholders 1 to 12 follow the column order, as
    // InsertQueue binds them.
    insert_ = db_.Prepare("insert into TABALARM values (null, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
}

void CAlarmDB::FinalizeStatements() {
    insert_.Finalize();
}

void CAlarmDB::AddAlarm(const AlarmRecord& r) {
    // Builds a matcher for entries of the same variable and alarm type whose event type shares a
    // bit with events.
    auto same = [&](uint16_t events) {
        return [&r, events](const AlarmRecord& c) {
            return c.var == r.var && c.alarmType == r.alarmType && (c.eventType & events);
        };
    };
    switch (r.eventType) {
        // At capacity the oldest entries leave first: with rtBufCount_ 3 and three entries
        // standing, the first is removed before the new raise is appended.
        case kAlarmRaise:
            while (!current_.empty() && current_.size() >= size_t(rtBufCount_)) current_.pop_front();
            current_.push_back(r);
            break;
        // A recovery removes every raise and acknowledgement of that variable and alarm type.
        case kAlarmRecover: std::erase_if(current_, same(kAlarmRaise | kAlarmAck)); break;
        // An acknowledgement replaces the raise it answers and stays standing until the recovery;
        // it is appended without the capacity trim.
        case kAlarmAck:
            std::erase_if(current_, same(kAlarmRaise));
            current_.push_back(r);
            break;
        default: break;
    }
    // Every event type, including those the switch ignores, is queued for the file.
    if (open_ && recording_ && opt_.saveToFile == 1) queue_.push_back(r);
}

void CAlarmDB::OnTimer() {
    if (CommitDue() && recording_) Commit();
}

void CAlarmDB::InsertQueue() {
    for (const AlarmRecord& r : queue_) {
        insert_.Bind(1, int(r.eventType));
        insert_.Bind(2, int(r.var));
        insert_.Bind(3, int(r.priority));
        insert_.Bind(4, int(r.group));
        insert_.Bind(5, int(r.op));
        insert_.Bind(6, int(r.alarmType));
        insert_.Bind(7, r.alarmTime);
        insert_.Bind(8, r.recTime);
        insert_.Bind(9, r.value);
        insert_.Bind(10, r.oldValue);
        insert_.Bind(11, r.limit);
        insert_.Bind(12, r.devTarget);
        // Reset after each step lets the one prepared statement serve the next record.
        insert_.Step();
        insert_.Reset();
    }
}

bool CAlarmDB::Passes(const AlarmRecord& r, const AlarmFilter& f) const {
    // Both masks must share a bit with the record, and group 0 accepts any group. With a group
    // tree the record's group must be one that Contains accepts under f.group; without a tree the
    // ids must be equal.
    if (!(r.eventType & f.eventMask) || !(r.alarmType & f.typeMask) || r.priority < f.minPriority) return false;
    if (f.group == 0) return true;
    return groups_ ? groups_->Contains(f.group, r.group) : f.group == r.group;
}

bool CAlarmDB::Query(sql::Statement& s, HistCursor at, const AlarmFilter& f, std::vector<AlarmRecord>& out,
                     HistCursor* next) {
    // kept counts only the rows that pass the filter, and the callback answers false once
    // kPageKeep of them are kept, so a page may read more rows than it returns.
    int kept = 0;
    try {
        return Page(s, kRecTimeColumn, at, next, [&](const sql::Statement& row) {
            const AlarmRecord r = FromRow(row);
            if (Passes(r, f)) {
                out.push_back(r);
                ++kept;
            }
            return kept < kPageKeep;
        });
    } catch (const sql::SqliteError&) {
        // A database error ends the query with false; rows already appended to out stay there.
        return false;
    }
}

bool CAlarmDB::QueryBefore(HistCursor at, const AlarmFilter& f, std::vector<AlarmRecord>& out, HistCursor* next) {
    return Query(older_, at, f, out, next);
}

bool CAlarmDB::QueryAfter(HistCursor at, const AlarmFilter& f, std::vector<AlarmRecord>& out, HistCursor* next) {
    return Query(newer_, at, f, out, next);
}

}  // namespace nd::rt
