// A thin C++ layer over SQLite's C API: a database, prepared statements with numbered
// parameters, and failures as exceptions that carry SQLite's own message text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace nd::sql {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

class Statement {
public:
    Statement() = default;
    Statement(Statement&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { Finalize(); }

    bool Prepared() const { return s_ != nullptr; }
    // Parameters are numbered from 1.
    void Bind(int index, int64_t v);
    void Bind(int index, int v) { Bind(index, int64_t(v)); }
    void Bind(int index, double v);
    void Bind(int index, std::string_view utf8);  // copied by SQLite
    // True while a row is ready; false when the statement is done.
    bool Step();
    // Columns of the current row, numbered from 0.
    int ColumnCount() const;
    int64_t Int(int col) const;
    double Double(int col) const;
    std::string Text(int col) const;
    bool IsNull(int col) const;
    void Reset();  // bindings stay
    void Finalize();

private:
    friend class Database;
    explicit Statement(sqlite3_stmt* s) : s_(s) {}
    void Check(int rc) const;
    sqlite3_stmt* s_ = nullptr;
};

class Database {
public:
    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database() { Close(); }

    // Opens or creates the file (UTF-8 path).
    void Open(const std::string& path);
    bool IsOpen() const { return db_ != nullptr; }
    // Statements must be finalised first; a close SQLite refuses raises.
    void Close();
    void Exec(const std::string& sql);
    bool TableExists(std::string_view table);
    Statement Prepare(std::string_view sql);
    int64_t LastInsertRowId() const;
    int Changes() const;
    // Moves the write-ahead log into the database file (no-op in other journal modes).
    void Checkpoint();
    // A consistent copy of the whole database into a new file through SQLite's backup.
    void BackupTo(const std::string& path);
    sqlite3* Handle() const { return db_; }

private:
    [[noreturn]] void Fail(int rc) const;
    sqlite3* db_ = nullptr;
};

}  // namespace nd::sql
