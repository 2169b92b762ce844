/*
 * Stores sampled variable values in the TABVARREC table of nddatarec.db through CHistoryStore.
 * This class supplies the schema, the prepared statements, the insertion of queued records and a
 * per-variable history query. Open does nothing when there are no groups, and it records the
 * folder but opens no file when saveToFile is 0.
 */
#include "nd/process/DataRecDB.h"

#include "nd/runtime/RtHelpers.h"

namespace nd::rt {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE TABVARREC (\t\t\t\tAUTO_ID    integer PRIMARY KEY autoincrement,\t\t\t\t"
    "VAR_ID     INTEGER,\t\t\t\tVAR_VALUE  REAL,\t\t\t\tREC_TIME   REAL\t\t\t\t)";
constexpr const char* kCreateIndex = "CREATE INDEX idx ON TABVARREC(REC_TIME)";

}  // namespace

CDataRecDB::CDataRecDB(HistoryEnv env, std::function<int()> groupCount)
    : CHistoryStore(std::move(env), "nddatarec.db", "TABVARREC", 0, false), groupCount_(std::move(groupCount)) {
    // Default keep time until Open reads the project options.
    opt_.keepTime = kDefaultKeepDays;
}

CDataRecDB::~CDataRecDB() { CloseStore(); }

int CDataRecDB::Open() {
    // With no group-count callback or zero groups, no options are read and no file opens.
    if (!groupCount_ || groupCount_() == 0) return 0;
    opt_ = ReadHistoryOptions(env_.projectDir + "project.ndeprj", "VarLogOpt");
    if (!opt_.hasKeepTime) opt_.keepTime = kDefaultKeepDays;
    folder_ = env_.dataDir;
    SaveRecPath(env_.projectDir, u"data", FromUtf8(folder_));
    // The folder path is saved even when no file will be written.
    if (opt_.saveToFile == 0) return 0;
    return OpenFile(kCreateTable, kCreateIndex);
}

void CDataRecDB::Prepare() {
    insert_ = db_.Prepare("insert into TABVARREC values (null, ?, ?, ?);");
    // Gives at most 2000 rows for one variable with from <= REC_TIME < to, oldest first.
    history_ = db_.Prepare(
        "select* from TABVARREC WHERE VAR_ID==? AND REC_TIME>=? AND REC_TIME<? ORDER BY REC_TIME ASC LIMIT 2000");
}

void CDataRecDB::FinalizeStatements() {
    insert_.Finalize();
    history_.Finalize();
}

void CDataRecDB::InsertQueue() {
    for (const DataRecRecord& r : queue_) {
        // Placeholders follow the table columns after AUTO_ID, which null fills by autoincrement.
        insert_.Bind(1, int(r.var));
        insert_.Bind(2, r.value);
        insert_.Bind(3, r.time);
        insert_.Step();
        insert_.Reset();
    }
}

void CDataRecDB::QueryHistory(uint16_t var, double from, double to, std::vector<DataRecRecord>& out) {
    if (!open_) return;
    history_.Bind(1, int(var));
    history_.Bind(2, from);
    history_.Bind(3, to);
    try {
        while (history_.Step()) out.push_back({uint16_t(history_.Int(1)), history_.Double(2), history_.Double(3)});
    } catch (const sql::SqliteError&) {
    }
    history_.Reset();
}

}  // namespace nd::rt
