// The alarm checks over definitions compiled by the editor: sequences of values in and
// records out for the limit, deviation, rate and discrete alarms, delays on timer 100,
// the master switch, acknowledgements and the load's bounds.
#include <gtest/gtest.h>

#include <cstring>

#include "alarm_fixture.h"
#include "nd/process/AppScriptStores.h"

namespace almrt {
namespace {

using namespace nd::alarms;

// One step of a sequence: a value written, a value stored past the setter's range check
// (as a recheck sees it), the master switch, ticks of timer 100 or seconds on the clock;
// then the records expected from it.
struct Step {
    // Set goes through the typed setter. Store writes an integer value directly and runs
    // RecheckIntAlarms. Switch sets discrete 14. Tick runs ProcessAlarmDelays arg times. Wait
    // advances the fake clock by arg seconds.
    enum Op { Set, Store, Switch, Tick, Wait } op;
    double arg;
    // What Take returns after the step; an empty string means no record.
    const char* records;
};

struct Sequence {
    const char* name;
    TAlarmItem def;
    // Initial value of V, which is also the old value for the first step.
    double start;
    std::vector<Step> steps;
};

// Low-low 10, low 20, dead band 2. The band works on both sides: at 19 the low alarm stays and at
// 23 it recovers; at 9 the low-low stays off and at 7 it raises.
TAlarmItem LimitsWithDeadBand() {
    TAlarmItem a = Numeric(u"V", kAlmReal, AF_LoLo | AF_Lo | AF_Dead);
    a.Num.vLoLo = 10, a.Num.vLo = 20, a.Num.vDead = 2;
    return a;
}
// No dead band. extra adds flags such as AF_Delay, and delay is in seconds.
TAlarmItem Limits(uint16_t extra = 0, int delay = 0) {
    TAlarmItem a = Numeric(u"V", kAlmReal, uint16_t(AF_LoLo | AF_Lo | extra));
    a.Num.vLoLo = 10, a.Num.vLo = 20, a.Num.Delay = delay;
    return a;
}
// DevH is a percentage of the target: 10 % of 50 raises at 55, so 54.9 stays quiet and 55 raises.
TAlarmItem Deviation() {
    TAlarmItem a = Numeric(u"V", kAlmReal, AF_DevHi);
    a.Num.vDevTarget = 50, a.Num.DevH = 10;
    return a;
}
// A rate limit of 1, in whole percent of the variable's range per second.
TAlarmItem Rate(uint16_t type = kAlmReal) {
    TAlarmItem a = Numeric(u"V", type, AF_ROC);
    a.Num.vROC = 1;
    return a;
}

class AlarmSequence : public ::testing::TestWithParam<Sequence> {};

TEST_P(AlarmSequence, RecordsFollowTheValues) {
    const Sequence& c = GetParam();
    AlarmRig rig;
    // V gets the kind of the definition. The real range 0 to 100 makes one unit one percent.
    if (c.def.Type == kAlmDisc) rig.prj.Disc(u"V", int(c.start));
    else if (c.def.Type == kAlmInt) rig.prj.Int(u"V", int32_t(c.start), 0, 0);  // no range
    else rig.prj.Real(u"V", c.start, 0, 100);
    rig.Define(c.def);
    ASSERT_EQ(rig.Load(), 0);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        switch (s.op) {
            case Step::Set: rig.Set(u"V", s.arg); break;
            case Step::Store: {
                const int n = rig.N(u"V");
                // Only integer sequences may use Store, since IntBlock is dereferenced without a
                // kind check.
                nd::rt::IntAlarmBlock& b = *rig.db.IntBlock(n);
                const int32_t old = rig.db.Int(n).value;
                rig.db.Int(n).value = int32_t(s.arg);
                // The stored value's time is set to now, as a write through the setter would set
                // it.
                b.lastValueTime = rig.clock.Ole();
                rig.engine.RecheckIntAlarms(n, b, old);
                break;
            }
            case Step::Switch: rig.db.SetDiscreteValue(14, 3, int32_t(s.arg), 1); break;
            case Step::Tick:
                for (int t = 0; t < int(s.arg); ++t) rig.engine.ProcessAlarmDelays();
                break;
            case Step::Wait: rig.clock.AdvanceSeconds(int(s.arg)); break;
        }
        // Each step sees only its own records, because Take advances past those already returned.
        EXPECT_EQ(rig.Take(), s.records) << "step " << i;
    }
}

// The results fix the type numbers: 16 low, 8 low-low, 256 deviation high, 128 rate, 4 change, 1
// on and 2 off. DelayThreeSeconds shows 3 s as 30 ticks of timer 100. A value that leaves the band
// before the 30th tick raises nothing, and a recovery also waits 30 ticks.
const std::vector<Sequence> kSequences = {
    Sequence{"DeadBand", LimitsWithDeadBand(), 50, {
        {Step::Set, 17, "raise:16"}, {Step::Set, 19, ""}, {Step::Set, 23, "recover:16"},
        {Step::Set, 17, "raise:16"}, {Step::Set, 9, ""}, {Step::Set, 7, "recover:16,raise:8"},
        {Step::Set, 50, "recover:8"}}},
    // Off, a transition only recovers the active level; the level is gone afterwards.
    Sequence{"MasterSwitchOff", Limits(), 50, {
        {Step::Set, 17, "raise:16"}, {Step::Switch, 0, ""}, {Step::Set, 7, "recover:16"},
        {Step::Set, 50, ""}, {Step::Switch, 1, ""}, {Step::Set, 17, "raise:16"}}},
    Sequence{"DelayThreeSeconds", Limits(AF_Delay, 3), 50, {
        {Step::Set, 17, ""}, {Step::Tick, 20, ""}, {Step::Set, 50, ""}, {Step::Tick, 40, ""},
        {Step::Set, 17, ""}, {Step::Tick, 29, ""}, {Step::Tick, 1, "raise:16"},
        {Step::Set, 7, ""}, {Step::Tick, 29, ""}, {Step::Tick, 1, "recover:16,raise:8"},
        {Step::Set, 50, ""}, {Step::Tick, 30, "recover:8"}}},
    // 7,000 s is 70,000 ticks: more than a 16-bit counter can count.
    Sequence{"DelayBeyondSixteenBits", Limits(AF_Delay, 7000), 50, {
        {Step::Set, 17, ""}, {Step::Tick, 69999, ""}, {Step::Tick, 1, "raise:16"}}},
    Sequence{"DeviationAroundFifty", Deviation(), 50, {
        {Step::Set, 54.9, ""}, {Step::Set, 55, "raise:256"}, {Step::Set, 56, ""}, {Step::Set, 54.9, "recover:256"}}},
    // Per second in whole percent of the range 0..100: 0.5 % is 0, 1.5 % is 1.
    Sequence{"RateInWholePercent", Rate(), 50, {
        {Step::Set, 60, ""}, {Step::Wait, 1, ""}, {Step::Set, 60.5, ""}, {Step::Wait, 1, ""},
        {Step::Set, 62, "raise:128"}, {Step::Wait, 1, ""}, {Step::Set, 62.25, "recover:128"}}},
    // An integer without a range: no division by an empty range, no alarm.
    Sequence{"RateOnAnEmptyRange", Rate(kAlmInt), 0, {
        {Step::Store, 10, ""}, {Step::Wait, 1, ""}, {Step::Store, 20, ""}}},
    Sequence{"DiscreteChange", Discrete(u"V", AF_Change), 0, {
        {Step::Set, 1, "raise:4"}, {Step::Set, 0, "recover:4,raise:4"}}},
    Sequence{"DiscreteOn", Discrete(u"V", AF_Open), 0, {
        {Step::Set, 1, "raise:1"}, {Step::Set, 0, "recover:1"}, {Step::Switch, 0, ""}, {Step::Set, 1, ""},
        {Step::Set, 0, ""}}},
    Sequence{"DiscreteOff", Discrete(u"V", AF_Close), 1, {
        {Step::Set, 0, "raise:2"}, {Step::Set, 1, "recover:2"}}}};

// Each instance is named after its Sequence's name.
INSTANTIATE_TEST_SUITE_P(Alarms, AlarmSequence, ::testing::ValuesIn(kSequences),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AlarmRecords, CarryTheValuesTimesAndLimitsOfTheirTransitions) {
    AlarmRig rig;
    rig.prj.Real(u"V", 50, 0, 100);
    rig.Define(LimitsWithDeadBand());
    ASSERT_EQ(rig.Load(), 0);
    const int n = rig.N(u"V");
    // Clock reading in OLE days, the unit of the record times.
    const double t0 = rig.clock.Ole();
    rig.Set(u"V", 17);
    rig.clock.AdvanceSeconds(5);
    rig.Set(u"V", 23);
    ASSERT_EQ(rig.store.added.size(), 2u);
    const AlarmRecord& up = rig.store.added[0];
    const AlarmRecord& down = rig.store.added[1];
    EXPECT_EQ(up.var, n);
    // The limit crossed is the low limit 20, not the low-low limit.
    EXPECT_EQ(up.limit, 20);
    EXPECT_EQ(up.value, 17);
    EXPECT_EQ(up.oldValue, 50);  // the value before the write
    EXPECT_DOUBLE_EQ(up.alarmTime, t0);
    EXPECT_EQ(down.value, 23);
    EXPECT_EQ(down.oldValue, 17);  // the value at the raise
    EXPECT_DOUBLE_EQ(down.alarmTime, t0);
    // Days times 86400 gives seconds: the recovery came 5 s after the raise.
    EXPECT_NEAR((down.recTime - t0) * 86400, 5, 1e-3);
    // Every record reached the alarm windows too, in the same order.
    ASSERT_EQ(rig.dispatched.size(), 2u);
    EXPECT_EQ(rig.dispatched[1].eventType, nd::rt::kAlarmRecover);
    // The raise set IsAlarm and the summary variable 15; the recovery cleared IsAlarm.
    EXPECT_EQ(rig.db.GetBoolAttr(15, 3), 1);
    EXPECT_EQ(rig.db.RealBlock(n)->isAlarm, 0);
}

// V carries a low and a deviation alarm, W only a low one. Acknowledging V must leave W
// unacknowledged.
TEST(AlarmAck, EveryRaisedRecordOfTheVariableIsAcknowledged) {
    AlarmRig rig;
    rig.prj.Real(u"V", 50, 0, 100);
    rig.prj.Real(u"W", 50, 0, 100);
    TAlarmItem a = Numeric(u"V", kAlmReal, AF_Lo | AF_DevHi);
    a.Num.vLo = 20, a.Num.vDevTarget = 10, a.Num.DevH = 10;
    rig.Define(a);
    TAlarmItem w = Numeric(u"W", kAlmReal, AF_Lo);
    w.Num.vLo = 20;
    rig.Define(w);
    ASSERT_EQ(rig.Load(), 0);
    // The ack record's op is checked against this value below.
    rig.engine.Sinks().currentUser = [] { return 3; };
    rig.Set(u"V", 17);  // below the low limit and above 110 % of the target
    rig.Set(u"W", 17);
    ASSERT_EQ(rig.Take(), "raise:16,raise:256,raise:16");
    const int n = rig.N(u"V");
    // unack is 1 although V raised two records.
    EXPECT_EQ(rig.db.RealBlock(n)->unack, 1);
    // Returns 1 even when nothing is left to acknowledge, as the second call shows.
    EXPECT_EQ(rig.engine.AckVarAlarms(n), 1);
    EXPECT_EQ(rig.Take(), "ack:16,ack:256");
    EXPECT_EQ(rig.store.added.back().op, 3);
    EXPECT_EQ(rig.db.RealBlock(n)->unack, 0);
    EXPECT_EQ(rig.db.RealBlock(rig.N(u"W"))->unack, 1);
    EXPECT_EQ(rig.engine.AckVarAlarms(n), 1);
    EXPECT_EQ(rig.Take(), "");
}

TEST(AlarmAck, GroupAcknowledgesTheGroupAndItsSubgroups) {
    AlarmRig rig;
    for (const char16_t* v : {u"A1", u"B1", u"C1", u"Lost"}) rig.prj.Real(v, 50, 0, 100);
    // Groups: A 1, B 2 under A, C 3; 40 is no group at all.
    const std::pair<const char16_t*, int16_t> defs[] = {{u"A1", 1}, {u"B1", 2}, {u"C1", 3}, {u"Lost", 40}};
    for (const auto& [v, g] : defs) {
        TAlarmItem a = Numeric(v, kAlmReal, AF_Lo);
        a.Num.vLo = 20, a.GroupID = g;
        rig.Define(a);
    }
    ASSERT_EQ(rig.Load(), 0);
    // A leading space nests a line under the one above, so B is a subgroup of A. The empty first
    // line is the root.
    ASSERT_EQ(rig.groups.LoadLines({u"", u"A", u" B", u"C"}), 0);
    for (const char16_t* v : {u"A1", u"B1", u"C1", u"Lost"}) rig.Set(v, 10);
    // Discards the four raise records so only acknowledgements follow.
    rig.Take();
    // An unknown group name acknowledges nothing and returns 0.
    EXPECT_EQ(rig.engine.AckGroupAlarms(u"nope"), 0);
    EXPECT_EQ(rig.engine.AckGroupAlarms(u"A"), 1);
    auto unack = [&](const char16_t* v) { return rig.db.RealBlock(rig.N(v))->unack; };
    EXPECT_EQ(unack(u"A1"), 0);
    EXPECT_EQ(unack(u"B1"), 0);
    EXPECT_EQ(unack(u"C1"), 1);
    // The root holds every group, but a number without a group lies in none.
    EXPECT_EQ(rig.engine.AckGroupAlarms(u""), 1);
    EXPECT_EQ(unack(u"C1"), 0);
    EXPECT_EQ(unack(u"Lost"), 1);
}

// The frame's load steps, its timer 100 and the scripts' acknowledgements reach the checks.
TEST(AlarmWiring, StoresAndScriptHostForwardToTheChecks) {
    AlarmRig rig;
    rig.prj.Real(u"V", 50, 0, 100);
    rig.Define(Limits(AF_Delay, 1));
    ASSERT_EQ(rig.Load(), 0);
    nd::rt::CRealCom com;
    nd::rt::ProcessStores stores(rig.db, com);
    stores.SetAlarms(&rig.engine);
    // 6000 is the result for a missing group file.
    EXPECT_EQ(stores.LoadAlarmGroups(), 6000);  // the folder has no AlmGroup.dat
    // Writes a group file that the next load accepts and that makes A group 1.
    nd::WriteWholeFile(rig.dir + "AlmGroup.dat", std::vector<uint8_t>{0xFF, 0xFE, '\r', 0, '\n', 0, 'A', 0});
    EXPECT_EQ(stores.LoadAlarmGroups(), 0);
    EXPECT_EQ(rig.groups.FindByName(u"A"), 1);
    // The delay timer must run for the 1 s delay below to fire.
    EXPECT_EQ(stores.LoadAlarmSend(), 0);
    EXPECT_TRUE(stores.AlarmDelayTimerRunning());
    rig.Set(u"V", 17);
    // A 1 s delay is 10 ticks, so the raise appears after the tenth call.
    for (int i = 0; i < 10; ++i) stores.ProcessAlarmDelays();
    EXPECT_EQ(rig.Take(), "raise:16");
    // The script host forwards acknowledgements to the engine it is given.
    nd::rt::RuntimeScriptHost host;
    host.alarms = &rig.engine;
    host.AckVarAlarms(rig.N(u"V"));
    EXPECT_EQ(rig.Take(), "ack:16");
    EXPECT_EQ(rig.db.GetStringAttr(rig.N(u"V"), 25), u"");  // group 0: the root's empty name
}

// ---- loading

std::vector<uint8_t> AlarmDatOf(AlarmRig& rig) { return rig.writer.CompiledBytes(); }

// Integer limits and the dead zone truncate (20.9 to 20, 1.5 to 1), while deviation and rate keep
// their fractions. Message ids land in fixed slots: 1 for the low message, 6 for deviation high,
// and 2 and 3 for the discrete pair.
TEST(AlarmLoad, BlocksHoldTheDefinitionsAsCompiled) {
    AlarmRig rig;
    rig.prj.Int(u"I", 50, 0, 100);
    rig.prj.Real(u"R", 50, 0, 100);
    rig.prj.Disc(u"D", 0);
    TAlarmItem i = Numeric(u"I", kAlmInt, AF_Lo | AF_ROC);
    i.GroupID = 2, i.Pri = 7;
    i.Num.vLo = 20.9, i.Num.vDead = 1.5, i.Num.DevL = 2.5, i.Num.vROC = 3.5, i.Num.ROCUnit = 2;
    i.Num.SIDL = 41, i.Num.SIDDevHi = 47;
    rig.Define(i);
    TAlarmItem r = Numeric(u"R", kAlmReal, AF_Hi | AF_Delay);
    r.Num.vHi = 80.25, r.Num.Delay = 4;
    rig.Define(r);
    TAlarmItem d = Discrete(u"D", AF_Change);
    d.Disc.SIDOpenClose = 9, d.Disc.SIDCloseOpen = 10;
    rig.Define(d);
    ASSERT_EQ(rig.Load(), 0);
    const nd::rt::IntAlarmBlock* ib = rig.db.IntBlock(rig.N(u"I"));
    ASSERT_TRUE(ib);
    EXPECT_EQ(ib->groupId, 2);
    EXPECT_EQ(ib->priority, 7);
    EXPECT_EQ(ib->L, 20);  // integers truncate
    EXPECT_EQ(ib->deadZone, 1);
    EXPECT_EQ(ib->devL, 2.5);
    EXPECT_EQ(ib->roc, 3.5);
    EXPECT_EQ(ib->rateUnit, 2);
    EXPECT_EQ(ib->msg[1], 41u);
    EXPECT_EQ(ib->msg[6], 47u);
    EXPECT_EQ(ib->enable, 1);
    const nd::rt::RealAlarmBlock* rb = rig.db.RealBlock(rig.N(u"R"));
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->H, 80.25);
    EXPECT_EQ(rb->delay, 4);
    const nd::rt::DiscAlarmBlock* db = rig.db.DiscBlock(rig.N(u"D"));
    ASSERT_TRUE(db);
    EXPECT_EQ(db->alarmFlags, AF_Change);
    EXPECT_EQ(db->msg[2], 9u);
    EXPECT_EQ(db->msg[3], 10u);
    // The real's delay flag starts the delay timer at load.
    EXPECT_TRUE(rig.engine.DelayTimerRunning());
    EXPECT_TRUE(rig.db.Entry(rig.N(u"D")).useFlags & nd::rt::kUseAlarm);
}

