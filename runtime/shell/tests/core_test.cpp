// The core on recording stand-ins: the load sequence's messages and stop rules, the tick
// on a fake clock, users' timers, storage warnings, registrations and the close order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "nd/numtext.h"
#include "nd/test/tempdir.h"
#include "rt_fixture.h"

namespace {

using namespace rtt;
using nd::CrtFormat;

// Reports whether the recording stores logged the named call anywhere, so a test can check that a
// step ran without fixing the whole order.
bool Called(const Stores& s, const std::string& name) {
    return std::find(s.calls.begin(), s.calls.end(), name) != s.calls.end();
}

struct StepCase {
    const char* step;
    int code;
    int stringId;            // the text shown; 0: an error box without text; -1: nothing
    const char16_t* file;    // %s of the text
};

class LoadStep : public ::testing::TestWithParam<StepCase> {};

// Each case forces one step's result. LoadProject must return false and show at most one error box
// with the expected text and the app caption. It must also leave the communication closed again,
// the ports unstarted and the tick timer stopped.
TEST_P(LoadStep, ShowsItsTextStopsAndClosesWhatTheDevicesOpened) {
    const StepCase c = GetParam();
    Rig r;
    r.stores.result[c.step] = c.code;
    EXPECT_FALSE(r.core->LoadProject());
    if (c.stringId < 0) {
        EXPECT_TRUE(r.ui.shown.empty());
    } else {
        ASSERT_EQ(r.ui.shown.size(), 1u);
        // A stringId of 0 leaves the expected text empty. With a file, the resource text is used
        // as a printf-style pattern and the name fills its %s.
        UString want = c.stringId ? r.res.String(c.stringId) : UString();
        if (c.file) want = CrtFormat(want.c_str(), c.file);
        EXPECT_EQ(r.ui.shown[0].text, want);
        EXPECT_EQ(r.ui.shown[0].caption, u"Nordalune");
        EXPECT_EQ(r.ui.shown[0].icon, BoxIcon::Error);
    }
    // Nothing opened by the devices step stays open, whichever step failed.
    const bool devicesTried = std::string(c.step) != "pictures";
    EXPECT_EQ(Called(r.stores, "closecomm"), devicesTried);
    EXPECT_FALSE(Called(r.stores, "startports"));
    EXPECT_FALSE(r.timers.TimerRunning(kTimerTick));
}

// For devices, code n shows string 399+n (1 gives 400, 11 gives 410), except codes 7, 9 and 12,
// which show nothing. For vardb, codes 10 to 13 show their own number and 14 shows an empty error
// box. A pictures result of 0 fails silently.
INSTANTIATE_TEST_SUITE_P(Codes, LoadStep, ::testing::Values(
    StepCase{"pictures", 0, -1, nullptr},
    StepCase{"devices", 1, 400, nullptr}, StepCase{"devices", 2, 401, nullptr}, StepCase{"devices", 3, 402, nullptr},
    StepCase{"devices", 4, 403, nullptr}, StepCase{"devices", 5, 404, nullptr}, StepCase{"devices", 6, 405, nullptr},
    StepCase{"devices", 7, -1, nullptr}, StepCase{"devices", 8, 407, nullptr}, StepCase{"devices", 9, -1, nullptr},
    StepCase{"devices", 10, 409, nullptr}, StepCase{"devices", 11, 410, nullptr}, StepCase{"devices", 12, -1, nullptr},
    StepCase{"vardb", 10, 10, nullptr}, StepCase{"vardb", 11, 11, nullptr}, StepCase{"vardb", 12, 12, nullptr},
    StepCase{"vardb", 13, 13, nullptr}, StepCase{"vardb", 14, 0, nullptr},
    StepCase{"users", 10, 10, nullptr}, StepCase{"users", 6300, 6300, nullptr}, StepCase{"users", 3, 0, nullptr},
    StepCase{"almgroups", 10, 10, nullptr}, StepCase{"almgroups", 6000, 6000, u"AlmGroup.dat"},
    StepCase{"almgroups", 6001, 6001, u"AlmGroup.dat"}, StepCase{"almgroups", 6002, 6002, u"AlmGroup.dat"},
    StepCase{"almgroups", 1, 0, nullptr},
    StepCase{"alarms", 11, 11, nullptr}, StepCase{"alarms", 2, 0, nullptr},
    StepCase{"scripts", 1, 100, nullptr}, StepCase{"scripts", 2, 0, nullptr}));

TEST(LoadSequence, RunsEveryStepInOrderAndStartsTheTick) {
    Rig r;
    ASSERT_TRUE(r.core->LoadProject());
    const std::vector<std::string> want = {"pictures", "bitmaps", "devices", "vardb", "vario", "users", "almgroups",
                                           "alarms", "alarmdb", "varlogs", "datarecdb", "eventdb", "event", "scripts",
                                           "alarmsend", "startports", "startvalues", "startscript", "schedule"};
    EXPECT_EQ(r.stores.calls, want);
    ASSERT_EQ(r.stores.events.size(), 1u);
    EXPECT_EQ(r.stores.events[0].type, 8);
    EXPECT_EQ(r.timers.running.at(kTimerTick), 500);
    EXPECT_TRUE(r.ui.shown.empty());
}

TEST(LoadSequence, AlarmDelaysRunTimer100FromTheLoadToTheClose) {
    // Each setting gets a fresh Rig. The alarm-delay timer runs at 100 ms after the load only when
    // the stores report alarm delays, and Close must stop it.
    for (const bool delays : {false, true}) {
        Rig r;
        r.stores.alarmDelays = delays;
        ASSERT_TRUE(r.core->LoadProject());
        EXPECT_EQ(r.timers.TimerRunning(kTimerAlarmDelay), delays);
        if (delays) {
            EXPECT_EQ(r.timers.running.at(kTimerAlarmDelay), 100);
        }
        ASSERT_TRUE(r.core->Close(false));
        EXPECT_FALSE(r.timers.TimerRunning(kTimerAlarmDelay));
    }
}

// Unlike the database stores, a failed varlogs load asks no question. It shows a fixed text
// without an icon, and still closes the communication that devices opened.
TEST(LoadSequence, DataCollectionFailureIsAPlainBoxAndStops) {
    Rig r;
    r.stores.result["varlogs"] = 0;
    EXPECT_FALSE(r.core->LoadProject());
    ASSERT_EQ(r.ui.shown.size(), 1u);
    EXPECT_EQ(r.ui.shown[0].text, u"加载数据采集失败！");
    EXPECT_EQ(r.ui.shown[0].icon, BoxIcon::None);
    EXPECT_TRUE(Called(r.stores, "closecomm"));
}

struct StoreCase {
    const char* store;
    int question;
    bool yes;
};

class StoreQuestion : public ::testing::TestWithParam<StoreCase> {};

// A failed load of one of these stores asks a question. Yes continues without that store and
// returns true; no stops the load and closes the communication.
TEST_P(StoreQuestion, YesGoesOnWithoutTheStoreNoStops) {
    const StoreCase c = GetParam();
    Rig r;
    r.stores.result[c.store] = 0;
    r.ui.answers = {c.yes};
    EXPECT_EQ(r.core->LoadProject(), c.yes);
    ASSERT_EQ(r.ui.shown.size(), 1u);
    EXPECT_TRUE(r.ui.shown[0].question);
    EXPECT_EQ(r.ui.shown[0].text, r.res.String(c.question));
    // A skipped event database leaves no event recorded. A skipped alarm or data database still
    // records the start event when the answer is yes.
    const bool startEvent = std::string(c.store) != "eventdb" && c.yes;
    EXPECT_EQ(!r.stores.events.empty(), startEvent);
    EXPECT_EQ(Called(r.stores, "closecomm"), !c.yes);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreQuestion, ::testing::Values(
    StoreCase{"alarmdb", 16, true}, StoreCase{"alarmdb", 16, false}, StoreCase{"datarecdb", 17, true},
    StoreCase{"datarecdb", 17, false}, StoreCase{"eventdb", 18, true}, StoreCase{"eventdb", 18, false}));

// MultiLang.Dat whose only block lies past the end of the file.
TEST(LoadSequence, ADamagedLanguageFileShowsTheFormatTextNotTheOpenText) {
    nd::test::TempDir dir("rtlang");
    std::string bad(16, '\0');
    bad[8] = 1;                    // one language
    bad[12] = 1;                   // language 0
    // The file is 20 bytes long, so the block offset of 4096 lies far past its end.
    bad += std::string("\x00\x10\x00\x00", 4);  // its block at 4096
    dir.Write("multilang.dat", bad);
    // The Rig's project folder is the temp folder, so the load reads the damaged multilang.dat
    // written above.
    Rig r(dir.Path() + "/");
    EXPECT_FALSE(r.core->LoadProject());
    ASSERT_EQ(r.ui.shown.size(), 1u);
    EXPECT_EQ(r.ui.shown[0].text, u"文件MultiLang.Dat格式错误！");
    EXPECT_TRUE(Called(r.stores, "closecomm"));
}

// A TimeBase of 0 must still load in a folder with no files, but must never start the tick timer.
TEST(LoadSequence, TimeBaseZeroStartsNoTick) {
    RtOptions o;
    o.TimeBase = 0;
    Rig r("/nonexistent/", o);
    ASSERT_TRUE(r.core->LoadProject());
    EXPECT_FALSE(r.timers.TimerRunning(kTimerTick));
}

// Following ReadStartPictures: Pic1's "true" does not count, <Other/> is passed over while looking
// for Pic2, and Pic3 has no RunAutoOpen. Only a and c open, in list order.
TEST(LoadSequence, StartPicturesOpenInListOrderOnlyForExactlyOne) {
    nd::test::TempDir dir("rtpics");
    dir.Write("Project.ndeprj",
              "<?xml version=\"1.0\"?><Project><PrjOpt/><PicMgr PicCount=\"4\">"
              "<Pic0 Name=\"a\" RunAutoOpen=\"1\"/><Pic1 Name=\"b\" RunAutoOpen=\"true\"/>"
              "<Other/><Pic2 Name=\"c\" RunAutoOpen=\"1\"/><Pic3 Name=\"d\"/></PicMgr></Project>");
    Rig r(dir.Path() + "/");
    r.core->OpenStartPictures();
    EXPECT_EQ(r.pictures.shown, (std::vector<UString>{u"a", u"c"}));
}

// ---- the tick ----

TEST(Tick, CountsEveryTickAndWritesTheSecondOncePerSecond) {
    Rig r;
    ASSERT_TRUE(r.core->LoadProject());
    // The ticks fall at 0, 500, and so on up to 3500 ms. Variable 17 changes on all eight. The
    // whole seconds 1000, 2000 and 3000 are reached on the 3rd, 5th and 7th tick, giving three
    // writes of variable 6, while variable 3 is never written because no day turns.
    for (int i = 0; i < 8; ++i) {
        r.core->OnTimer(kTimerTick);
        r.clock.Advance(500);
    }
    EXPECT_EQ(r.db.Int(17), 8);
    EXPECT_EQ(r.db.Writes(17), 8);
    // The first tick only takes the time; then every second tick crosses a second.
    EXPECT_EQ(r.db.Writes(6), 3);
    EXPECT_EQ(r.db.Int(6), 3);
    EXPECT_EQ(r.db.Int(16), 3);
    EXPECT_EQ(r.db.Writes(3), 0);
}

// A start time one second before midnight, and whether the turn also changes the month and the
// year.
struct TurnCase {
    const char* name;
    nd::SYSTEMTIME before;
    bool month, year;
};

class DayTurn : public ::testing::TestWithParam<TurnCase> {};

// The first Tick only takes the time; after 1000 ms the second crosses midnight. Variable 3 then
// gets the new day, variables 2 and 1 are written only on a month or year change, 4 and 5 read 0,
// and 7 holds some text.
TEST_P(DayTurn, WritesTheDateAndReloadsTheScheduleBeforeMidnightsItems) {
    const TurnCase c = GetParam();
    Rig r;
    r.clock.now = c.before;
    r.core->Tick();
    // Clearing the log here leaves only the second tick's calls. Purge must come before the
    // schedule reload, and that before the due items.
    r.stores.calls.clear();
    r.clock.Advance(1000);
    r.core->Tick();
    const auto& n = r.clock.now;
    EXPECT_EQ(r.db.Int(3), n.wDay);
    EXPECT_EQ(r.db.Writes(2), c.month ? 1 : 0);
    EXPECT_EQ(r.db.Writes(1), c.year ? 1 : 0);
    if (c.month) {
        EXPECT_EQ(r.db.Int(2), n.wMonth);
    }
    if (c.year) {
        EXPECT_EQ(r.db.Int(1), n.wYear);
    }
    EXPECT_EQ(r.db.Int(4), 0);
    EXPECT_EQ(r.db.Int(5), 0);
    EXPECT_FALSE(r.db.Text(7).empty());
    const auto& calls = r.stores.calls;
    const auto purge = std::find(calls.begin(), calls.end(), "purge");
    const auto load = std::find(calls.begin(), calls.end(), "schedule");
    const auto due = std::find(calls.begin(), calls.end(), "due");
    ASSERT_NE(load, calls.end());
    ASSERT_NE(due, calls.end());
    EXPECT_LT(purge, load);
    EXPECT_LT(load, due);
}

// The fields are in SYSTEMTIME order: year, month, weekday, day, hour, minute, second,
// millisecond. The cases are the last second of a mid-month day, of the last day of a non-leap
// February, and of the year.
INSTANTIATE_TEST_SUITE_P(Turns, DayTurn, ::testing::Values(
    TurnCase{"day", {2026, 3, 0, 14, 23, 59, 59, 0}, false, false},
    TurnCase{"month", {2026, 2, 0, 28, 23, 59, 59, 0}, true, false},
    TurnCase{"year", {2025, 12, 0, 31, 23, 59, 59, 0}, true, true}),
    [](const auto& i) { return std::string(i.param.name); });

// A Tick on a core that was never loaded still runs exactly these seven steps, in this order.
TEST(Tick, RunsItsStepsInOrder) {
    Rig r;
    r.core->Tick();
    const std::vector<std::string> want = {"drain", "animate", "timerscripts", "cyclic", "record", "commit", "redraw"};
    EXPECT_EQ(r.stores.calls, want);
}

// ---- users ----

TEST(Users, SameUserAgainLogsOnWithoutLogOffAndRestartsTheTimer) {
    // Logging the same user on again records only a type-1 event, with no type-2 log-off. The
    // log-off timer restarts at 5 × 60000 = 300000 ms, and variable 9 gets the user's name.
    Rig r;
    r.stores.user = 3;
    r.stores.logOffMinutes[3] = 5;
    r.core->OnUserChanged(3, 3);
    ASSERT_EQ(r.stores.events.size(), 1u);
    EXPECT_EQ(r.stores.events[0].type, 1);
    EXPECT_EQ(r.timers.running.at(kTimerLogOff), 300000);
    EXPECT_EQ(r.db.Text(9), u"user3");
}

// Changing from user 1 to user 2 records two events, the first a type-2 log-off of user 1. The
// timer interval must hold the full 64-bit product.
TEST(Users, LongLogOffTimesDoNotWrap) {
    // 40000 minutes are 2,400,000,000 ms: past a 32-bit integer.
    Rig r;
    r.stores.user = 2;
    r.stores.logOffMinutes[2] = 40000;
    r.core->OnUserChanged(1, 2);
    EXPECT_EQ(r.timers.running.at(kTimerLogOff), int64_t(40000) * 60000);
    ASSERT_EQ(r.stores.events.size(), 2u);
    EXPECT_EQ(r.stores.events[0].type, 2);
    EXPECT_EQ(r.stores.events[0].user, 1);
}

// Firing the log-off timer stops it, records a type-2 event for the current user 4, and empties
// variable 9.
TEST(Users, AutomaticLogOffStopsTheTimerAndRecordsTheLogOff) {
    Rig r;
    r.stores.user = 4;
    r.timers.StartTimer(kTimerLogOff, 60000);
    r.core->OnTimer(kTimerLogOff);
    EXPECT_FALSE(r.timers.TimerRunning(kTimerLogOff));
    ASSERT_EQ(r.stores.events.size(), 1u);
    EXPECT_EQ(r.stores.events[0].type, 2);
    EXPECT_EQ(r.stores.events[0].user, 4);
    EXPECT_EQ(r.db.Text(9), u"");
}

// Command 11 takes the user from the stores' logOnUser and records a type-1 event for that user.
TEST(Users, LogOnCommandChangesTheUser) {
    Rig r;
    r.stores.logOnUser = 7;
    r.core->OnUserCommand(11);
    ASSERT_EQ(r.stores.events.size(), 1u);
    EXPECT_EQ(r.stores.events[0].type, 1);
    EXPECT_EQ(r.stores.events[0].user, 7);
}

// ---- storage warnings ----

TEST(StorageFull, OneWarningPerKindEveryThirtyMinutes) {
    Rig r;
    struct Step {
        int64_t advanceMs;
        int kind;
        int shownText;  // 0: nothing shown
    };
    // Kinds 0 to 2 show texts 90 to 92, while kinds 3 and -1 show nothing. Kind 0 is warned at 0
    // ms but not again at 1000 ms. At 1,799,000 ms it is still quiet, and at 1,800,000 ms (thirty
    // minutes) it warns again. Kind 1, warned at 1000 ms, stays quiet then, because only 1,799,000
    // ms have passed for it.
    const Step steps[] = {{0, 0, 90},   {1000, 0, 0}, {0, 1, 91}, {0, 2, 92}, {0, 3, 0}, {0, -1, 0},
                          {1798000, 0, 0}, {1000, 0, 90}, {0, 1, 0}};
    for (const Step& s : steps) {
        r.clock.Advance(s.advanceMs);
        const size_t before = r.ui.shown.size();
        r.core->OnStorageFull(s.kind);
        if (s.shownText) {
            ASSERT_EQ(r.ui.shown.size(), before + 1) << s.kind;
            EXPECT_EQ(r.ui.shown.back().text, r.res.String(s.shownText));
        } else {
            EXPECT_EQ(r.ui.shown.size(), before) << s.kind;
        }
    }
}

// ---- registrations ----

struct Window final : IPictureWindow {
    bool shown = true;
    RtRect rect;
    std::vector<RtElement> elements;
    std::vector<std::pair<size_t, int>> pressDrawn;
    std::vector<std::pair<RtRect, RtRect>> redrawn;
    bool Shown() const override { return shown; }
    RtRect WindowRect() const override { return rect; }
    const std::vector<RtElement>& Elements() const override { return elements; }
    void DrawPress(size_t e, int state) override { pressDrawn.emplace_back(e, state); }
    void RedrawRegion(const RtRect& r, const RtRect& inner) override { redrawn.emplace_back(r, inner); }
    void ReleasePress() override { ++pressesReleased; }
    int pressesReleased = 0;
};

// One visibility case. The windows list is ordered topmost first, so the above windows are pushed
// before the picture.
struct CoverCase {
    const char* name;
    std::vector<RtRect> above;  // windows over the picture, frame coordinates
    RtRect element;             // in the picture's client coordinates
    bool registered;
};

class Coverage : public ::testing::TestWithParam<CoverCase> {};

// The picture sits at (100,100)-(500,400) on the frame, so an element at client (10,10)-(60,60)
// covers frame (110,110)-(160,160). A registered input element must also set the lowest use-flag
// bit of its variable 42.
TEST_P(Coverage, AnElementCountsWhenAnyPartOfItShows) {
    const CoverCase& c = GetParam();
    Rig r;
    std::vector<std::unique_ptr<Window>> ws;
    for (const RtRect& a : c.above) {
        ws.push_back(std::make_unique<Window>());
        ws.back()->rect = a;
        r.pictures.windows.push_back(ws.back().get());
    }
    Window pic;
    pic.rect = {100, 100, 500, 400};
    RtElement e;
    e.rect = c.element;
    e.input = e.animated = true;
    e.vars = {42};
    pic.elements.push_back(e);
    r.pictures.windows.push_back(&pic);
    ASSERT_TRUE(r.core->RebuildRegistrations({0, 0, 800, 600}));
    const auto& in = r.core->Regs().inputs;
    const bool found = std::find(in.begin(), in.end(), Registrations::Entry{&pic, 0}) != in.end();
    EXPECT_EQ(found, c.registered);
    EXPECT_EQ(r.db.UseFlags(42) & 1u, c.registered ? 1u : 0u);
}

// In middle_shows, the element spans frame (100,100)-(170,170) and the 20×20 corner windows leave
// (120,120)-(150,150) showing. The two halves split at x = 135 together cover the element. In
// own_coordinates, the window ends at 80, short of 110, but it would cover (10,10)-(60,60) if
// client coordinates were taken as frame ones.
INSTANTIATE_TEST_SUITE_P(Cases, Coverage, ::testing::Values(
    CoverCase{"open", {}, {10, 10, 60, 60}, true},
    // Four windows cover the element's corners; its middle shows through.
    CoverCase{"middle_shows", {{100, 100, 120, 120}, {150, 100, 170, 120}, {100, 150, 120, 170}, {150, 150, 170, 170}},
              {0, 0, 70, 70}, true},
    CoverCase{"wholly_covered", {{100, 100, 300, 300}}, {10, 10, 60, 60}, false},
    CoverCase{"covered_by_two", {{100, 100, 135, 300}, {135, 100, 300, 300}}, {10, 10, 60, 60}, false},
    // The element is given in the picture's own coordinates, not the frame's.
    CoverCase{"own_coordinates", {{0, 0, 80, 80}}, {10, 10, 60, 60}, true},
    CoverCase{"window_under_window", {{0, 0, 800, 600}}, {10, 10, 60, 60}, false}),
    [](const auto& i) { return std::string(i.param.name); });

// low spans (50,50)-(400,400). Its overlap with top, (50,50)-(100,100), is 50×50, and with mid,
// (300,300)-(400,400), is 100×100. The larger, shifted by low's origin (50,50), gives
// (250,250)-(350,350). top has nothing above it, so its overlap is empty.
TEST(Registrations, OverlapIsTheLargestIntersectionInClientCoordinates) {
    Rig r;
    Window top, mid, low;
    top.rect = {0, 0, 100, 100};
    mid.rect = {300, 300, 700, 500};
    low.rect = {50, 50, 400, 400};
    r.pictures.windows = {&top, &mid, &low};
    ASSERT_TRUE(r.core->RebuildRegistrations({0, 0, 800, 600}));
    const auto& open = r.core->Regs().openWindows;
    ASSERT_EQ(open.size(), 3u);
    EXPECT_TRUE(open[0].overlap.Empty());
    // low ∩ top is 50×50, low ∩ mid 100×100: the larger, moved to low's client origin.
    EXPECT_EQ(open[2].overlap, (RtRect{250, 250, 350, 350}));
}

// A window was hidden from `former`: the windows it leaves uncovered redraw that part,
// in their own client coordinates; one whose overlap still covers it does not.
TEST(Registrations, UncoveredPartsAreRedrawnInEachWindowsOwnCoordinates) {
    // top covers low's frame area (100,100)-(300,300), which is (0,0)-(200,200) in low's client
    // coordinates; top's client origin equals the frame's.
    struct Case {
        const char* name;
        RtRect former;                      // frame client coordinates
        std::vector<RtRect> topRegion, lowRegion;  // what each window redraws (none: empty)
    };
    // top lies over low; low's overlap is (0,0)-(200,200) in low's client coordinates.
    const Case cases[] = {
        {"still_covered_in_low", {150, 150, 250, 250}, {{150, 150, 250, 250}}, {}},
        {"uncovered_in_low", {350, 350, 450, 380}, {}, {{250, 250, 350, 280}}},
        // Inside low's overlap only if frame and client coordinates were mixed.
        {"mixed_coordinates", {50, 50, 150, 150}, {{50, 50, 150, 150}}, {{-50, -50, 50, 50}}},
        {"partly_covered", {250, 250, 350, 350}, {{250, 250, 350, 350}}, {{150, 150, 250, 250}}},
        {"beside_both", {600, 0, 700, 50}, {}, {}},
    };
    // still_covered_in_low maps to low client (50,50)-(150,150), inside the overlap, so only top
    // redraws. uncovered_in_low maps to (250,250)-(350,280), outside both, so only low redraws.
    // partly_covered reaches past the overlap, so both redraw. A fresh Rig is used per case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        Window top, low;
        top.rect = {0, 0, 300, 300};
        low.rect = {100, 100, 500, 400};
        r.pictures.windows = {&top, &low};
        ASSERT_TRUE(r.core->RebuildRegistrations({0, 0, 800, 600}));
        r.core->RedrawUncovered(c.former);
        auto regions = [](const Window& w) {
            std::vector<RtRect> v;
            for (const auto& [region, inner] : w.redrawn) v.push_back(region);
            return v;
        };
        EXPECT_EQ(regions(top), c.topRegion);
        EXPECT_EQ(regions(low), c.lowRegion);
        // Every redraw in low passes low's overlap as the inner rectangle.
        for (const auto& [region, inner] : low.redrawn) EXPECT_EQ(inner, (RtRect{0, 0, 200, 200}));
    }
}

