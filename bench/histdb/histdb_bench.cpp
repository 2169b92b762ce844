// The history stores against a raw SQLite loop: batched inserts, a large commit, pages
// over a million rows, the data-record history query and a raise at a full current list.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "nd/datetime.h"
#include "nd/process/AlarmDB.h"
#include "nd/process/RealDB.h"  // the alarm kind bits
#include "nd/process/DataRecDB.h"
#include "nd/test/tempdir.h"

namespace {

using namespace nd::rt;

// A clock the benchmarks move by hand. ole is a date in days, used as the start for row times one
// second apart (i / 86400.0). tick is in milliseconds and is bumped before each flush.
class BenchClock final : public IClock {
public:
    double ole = 46157.5;
    uint64_t tick = 1000;
    nd::SYSTEMTIME LocalTime() const override { return *nd::DateTimeToSystemTime(ole); }
    int64_t UnixSeconds() const override { return 0; }
    uint64_t TickMs() const override { return tick; }
};

// Folder owns the clock, so the pointer Env hands out stays valid only while the Folder lives.
struct Folder {
    nd::test::TempDir dir{"histbench"};
    BenchClock clock;
    // The constructor writes a project file whose AlarmOpt attributes come from alarmOpt. By
    // default history saving is on and the current list holds 1,000.
    explicit Folder(const std::string& alarmOpt = "SaveToFile=\"1\" RTBufCount=\"1000\"") {
        std::filesystem::create_directories(dir.Path() + "/prj");
        dir.Write("prj/project.ndeprj", "<?xml version=\"1.0\"?>\n<XML_OBJ_STORE><VarLogOpt SaveToFile=\"1\"/>"
                                        "<AlarmOpt " + alarmOpt + "/></XML_OBJ_STORE>\n");
    }
    HistoryEnv Env() {
        HistoryEnv e;
        e.projectDir = dir.Path() + "/prj/";
        e.dataDir = dir.Path() + "/data/";
        e.clock = &clock;
        // Every path reports the same free space of 50.
        e.freeSpace = [](const std::string&) { return 50; };
        return e;
    }
};

// A high-alarm raise on variable 18 + i % 1000, so i = 1234 uses variable 252. Its value is i,
// checked against limit 20.
AlarmRecord Raise(int i, double t) {
    AlarmRecord r;
    r.eventType = kAlarmRaise, r.var = uint16_t(18 + i % 1000), r.priority = 1, r.group = 1, r.alarmType = kAlmH;
    r.alarmTime = r.recTime = t;
    r.value = i, r.limit = 20;
    return r;
}

constexpr int kBatch = 100;

// CAlarmDB: state.range(0) raises queued and written in one commit per iteration; 100 is
// the raw loop's batch, 60,000 a large commit on the UI thread.
void BM_AlarmStoreCommit(benchmark::State& state) {
    Folder f;
    CAlarmDB a(f.Env(), [] { return 1; });
    if (a.Open() != 0) return state.SkipWithError("open");
    a.SetRecording(true);
    const int batch = int(state.range(0));
    int i = 0;
    for (auto _ : state) {
        // Rows are one second apart in both alarm and record time.
        for (int k = 0; k < batch; ++k, ++i) a.AddAlarm(Raise(i, f.clock.ole + i / 86400.0));
        // Each iteration moves the tick by 60,001 ms before OnTimer, the same step every flush in
        // this file uses.
        f.clock.tick += 60'001;
        a.OnTimer();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
}
BENCHMARK(BM_AlarmStoreCommit)->Arg(kBatch)->Unit(benchmark::kMicrosecond);
// Fixed at five iterations, each queuing 60,000 raises.
BENCHMARK(BM_AlarmStoreCommit)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The reference: the same rows into the same table, WAL, synchronous NORMAL, batch 100.
void BM_RawSqliteInsertBatch(benchmark::State& state) {
    nd::test::TempDir dir("histraw");
    sqlite3* db = nullptr;
    sqlite3_open((dir.Path() + "/raw.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "CREATE TABLE TABALARM (AUTO_ID integer PRIMARY KEY autoincrement, EVENT_TYPE INTEGER, VAR_ID INTEGER,"
                 " PRI INTEGER, GROUP_ID INTEGER, OPERATE_ID INTEGER, ALARM_TYPE INTEGER, ALARM_TIME REAL,"
                 " REC_TIME REAL, VAR_VALUE REAL, OLD_VALUE REAL, LIMIT_VALUE REAL, DEV_TARGET REAL);"
                 "CREATE INDEX idx ON TABALARM(REC_TIME)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    // Prepared once and reused: each row binds, steps and resets.
    sqlite3_prepare_v2(db, "insert into TABALARM values (null, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);", -1, &s, nullptr);
    int i = 0;
    const double t0 = 46157.5;
    for (auto _ : state) {
        sqlite3_exec(db, "begin transaction;", nullptr, nullptr, nullptr);
        for (int k = 0; k < kBatch; ++k, ++i) {
            const AlarmRecord r = Raise(i, t0 + i / 86400.0);
            // The six integer columns bind to parameters 1 to 6 and the six reals to 7 to 12, in
            // table order after AUTO_ID. The null in the statement makes SQLite assign AUTO_ID.
            const int ints[] = {r.eventType, r.var, r.priority, r.group, r.op, r.alarmType};
            const double dbl[] = {r.alarmTime, r.recTime, r.value, r.oldValue, r.limit, r.devTarget};
            for (int p = 0; p < 6; ++p) sqlite3_bind_int64(s, p + 1, ints[p]);
            for (int p = 0; p < 6; ++p) sqlite3_bind_double(s, p + 7, dbl[p]);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_exec(db, "commit transaction;", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
}
BENCHMARK(BM_RawSqliteInsertBatch)->Unit(benchmark::kMicrosecond);

// Pages over 1,000,000 rows.
class Million : public benchmark::Fixture {
public:
    static Folder& F() {
        static Folder f;
        return f;
    }
    static CAlarmDB& Store() {
        // Built once, on the first call, and shared by both page arguments. Store() is called
        // before the timing loop, so the million inserts are not timed.
        static std::unique_ptr<CAlarmDB> a = [] {
            auto s = std::make_unique<CAlarmDB>(F().Env(), [] { return 1; });
            s->Open();
            s->SetRecording(true);
            // Row i is stamped i seconds after the start.
            for (int i = 0; i < 1'000'000; ++i) s->AddAlarm(Raise(i, F().clock.ole + i / 86400.0));
            F().clock.tick += 60'001;
            s->OnTimer();
            return s;
        }();
        return *a;
    }
};

// From the middle of the table: state.range(0) 1 for the older page, 0 for the newer.
BENCHMARK_DEFINE_F(Million, Page)(benchmark::State& state) {
    CAlarmDB& a = Store();
    const AlarmFilter all{0xFFFF, 0xFFFF, 0, 0};
    // The time of row 500,000.
    const double middle = F().clock.ole + 500'000 / 86400.0;
    const bool older = state.range(0) == 1;
    std::vector<AlarmRecord> out;
    for (auto _ : state) {
        out.clear();
        if (older) a.QueryBefore({middle, kCursorNewest}, all, out);
        else a.QueryAfter({middle, kCursorOldest}, all, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Only the last round's page is checked against the store's page size.
    if (out.size() != size_t(CAlarmDB::kPageKeep)) state.SkipWithError("not a full page");
}
BENCHMARK_REGISTER_F(Million, Page)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// 2,000 rows of one variable among 20 variables' records.
void BM_HistoryQuery2000(benchmark::State& state) {
    Folder f;
    CDataRecDB d(f.Env(), [] { return 1; });
    if (d.Open() != 0) return state.SkipWithError("open");
    d.SetRecording(true);
    const double t0 = f.clock.ole;
    // Rows cycle through variables 18 to 37, one second apart, so all 60,000 fall inside the
    // one-day window queried below.
    for (int i = 0; i < 60'000; ++i) d.AddRecord(uint16_t(18 + i % 20), t0 + i / 86400.0, i);
    f.clock.tick += 60'001;
    d.OnTimer();
    std::vector<DataRecRecord> out;
    for (auto _ : state) {
        out.clear();
        d.QueryHistory(18, t0, t0 + 1, out);
        benchmark::DoNotOptimize(out.data());
    }
    if (out.size() != 2000) state.SkipWithError("not 2000 rows");
}
BENCHMARK(BM_HistoryQuery2000)->Unit(benchmark::kMillisecond);

// One raise into a full current list of 1,000 (no history file).
void BM_AddAlarmAtRTBufCount1000(benchmark::State& state) {
    Folder f("SaveToFile=\"0\" RTBufCount=\"1000\"");
    CAlarmDB a(f.Env(), [] { return 1; });
    a.Open();
    int i = 0;
    // Fills the current list to 1,000 before timing, with every raise at the same time.
    for (; i < 1000; ++i) a.AddAlarm(Raise(i, f.clock.ole));
    // Each timed raise arrives at a full list; the check afterwards expects the list still holds
    // 1,000.
    for (auto _ : state) a.AddAlarm(Raise(i++, f.clock.ole));
    if (a.Current().size() != 1000) state.SkipWithError("list not full");
}
BENCHMARK(BM_AddAlarmAtRTBufCount1000);

}  // namespace
