// The alarm, event and data-record histories, read back through the sqlite3 program.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

#include "histdb_fixture.h"
#include "nd/files.h"
#include "nd/process/AlarmDB.h"
#include "nd/process/RealDB.h"  // the alarm kind bits
#include "nd/process/DataRecDB.h"
#include "nd/process/EventDB.h"
#include "nd/runtime/RtHelpers.h"

namespace {

using namespace nd::rt;
using histdb::Cli;
using histdb::CliCount;
using histdb::Ole;

// Alarm options for most tests. The RTBufCount of 3 is what pushes the oldest raise out of the
// current list in CurrentListFollowsRaisesAcknowledgementsAndRecoveries.
const char* kOn = "SaveToFile=\"1\" RTBufCount=\"3\"";

class HistDb : public ::testing::Test, public histdb::Folders {
protected:
    // The definitions count is returned by the callback. A count of 0 means the alarm store makes
    // no file. EXPECT rather than ASSERT lets a failed open go on with a closed store.
    std::unique_ptr<CAlarmDB> Alarms(int definitions = 1) {
        auto a = std::make_unique<CAlarmDB>(Env(), [definitions] { return definitions; });
        EXPECT_EQ(a->Open(), 0);
        a->SetRecording(true);
        return a;
    }
    std::unique_ptr<CDataRecDB> DataRecs(int groups = 1) {
        auto d = std::make_unique<CDataRecDB>(Env(), [groups] { return groups; });
        EXPECT_EQ(d->Open(), 0);
        d->SetRecording(true);
        return d;
    }
    // The event store takes no count callback and gets no SetRecording call. The test at 421 shows
    // it queues whenever its file is open.
    std::unique_ptr<CEventDB> Events() {
        auto e = std::make_unique<CEventDB>(Env());
        EXPECT_EQ(e->Open(), 0);
        return e;
    }
    // Default options: alarms with kOn, and both intervals set to one minute.
    void SetUp() override { Options(kOn, "1", "SaveToFile=\"1\"", "1"); }
};

// The priority is fixed at 1. recTime 0 is the default unless a test needs a real time.
AlarmRecord Alarm(uint16_t event, uint16_t var, uint16_t type, double recTime = 0, uint16_t group = 1) {
    AlarmRecord r;
    r.eventType = event, r.var = var, r.alarmType = type, r.recTime = recTime, r.group = group, r.priority = 1;
    return r;
}

TEST_F(HistDb, FilesHoldTheExactTableAndIndexTexts) {
    auto a = Alarms();
    auto e = Events();
    auto d = DataRecs();
    // The stores are closed so the sqlite3 program reads finished files.
    a->Close(), e->Close(), d->Close();
    struct Case {
        const char* file;
        const char* table;
        std::string create;
    };
    // The CREATE texts are compared character for character. The alarm table separates columns
    // with five tabs, the event table with six tabs and two spaces, and the data table with four
    // tabs.
    const std::string t5(5, '\t'), t6 = std::string(6, '\t') + "  ", t4(4, '\t');
    const Case cases[] = {
        {"ndalarm.db", "TABALARM",
         "CREATE TABLE TABALARM (" + t5 + "AUTO_ID      integer PRIMARY KEY autoincrement," + t5 +
             "EVENT_TYPE   INTEGER," + t5 + "VAR_ID       INTEGER," + t5 + "PRI          INTEGER," + t5 +
             "GROUP_ID     INTEGER," + t5 + "OPERATE_ID   INTEGER," + t5 + "ALARM_TYPE   INTEGER," + t5 +
             "ALARM_TIME   REAL," + t5 + "REC_TIME     REAL," + t5 + "VAR_VALUE    REAL," + t5 +
             "OLD_VALUE    REAL," + t5 + "LIMIT_VALUE  REAL," + t5 + "DEV_TARGET   REAL)"},
        {"ndevent.db", "TABEVENT",
         "CREATE TABLE TABEVENT (" + t6 + "AUTO_ID      integer PRIMARY KEY autoincrement," + t6 +
             "EVENT_TYPE   INTEGER," + t6 + "VAR_ID       INTEGER," + t6 + "OPERATE_ID   INTEGER," + t6 +
             "FIELD_TYPE   INTEGER," + t6 + "REC_TIME     REAL," + t6 + "VAR_VALUE    REAL," + t6 +
             "OLD_VALUE    REAL)"},
        {"nddatarec.db", "TABVARREC",
         "CREATE TABLE TABVARREC (" + t4 + "AUTO_ID    integer PRIMARY KEY autoincrement," + t4 +
             "VAR_ID     INTEGER," + t4 + "VAR_VALUE  REAL," + t4 + "REC_TIME   REAL" + t4 + ")"},
    };
    for (const Case& c : cases) {
        const std::string file = Data() + c.file;
        EXPECT_EQ(Cli(file, std::string("select sql from sqlite_master where name='") + c.table + "';"),
                  c.create + "\n")
            << c.file;
        // The query lists every index in the file, so a second index would also fail the check.
        EXPECT_EQ(Cli(file, "select sql from sqlite_master where type='index';"),
                  std::string("CREATE INDEX idx ON ") + c.table + "(REC_TIME)\n")
            << c.file;
        EXPECT_EQ(Cli(file, "pragma integrity_check;"), "ok\n") << c.file;
    }
    std::vector<uint8_t> bytes;
    // RecPath.xml is read as 16-bit units in host byte order. Dividing the size by 2 drops an odd
    // trailing byte. The units are then converted to UTF-8, and each kind element must name the
    // data folder.
    ASSERT_TRUE(nd::ReadWholeFile(Project() + "RecPath.xml", bytes));
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    const std::string rec = nd::ToUtf8(units);
    for (const char* kind : {"alarm", "event", "data"})
        EXPECT_NE(rec.find(std::string("<") + kind + ">" + Data() + "</"), std::string::npos) << kind << rec;
}

TEST_F(HistDb, StoresThatHaveNothingToKeepMakeNoFile) {
    struct Case {
        const char* what;
        std::string alarmOpt, logOpt;
        int definitions, groups;
        std::set<std::string> files;
    };
    const Case cases[] = {
        {"everything on", kOn, "SaveToFile=\"1\"", 1, 1, {"ndalarm.db", "ndevent.db", "nddatarec.db"}},
        {"no data logging groups", kOn, "SaveToFile=\"1\"", 1, 0, {"ndalarm.db", "ndevent.db"}},
        {"no alarm definitions", kOn, "SaveToFile=\"1\"", 0, 1, {"ndevent.db", "nddatarec.db"}},
        {"SaveToFile 0", "SaveToFile=\"0\"", "SaveToFile=\"0\"", 1, 1, {}},
        {"options missing", "", "", 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The interval attributes are empty here. Only whether a file appears is checked.
        Options(c.alarmOpt, "", c.logOpt, "");
        // The temporary folder outlives each case, so files from the previous case are removed
        // first.
        for (const char* f : {"ndalarm.db", "ndevent.db", "nddatarec.db"}) std::remove((Data() + f).c_str());
        CAlarmDB a(Env(), [&] { return c.definitions; });
        CEventDB e(Env());
        CDataRecDB d(Env(), [&] { return c.groups; });
        EXPECT_EQ(a.Open(), 0);
        EXPECT_EQ(d.Open(), 0);
        EXPECT_EQ(e.Open(), 0);
        e.AddEvent({kEvStart, 0, 0, 0, clock.ole, 0, 0});
        // The count in the set is 1 or 0. That matches one queued event when the event file is
        // expected and none when it is not.
        EXPECT_EQ(e.Queued(), c.files.count("ndevent.db"));  // a closed event store queues nothing
        a.Close(), e.Close(), d.Close();
        std::set<std::string> have;
        for (const char* f : {"ndalarm.db", "ndevent.db", "nddatarec.db"})
            if (nd::FileExists(Data() + f)) have.insert(f);
        EXPECT_EQ(have, c.files);
    }
}

TEST_F(HistDb, AFolderThatCannotHoldTheFileFailsTheOpenAndLeavesTheStoreClosed) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"the data folder is a file", [&] { dir.Write("data", "x"); }},
        {"the database is a folder", [&] {
             for (const char* f : {"ndalarm.db", "ndevent.db", "nddatarec.db"})
                 std::filesystem::create_directories(Data() + f);
         }},
        {"the database is not one", [&] {
             std::filesystem::create_directories(Data());
             for (const char* f : {"ndalarm.db", "ndevent.db", "nddatarec.db"})
                 dir.Write(std::string("data/") + f, std::string(4096, 'x'));
         }},
    };
    for (const Case& c : cases) {
        // Each case starts with no data folder at all.
        std::filesystem::remove_all(dir.File("data"));
        c.spoil();
        CAlarmDB a(Env(), [] { return 1; });
        CEventDB e(Env());
        CDataRecDB d(Env(), [] { return 1; });
        // Open returns 1 when the file cannot be opened or made.
        EXPECT_EQ(a.Open(), 1) << c.what;
        EXPECT_EQ(e.Open(), 1) << c.what;
        EXPECT_EQ(d.Open(), 1) << c.what;
        EXPECT_FALSE(a.IsOpen() || e.IsOpen() || d.IsOpen()) << c.what;
        // After the failed opens, every call below must still return normally. The current alarm
        // list works, but nothing is queued and queries return nothing.
        a.SetRecording(true), d.SetRecording(true);
        a.AddAlarm(Alarm(1, 20, kAlmH));
        e.AddEvent({kEvStart, 0, 0, 0, clock.ole, 0, 0});
        d.AddRecord(20, clock.ole, 1);
        EXPECT_EQ(a.Current().size(), 1u) << "the current list works without the store";
        EXPECT_EQ(a.Queued() + e.Queued() + d.Queued(), 0u) << c.what;
        std::vector<DataRecRecord> out;
        d.QueryHistory(20, 0, 1e6, out);
        a.PurgeExpired(), e.DeleteOlderThan(0), a.Close(), e.Close(), d.Close();
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(HistDb, CurrentListFollowsRaisesAcknowledgementsAndRecoveries) {
    auto a = Alarms();
    using V = std::vector<std::pair<uint16_t, uint16_t>>;  // (event, var) of the current list
    struct Step {
        AlarmRecord in;
        V current;
    };
    // A raise is matched by var and alarm type. The kAlmL acknowledgement of var 22 leaves its
    // kAlmH raise in place. The recovery of var 23 removes its raise directly.
    const Step steps[] = {
        {Alarm(1, 20, kAlmH), {{1, 20}}},
        {Alarm(1, 21, kAlmH), {{1, 20}, {1, 21}}},
        {Alarm(1, 22, kAlmH), {{1, 20}, {1, 21}, {1, 22}}},
        {Alarm(1, 23, kAlmH), {{1, 21}, {1, 22}, {1, 23}}},  // RTBufCount 3: the oldest goes
        {Alarm(4, 21, kAlmH), {{1, 22}, {1, 23}, {4, 21}}},  // the acknowledgement replaces its raise at the end
        {Alarm(4, 22, kAlmL), {{1, 22}, {1, 23}, {4, 21}, {4, 22}}},  // another alarm type: the raise stays
        {Alarm(2, 21, kAlmH), {{1, 22}, {1, 23}, {4, 22}}},  // the recovery removes the acknowledgement
        {Alarm(2, 23, kAlmH), {{1, 22}, {4, 22}}},
    };
    size_t queued = 0;
    for (const Step& s : steps) {
        a->AddAlarm(s.in);
        V got;
        for (const AlarmRecord& r : a->Current()) got.emplace_back(r.eventType, r.var);
        EXPECT_EQ(got, s.current) << "after event " << s.in.eventType << " of " << s.in.var;
        // Each AddAlarm queues exactly one row, whatever it does to the current list.
        EXPECT_EQ(a->Queued(), ++queued);
    }
    a->SetRecording(false);
    a->AddAlarm(Alarm(1, 30, kAlmH));
    EXPECT_EQ(a->Queued(), queued) << "recording off queues nothing";
}

TEST_F(HistDb, BatchesReachTheTableAfterIntervalOnly) {
    // The data and event interval is two minutes; the alarm interval stays at one.
    Options(kOn, "1", "SaveToFile=\"1\"", "2");
    auto a = Alarms();
    auto e = Events();
    auto d = DataRecs();
    const std::string files[] = {Data() + "ndalarm.db", Data() + "ndevent.db", Data() + "nddatarec.db"};
    const char* tables[] = {"TABALARM", "TABEVENT", "TABVARREC"};
    auto add = [&] {
        a->AddAlarm(Alarm(1, 20, kAlmH, clock.ole));
        e->AddEvent({kEvLogOn, 0, 3, 0, clock.ole, 0, 0});
        d->AddRecord(20, clock.ole, 1.5);
    };
    struct Step {
        uint64_t advanceMs;
        int added;
        int rows[3];
    };
    // Trace from tick 1000: after two steps of 30 s, 60000 ms have passed, which is not more than
    // the interval, so nothing is written. One more millisecond gives 60001, and the alarms write
    // 2 rows. At 120001 ms the others write 3 rows, while the alarms, only 60000 ms after their
    // last write, stay at 2. At 180002 ms the third alarm row is written.
    const Step steps[] = {
        {30'000, 1, {0, 0, 0}},  {30'000, 1, {0, 0, 0}},  // exactly one minute: not more than Interval
        {1, 0, {2, 0, 0}},                               // more than the alarm store's minute
        {60'000, 1, {2, 3, 3}},                          // more than the others' two minutes
        {60'001, 0, {3, 3, 3}},
    };
    for (const Step& s : steps) {
        clock.Advance(s.advanceMs);
        for (int i = 0; i < s.added; ++i) add();
        a->OnTimer(), e->OnTimer(), d->OnTimer();
        // CliCount reads each file while its store is still open, so it sees committed rows only.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(CliCount(files[k], tables[k]), s.rows[k]) << tables[k] << " at " << clock.tick;
    }
}

TEST_F(HistDb, CloseWritesWhatIsQueuedEvenWithRecordingOff) {
    auto a = Alarms();
    auto d = DataRecs();
    a->AddAlarm(Alarm(1, 20, kAlmH, clock.ole));
    d->AddRecord(20, clock.ole, 2.5);
    // Recording is turned off after the rows were queued. Close must still write both.
    a->SetRecording(false);
    d->SetRecording(false);
    a->Close();
    d->Close();
    EXPECT_FALSE(a->IsOpen());
    EXPECT_FALSE(d->IsOpen());
    EXPECT_EQ(CliCount(Data() + "ndalarm.db", "TABALARM"), 1);
    EXPECT_EQ(CliCount(Data() + "nddatarec.db", "TABVARREC"), 1);
    // Closed means closed: the write-ahead log is gone, so the file alone is the database.
    EXPECT_FALSE(nd::FileExists(Data() + "ndalarm.db-wal"));
}

TEST_F(HistDb, ExportIsACompleteDatabaseTheCliOpens) {
    auto a = Alarms();
    auto e = Events();
    for (int i = 0; i < 10; ++i) a->AddAlarm(Alarm(1, uint16_t(20 + i), kAlmH, clock.ole));
    a->OnTimer();  // not yet due: the rows are still queued
    e->AddEvent({kEvStart, 0, 0, 0, clock.ole, 0, 0});
    const std::string out = dir.Path() + "/export";
    ASSERT_TRUE(CreateFolderPath(out + "/"));
    struct Case {
        CHistoryStore* store;
        const char* file;
        const char* table;
        int rows;
    };
    const Case cases[] = {{a.get(), "ndalarm.db", "TABALARM", 10}, {e.get(), "ndevent.db", "TABEVENT", 1}};
    for (const Case& c : cases) {
        // The export holds all 10 alarm rows even though none were due for writing. The queue
        // therefore reaches the copy, and the store stays open.
        ASSERT_TRUE(c.store->ExportFile(out)) << c.file;
        EXPECT_TRUE(c.store->IsOpen()) << c.file;
        EXPECT_EQ(Cli(out + "/" + c.file, "pragma integrity_check;"), "ok\n");
        EXPECT_EQ(CliCount(out + "/" + c.file, c.table), c.rows) << c.file;
    }
    // The store keeps recording after the export. Close writes this row next to the 10, giving 11.
    a->AddAlarm(Alarm(1, 40, kAlmH, clock.ole));  // still recording after the export
    a->Close();
    EXPECT_EQ(CliCount(Data() + "ndalarm.db", "TABALARM"), 11);
}

TEST_F(HistDb, DeletionKeepsWholeDaysByRecordTime) {
    // Alarms keep 1 day and data keeps 3 days.
    Options(std::string(kOn) + " KeepTime=\"1\"", "1", "SaveToFile=\"1\" KeepTime=\"3\"", "1");
    // The stamps below lie around this day, D: one just before D-2 begins, three on D-2 (00:00:00,
    // 23:59:58 and 23:59:59), one on D-1, and two on D.
    clock.ole = Ole(2026, 5, 15, 10, 0, 0);
    auto a = Alarms();
    auto d = DataRecs();
    const double stamps[] = {Ole(2026, 5, 12, 23, 59, 59), Ole(2026, 5, 13, 0, 0, 0),  Ole(2026, 5, 13, 23, 59, 58),
                             Ole(2026, 5, 13, 23, 59, 59), Ole(2026, 5, 14, 23, 59, 59), Ole(2026, 5, 15, 0, 0, 0),
                             Ole(2026, 5, 15, 23, 59, 59)};
    auto fill = [&] {
        for (double t : stamps) a->AddAlarm(Alarm(1, 20, kAlmH, t)), d->AddRecord(20, t, t);
        a->Close(), d->Close();
        // Reopening runs the purge once. Close first writes the queued rows, so the purge sees
        // them all.
        a = Alarms(), d = DataRecs();  // opening purges once
    };
    const std::string af = Data() + "ndalarm.db", df = Data() + "nddatarec.db";
    struct Case {
        const char* what;
        std::function<void()> act;
        int alarmRows, dataRows;
    };
    // DeleteOlderThan(n) keeps rows from 23:59:59 of day D-n. With n = 2 it removes the two
    // earlier D-2 rows and leaves 4. With n = 0 only the D 23:59:59 row survives in each table.
    const Case cases[] = {
        // KeepTime 1: today only; KeepTime 3: from 13 May 00:00.
        {"purge at open", [&] { fill(); }, 2, 6},
        {"purge again", [&] { a->PurgeExpired(), d->PurgeExpired(); }, 2, 6},
        {"DeleteOlderThan(2) on 15 May", [&] { d->DeleteOlderThan(2); }, 2, 4},
        {"negative days delete nothing", [&] { d->DeleteOlderThan(-1); }, 2, 4},
        {"DeleteOlderThan(0): up to today 23:59:59", [&] { a->DeleteOlderThan(0), d->DeleteOlderThan(0); }, 1, 1},
    };
    for (const Case& c : cases) {
        c.act();
        EXPECT_EQ(CliCount(af, "TABALARM"), c.alarmRows) << c.what;
        EXPECT_EQ(CliCount(df, "TABVARREC"), c.dataRows) << c.what;
    }
}

TEST_F(HistDb, HistoryQueryGivesTheOldest2000OfTheRange) {
    auto d = DataRecs();
    const double t0 = Ole(2026, 5, 15);
    // Var 20 gets 3000 rows one second apart, each with its index as value. Var 21 gets 50 rows.
    for (int i = 0; i < 3000; ++i) d->AddRecord(20, t0 + i / 86400.0, i);
    for (int i = 0; i < 50; ++i) d->AddRecord(21, t0 + i / 86400.0, -i);
    // Reopening makes the query read the file rather than the queue.
    d->Close();
    d = DataRecs();
    std::vector<DataRecRecord> out;
    d->QueryHistory(20, t0, t0 + 1, out);
    ASSERT_EQ(out.size(), 2000u);
    // The cap is 2000 rows, taken from the oldest end in time order, so value i sits at index i.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i].value, double(i));
    out.clear();
    // Rows at seconds 10 to 19 match. The row at second 20 is excluded.
    d->QueryHistory(21, t0 + 10 / 86400.0, t0 + 20 / 86400.0, out);  // from inclusive, to exclusive
    EXPECT_EQ(out.size(), 10u);
}

TEST_F(HistDb, StorageFullDropsTheQueueAndTellsTheFrameWhichStore) {
    auto a = Alarms();
    auto e = Events();
    auto d = DataRecs();
    struct Case {
        std::function<void()> add;
        CHistoryStore* store;
        std::function<size_t()> queued;
        const char* table;
        int wParam;
    };
    // The last field is the value each store passes to storageFull: 1 for alarms, 2 for events and
    // 0 for data.
    const Case cases[] = {
        {[&] { a->AddAlarm(Alarm(1, 20, kAlmH, clock.ole)); }, a.get(), [&] { return a->Queued(); }, "TABALARM", 1},
        {[&] { e->AddEvent({kEvLogOn, 0, 1, 0, clock.ole, 0, 0}); }, e.get(), [&] { return e->Queued(); }, "TABEVENT", 2},
        {[&] { d->AddRecord(20, clock.ole, 1); }, d.get(), [&] { return d->Queued(); }, "TABVARREC", 0},
    };
    // With 4 free, the write is refused: the queue is dropped and each store reports once, in
    // OnTimer order. With 5 free, the write goes ahead and nothing is reported.
    for (int free : {4, 5}) {
        freeSpace = free;
        storageFull.clear();
        for (const Case& c : cases) c.add();
        clock.Advance(60'001);
        a->OnTimer(), e->OnTimer(), d->OnTimer();
        for (const Case& c : cases) {
            EXPECT_EQ(c.queued(), 0u) << c.table << " free " << free;
            // At 5 free only the second round's row is stored, because the first round's row was
            // dropped.
            EXPECT_EQ(CliCount(c.store->FilePath(), c.table), free == 4 ? 0 : 1) << c.table;
        }
        const std::vector<int> told = free == 4 ? std::vector<int>{1, 2, 0} : std::vector<int>{};
        EXPECT_EQ(storageFull, told);
    }
}

}  // namespace
