/*
 * Database owns one connection and hands out Statements, each owning one prepared statement;
 * failing calls become a SqliteError with SQLite's result code and message. Statements must be
 * finalised before Close, because sqlite3_close refuses otherwise and Close then throws with the
 * handle kept. A moved-from or default Statement holds null, and finalising it does nothing.
 */
#include "nd/sqlite.h"

#include <sqlite3.h>

namespace nd::sql {

namespace {

[[noreturn]] void Throw(sqlite3* db, int rc) {
    // Without a connection, only the generic text for rc is available.
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw SqliteError(rc, text ? text : "SQLite failure");
}

}  // namespace

Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        Finalize();
        s_ = o.s_;
        o.s_ = nullptr;
    }
    return *this;
}

void Statement::Check(int rc) const {
    if (rc != SQLITE_OK) Throw(s_ ? sqlite3_db_handle(s_) : nullptr, rc);
}

void Statement::Bind(int index, int64_t v) { Check(sqlite3_bind_int64(s_, index, v)); }
void Statement::Bind(int index, double v) { Check(sqlite3_bind_double(s_, index, v)); }
void Statement::Bind(int index, std::string_view utf8) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the viewed buffer need not outlive
    // the call; the explicit length means no NUL terminator is needed.
    Check(sqlite3_bind_text(s_, index, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT));
}

bool Statement::Step() {
    if (!s_) throw SqliteError(SQLITE_MISUSE, "statement not prepared");
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3* db = sqlite3_db_handle(s_);
    // The message is copied before sqlite3_reset can change it.
    const std::string text = sqlite3_errmsg(db);
    sqlite3_reset(s_);  // a failed step leaves the statement usable again
    throw SqliteError(rc, text);
}

int Statement::ColumnCount() const { return sqlite3_column_count(s_); }
int64_t Statement::Int(int col) const { return sqlite3_column_int64(s_, col); }
double Statement::Double(int col) const { return sqlite3_column_double(s_, col); }
bool Statement::IsNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }
std::string Statement::Text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    // The byte count keeps embedded NULs, and a NULL column gives an empty string.
    return p ? std::string(p, size_t(sqlite3_column_bytes(s_, col))) : std::string();
}

void Statement::Reset() {
    if (s_) sqlite3_reset(s_);
}

void Statement::Finalize() {
    if (s_) sqlite3_finalize(s_);
    s_ = nullptr;
}

void Database::Fail(int rc) const { Throw(db_, rc); }

void Database::Open(const std::string& path) {
    Close();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 may return a handle even when it fails; its message is read first and
        // then the handle is closed.
        const std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw SqliteError(rc, text);
    }
    db_ = db;
}

void Database::Close() {
    if (!db_) return;
    const int rc = sqlite3_close(db_);
    // Fail throws before db_ is cleared, so the handle stays valid and Close can be retried once
    // the statements are finalised.
    if (rc != SQLITE_OK) Fail(rc);
    db_ = nullptr;
}

void Database::Exec(const std::string& sql) {
    if (!db_) throw SqliteError(SQLITE_MISUSE, "database not open");
    char* err = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The message from sqlite3_exec is preferred over the connection's, and it must be freed
        // with sqlite3_free.
        const std::string text = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw SqliteError(rc, text);
    }
}

bool Database::TableExists(std::string_view table) {
    Statement s = Prepare("select count(*) from sqlite_master where type='table' and name=?");
    s.Bind(1, table);
    // count(*) always yields one row, so the answer rests on whether the count is positive.
    return s.Step() && s.Int(0) > 0;
}

Statement Database::Prepare(std::string_view sql) {
    if (!db_) throw SqliteError(SQLITE_MISUSE, "database not open");
    sqlite3_stmt* s = nullptr;
    // Only the first statement in sql is compiled; any text after it is ignored.
    const int rc = sqlite3_prepare_v2(db_, sql.data(), int(sql.size()), &s, nullptr);
    if (rc != SQLITE_OK) Fail(rc);
    return Statement(s);
}

int64_t Database::LastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }
int Database::Changes() const { return db_ ? sqlite3_changes(db_) : 0; }

void Database::Checkpoint() {
    if (!db_) return;
    // TRUNCATE also resets the log file to zero bytes after copying it back.
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(rc);
}

void Database::BackupTo(const std::string& path) {
    if (!db_) throw SqliteError(SQLITE_MISUSE, "database not open");
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", db_, "main");
        if (b) {
            // -1 copies all pages in one step; SQLITE_DONE means the copy is complete and becomes
            // OK.
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        } else {
            // A failed backup_init records its error on the destination connection, so the code is
            // read from there.
            rc = sqlite3_errcode(dest);
        }
    }
    if (rc != SQLITE_OK) {
        const std::string text = dest ? sqlite3_errmsg(dest) : sqlite3_errstr(rc);
        sqlite3_close(dest);
        throw SqliteError(rc, text);
    }
    sqlite3_close(dest);
}

}  // namespace nd::sql