// Timer 20 runs the cyclic scripts of the shown windows that have one, with TimeBase as
// the elapsed time; a window a script hides or closes in the same tick does not run.
TEST(Tick, RunsTheCyclicScriptsOfShownWindows) {
    struct Cyclic final : IPictureWindow {
        bool shown = true, hasScript = true;
        std::vector<int> runs;
        std::function<void()> script;
        bool Shown() const override { return shown; }
        RtRect WindowRect() const override { return {0, 0, 100, 100}; }
        const std::vector<RtElement>& Elements() const override { return none; }
        bool HasCyclicScript() const override { return hasScript; }
        void RunCyclicScript(int ms) override {
            runs.push_back(ms);
            if (script) script();
        }
        std::vector<RtElement> none;
    };
    enum Change { Nothing, FirstHidesSecond, FirstClosesSecond, SecondHidden, SecondWithoutScript };
    // With TimeBase 250, only Nothing lets the second window run. The first always runs once with
    // 250.
    const std::pair<Change, std::vector<int>> cases[] = {
        {Nothing, {250}}, {FirstHidesSecond, {}}, {FirstClosesSecond, {}}, {SecondHidden, {}}, {SecondWithoutScript, {}}};
    for (const auto& [change, secondRuns] : cases) {
        SCOPED_TRACE(int(change));
        RtOptions o;
        o.TimeBase = 250;
        Rig r("/nonexistent/", o);
        Cyclic first;
        auto second = std::make_unique<Cyclic>();
        r.pictures.windows = {&first, second.get()};
        second->shown = change != SecondHidden;
        second->hasScript = change != SecondWithoutScript;
        // The script hides or closes the second window and then rebuilds the registrations from
        // inside the tick. The tick must act on that new state before it reaches the second
        // window.
        first.script = [&, change = change] {
            if (change == FirstHidesSecond) second->shown = false;
            if (change != FirstHidesSecond && change != FirstClosesSecond) return;
            if (change == FirstClosesSecond) {
                r.pictures.windows = {&first};
                second.reset();  // a run of the closed window is a use after free
            }
            r.core->RebuildRegistrations({0, 0, 800, 600});
        };
        ASSERT_TRUE(r.core->RebuildRegistrations({0, 0, 800, 600}));
        r.core->Tick();
        EXPECT_EQ(first.runs, std::vector<int>{250});
        // After FirstClosesSecond, second is null and has nothing to check.
        if (second) {
            EXPECT_EQ(second->runs, secondRuns);
        }
    }
}

