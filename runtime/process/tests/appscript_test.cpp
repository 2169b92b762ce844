// The system scripts from an AppScript.dat that the editor's own writer made, on a fake clock.
#include <gtest/gtest.h>

#include "nd/files.h"
#include "nd/process/AppScriptStores.h"
#include "nd/script/app_script.h"
#include "script_fixture.h"

namespace {

using namespace nd::rt;
using nd::UString;
using nd::script::CNdAppScrptItem;
using nd::script::TAppScriptMgr;

struct FakeClock : IClock {
    // Only the tick count moves, and only when a test moves it; local time and Unix seconds stay
    // at zero.
    uint64_t tick = 1000;
    nd::SYSTEMTIME LocalTime() const override { return {}; }
    int64_t UnixSeconds() const override { return 0; }
    uint64_t TickMs() const override { return tick; }
};

struct AppScripts : rtp::ScriptDb {
    TAppScriptMgr mgr;
    FakeClock clock;
    std::unique_ptr<CScript> script;
    ScriptHooks hooks;

    // The raw pointer is taken before the unique_ptr moves into the kind's list. The item stays
    // where it is, so the returned reference lets a test set more fields, such as HotKey.
    CNdAppScrptItem& Add(int32_t kind, UString code, UString prop = {}, int32_t time = 0, int32_t pint = 0) {
        auto item = std::make_unique<CNdAppScrptItem>();
        item->ScrType = kind;
        item->Exp = std::move(code);
        item->PropStr = std::move(prop);
        item->PropTime = time;
        item->PropInt = pint;
        auto* raw = item.get();
        mgr.List(kind)->push_back(std::move(item));
        return *raw;
    }
    std::string Dir() const { return p.Dir().Path() + "/"; }
    int Load() {
        // The order matters: the editor's writer makes the file first, then a new engine is bound
        // to the database and clock, and the hooks point at it before Load reads the directory.
        EXPECT_TRUE(mgr.WriteCompiled(Dir() + "AppScript.dat"));
        script = std::make_unique<CScript>(db(), clock);
        hooks.script = script.get();
        db().SetHooks(&hooks);
        return script->Load(Dir());
    }
    // Each tick runs the timer pass first and only then advances the clock, so the first pass sees
    // tick 1000.
    void Ticks(int n, int ms = 500) {
        for (int i = 0; i < n; ++i) {
            script->OnTimer();
            clock.tick += uint64_t(ms);
        }
    }
    // Attribute 3 is the one every test here reads and writes as a variable's value.
    int Int(int n) { return db().GetIntAttr(n, 3); }
    // The database's hooks point at this fixture's members, so they are removed before the base
    // teardown.
    void TearDown() override {
        db().SetHooks(nullptr);
        rtp::ScriptDb::TearDown();
    }
};

using nd::script::SCR_EVENT;
using nd::script::SCR_HOTKEY;
using nd::script::SCR_TIMER;
using nd::script::SCR_USER;
using nd::script::SCR_VARCHANGE;

TEST_F(AppScripts, TimersAndLastingConditionsRunOnTheirPeriods) {
    Add(SCR_TIMER, u"I = I + 1;", {}, 1000);
    Add(SCR_TIMER, u"J = J + 1;", {}, 0);
    // PropTime is the period in milliseconds and PropInt selects the condition kind, with 3
    // meaning while true.
    Add(SCR_EVENT, u"R = R + 1;", u"D == 0", 2000, 3);  // while true
    ASSERT_EQ(Load(), 0);
    Ticks(6);
    EXPECT_EQ(Int(I), 2);   // every second tick
    EXPECT_EQ(Int(J), 6);   // period 0: every tick
    EXPECT_EQ(db().GetRealAttr(R, 3), 1);  // on the sixth tick of true
    Ticks(5);
    EXPECT_EQ(db().GetRealAttr(R, 3), 2);  // then every 2.5 s
    const int before = Int(I);
    // The timer runs once, not once for each missed period.
    clock.tick += 60000;    // a long pause runs a timer once
    Ticks(1);
    EXPECT_EQ(Int(I), before + 1);
}

TEST_F(AppScripts, VariableThirteenSwitchesAllButStartExitAndUserScripts) {
    mgr.StartItem().Exp = u"J = 100;";
    Add(SCR_TIMER, u"I = I + 1;", {}, 0);
    Add(SCR_VARCHANGE, u"R = R + 1;", u"J");
    Add(SCR_USER, u"S = \"ran\";", u"User1");
    ASSERT_EQ(Load(), 0);
    // Variable 13 starts at 1, and the engine is enabled while it is 1.
    EXPECT_TRUE(script->Enabled());
    EXPECT_EQ(db().GetBoolAttr(13, 3), 1);
    db().SetDiscreteValue(13, 3, 0, 1);
    EXPECT_FALSE(script->Enabled());
    // The start script still runs while disabled and sets J to 100. Timers and the change script
    // on J do not run.
    script->RunStartScript();
    Ticks(3);
    EXPECT_EQ(Int(I), 0);
    EXPECT_EQ(Int(J), 100);
    EXPECT_EQ(db().GetRealAttr(R, 3), 0);
    script->RunNamedScript(u"user1");  // names match exactly
    EXPECT_EQ(db().GetStringAttr(S, 3), u"");
    Run(u"CallScript(\"User1\");");
    EXPECT_EQ(db().GetStringAttr(S, 3), u"");  // the fixture's host does not know the scripts
    // A user script run by name runs even while variable 13 is 0.
    script->RunNamedScript(u"User1");
    EXPECT_EQ(db().GetStringAttr(S, 3), u"ran");
    db().SetDiscreteValue(13, 3, 1, 1);
    // Setting variable 13 back to 1 lets the timer run on the next tick.
    Ticks(1);
    EXPECT_EQ(Int(I), 1);
}

TEST_F(AppScripts, OnlyTheFirstChangeRecordRunsAndItsOwnWritesDoNotRetrigger) {
    Add(SCR_VARCHANGE, u"J = J + 1;", u"I");
    Add(SCR_VARCHANGE, u"J = J + 100;", u"I");
    Add(SCR_VARCHANGE, u"R = R + 1; D = 1 - D;", u"D");  // writes its own variable
    Add(SCR_VARCHANGE, u"S = \"max\";", u"I.MaxValue");
    ASSERT_EQ(Load(), 0);
    // Two change scripts watch I; only the first listed runs, so J becomes 1 and not 101.
    db().SetIntValue(I, 3, 5, 0);
    EXPECT_EQ(Int(J), 1);
    db().SetDiscreteValue(D, 3, 1, 0);
    EXPECT_EQ(db().GetRealAttr(R, 3), 1);
    // The D script flips D back to 0 without running again, so R is 1 and not 2.
    EXPECT_EQ(db().GetBoolAttr(D, 3), 0);
    // Attribute 5 is the one the I.MaxValue record watches, so writing it runs that script.
    db().SetIntValue(I, 5, 1000, 0);
    EXPECT_EQ(db().GetStringAttr(S, 3), u"max");
}

TEST_F(AppScripts, ConditionScriptsRunOnTheirKindOfChange) {
    Add(SCR_EVENT, u"J = J + 1;", u"I > 10", 0, 1);   // becomes true
    Add(SCR_EVENT, u"J = J + 100;", u"I > 10", 0, 2); // becomes false
    Add(SCR_EVENT, u"R = R + 1;", u"S + \"x\"", 0, 5); // a text condition never runs
    ASSERT_EQ(Load(), 0);
    const struct {
        int value, j;
    } steps[] = {{11, 1}, {12, 1}, {5, 101}, {20, 102}};
    for (auto s : steps) {
        db().SetIntValue(I, 3, s.value, 0);
        EXPECT_EQ(Int(J), s.j) << s.value;
    }
    db().SetStringValue(S, 3, u"a", 0);
    EXPECT_EQ(db().GetRealAttr(R, 3), 0);
}

TEST_F(AppScripts, HotKeysMatchShiftCtrlAndAlt) {
    // The modifier flags sit in the high bits of HotKey, and the plain key in the low byte.
    Add(SCR_HOTKEY, u"I = I + 1;").HotKey = int16_t(uint16_t(0x8041));  // Alt+A
    Add(SCR_HOTKEY, u"J = J + 1;").HotKey = int16_t(0x6041);             // Ctrl+Shift+A
    Add(SCR_HOTKEY, u"R = 1;").HotKey = int16_t(0x42);
    mgr.List(SCR_HOTKEY)->back()->Group = 9;
    ASSERT_EQ(Load(), 0);
    const struct {
        uint16_t key;
        bool shift, ctrl, alt;
        bool matched;
        int i, j;
    } cases[] = {
        {0x41, false, false, true, true, 1, 0},
        {0x41, false, true, false, false, 1, 0},
        {0x41, true, true, false, true, 1, 1},
        {0x41, true, true, true, false, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(script->OnHotKey(c.key, c.shift, c.ctrl, c.alt, nullptr), c.matched);
        EXPECT_EQ(Int(I), c.i);
        EXPECT_EQ(Int(J), c.j);
    }
    uint16_t asked = 0;
    // For a key whose script carries a group, the callback gets that group, and its false answer
    // keeps the script from running. OnHotKey still reports the key as matched.
    EXPECT_TRUE(script->OnHotKey(0x42, false, false, false, [&](uint16_t g) { return asked = g, false; }));
    EXPECT_EQ(asked, 9);
    EXPECT_EQ(db().GetRealAttr(R, 3), 0);
}

TEST_F(AppScripts, UnknownNamesAreLoggedAndTheRestLoads) {
    Add(SCR_VARCHANGE, u"J = 1;", u"Nope");
    Add(SCR_TIMER, u"Ghost = 1;", {}, 0);
    Add(SCR_TIMER, u"I = 7;", {}, 0);
    ASSERT_EQ(Load(), 0);
    // Each unknown name is logged as an undefined identifier, with the script's own label in
    // front.
    EXPECT_TRUE(Logged("DataChange Nope: 未定义的标识符:Nope"));
    EXPECT_TRUE(Logged("TimerScript1: 未定义的标识符:Ghost"));
    ASSERT_EQ(script->VarChanges().size(), 1u);
    // The change record on the unknown name is kept, with variable 0.
    EXPECT_EQ(script->VarChanges()[0].var, 0);
    Ticks(1);
    // The script naming Ghost failing does not stop the next timer from loading and running.
    EXPECT_EQ(Int(I), 7);
}

TEST_F(AppScripts, MissingAndCutFiles) {
    // This engine is built without Load(), so no file has been written yet; a missing file loads
    // with nothing and returns 0.
    script = std::make_unique<CScript>(db(), clock);
    EXPECT_EQ(script->Load(Dir()), 0);
    EXPECT_TRUE(script->Timers().empty());
    Add(SCR_TIMER, u"I = 1;", {}, 0);
    Add(SCR_USER, u"J = 1;", u"U");
    std::vector<uint8_t> bytes = mgr.CompiledBytes();
    // Cutting 3 bytes off the end makes Load return 1. The timer read before the cut is kept, and
    // the user script after it is lost.
    bytes.resize(bytes.size() - 3);
    ASSERT_TRUE(nd::WriteWholeFile(Dir() + "AppScript.dat", bytes));
    EXPECT_EQ(script->Load(Dir()), 1);
    EXPECT_EQ(script->Timers().size(), 1u);
    EXPECT_TRUE(script->Users().empty());
}

TEST_F(AppScripts, ScriptsMarkTheVariablesTheyRead) {
    Add(SCR_TIMER, u"I = J;", {}, 1000);
    Add(SCR_EVENT, u"I = 1;", u"R > 1", 0, 1);
    ASSERT_EQ(Load(), 0);
    // A variable read by a system timer script is flagged kUseSysScript; one read by a condition
    // script is flagged kUseScripts.
    EXPECT_TRUE(db().Entry(J).useFlags & kUseSysScript);
    EXPECT_TRUE(db().Entry(R).useFlags & kUseScripts);
    // An event's vars list the variables its condition reads, here R, and not I, which the body
    // writes.
    EXPECT_EQ(script->Events()[0].vars, std::vector<uint16_t>{uint16_t(R)});
}

}  // namespace
