/*
 * Stores variable and operator events in the TABEVENT table of ndevent.db through CHistoryStore,
 * and reads them back one page at a time before or after a cursor, filtered by an event-type mask.
 * Open always reads the project options and saves the folder path, and opens the file only when
 * saveToFile is nonzero. Queued records are written by binding the seven columns after AUTO_ID in
 * table order.
 */
#include "nd/process/EventDB.h"

#include "nd/runtime/RtHelpers.h"

namespace nd::rt {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE TABEVENT (\t\t\t\t\t\t  AUTO_ID      integer PRIMARY KEY autoincrement,\t\t\t\t\t\t  "
    "EVENT_TYPE   INTEGER,\t\t\t\t\t\t  VAR_ID       INTEGER,\t\t\t\t\t\t  OPERATE_ID   INTEGER,\t\t\t\t\t\t  "
    "FIELD_TYPE   INTEGER,\t\t\t\t\t\t  REC_TIME     REAL,\t\t\t\t\t\t  VAR_VALUE    REAL,\t\t\t\t\t\t  "
    "OLD_VALUE    REAL)";
constexpr const char* kCreateIndex = "CREATE INDEX idx ON TABEVENT(REC_TIME)";
// REC_TIME's index in a row when AUTO_ID is column 0; Page is given it for the cursor.
constexpr int kRecTimeColumn = 5;

}  // namespace

CEventDB::CEventDB(HistoryEnv env) : CHistoryStore(std::move(env), "ndevent.db", "TABEVENT", 2, true) {}

CEventDB::~CEventDB() { CloseStore(); }

int CEventDB::Open() {
    opt_ = ReadHistoryOptions(env_.projectDir + "project.ndeprj", "VarLogOpt");
    folder_ = env_.dataDir;
    SaveRecPath(env_.projectDir, u"event", FromUtf8(folder_));
    if (opt_.saveToFile == 0) return 0;
    return OpenFile(kCreateTable, kCreateIndex);
}

void CEventDB::Prepare() {
    insert_ = db_.Prepare("insert into TABEVENT values (null, ?, ?, ?, ?, ?, ?, ?);");
}

void CEventDB::FinalizeStatements() {
    insert_.Finalize();
}

void CEventDB::InsertQueue() {
    for (const EventRecord& r : queue_) {
        // Bind order follows the CREATE TABLE column order after AUTO_ID.
        insert_.Bind(1, int(r.eventType));
        insert_.Bind(2, int(r.var));
        insert_.Bind(3, int(r.op));
        insert_.Bind(4, int(r.fieldType));
        insert_.Bind(5, r.recTime);
        insert_.Bind(6, r.value);
        insert_.Bind(7, r.oldValue);
        insert_.Step();
        insert_.Reset();
    }
}

bool CEventDB::Query(sql::Statement& s, HistCursor at, uint16_t mask, std::vector<EventRecord>& out, HistCursor* next) {
    int kept = 0;
    try {
        // Rows are kept when their event type shares a bit with mask, and the callback's result
        // turns false once kPageKeep rows have been kept.
        return Page(s, kRecTimeColumn, at, next, [&](const sql::Statement& row) {
            const EventRecord r{uint16_t(row.Int(1)), uint16_t(row.Int(2)), uint16_t(row.Int(3)),
                                uint16_t(row.Int(4)), row.Double(5),        row.Double(6), row.Double(7)};
            if (r.eventType & mask) {
                out.push_back(r);
                ++kept;
            }
            return kept < kPageKeep;
        });
    } catch (const sql::SqliteError&) {
        // On an SQLite error the result is false, and rows already appended to out stay there.
        return false;
    }
}

bool CEventDB::QueryBefore(HistCursor at, uint16_t mask, std::vector<EventRecord>& out, HistCursor* next) {
    // Same filter and paging as QueryAfter, but with the base's older_ statement.
    return Query(older_, at, mask, out, next);
}

bool CEventDB::QueryAfter(HistCursor at, uint16_t mask, std::vector<EventRecord>& out, HistCursor* next) {
    // Uses the base's newer_ statement for the page after the cursor.
    return Query(newer_, at, mask, out, next);
}

}  // namespace nd::rt
