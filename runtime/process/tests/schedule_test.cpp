// Today's schedule through the schedule library itself, on a fake clock, with its day log.
#include <gtest/gtest.h>

#include "nd/datetime.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/process/AppSchedule.h"
#include "nd/runtime/UTF16File.h"
#include "schd_test_util.h"

namespace {

using namespace nd::rt;
using nd::UString;
using schdtest::AddItem;
using schdtest::D;

struct Clock : IClock {
    nd::SYSTEMTIME now{};
    // Only local time is set by the tests; the other clock readings stay 0.
    nd::SYSTEMTIME LocalTime() const override { return now; }
    int64_t UnixSeconds() const override { return 0; }
    uint64_t TickMs() const override { return 0; }
    // Parses with the test helper D and takes the converted time as now.
    void Set(const std::string& t) { now = *nd::DateTimeToSystemTime(D(t)); }
};

struct Schedule : ::testing::Test {
    nd::test::TempDir dir{"rtschd"};
    Clock clock;
    std::vector<std::string> ran;
    nd::TNdSchdMgr mgr;
    std::string Dir() const { return dir.Path() + "/"; }
    std::unique_ptr<CAppSchedule> Make() {
        // The runner records each script name it is given, in call order.
        return std::make_unique<CAppSchedule>(Dir(), std::string(ND_SCHD_LIBRARY), clock,
                                              [this](const UString& n) { ran.push_back(nd::ToUtf8(n)); });
    }
    nd::TSchdItem* Daily(const std::string& at, const std::string& script, int delay = 0) {
        // The item is created with a date in the past; the tests rely on it falling on each test
        // day, as the loaded times show.
        nd::TSchdItem* i = AddItem(mgr, {1, "2024-01-01 " + at, "", 1, 0, 0, 0, script});
        i->DelayExec = delay;
        return i;
    }
    void Save() { ASSERT_TRUE(mgr.SaveToFile(nd::FromUtf8(Dir() + "AppSchedule.schd"))); }
    std::vector<UString> LogLines() {
        CUTF16File f;
        std::vector<UString> lines;
        if (!f.Open(Dir() + "AppSchedule.log", CUTF16File::modeRead)) return lines;
        EXPECT_TRUE(f.Utf16());
        UString l;
        while (f.ReadString(l)) lines.push_back(l);
        return lines;
    }
    void WriteLog(const std::vector<UString>& lines) {
        CUTF16File f;
        ASSERT_TRUE(f.Open(Dir() + "AppSchedule.log", CUTF16File::modeReadWrite | CUTF16File::modeCreate));
        for (const UString& l : lines) f.WriteUnicode(l + u"\n");
    }
};

TEST_F(Schedule, PassedItemsDropUnlessDelayedAndARestartSkipsWhatRan) {
    Daily("09:00", "Early\r\n");
    nd::TSchdItem* late = Daily("09:30", "Late\r\n", 1);
    nd::TSchdItem* eleven = Daily("11:00", "Eleven\r\n");
    Save();
    // At 10:30, Early (09:00) has passed and is dropped. Late (09:30) is delayed and kept, so two
    // items load.
    clock.Set("2024-03-05 10:30");
    auto s = Make();
    s->Load();
    ASSERT_EQ(s->Items().size(), 2u);
    s->RunDueItems(D("2024-03-05 10:31"));
    EXPECT_EQ(ran, std::vector<std::string>{"Late"});
    s->RunDueItems(D("2024-03-05 10:59"));
    s->RunDueItems(D("2024-03-05 11:00"));
    EXPECT_EQ(ran, (std::vector<std::string>{"Late", "Eleven"}));
    s.reset();
    const std::vector<UString> lines = LogLines();
    // Today's date, then one line per run item in run order, each starting with the item's GUID
    // text of 38 units.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], u"2024-03-05");
    EXPECT_EQ(lines[1].substr(0, 38), ScheduleGuidText(late->GUID));
    EXPECT_EQ(lines[2].substr(0, 38), ScheduleGuidText(eleven->GUID));

    clock.Set("2024-03-05 12:00");  // restarted the same day
    ran.clear();
    auto again = Make();
    again->Load();
    // Restarted the same day, both logged runs are skipped, so nothing is left to run.
    EXPECT_TRUE(again->Items().empty());
    again->RunDueItems(D("2024-03-05 23:59"));
    EXPECT_TRUE(ran.empty());
}

TEST_F(Schedule, OnlyTheLoggedOccurrenceOfAnItemIsSkipped) {
    nd::TSchdItem* eleven = Daily("11:00", "Eleven\r\n");
    Save();
    clock.Set("2024-03-05 10:00");
    const UString guid = ScheduleGuidText(eleven->GUID);
    const struct {
        std::vector<UString> log;
        size_t items;
    } cases[] = {
        {{u"2024-03-05", guid + u" " + nd::CrtFormat(u"%.9f", D("2024-03-05 09:00"))}, 1},  // another occurrence
        {{u"2024-03-05", guid + u" " + nd::CrtFormat(u"%.9f", D("2024-03-05 11:00"))}, 0},
        {{u"2024-03-05", guid}, 0},                    // a GUID alone covers the item's day
        {{u"2024-03-05", u"not a guid"}, 1},
        {{u"2024-03-04", guid}, 1},                    // yesterday's log starts anew
    };
    for (const auto& c : cases) {
        // Each case writes its own log before loading, so cases do not carry over.
        WriteLog(c.log);
        auto s = Make();
        s->Load();
        EXPECT_EQ(s->Items().size(), c.items) << nd::ToUtf8(c.log[1]);
    }
    // The last case has yesterday's date, so Load rewrites the log with today's date alone.
    EXPECT_EQ(LogLines(), std::vector<UString>{u"2024-03-05"});
}

TEST_F(Schedule, ScriptsOfAnItemRunInOrderAndDueItemsAllRunInOneCall) {
    // Scripts split at line ends with empty lines skipped: One, Two, Three from the first item,
    // Four from the second, none from the third.
    Daily("08:00", "One\r\nTwo\r\n\r\nThree");
    Daily("08:00", "Four\n");
    Daily("08:00", "");
    Save();
    clock.Set("2024-03-05 07:00");
    auto s = Make();
    s->Load();
    s->RunDueItems(D("2024-03-05 08:00"));
    EXPECT_EQ(ran.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(ran.begin(), ran.begin() + 3), (std::vector<std::string>{"One", "Two", "Three"}) );
    s.reset();
    // One date line plus one line for each of the four scripts run.
    EXPECT_EQ(LogLines().size(), 1u + 4u);  // no line for the empty script
}

TEST_F(Schedule, ADayChangeRebuildsTheListAndTheLog) {
    Daily("09:00", "Nine\r\n");
    Save();
    clock.Set("2024-03-05 08:00");
    auto s = Make();
    s->Load();
    s->RunDueItems(D("2024-03-05 09:00"));
    clock.Set("2024-03-06 00:00");
    // Loading after midnight gives the item a new occurrence at 09:00 on the new day.
    s->Load();
    ASSERT_EQ(s->Items().size(), 1u);
    EXPECT_NEAR(s->Items()[0]->time, D("2024-03-06 09:00"), 1e-6);
    s->RunDueItems(D("2024-03-06 09:00"));
    EXPECT_EQ(ran, (std::vector<std::string>{"Nine", "Nine"}));
    s.reset();
    // The rebuilt log has the new date and the single run of that day.
    EXPECT_EQ(LogLines().size(), 2u);
    EXPECT_EQ(LogLines()[0], u"2024-03-06");
}

TEST_F(Schedule, NoScheduleFileMeansNoItems) {
    clock.Set("2024-03-05 08:00");
    auto s = Make();
    // A missing schedule file loads as 0 with an empty list.
    EXPECT_EQ(s->Load(), 0);
    EXPECT_TRUE(s->Items().empty());
}

}  // namespace
