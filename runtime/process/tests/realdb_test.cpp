// The database's setters and readers over a dictionary compiled by the editor.
#include <gtest/gtest.h>

#include "db_fixture.h"

namespace {

using namespace nd::rt;
using rtp::LoadedDb;
using rtp::Project;
using nd::UString;

// Linear search of the recorded hook calls; the order is checked separately with whole-vector
// comparisons.
bool Has(const std::vector<std::string>& calls, const std::string& c) {
    return std::find(calls.begin(), calls.end(), c) != calls.end();
}

// Variable 18 Level (int 0..100, dead band 5, value 50), 19 Temp (real), 20 Tank1 (int),
// 21 Text (string), 22 Pump (discrete).
struct Db : ::testing::Test {
    Project p;
    std::unique_ptr<LoadedDb> l;
    int level = 0, temp = 0, tank = 0, text = 0, pump = 0;
    void SetUp() override {
        p.Int(u"Level", 50, 0, 100, 5);
        p.Real(u"Temp", 20, -50, 150);
        p.Int(u"Tank1", 0, 0, 1000);
        p.Str(u"Text", u"");
        p.Disc(u"Pump", 0);
        l = std::make_unique<LoadedDb>(p.Write());
        ASSERT_EQ(l->Load(), 0);
        level = l->db.FindVarByName(u"Level");
        temp = l->db.FindVarByName(u"Temp");
        tank = l->db.FindVarByName(u"Tank1");
        text = l->db.FindVarByName(u"Text");
        pump = l->db.FindVarByName(u"Pump");
        // The hook strings such as write:18 and picture:18 in the tests below depend on Level
        // being 18 and Pump 22.
        ASSERT_EQ(level, 18);
        ASSERT_EQ(pump, 22);
    }
    CRealDB& db() { return l->db; }
    std::vector<std::string>& calls() { return l->hooks.calls; }
};

struct IntWriteCase {
    int32_t write;
    bool force;
    int32_t expect;
    bool written;  // reaches the device
    bool chain;    // scripts and pictures run
};

TEST_F(Db, IntegerWritesFollowDeadBandRangeAndForceWrite) {
    // Level starts at 50 with dead band 5 and range 0..100. A write of 53 differs by 3, under the
    // band, so it is ignored; 56 differs by 6 and is stored. A write of 150 becomes 100.
    const IntWriteCase cases[] = {
        {53, false, 50, false, false},  // inside the dead band
        {56, false, 56, true, true},
        {150, false, 100, true, true},  // brought into the range
        {-7, false, 0, true, true},
        {50, true, 50, true, false},    // equal, forced: written, nothing else
        {53, true, 53, true, true},     // inside the dead band, forced: a change
    };
    // After this the change of Level is expected to reach the device as write:18.
    rtp::MakeIO(db(), l->com, level);
    db().SetUseFlag(level, kUseScripts | kUsePicture);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.write);
        // The value and the force bit are reset before each case, so no case depends on the one
        // before.
        db().Int(level).value = 50;
        db().Int(level).ioBits = c.force ? kForceWrite : 0;
        calls().clear();
        // Attribute 3 is the value, as the reads with GetIntAttr show throughout these tests.
        db().SetIntValue(level, 3, c.write, 0);
        EXPECT_EQ(db().GetIntAttr(level, 3), c.expect);
        EXPECT_EQ(Has(calls(), "write:18"), c.written);
        EXPECT_EQ(Has(calls(), "script:18:3"), c.chain);
        EXPECT_EQ(Has(calls(), "picture:18"), c.chain);
    }
}

TEST_F(Db, AChangeRunsItsFollowUpsInTheirFixedOrder) {
    rtp::MakeIO(db(), l->com, level);
    db().Int(level).keep = kKeepLogEvents;
    db().Int(level).dataRecLink = 7;
    IntAlarmBlock b;
    b.alarmFlags = kAlmHH;
    b.HH = 90;
    db().AttachIntAlarm(level, b);
    db().SetUseFlag(level, kUseScripts | kUsePicture | kUseDataRec);
    calls().clear();
    db().SetIntValue(level, 3, 70, 0);
    // A single change is expected to call write, event, alarm, record (with dataRecLink 7), script
    // and picture, in this order.
    EXPECT_EQ(calls(), (std::vector<std::string>{"write:18", "event:18:3", "alarm:18", "record:7", "script:18:3",
                                                 "picture:18"}));
}

