// Paging through the alarm and event histories when many rows share one record time.
#include <gtest/gtest.h>

#include <memory>

#include "histdb_fixture.h"
#include "nd/process/AlarmDB.h"
#include "nd/process/RealDB.h"  // the alarm kind bits
#include "nd/process/EventDB.h"

namespace {

using namespace nd::rt;

class HistPage : public ::testing::Test, public histdb::Folders {
protected:
    // Both option sections get SaveToFile and an Interval of one minute.
    void SetUp() override { Options("SaveToFile=\"1\"", "1", "SaveToFile=\"1\"", "1"); }
};

TEST_F(HistPage, AThousandAlarmsOfOneSecondComeOnceEachBothWays) {
    // One alarm definition, so the store keeps a file.
    CAlarmDB a(Env(), [] { return 1; });
    ASSERT_EQ(a.Open(), 0);
    a.SetRecording(true);
    const double second = clock.ole;
    const int n = 1000;
    // Stamped in three runs: before, at and after the second the window pages from.
    for (int i = 0; i < n; ++i) {
        AlarmRecord r;
        r.eventType = kAlarmRaise, r.var = uint16_t(i + 1), r.alarmType = kAlmH, r.priority = 1;
        // One second is 1/86400 of a day. Vars 1 to 100 fall one second before, 101 to 900 on the
        // second itself, and 901 to 1000 one second after.
        r.recTime = i < 100 ? second - 1.0 / 86400 : i < 900 ? second : second + 1.0 / 86400;
        a.AddAlarm(r);
    }
    // Closing writes the queued rows to the file, and reopening makes the queries read them from
    // the table.
    a.Close();
    ASSERT_EQ(a.Open(), 0);
    // Full event and type masks with priority and group 0. The filter cases in
    // AlarmPagesKeepWhatPassesTheFilter show that these values let every row through.
    const AlarmFilter all{0xFFFF, 0xFFFF, 0, 0};
    struct Case {
        const char* what;
        bool older;
        HistCursor from;
        int first, count, step;  // var of the first record, records, +1 or -1
    };
    // second + 1 is a whole day later, since these times count in days. Paging older from the
    // shared second with kCursorNewest includes every row stamped at that second, so it starts at
    // var 900. Paging newer with kCursorOldest starts at var 101 for the same reason.
    const Case cases[] = {
        {"older from the newest", true, {second + 1, kCursorNewest}, n, n, -1},
        {"older from the shared second", true, {second, kCursorNewest}, 900, 900, -1},
        {"newer from the oldest", false, {second - 1, kCursorOldest}, 1, n, +1},
        {"newer from the shared second", false, {second, kCursorOldest}, 101, 900, +1},
    };
    for (const Case& c : cases) {
        std::vector<AlarmRecord> got;
        HistCursor at = c.from;
        int pages = 0;
        // The limit of 100 pages ends the loop if the cursor stops moving. The count check that
        // follows then fails instead of the test hanging.
        for (bool more = true; more && pages < 100; ++pages) {
            const size_t before = got.size();
            HistCursor next;
            more = c.older ? a.QueryBefore(at, all, got, &next) : a.QueryAfter(at, all, got, &next);
            EXPECT_LE(got.size() - before, size_t(CAlarmDB::kPageKeep)) << c.what;
            // Each call's returned cursor becomes the start of the next page.
            at = next;
        }
        ASSERT_EQ(int(got.size()), c.count) << c.what << " in " << pages << " pages";
        // The vars must run without gap or repeat across page boundaries, even though 800 rows
        // share one record time.
        for (int i = 0; i < c.count; ++i) ASSERT_EQ(got[size_t(i)].var, c.first + i * c.step) << c.what << " #" << i;
    }
    a.Close();
}

TEST_F(HistPage, APageOfRowsNoneOfWhichPassStillMovesOn) {
    CEventDB e(Env());
    ASSERT_EQ(e.Open(), 0);
    // All 600 events share one time. Only the first ten, vars 0 to 9, are logons.
    for (int i = 0; i < 600; ++i) e.AddEvent({i < 10 ? kEvLogOn : kEvStart, uint16_t(i), 0, 0, clock.ole, 0, 0});
    e.Close();
    ASSERT_EQ(e.Open(), 0);
    std::vector<EventRecord> got;
    HistCursor next;
    // A page that keeps nothing still returns true and a cursor past the rows it read. A caller
    // therefore does not stop at an empty page while older matches remain.
    EXPECT_TRUE(e.QueryBefore({clock.ole, kCursorNewest}, kEvLogOn, got, &next));  // 500 rows read, none kept
    EXPECT_TRUE(got.empty());
    // The second page reads the remaining rows, keeps the ten logons and returns false because
    // nothing older is left.
    EXPECT_FALSE(e.QueryBefore(next, kEvLogOn, got, &next));
    ASSERT_EQ(got.size(), 10u);
    // Among equal times the later insertion comes first, so var 9 leads and var 0 ends.
    EXPECT_EQ(got.front().var, 9);
    EXPECT_EQ(got.back().var, 0);
    e.Close();
}

TEST_F(HistPage, AlarmPagesKeepWhatPassesTheFilter) {
    // Groups 2 and 3 below 1, 4 on its own; the tree is asked, never the numbers compared.
    struct Tree : IAlarmGroupContains {
        // Contains is true when outer is inner itself or lies above it. Groups 1 and 4 are roots.
        bool Contains(uint16_t outer, uint16_t inner) const override {
            if (outer > 4 || inner > 4) return false;  // no such node
            // Each hop moves 2 or 3 up to 1 and anything else to 0, which ends the walk. For
            // example, Contains(1, 3) goes from 3 to 1 and matches. The hop cap keeps the loop
            // finite.
            for (int g = inner, hops = 0; g != 0 && hops < 8; g = g == 2 || g == 3 ? 1 : 0, ++hops)
                if (g == outer) return true;
            return false;
        }
    } tree;
    CAlarmDB a(Env(), [] { return 1; });
    ASSERT_EQ(a.Open(), 0);
    // The tree is set before querying, so group filters go through Contains.
    a.SetGroups(&tree);
    a.SetRecording(true);
    struct Row {
        uint16_t event, type, priority, group;
    };
    // Each row's var is its index, 0 to 4.
    const Row rows[] = {{kAlarmRaise, kAlmH, 1, 1}, {kAlarmRaise, kAlmL, 5, 2},   {kAlarmAck, kAlmH, 3, 3},
                        {kAlarmRecover, kAlmH, 9, 4}, {kAlarmRaise, kAlmDevH, 2, 9}};
    for (size_t i = 0; i < std::size(rows); ++i) {
        AlarmRecord r;
        r.eventType = rows[i].event, r.alarmType = rows[i].type, r.priority = rows[i].priority;
        r.group = rows[i].group, r.var = uint16_t(i), r.recTime = clock.ole;
        a.AddAlarm(r);
    }
    a.Close();
    ASSERT_EQ(a.Open(), 0);
    struct Case {
        const char* what;
        AlarmFilter f;
        std::vector<uint16_t> vars;  // newest first
    };
    // High limit: rows 1 (kAlmL) and 4 (kAlmDevH) fail the kAlmH mask. Priority: 5, 3 and 9 pass,
    // 1 and 2 do not. Group 9 matches nothing because the tree refuses it, even against itself. An
    // event mask of 0 keeps nothing rather than meaning "any".
    const Case cases[] = {
        {"everything", {0xFFFF, 0xFFFF, 0, 0}, {4, 3, 2, 1, 0}},
        {"raises only", {kAlarmRaise, 0xFFFF, 0, 0}, {4, 1, 0}},
        {"high limit only", {0xFFFF, kAlmH, 0, 0}, {3, 2, 0}},
        {"priority 3 and up", {0xFFFF, 0xFFFF, 3, 0}, {3, 2, 1}},
        {"group 1 and below", {0xFFFF, 0xFFFF, 0, 1}, {2, 1, 0}},
        {"group 3", {0xFFFF, 0xFFFF, 0, 3}, {2}},
        {"a group number without a node", {0xFFFF, 0xFFFF, 0, 9}, {}},
        {"no mask bits", {0, 0xFFFF, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        std::vector<AlarmRecord> got;
        // Without a next cursor, a single page is read, and it holds all five rows.
        a.QueryBefore({clock.ole, kCursorNewest}, c.f, got);
        std::vector<uint16_t> vars;
        for (const AlarmRecord& r : got) vars.push_back(r.var);
        EXPECT_EQ(vars, c.vars) << c.what;
    }
    a.Close();
}

}  // namespace