// A count beyond the data or a header that is too short refuses the whole file with 13 and no
// blocks. A record naming no variable, carrying the wrong kind or an unknown type is skipped, and
// the other two load.
TEST(AlarmLoad, DamagedOrForeignDefinitionsAreRefusedOrSkipped) {
    struct Case {
        const char* name;
        void (*patch)(std::vector<uint8_t>&);
        int result;
        int blocks;
    };
    // The first record's name starts at byte 16 and its type 64 bytes later. Setting byte 3 to
    // 0x80 turns the first 32-bit count negative.
    const Case cases[] = {
        {"as compiled", [](std::vector<uint8_t>&) {}, 0, 3},
        {"shorter than its count", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }, 13, 0},
        {"shorter than a header", [](std::vector<uint8_t>& b) { b.resize(15); }, 13, 0},
        {"negative count", [](std::vector<uint8_t>& b) { b[3] = 0x80; }, 13, 0},
        // first record (the name order puts "A" first) names no variable
        {"unknown variable", [](std::vector<uint8_t>& b) { b[16] = u'Z'; }, 0, 2},
        // first record claims the discrete type for a real variable
        {"kind mismatch", [](std::vector<uint8_t>& b) { b[16 + 64] = 1; }, 0, 2},
        {"unknown type", [](std::vector<uint8_t>& b) { b[16 + 64] = 9; }, 0, 2},
    };
    for (const Case& c : cases) {
        AlarmRig rig;
        rig.prj.Real(u"A", 50, 0, 100);
        rig.prj.Real(u"B", 50, 0, 100);
        rig.prj.Disc(u"C", 0);
        rig.Define(Numeric(u"A", kAlmReal, AF_Lo));
        rig.Define(Numeric(u"B", kAlmReal, AF_Lo));
        rig.Define(Discrete(u"C", AF_Open));
        std::vector<uint8_t> bytes = AlarmDatOf(rig);
        c.patch(bytes);
        EXPECT_EQ(rig.Load(&bytes), c.result) << c.name;
        EXPECT_EQ(rig.db.GetAlarmCount(), c.blocks) << c.name;
    }
}