TEST_F(Db, SystemVariablesTakeOnlyTheRuntimesOwnWrites) {
    struct Case {
        int var;
        int source;
        bool stored;
    } const cases[] = {{6, 0, false}, {6, 1, true}, {17, 0, false}, {16, 1, true}, {11, 0, true}, {14, 0, true}};
    for (const auto& c : cases) {
        // The trace reads var*10+source, e.g. 61 for variable 6 written from source 1.
        SCOPED_TRACE(c.var * 10 + c.source);
        if (db().Kind(c.var) == kInt) {
            // First brought to 0 with source 1, so the check that follows tells whether the second
            // write was taken.
            db().SetIntValue(c.var, 3, 0, 1);
            db().SetIntValue(c.var, 3, 42, c.source);
            EXPECT_EQ(db().GetIntAttr(c.var, 3) == 42, c.stored);
        } else {
            db().SetDiscreteValue(c.var, 3, 0, 1);
            db().SetDiscreteValue(c.var, 3, 1, c.source);
            EXPECT_EQ(db().GetBoolAttr(c.var, 3) == 1, c.stored);
        }
    }
    // Setting variable 14 is expected to switch alarms on.
    db().SetDiscreteValue(14, 3, 1, 0);
    EXPECT_TRUE(db().AlarmSwitch());
}

TEST_F(Db, StringsOf128UnitsAreStoredOnlyWhenForcedAndThenCut) {
    struct Case {
        size_t len;
        bool force;
        size_t stored;  // 0: unchanged
    } const cases[] = {{127, false, 127}, {128, false, 0}, {300, false, 0}, {128, true, 127}, {5, true, 5}};
    rtp::MakeIO(db(), l->com, text);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.len);
        // A one-unit "-" beforehand means an unchanged string reads size 1, which is what stored 0
        // checks for.
        db().SetStringValue(text, 3, u"-", 0);
        db().Str(text).ioBits = c.force ? kForceWrite : 0;
        const UString t(c.len, u'x');
        db().SetStringValue(text, 3, t.c_str(), 0);
        const UString now = db().GetStringAttr(text, 3);
        // A 128-unit forced write reads back 127 units; 128 or 300 without force leave "-".
        EXPECT_EQ(now.size(), c.stored ? c.stored : 1u);
        db().Str(text).ioBits = 0;
    }
    EXPECT_EQ(db().Str(text).setAtRunTime, 1);
}

TEST_F(Db, LanguageVariableTakesKnownCodesAndSwitchesTheFrame) {
    calls().clear();
    // Variable 10 refuses the unknown code XX without a language hook call.
    db().SetStringValue(10, 3, u"XX", 1);
    EXPECT_FALSE(Has(calls(), "language:XX"));
    db().SetStringValue(10, 3, u"EN", 1);
    EXPECT_EQ(db().GetStringAttr(10, 3), u"EN");
    EXPECT_TRUE(Has(calls(), "language:EN"));
}

TEST_F(Db, ReadOnlyIoVariableRefusesWritesWithItsMessage) {
    // The extra argument makes Tank1 an IO variable whose write of 5 is refused, leaving 0 and one
    // message.
    rtp::MakeIO(db(), l->com, tank, 1);
    db().SetIntValue(tank, 3, 5, 0);
    EXPECT_EQ(db().GetIntAttr(tank, 3), 0);
    ASSERT_EQ(l->hooks.messages.size(), 1u);
    EXPECT_EQ(l->hooks.messages[0], "'Tank1'是只读变量，禁止赋值！");
}

struct LimitCase {
    int code;
    int32_t value;
    int32_t expect;  // the limit afterwards
};

TEST_F(Db, AlarmLimitsKeepTheirOrderInsideTheRange) {
    // Start: LL 10, L 20, H 80, HH 90, range 0..100. Writing 95 to H (code 10) fails as it is
    // above HH; 120 to HH becomes 100, still above H, and is kept.
    const LimitCase cases[] = {
        {10, 95, 80},   // H above HH: refused
        {8, 120, 100},  // HH brought into the range
        {12, 5, 20},    // L below LL: refused
        {14, 30, 10},   // LL above L: refused
        {10, 85, 85},
        {8, 70, 90},    // HH below H: refused
        {14, -5, 0},    // LL brought to MinValue
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code * 1000 + c.value);
        // Each case reloads the compiled dictionary so it starts from the same limits.
        db().FreeAll();
        ASSERT_EQ(l->Load(), 0);
        IntAlarmBlock b;
        b.alarmFlags = kAlmLL | kAlmL | kAlmH | kAlmHH;
        b.LL = 10, b.L = 20, b.H = 80, b.HH = 90;
        db().AttachIntAlarm(level, b);
        db().SetIntValue(level, c.code, c.value, 0);
        EXPECT_EQ(db().GetIntAttr(level, c.code), c.expect);
    }
}

