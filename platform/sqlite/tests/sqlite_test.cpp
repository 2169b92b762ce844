/*
 * Tests the nd::sql wrapper on a fresh database file in a temporary folder. Bound values must read
 * back unchanged. Every failure must throw SqliteError with SQLite's own message and a nonzero
 * code. A backup taken through a second connection must hold only committed rows. Each test starts
 * from the fixture, which opens t.db and creates table T.
 */
#include "nd/sqlite.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "nd/test/tempdir.h"

namespace {

using nd::sql::Database;
using nd::sql::SqliteError;

class SqliteTest : public ::testing::Test {
protected:
    nd::test::TempDir dir_{"sqlite"};
    Database db_;
    void SetUp() override {
        db_.Open(dir_.File("t.db"));
        db_.Exec("create table T (ID integer primary key autoincrement, I INTEGER, D REAL, S TEXT)");
    }
};

TEST_F(SqliteTest, BoundValuesComeBackWholeThroughOneReusedStatement) {
    struct Row {
        int64_t i;
        double d;
        std::string s;
    };
    // The rows sit at the edges: both int64 limits, tiny and huge doubles, and an empty string.
    // The strings also include one with a quote and SQL punctuation, non-ASCII text, and one with
    // an embedded NUL that must come back with all three bytes.
    const Row rows[] = {{0, 0.0, ""},
                        {std::numeric_limits<int64_t>::min(), -1e-300, "a'b; drop table T;--"},
                        {65535, 46000.999988425923, "报警"},
                        {std::numeric_limits<int64_t>::max(), 1e300, std::string("x\0y", 3)}};
    auto ins = db_.Prepare("insert into T values (null, ?, ?, ?)");
    for (const Row& r : rows) {
        ins.Bind(1, r.i);
        ins.Bind(2, r.d);
        ins.Bind(3, r.s);
        EXPECT_FALSE(ins.Step());
        // Reset after each Step is what lets the same prepared statement run again for the next
        // row.
        ins.Reset();
    }
    auto sel = db_.Prepare("select I, D, S from T order by ID");
    for (const Row& r : rows) {
        ASSERT_TRUE(sel.Step());
        EXPECT_EQ(sel.Int(0), r.i);
        EXPECT_EQ(sel.Double(1), r.d);
        EXPECT_EQ(sel.Text(2), r.s);
    }
    EXPECT_FALSE(sel.Step());
    EXPECT_TRUE(db_.TableExists("T"));
    // The name, quote included, must match no table, so it is not read as SQL.
    EXPECT_FALSE(db_.TableExists("T' or '1'='1"));
}

TEST_F(SqliteTest, FailuresCarrySqlitesOwnText) {
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* text;
    };
    const Case cases[] = {
        {"exec", [&] { db_.Exec("select * from Missing"); }, "no such table: Missing"},
        {"prepare", [&] { db_.Prepare("selec 1"); }, "syntax error"},
        {"bind", [&] { db_.Prepare("select ?").Bind(2, int64_t(1)); }, "column index out of range"},
        {"step", [&] {
             db_.Exec("create table U (A INTEGER UNIQUE)");
             db_.Exec("insert into U values (1)");
             auto s = db_.Prepare("insert into U values (1)");
             s.Step();
         }, "UNIQUE constraint failed: U.A"},
        {"open", [&] { Database d; d.Open(dir_.File("no/such/folder/x.db")); }, "unable to open database file"},
    };
    // A case that throws nothing is a failure; one that throws must contain its expected text, and
    // each message names the case.
    for (const Case& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const SqliteError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.what << ": " << e.what();
            EXPECT_NE(e.Code(), 0) << c.what;
        }
    }
}

TEST_F(SqliteTest, BackupOfAWalDatabaseHoldsCommittedRowsOnly) {
    db_.Exec("pragma journal_mode=WAL");
    db_.Exec("insert into T values (null, 1, 1, 'a')");
    // The second row stays uncommitted in db_'s open transaction while another connection copies
    // the file, so the copy must count one row.
    db_.Exec("begin transaction;");
    db_.Exec("insert into T values (null, 2, 2, 'b')");
    Database other;
    other.Open(dir_.File("t.db"));
    other.BackupTo(dir_.File("copy.db"));
    db_.Exec("commit transaction;");
    Database copy;
    copy.Open(dir_.File("copy.db"));
    auto s = copy.Prepare("select count(*) from T");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.Int(0), 1);
}

}  // namespace