// The header's per-kind counts limit the records. B, the second real, exceeds the one real allowed
// and is skipped with a single log line naming it, while the integer C still loads.
TEST(AlarmLoad, RecordsBeyondTheirKindsCountAreSkippedWithAWarning) {
    AlarmRig rig;
    rig.prj.Real(u"A", 50, 0, 100);
    rig.prj.Real(u"B", 50, 0, 100);
    rig.prj.Int(u"C", 50, 0, 100);
    rig.Define(Numeric(u"A", kAlmReal, AF_Lo));
    rig.Define(Numeric(u"B", kAlmReal, AF_Lo));
    rig.Define(Numeric(u"C", kAlmInt, AF_Lo));
    std::vector<uint8_t> bytes = AlarmDatOf(rig);
    // The header claims one real and two integer definitions.
    const int32_t head[4] = {3, 1, 2, 0};
    std::memcpy(bytes.data(), head, sizeof head);
    ASSERT_EQ(rig.Load(&bytes), 0);
    EXPECT_TRUE(rig.db.RealBlock(rig.N(u"A")));
    EXPECT_FALSE(rig.db.RealBlock(rig.N(u"B")));
    EXPECT_TRUE(rig.db.IntBlock(rig.N(u"C")));
    ASSERT_EQ(rig.logged.size(), 1u);
    EXPECT_NE(rig.logged[0].find("\"B\""), std::string::npos);
}

// Loading without Alarm.Dat succeeds with no blocks and no delay timer. rig.Load is bypassed here,
// so no alarm file is written.
TEST(AlarmLoad, NoFileNoAlarms) {
    AlarmRig rig;
    rig.prj.Real(u"A", 50, 0, 100);
    rig.dir = rig.prj.Write();
    rig.engine.SetProjectDir(rig.dir);
    EXPECT_EQ(rig.engine.LoadAlarms(), 0);
    EXPECT_EQ(rig.db.GetAlarmCount(), 0);
    EXPECT_FALSE(rig.engine.DelayTimerRunning());
}

}  // namespace
}  // namespace almrt
