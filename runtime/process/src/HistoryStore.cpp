/*
 * Keeps one table of timestamped history rows in a SQLite file, with its options read from a
 * section of the project XML. Rows gather through QueueSize, InsertQueue and ClearQueue, and each
 * Commit writes them in a single transaction. Old rows are deleted by REC_TIME. OpenFile must
 * succeed before Commit, deletion or paging do anything: it creates the table and index when the
 * table is absent, prepares the shared statements, and purges expired rows. Times are OLE dates,
 * counted in days as doubles, so a whole number marks midnight; without a clock in the environment
 * every time reads as zero.
 */
#include "nd/process/HistoryStore.h"

#include <cmath>

#include "nd/datetime.h"
#include "nd/files.h"
#include "nd/runtime/RtHelpers.h"
#include "nd/xml.h"

namespace nd::rt {

namespace {

// A missing or empty attribute yields def and sets present to false. Anything else goes through
// atoi, so non-numeric text gives 0 while present is still true.
int IntAttr(const xml::Element& e, const char* name, int def, bool* present = nullptr) {
    const char* v = e.AttrUtf8(name);
    if (present) *present = v && *v;
    return v && *v ? std::atoi(v) : def;
}

}  // namespace

// Every field keeps its default when the file cannot be resolved or loaded.
HistoryOptions ReadHistoryOptions(const std::string& projectFile, const char* section) {
    HistoryOptions o;
    const auto path = ResolveExisting(projectFile);
    xml::Document doc;
    if (!path || !doc.Load(*path)) return o;
    const xml::Element e = doc.Root().FirstChildUtf8(section);
    o.saveToFile = IntAttr(e, "SaveToFile", 0);
    o.keepTime = IntAttr(e, "KeepTime", 0, &o.hasKeepTime);
    o.rtBufCount = IntAttr(e, "RTBufCount", 0);
    o.interval = IntAttr(e.FirstChildUtf8("Store"), "Interval", 0);
    // Interval counts minutes, as CommitDue multiplies it by 60000. A missing or zero value
    // becomes 1, so commits wait a minute rather than happening on every call.
    if (o.interval < 1) o.interval = 1;
    return o;
}

// Keyset paging backwards: ?1 and ?2 are the REC_TIME and AUTO_ID of the last row already shown.
// For a last row of (5.0, 12), the page starts with rows at 5.0 whose AUTO_ID is below 12 and then
// moves to earlier times, so rows that share a time are neither skipped nor repeated.
std::string OlderPageSql(const char* table) {
    return std::string("select * from ") + table +
           " WHERE REC_TIME<=?1 AND (REC_TIME<?1 OR AUTO_ID<?2) ORDER BY REC_TIME DESC, AUTO_ID DESC LIMIT 500";
}

// Mirror of OlderPageSql: rows after (?1, ?2), oldest first, 500 to a page.
std::string NewerPageSql(const char* table) {
    return std::string("select * from ") + table +
           " WHERE REC_TIME>=?1 AND (REC_TIME>?1 OR AUTO_ID>?2) ORDER BY REC_TIME ASC, AUTO_ID ASC LIMIT 500";
}

CHistoryStore::CHistoryStore(HistoryEnv env, const char* fileName, const char* table, int storageWParam, bool paged)
    : env_(std::move(env)), fileName_(fileName), table_(table), storageWParam_(storageWParam), paged_(paged) {
    // Starting the timer here makes the first CommitDue wait a full interval.
    lastCommit_ = Tick();
}

double CHistoryStore::NowOle() const {
    return env_.clock ? SystemTimeToDateTime(env_.clock->LocalTime()).value_or(0) : 0;
}

uint64_t CHistoryStore::Tick() const { return env_.clock ? env_.clock->TickMs() : 0; }

// Returns 0 on success and 1 on any failure. After a failure the database is closed and open_
// stays false.
int CHistoryStore::OpenFile(const char* createTable, const char* createIndex) {
    if (!CreateFolderPath(folder_)) return 1;
    try {
        db_.Open(FilePath());
    } catch (const sql::SqliteError&) {
        return 1;
    }
    try {
        // WAL: a batch is one append to the log, and a crash mid-commit leaves the
        // previous batches whole.
        db_.Exec("PRAGMA journal_mode=WAL;");
        db_.Exec("PRAGMA synchronous=NORMAL;");
        // The table and index are only created together. An existing table without its index is
        // left as it is.
        if (!db_.TableExists(table_)) {
            db_.Exec(createTable);
            db_.Exec(createIndex);
        }
        delete_ = db_.Prepare("delete from " + table_ + " WHERE REC_TIME<?");
        if (paged_) {
            older_ = db_.Prepare(OlderPageSql(table_.c_str()));
            newer_ = db_.Prepare(NewerPageSql(table_.c_str()));
        }
        Prepare();
    } catch (const sql::SqliteError&) {
        // Statements are finalized before Close, since SQLite will not close a connection that
        // still has prepared statements.
        FinalizeAll();
        db_.Close();
        return 1;
    }
    open_ = true;
    lastCommit_ = Tick();
    PurgeExpired();
    return 0;
}

void CHistoryStore::FinalizeAll() {
    FinalizeStatements();
    delete_.Finalize();
    older_.Finalize();
    newer_.Finalize();
}

bool CHistoryStore::CommitDue() {
    const uint64_t now = Tick();
    // Commits only once strictly more than the interval has passed: with an interval of 5, that is
    // more than 300000 ms. Without a clock, Tick stays 0 and a commit is never due.
    if (now - lastCommit_ <= uint64_t(opt_.interval) * 60000u) return false;
    lastCommit_ = now;
    return true;
}

void CHistoryStore::Commit() {
    if (!open_ || QueueSize() == 0) return;
    const int free = env_.freeSpace ? env_.freeSpace(folder_) : GetFolderFreeSpace(folder_);
    // When space is at 4 or below, the queued rows are discarded rather than kept, and the
    // storage-full callback receives storageWParam_.
    if (free <= 4) {
        ClearQueue();
        if (env_.storageFull) env_.storageFull(storageWParam_);
        return;
    }
    // An error beginning the transaction is not caught here and reaches the caller; CloseStore
    // catches it.
    db_.Exec("begin transaction;");
    try {
        InsertQueue();
        db_.Exec("commit transaction;");
    } catch (const sql::SqliteError&) {
        // The queue stays for the next commit; the failed batch leaves no rows.
        try {
            db_.Exec("rollback transaction;");
        } catch (const sql::SqliteError&) {
        }
        return;
    }
    ClearQueue();
}

void CHistoryStore::CloseStore() {
    if (!open_) return;
    try {
        // Commit errors are swallowed so that the statements and the connection still close.
        Commit();
    } catch (const sql::SqliteError&) {
    }
    FinalizeAll();
    try {
        db_.Close();
    } catch (const sql::SqliteError&) {
    }
    open_ = false;
}

// Deletes rows whose REC_TIME is strictly earlier. Errors are ignored, and Reset leaves the
// statement ready for reuse.
void CHistoryStore::DeleteBefore(double oleTime) {
    if (!open_) return;
    delete_.Bind(1, oleTime);
    try {
        delete_.Step();
    } catch (const sql::SqliteError&) {
    }
    delete_.Reset();
}

void CHistoryStore::PurgeExpired() {
    if (!open_ || opt_.keepTime <= 0) return;
    // For now = 45000.6 and keepTime 3, the cutoff is 45000 - 2 = 44998: today and the two days
    // before it remain.
    DeleteBefore(std::floor(NowOle()) - (opt_.keepTime - 1));
}

void CHistoryStore::DeleteOlderThan(int days) {
    if (!open_ || days < 0) return;
    Commit();  // rows still queued are the store's too
    // For now = 45000.6 and days 0, the cutoff is 45000.99998843, which removes everything up to
    // 23:59:59 today. With days 1 the cutoff falls at the end of yesterday.
    DeleteBefore(std::floor(NowOle()) - days + 86399.0 / 86400.0);
}

// Copies the database into folder under its own file name using SQLite's backup. An open store
// commits its queue first so the copy holds those rows. A closed store is opened from its file,
// and returns false if there is none. Errors go to the message callback and return false.
bool CHistoryStore::ExportFile(const std::string& folder) {
    std::string to = folder;
    // A separator is added only to a non-empty folder; an empty folder leaves the bare file name.
    if (!to.empty() && to.back() != '/') to += '/';
    to += fileName_;
    try {
        if (open_) {
            Commit();
            db_.BackupTo(to);
        } else {
            if (!FileExists(FilePath())) return false;
            sql::Database src;
            src.Open(FilePath());
            src.BackupTo(to);
        }
        return true;
    } catch (const sql::SqliteError& e) {
        if (env_.message) env_.message(FromUtf8(e.what()));
        return false;
    }
}

}  // namespace nd::rt