TEST_F(Db, ClampedHighHighStillPassesTheOrderTest) {
    IntAlarmBlock b;
    b.alarmFlags = kAlmH | kAlmHH;
    b.H = 100, b.HH = 150;  // as an alarm file may give them
    db().AttachIntAlarm(level, b);
    // The test expects HH to keep 150 here.
    db().SetIntValue(level, 8, 120, 0);  // brought to 100, equal to H
    EXPECT_EQ(db().GetIntAttr(level, 8), 150);
}

TEST_F(Db, AlarmPriorityIsClampedTo1Through999) {
    // Pairs of written and read priority: 0 and -4 give 1, 5000 gives 999, 500 stays.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {-4, 1}, {5000, 999}, {500, 500}};
    RealAlarmBlock b;
    // A default real alarm block is attached so attribute 26 applies to Temp.
    db().AttachRealAlarm(temp, b);
    for (auto [in, out] : cases) {
        db().SetIntValue(temp, 26, in, 0);
        EXPECT_EQ(db().GetIntAttr(temp, 26), out) << in;
    }
}

TEST_F(Db, RangeWriteThatMovesTheValueRunsTheValuesChain) {
    rtp::MakeIO(db(), l->com, level);
    IntAlarmBlock b;
    b.alarmFlags = kAlmHH;
    b.HH = 90;
    db().AttachIntAlarm(level, b);
    db().SetUseFlag(level, kUseScripts);
    calls().clear();
    // The value 50 is pulled down to 40. That counts as a value change, so write, alarm and the
    // value's script run alongside the script for attribute 5.
    db().SetIntValue(level, 5, 40, 0);  // MaxValue below the value 50
    EXPECT_EQ(db().GetIntAttr(level, 3), 40);
    EXPECT_TRUE(Has(calls(), "write:18"));
    EXPECT_TRUE(Has(calls(), "alarm:18"));
    EXPECT_TRUE(Has(calls(), "script:18:3"));
    EXPECT_TRUE(Has(calls(), "script:18:5"));
    calls().clear();
    // 40 as MinValue equals MaxValue 40 and is refused without any hook call.
    db().SetIntValue(level, 4, 40, 0);  // not below MaxValue: refused
    EXPECT_TRUE(calls().empty());
}

TEST_F(Db, NamesAreFoundByExactCaseAndPathsByTheirLastPart) {
    struct Case {
        const char16_t* text;
        int expect;
    } const cases[] = {
        {u"Tank1", 20}, {u"TANK1", 0}, {u"tank1", 0}, {u"", 0},
        {u"\\\\host\\pic\\Tank1.AlarmHH", 20}, {u"Tank1.Value", 20}, {u"a\\TANK1.x", 0}, {u"Pump", 22},
    };
    for (const auto& c : cases) {
        int n = -1;
        EXPECT_EQ(db().ParseVarPath(c.text, n), c.expect != 0) << nd::ToUtf8(c.text);
        EXPECT_EQ(n, c.expect) << nd::ToUtf8(c.text);
    }
    EXPECT_EQ(db().FindVarByName(u"TANK1"), 0);
    int n = 0;
    // A 256-unit name is refused.
    EXPECT_FALSE(db().ParseVarPath(UString(256, u'a'), n));
    int type = 0;
    EXPECT_TRUE(db().LookupVarForScript(u"Temp.MaxValue", n, type));
    EXPECT_EQ(type, 2);
}

TEST_F(Db, AttributesThatDoNotApplyReadZeroAndIgnoreWrites) {
    // Tank1 has no alarm block, so the HH write is ignored and HH reads 0.
    db().SetIntValue(tank, 8, 5, 0);  // no alarm block
    EXPECT_EQ(db().GetIntAttr(tank, 8), 0);
    EXPECT_EQ(db().GetBoolAttr(text, 7), 0);
    EXPECT_EQ(db().GetStringAttr(tank, 25), u"");
    // Attribute 1 reads the variable's name.
    EXPECT_EQ(db().GetStringAttr(tank, 1), u"Tank1");
    db().SetDiscreteValue(tank, 53, 1, 0);  // not an IO variable
    EXPECT_EQ(db().GetBoolAttr(tank, 53), 0);
}

TEST_F(Db, AlarmTimeStaysFixedWhileADrainRuns) {
    // While fixed, successive reads give the same time; once released and reset it may only move
    // forward.
    db().FixAlarmTime(1);
    const double t = db().GetAlarmTime();
    EXPECT_GT(t, 0);
    EXPECT_EQ(db().GetAlarmTime(), t);
    db().FixAlarmTime(0);
    db().ResetAlarmTime();
    EXPECT_GE(db().GetAlarmTime(), t);
}

}  // namespace