// A press lasts across a rebuild while its element stays registered in its window.
TEST(Registrations, APendingPressIsKeptOrEnded) {
    // For each case the fields are: the press state set before the rebuild, how the windows
    // change, whether the press survives, and how many capture releases are expected.
    enum Change { Nothing, CoveredByAnother, WindowHidden, WindowClosed };
    struct Case {
        const char* name;
        int state;
        Change change;
        bool kept;
        int captureReleases;
    };
    // Ending a press releases capture for states 2, 3 and 4 but not for focus state 1. The cover
    // spans frame (100,100)-(200,200) and hides element 1 at (110,110)-(150,150) completely.
    const Case cases[] = {
        {"pressed_and_still_there", 2, Nothing, true, 0},
        {"focus_still_there", 1, Nothing, true, 0},
        {"pressed_then_covered", 2, CoveredByAnother, false, 1},
        {"focus_then_covered", 1, CoveredByAnother, false, 0},
        {"dragging_window_hidden", 3, WindowHidden, false, 1},
        {"key_press_window_closed", 4, WindowClosed, false, 1},
        {"no_press", 0, CoveredByAnother, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        Window pic, cover;
        pic.rect = {100, 100, 300, 300};
        // Element 0 is left default, so the press points at index 1, the only input element.
        pic.elements.resize(2);
        pic.elements[1].rect = {10, 10, 50, 50};
        pic.elements[1].input = true;
        cover.rect = {100, 100, 200, 200};
        r.pictures.windows = {&pic};
        ASSERT_TRUE(r.core->RebuildRegistrations({0, 0, 800, 600}));
        r.core->SetPress(c.state, &pic, 1);
        // The repeat timer is started by hand for any press, so the check below shows whether the
        // rebuild stopped it.
        if (c.state) r.timers.StartTimer(kTimerRepeat, 250);
        if (c.change == CoveredByAnother) r.pictures.windows = {&cover, &pic};
        if (c.change == WindowHidden) pic.shown = false;
        if (c.change == WindowClosed) r.pictures.windows = {};
        ASSERT_TRUE(r.core->RebuildRegistrations({0, 0, 800, 600}));
        // A kept press keeps its state and timer and is drawn once, as (1, state). An ended press
        // returns to state 0 with the timer stopped and nothing drawn.
        EXPECT_EQ(r.core->Press().state, c.kept ? c.state : 0);
        EXPECT_EQ(r.timers.TimerRunning(kTimerRepeat), c.kept);
        EXPECT_EQ(r.pictures.captureReleased, c.captureReleases);
        const std::vector<std::pair<size_t, int>> drawn =
            c.kept ? std::vector<std::pair<size_t, int>>{{1, c.state}} : std::vector<std::pair<size_t, int>>{};
        EXPECT_EQ(pic.pressDrawn, drawn);
    }
}

// ---- close ----

TEST(Close, RunsInOrderOnceAndOnlyWhenAllowed) {
    // For each case the fields are: ForbidExitRuntime, the argument to Close, the exit mode,
    // whether the power request succeeds, the expected result, the power requests, and whether a
    // failure is logged.
    struct Case {
        bool forbid, session;
        int exitMode;
        bool powerOk;
        bool closes;
        std::vector<std::string> power;
        bool logged;
    };
    // A ban without the session flag refuses to close: nothing is called and the tick keeps
    // running. The session flag overrides the ban. Mode 1 asks for off and mode 2 for restart. A
    // failed power request still closes but is logged.
    const Case cases[] = {
        {false, false, 0, true, true, {}, false},  {true, false, 0, true, false, {}, false},
        {true, true, 0, true, true, {}, false},    {false, false, 1, true, true, {"off"}, false},
        {false, false, 2, true, true, {"restart"}, false}, {false, false, 1, false, true, {"off"}, true},
    };
    for (const Case& c : cases) {
        RtOptions o;
        o.ForbidExitRuntime = c.forbid;
        Rig r("/nonexistent/", o);
        ASSERT_TRUE(r.core->LoadProject());
        r.stores.calls.clear();
        r.stores.events.clear();
        r.stores.user = 5;
        r.power.ok = c.powerOk;
        r.core->SetExitMode(c.exitMode);
        // A close runs these nine calls in order, closes the pictures once, stops the tick and
        // records one type-16 event for user 5.
        EXPECT_EQ(r.core->Close(c.session), c.closes);
        if (!c.closes) {
            EXPECT_TRUE(r.stores.calls.empty());
            EXPECT_TRUE(r.timers.TimerRunning(kTimerTick));
            continue;
        }
        const std::vector<std::string> want = {"hide",        "exitscript", "closecomm", "closedatarec", "closealarm",
                                               "event",       "closeevent", "saveonexit", "freeall"};
        EXPECT_EQ(r.stores.calls, want);
        EXPECT_EQ(r.pictures.closed, 1);
        EXPECT_FALSE(r.timers.TimerRunning(kTimerTick));
        ASSERT_EQ(r.stores.events.size(), 1u);
        EXPECT_EQ(r.stores.events[0].type, 16);
        EXPECT_EQ(r.stores.events[0].user, 5);
        EXPECT_EQ(r.power.asked, c.power);
        EXPECT_EQ(!r.logged.empty(), c.logged);
        EXPECT_FALSE(r.core->Close(c.session));  // one-way
        // After the close, a Tick must write nothing, so variable 17 shows no writes.
        r.core->Tick();
        EXPECT_EQ(r.db.Writes(17), 0);
    }
}

// A script's exit ends a pending press, overrides ForbidExitRuntime and keeps the mode it
// was given; without a mode the one set earlier stays.
TEST(Close, AScriptsExitEndsThePressLiftsTheBanAndKeepsItsMode) {
    // For each case the fields are: the press state set before the exit, the mode given to
    // ExitRuntime (-1 for none), and the expected power requests.
    struct Case {
        const char* name;
        int pressState;
        int mode;
        std::vector<std::string> power;
    };
    // Mode 0 gives no power request even though SetExitMode(1) came earlier, while -1 keeps that
    // earlier mode and asks for off.
    const Case cases[] = {
        {"no_press_only_exit", 0, 0, {}},
        {"pressed_power_off", 2, 1, {"off"}},
        {"focus_restart", 1, 2, {"restart"}},
        {"no_mode_keeps_the_earlier_one", 4, -1, {"off"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RtOptions o;
        o.ForbidExitRuntime = true;
        Rig r("/nonexistent/", o);
        ASSERT_TRUE(r.core->LoadProject());
        Window pic;
        r.pictures.windows = {&pic};
        r.core->SetExitMode(1);
        r.core->SetPress(c.pressState, c.pressState ? &pic : nullptr, 0);
        // ExitRuntime calls the press window's ReleasePress once when a press is pending, and lets
        // the next Close succeed despite ForbidExitRuntime.
        r.core->ExitRuntime(c.mode);
        EXPECT_EQ(pic.pressesReleased, c.pressState ? 1 : 0);
        EXPECT_TRUE(r.core->Close());
        EXPECT_EQ(r.power.asked, c.power);
    }
}

}  // namespace
