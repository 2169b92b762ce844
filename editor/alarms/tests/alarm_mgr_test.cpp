// The alarm manager: Alarm.dat against golden files and against a reader of the
// runtime's loading rules, message registration, the follow-ups of renamed and
// replaced variables and groups, the compile checks, the files' failures and the list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "alarm_fixture.h"
#include "nd/alarms/AlarmRules.h"

namespace almtest {
namespace {

// ---- Alarm.dat byte for byte

TEST(AlarmDat, WithoutAlarmsSixteenZeroBytes) {
    // No alarms are defined here. By the test name the golden file is sixteen zero bytes, which
    // ReadRtAlarms below would read as a head of four int32 values whose record count is 0.
    AlarmEnv e;
    EXPECT_EQ(e.mgr->CompiledBytes(), Golden("alarm_none.dat"));
}

TEST(AlarmDat, KindsMixedInCodeUnitOrderUnderTheirCounts) {
    AlarmEnv e;
    // The names b1, A2 and a3 are added out of order on purpose. By the test name the file orders
    // them by code unit, and 'A' (0x41) sorts before 'a' (0x61) and 'b' (0x62), so the expected
    // order is A2, a3, b1.
    TAlarmItem* b1 = e.Alarm(u"b1", kAlmReal, AF_HiHi | AF_Dead | AF_ROC, 999);
    b1->GroupID = 2;
    b1->Num.vHiHi = 75.5, b1->Num.vDead = 0.5, b1->Num.vROC = 10, b1->Num.ROCUnit = 1;
    b1->Num.SIDHH = 1, b1->Num.SIDROC = 2;
    b1->sHiHi = u"texts are not part of the file";
    TAlarmItem* a2 = e.Alarm(u"A2", kAlmDisc, AF_Open, 5);
    a2->Disc.SIDOpen = 7;
    TAlarmItem* a3 = e.Alarm(u"a3", kAlmInt, AF_LoLo | AF_Hi | AF_Delay, 2);
    a3->Num.vLoLo = 10, a3->Num.vHi = 90, a3->Num.Delay = 5, a3->Num.SIDLL = 3, a3->Num.SIDH = 4;
    EXPECT_EQ(e.mgr->CompiledBytes(), Golden("alarm_three.dat"));
}

// ---- the runtime's reading of Alarm.dat and AlmGroup.dat

struct RtAlarm {
    // One record as ReadRtAlarms decodes it: the name, then four 16-bit header fields widened to
    // int.
    UString name;
    int type = 0, flags = 0, group = 0, pri = 0;
    std::vector<int64_t> whole;   // integer: LL, L, H, HH, dead band, target as truncated
};

// Reads the file as a 16-byte head followed by fixed 256-byte records. Each record holds a 32-unit
// UTF-16 name cut at its first NUL, 16-bit type, flags, group and priority at offsets 64 to 71,
// and for type 2 six doubles starting at offset 72. Record 2, for example, starts at byte 16 + 512
// = 528. The caller must pass a file of at least 16 + 256 × count bytes, because nothing here
// checks the size.
std::vector<RtAlarm> ReadRtAlarms(const std::vector<uint8_t>& f) {
    std::vector<RtAlarm> out;
    // Only head[0], the record count, is used. The other three ints are copied but not looked at.
    int32_t head[4];
    std::memcpy(head, f.data(), 16);
    for (int32_t i = 0; i < head[0]; ++i) {
        const uint8_t* r = f.data() + 16 + 256 * size_t(i);
        RtAlarm a;
        char16_t name[32];
        std::memcpy(name, r, 64);
        a.name = UString(name, nd::StrLen16(name));
        int16_t t, g, p;
        uint16_t fl;
        // Flags are read unsigned so that a high bit does not turn negative when widened.
        std::memcpy(&t, r + 64, 2), std::memcpy(&fl, r + 66, 2), std::memcpy(&g, r + 68, 2), std::memcpy(&p, r + 70, 2);
        a.type = t, a.flags = fl, a.group = g, a.pri = p;
        // In the test below only the integer alarm Deep1 is expected to take this branch. Real and
        // discrete records keep an empty whole.
        if (t == 2)
            for (int k = 0; k < 6; ++k) {
                double d;
                std::memcpy(&d, r + 72 + 8 * k, 8);
                // The conversion truncates toward zero. 90.0 gives 90, 2.9 would give 2 and -2.9
                // would give -2, so the test can compare exact integers.
                a.whole.push_back(int64_t(d));
            }
        out.push_back(a);
    }
    return out;
}

// Groups numbered 1, 2, … in line order after the first line, name after the indent.
std::map<int, UString> ReadRtGroups(const std::vector<uint8_t>& f) {
    // The first two bytes are skipped unconditionally and the rest is read as UTF-16 in host
    // order. An odd trailing byte is dropped by the integer division: 7 bytes give (7 - 2) / 2 = 2
    // units.
    UString text((f.size() - 2) / 2, u'\0');
    std::memcpy(text.data(), f.data() + 2, text.size() * 2);
    std::map<int, UString> out;
    int n = 0;
    bool first = true;
    for (const UString& line : nd::Split(text, u'\n')) {
        UString l = line;
        // Strips a trailing CR so that CRLF and LF files give the same names.
        if (!l.empty() && l.back() == u'\r') l.pop_back();
        // The first line is a header and takes no group number.
        if (first) {
            first = false;
            continue;
        }
        // Blank lines are skipped before n is incremented, so they do not use up a number.
        if (l.empty()) continue;
        // For "hdr\r\n  Deep\r\n\r\n\tH" the result is {1: "Deep", 2: "H"}: the blank line is
        // skipped and the indent is removed.
        size_t i = 0;
        while (i < l.size() && (l[i] == u' ' || l[i] == u'\t')) ++i;
        out[++n] = l.substr(i);
    }
    return out;
}

// Compiles real files and checks them the way the runtime would read them. Each record's group
// number must map back through AlmGroup.dat to the definition's group name, and the integer
// record's six values must come out whole.
TEST(AlarmDat, TheRuntimeFindsEachDefinitionsGroupAndWholeIntegerValues) {
    AlarmEnv e;
    // Every alarm gets a dictionary variable of the matching kind, because Compile fails on a
    // definition without one (see AlarmCompile below).
    e.Var(u"Deep1", nd::VarKind::Int, 0, 100);
    e.Var(u"H1", nd::VarKind::Real, -10, 10);
    e.Var(u"Sub1", nd::VarKind::Disc);
    e.Var(u"None1", nd::VarKind::Disc);
    TAlarmItem* deep = e.Alarm(u"Deep1", kAlmInt, AF_LoLo | AF_Hi | AF_Dead | AF_DevLo);
    deep->GroupName = u"Deep";
    // DevL is set but is not one of the six values read back. The expected whole vector is LL 10,
    // L 0, H 90, HH 0, dead band 3, target 50, with the limits that were never set reading as 0.
    deep->Num.vLoLo = 10, deep->Num.vHi = 90, deep->Num.vDead = 3, deep->Num.vDevTarget = 50, deep->Num.DevL = 5;
    e.Alarm(u"H1", kAlmReal, AF_Hi)->GroupName = u"H";
    e.Alarm(u"Sub1", kAlmDisc, AF_Close)->GroupName = u"Sub";
    // None1 has no group, so its record must carry group 0.
    e.Alarm(u"None1", kAlmDisc, AF_Open);
    nd::test::TempDir out;
    // On failure, the first level-3 message is printed. In AlarmCompile below, level 3 is where
    // the errors arrive.
    ASSERT_TRUE(e.mgr->Compile(out.Path())) << (e.Messages(3).empty() ? "" : nd::ToUtf8(e.Messages(3)[0]));
    std::vector<uint8_t> dat, grp;
    ASSERT_TRUE(nd::ReadWholeFile(out.File("Alarm.dat"), dat));
    ASSERT_TRUE(nd::ReadWholeFile(out.File("AlmGroup.dat"), grp));
    const auto groups = ReadRtGroups(grp);
    for (const RtAlarm& a : ReadRtAlarms(dat)) {
        SCOPED_TRACE(nd::ToUtf8(a.name));
        const TAlarmItem* def = e.mgr->Find(a.name);
        ASSERT_NE(def, nullptr);
        if (def->GroupName.empty()) {
            EXPECT_EQ(a.group, 0);
        } else {
            // "?" stands in when the record's number is missing from AlmGroup.dat, and it never
            // equals a real group name, so a missing number fails the comparison.
            EXPECT_EQ(groups.count(a.group) ? groups.at(a.group) : u"?", def->GroupName);
        }
        if (a.type == 2) {
            EXPECT_EQ(a.whole, (std::vector<int64_t>{10, 0, 90, 0, 3, 50}));
        }
    }
    // A successful compile ends its level-1 messages with the completion text.
    EXPECT_EQ(e.Messages(1).back(), u"报警管理器编译完成");
}

// ---- message registration

struct RegCase {
    // Each case picks an alarm type and flags, lets fill preset texts and ids before registration,
    // and lets check inspect the ids and the texts that were recorded.
    const char* what;
    uint16_t type, flag;
    std::function<void(TAlarmItem&)> fill;
    std::function<void(const TAlarmItem&, const RecordingTexts&)> check;
};

// Each case builds a fresh AlarmEnv, so the recorded ids start again at 1. The first case shows
// that ids are handed out in bit order, from high-high to rate of change.
TEST(RegisterTexts, IdsInTheOrderOfTheBits) {
    const RegCase cases[] = {
        {"seven numeric bits issue high-high first and rate of change last", kAlmReal, kAnyNumericAlarm,
         [](TAlarmItem& a) {
             a.sHiHi = u"t1", a.sHi = u"t2", a.sLo = u"t3", a.sLoLo = u"t4", a.sDevLo = u"t5", a.sDevHi = u"t6";
             a.sROC = u"t7";
         },
         [](const TAlarmItem& a, const RecordingTexts&) {
             const TAlmNumTail& n = a.Num;
             EXPECT_EQ((std::vector<int32_t>{n.SIDHH, n.SIDH, n.SIDL, n.SIDLL, n.SIDDevLo, n.SIDDevHi, n.SIDROC}),
                       (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
         }},
        {"flag 4 with an empty on-to-off text registers one and keeps the other id", kAlmDisc, AF_Change,
         [](TAlarmItem& a) {
             // The preset 55 is kept because sOpenClose stays empty. This differs from the numeric
             // case below, where an enabled empty text resets its id to 0.
             a.Disc.SIDOpenClose = 55;
             a.sCloseOpen = u"back on";
         },
         [](const TAlarmItem& a, const RecordingTexts& t) {
             EXPECT_EQ(t.texts, std::vector<UString>{u"back on"});
             EXPECT_EQ(a.Disc.SIDOpenClose, 55);
             EXPECT_EQ(a.Disc.SIDCloseOpen, 1);
         }},
        {"an enabled empty message gets 0", kAlmInt, AF_Hi,
         [](TAlarmItem& a) { a.Num.SIDH = 9; },
         [](const TAlarmItem& a, const RecordingTexts&) { EXPECT_EQ(a.Num.SIDH, 0); }},
        {"an alarm not enabled keeps its id", kAlmInt, AF_Hi,
         [](TAlarmItem& a) {
             // sLo has text but AF_Lo is not set, so it is neither registered nor given a new id.
             a.sHi = u"h";
             a.sLo = u"not enabled";
             a.Num.SIDL = 33;
         },
         [](const TAlarmItem& a, const RecordingTexts& t) {
             EXPECT_EQ(a.Num.SIDL, 33);
             EXPECT_EQ(t.texts, std::vector<UString>{u"h"});
         }},
        {"the owner names the variable", kAlmDisc, AF_Open,
         [](TAlarmItem& a) { a.sOpen = u"on"; },
         [](const TAlarmItem&, const RecordingTexts& t) {
             // The owner string ends with the variable's name, V.
             EXPECT_EQ(t.owners, std::vector<UString>{u"(报警):V"});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlarmEnv e;
        TAlarmItem* a = e.Alarm(u"V", c.type, c.flag);
        c.fill(*a);
        e.mgr->RegisterTexts();
        c.check(*a, e.texts);
        // RegisterTexts also saves Alarm.xml, so the file must exist after each case.
        EXPECT_TRUE(nd::FileExists(e.XmlPath())) << "saved with the new ids";
    }
}

// ---- follow-ups

struct FollowCase {
    // names lists the definitions left afterwards. Every expected list is in ascending code-unit
    // order (for example D1, Elsewhere, I1), so these expectations rely on ForEach visiting in
    // that order. A null check skips the extra checks.
    const char* what;
    std::function<void(AlarmEnv&)> act;
    std::vector<const char16_t*> names;   // held afterwards
    std::function<void(AlarmEnv&)> check;
};

TEST(AlarmFollowUps, RenamesReplacesAndGroups) {
    const FollowCase cases[] = {
        {"two renames in one timer period queue one save",
         [](AlarmEnv& e) {
             e.mgr->RenameVar(u"R1", u"R1b");
             e.mgr->RenameVar(u"I1", u"I1b");
         },
         {u"D1", u"I1b", u"R1b"},
         [](AlarmEnv& e) {
             // The two renames together queue a single save entry.
             EXPECT_EQ(e.queue.size(), 1u);
             e.RunQueue();
             // Running the queue clears the pending flag, and a fresh manager loaded from the XML
             // sees both new names.
             EXPECT_FALSE(e.mgr->SavePending());
             TAlarmMgr back;
             ASSERT_TRUE(back.LoadFromFile(e.XmlPath()));
             EXPECT_NE(back.Find(u"R1b"), nullptr);
             EXPECT_NE(back.Find(u"I1b"), nullptr);
         }},
        {"a queued save after the project closed writes nothing",
         [](AlarmEnv& e) {
             e.mgr->RenameVar(u"R1", u"R1b");
             // Close runs after the save is queued, so the queued entry must find the project
             // closed and write no Alarm.xml.
             e.mgr->Close(true);
             e.RunQueue();
         },
         {},
         [](AlarmEnv& e) { EXPECT_FALSE(nd::FileExists(e.XmlPath())); }},
        {"replace real by an existing integer variable changes nothing",
         [](AlarmEnv& e) { EXPECT_EQ(e.mgr->ReplaceVar(u"R1", u"I2"), 0); },
         {u"D1", u"I1", u"R1"}, nullptr},
        {"replace by a name not in the dictionary moves and counts 1",
         [](AlarmEnv& e) { EXPECT_EQ(e.mgr->ReplaceVar(u"R1", u"Elsewhere"), 1); },
         {u"D1", u"Elsewhere", u"I1"}, nullptr},
        {"replace onto a variable with a definition keeps both and counts 0",
         [](AlarmEnv& e) {
             // Pri 77 marks I1 so the check can show that the definition was not overwritten by
             // I3's, which keeps priority 1.
             e.mgr->Find(u"I1")->Pri = 77;
             EXPECT_EQ(e.mgr->ReplaceVar(u"I1", u"I3"), 0);
             // Exactly one warning is reported, and no save is queued, because nothing changed.
             EXPECT_EQ(e.env.reports.Count(nd::ReportKind::Warning), 1u);
         },
         {u"D1", u"I1", u"I3", u"R1"},
         [](AlarmEnv& e) {
             EXPECT_EQ(e.mgr->Find(u"I1")->Pri, 77);
             EXPECT_EQ(e.mgr->Find(u"I3")->Pri, 1);
             EXPECT_TRUE(e.queue.empty());
         }},
        {"rename onto a variable with a definition keeps both",
         [](AlarmEnv& e) { EXPECT_FALSE(e.mgr->RenameVar(u"I3", u"D1")); },
         {u"D1", u"I1", u"I3", u"R1"},
         [](AlarmEnv& e) { EXPECT_EQ(e.mgr->Find(u"D1")->Type, kAlmDisc); }},
        {"renaming group G changes only definitions of exactly G",
         [](AlarmEnv& e) {
             // The filter names the group being renamed, so it follows the group to G2.
             e.mgr->SetGroupFilter(u"G");
             e.mgr->ReplaceGroup(u"G", u"G2");
         },
         {u"D1", u"I1", u"R1"},
         [](AlarmEnv& e) {
             EXPECT_EQ(e.mgr->Find(u"D1")->GroupName, u"G2");
             EXPECT_EQ(e.mgr->Find(u"I1")->GroupName, u"Sub");
             EXPECT_EQ(e.mgr->GroupFilter(), u"G2");
         }},
        {"deleting group G clears G and its subgroups and a filter inside them",
         [](AlarmEnv& e) {
             // Going by these expectations, the environment's group tree has Sub and Deep inside
             // G, and H outside it. A filter on Deep is therefore cleared along with them.
             e.mgr->SetGroupFilter(u"Deep");
             e.mgr->ReplaceGroup(u"G", u"");
         },
         {u"D1", u"I1", u"R1"},
         [](AlarmEnv& e) {
             EXPECT_EQ(e.mgr->Find(u"D1")->GroupName, u"");
             EXPECT_EQ(e.mgr->Find(u"I1")->GroupName, u"");
             EXPECT_EQ(e.mgr->Find(u"R1")->GroupName, u"H");
             EXPECT_EQ(e.mgr->GroupFilter(), u"");
         }},
        {"deleting a group the tree does not know clears only that name",
         [](AlarmEnv& e) {
             // Gone is only in R1's definition and not in the tree. Only that exact name is
             // cleared, and the unrelated filter H stays.
             e.mgr->Find(u"R1")->GroupName = u"Gone";
             e.mgr->SetGroupFilter(u"H");
             e.mgr->ReplaceGroup(u"Gone", u"");
         },
         {u"D1", u"I1", u"R1"},
         [](AlarmEnv& e) {
             EXPECT_EQ(e.mgr->Find(u"R1")->GroupName, u"");
             EXPECT_EQ(e.mgr->Find(u"D1")->GroupName, u"G");
             EXPECT_EQ(e.mgr->GroupFilter(), u"H");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AlarmEnv e;
        // I2 is the integer target that the kind-mismatch replacement needs.
        e.Var(u"I2", nd::VarKind::Int);
        e.Alarm(u"D1", kAlmDisc, AF_Open)->GroupName = u"G";
        e.Alarm(u"I1", kAlmInt, AF_Hi)->GroupName = u"Sub";
        e.Alarm(u"R1", kAlmReal, AF_Hi)->GroupName = u"H";
        // The setup is chosen by the word "onto" in the case description, which adds I3 as a
        // second definition. Renaming a description changes its setup.
        if (std::string(c.what).find("onto") != std::string::npos) e.Alarm(u"I3", kAlmInt, AF_Lo);
        c.act(e);
        std::vector<UString> held;
        // NameText is collected in ForEach order and compared with names as given.
        e.mgr->ForEach([&](const TAlarmItem& a) { held.push_back(a.NameText()); });
        EXPECT_EQ(held, std::vector<UString>(c.names.begin(), c.names.end()));
        if (c.check) c.check(e);
    }
}

// ---- the rules, shared by the dialog and the compile step

struct RuleCase {
    const char* what;
    uint16_t type, flag;
    double min, max;
    std::function<void(TAlmNumTail&)> fill;
    // The exact list of messages AlarmRuleErrors must return, in order. An empty list means the
    // definition passes.
    std::vector<const char16_t*> errors;
};

TEST(AlarmRules, LimitsRangesDeadBandsPriorityDelay) {
    // Returns a filler that sets all four limits at once. Limits whose flags are not set are
    // written too, usually as 0.
    auto lim = [](double ll, double l, double h, double hh) {
        return [=](TAlmNumTail& n) { n.vLoLo = ll, n.vLo = l, n.vHi = h, n.vHiHi = hh; };
    };
    const RuleCase cases[] = {
        {"10 20 40 50 pass", kAlmReal, kAnyLimit, 0, 100, lim(10, 20, 40, 50), {}},
        {"high 20 with low 20", kAlmReal, AF_Lo | AF_Hi, 0, 100, lim(0, 20, 20, 0), {kMsgLimitOrder}},
        {"low-low 30 and high 30", kAlmReal, AF_LoLo | AF_Hi, 0, 100, lim(30, 0, 30, 0), {kMsgLimitOrder}},
        {"high-high 150 on 0..100", kAlmReal, AF_HiHi, 0, 100, lim(0, 0, 0, 150), {kMsgOutOfRange}},
        {"no range, no range check", kAlmReal, AF_HiHi, 0, 0, lim(0, 0, 0, 150), {}},
        {"deviation with target 0", kAlmReal, AF_DevHi, 0, 0, [](TAlmNumTail& n) { n.DevH = 5; }, {kMsgTargetZero}},
        {"target outside the range", kAlmReal, AF_DevHi, 0, 100,
         [](TAlmNumTail& n) { n.DevH = 5, n.vDevTarget = 101; }, {kMsgOutOfRange}},
        {"low deviation 5 with dead band 5", kAlmReal, AF_DevLo | AF_DevDead, 0, 0,
         [](TAlmNumTail& n) { n.vDevTarget = 100, n.DevL = 5, n.vDevDead = 5; }, {kMsgDevDead}},
        {"low deviation 6 with dead band 5", kAlmReal, AF_DevLo | AF_DevDead, 0, 0,
         [](TAlmNumTail& n) { n.vDevTarget = 100, n.DevL = 6, n.vDevDead = 5; }, {}},
        {"dead band 5 on 100..200", kAlmReal, AF_Hi | AF_Dead, 100, 200,
         [](TAlmNumTail& n) { n.vHi = 150, n.vDead = 5; }, {}},
        {"dead band 5 on -50..-10", kAlmReal, AF_Hi | AF_Dead, -50, -10,
         [](TAlmNumTail& n) { n.vHi = -20, n.vDead = 5; }, {}},
        {"dead band wider than the range", kAlmReal, AF_Hi | AF_Dead, 0, 100,
         [](TAlmNumTail& n) { n.vHi = 50, n.vDead = 101; }, {kMsgDeadBand}},
        {"negative dead band", kAlmReal, AF_Hi | AF_Dead, 0, 0, [](TAlmNumTail& n) { n.vDead = -1; }, {kMsgDeadBand}},
        {"integer dead band with decimals", kAlmInt, AF_Hi | AF_Dead, 0, 100,
         [](TAlmNumTail& n) { n.vHi = 50, n.vDead = 2.5; }, {kMsgIntDeadBand}},
        {"real dead band with decimals", kAlmReal, AF_Hi | AF_Dead, 0, 100,
         [](TAlmNumTail& n) { n.vHi = 50, n.vDead = 2.5; }, {}},
        {"rate of change without a range", kAlmInt, AF_ROC, 5, 5, [](TAlmNumTail& n) { n.vROC = 10; }, {kMsgRocNoRange}},
        {"rate of change with a range", kAlmInt, AF_ROC, 0, 5, [](TAlmNumTail& n) { n.vROC = 10; }, {}},
        {"delay 3600", kAlmReal, AF_Hi | AF_Delay, 0, 0, [](TAlmNumTail& n) { n.Delay = 3600; }, {}},
        {"delay 4000", kAlmReal, AF_Hi | AF_Delay, 0, 0, [](TAlmNumTail& n) { n.Delay = 4000; }, {kMsgDelay}},
        {"discrete on", kAlmDisc, AF_Open, 0, 0, nullptr, {}},
        {"discrete on and off together", kAlmDisc, AF_Open | AF_Close, 0, 0, nullptr, {kMsgDiscFlag}},
        {"discrete without a flag", kAlmDisc, 0, 0, 0, nullptr, {kMsgDiscFlag}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TAlarmItem a;
        // Priority 1 is valid, so no case in the table trips the priority rule.
        a.Type = c.type, a.Flag = c.flag, a.Pri = 1;
        if (c.fill) c.fill(a.Num);
        AlarmVarRange r;
        // hasRange is false when min equals max. That is how the cases 0..0 and 5..5 stand for a
        // variable without a range. For example, rate of change on 5..5 gives kMsgRocNoRange,
        // while on 0..5 it passes.
        r.isReal = c.type == kAlmReal, r.min = c.min, r.max = c.max, r.hasRange = c.min != c.max;
        const auto got = AlarmRuleErrors(a, r);
        EXPECT_EQ(got, std::vector<UString>(c.errors.begin(), c.errors.end()));
    }
    // The priority bounds are checked on their own: 0 and 1000 each give only kMsgPriority, using
    // a default range. The dead-band cases above also show the band is compared with the range
    // width: 5 passes on -50..-10 (width 40), and 101 fails on 0..100.
    TAlarmItem a;
    a.Type = kAlmDisc, a.Flag = AF_Open;
    for (uint16_t pri : {0, 1000}) {
        a.Pri = pri;
        EXPECT_EQ(AlarmRuleErrors(a, {}), std::vector<UString>{kMsgPriority}) << pri;
    }
}

// ---- compilation

TEST(AlarmCompile, VariableKindGroupAndRuleChecks) {
    // Four definitions each break a different check. Errors come in name order: Flat (rate of
    // change without a range), Gone (no variable), then WasReal (a real alarm on an integer
    // variable), followed by the failure text. Ok only gets a warning, and its unknown group X is
    // cleared.
    AlarmEnv e;
    e.Var(u"Ok", nd::VarKind::Real, 0, 100);
    e.Var(u"WasReal", nd::VarKind::Int);
    e.Var(u"Flat", nd::VarKind::Int);
    e.Alarm(u"Ok", kAlmReal, AF_Hi)->GroupName = u"X";   // group no longer in the tree
    e.Alarm(u"Gone", kAlmDisc, AF_Open);
    e.Alarm(u"WasReal", kAlmReal, AF_Hi);
    // Flat's variable is added without a range, so its rate-of-change alarm breaks the rule the
    // dialog would refuse.
    e.Alarm(u"Flat", kAlmInt, AF_ROC)->Num.vROC = 5;     // hand-edited: no range
    nd::test::TempDir out;
    EXPECT_FALSE(e.mgr->Compile(out.Path()));
    EXPECT_EQ(e.Messages(3), (std::vector<UString>{kMsgRocNoRange, u"找不到报警变量", u"报警类型错误", u"报警管理器编译失败"}));
    EXPECT_EQ(e.Messages(2), std::vector<UString>{u"找不到报警组,自动设为无报警组"});
    // When the compile fails, neither output file is written.
    EXPECT_FALSE(nd::FileExists(out.File("Alarm.dat")));
    EXPECT_FALSE(nd::FileExists(out.File("AlmGroup.dat")));
    // The group correction stays on the definition even though the compile failed.
    EXPECT_EQ(e.mgr->Find(u"Ok")->GroupName, u"");

    // Mended, the corrected group is what Alarm.xml keeps.
    e.mgr->RemoveItem(u"Gone"), e.mgr->RemoveItem(u"WasReal"), e.mgr->RemoveItem(u"Flat");
    // With the three broken definitions removed the compile passes, and it saves Alarm.xml with
    // Ok's cleared group.
    EXPECT_TRUE(e.mgr->Compile(out.Path()));
    TAlarmMgr back;
    ASSERT_TRUE(back.LoadFromFile(e.XmlPath()));
    EXPECT_EQ(back.Find(u"Ok")->GroupName, u"");
}

// ---- files

TEST(AlarmFiles, MissingDamagedAndUnwritable) {
    {
        AlarmEnv e;   // no Alarm.xml: no alarms
        EXPECT_TRUE(e.mgr->Load());
        EXPECT_EQ(e.mgr->Count(), 0);
        EXPECT_EQ(e.fatal, 0);
    }
    {
        AlarmEnv e;
        // A truncated document: Load fails, the fatal counter reaches exactly 1, and at least one
        // error is reported.
        e.env.dir.Write("Alarm.xml", "<?xml version=\"1.0\"?><AlarmMgr><Count>");
        EXPECT_FALSE(e.mgr->Load());
        EXPECT_EQ(e.fatal, 1) << "the project is refused";
        EXPECT_GE(e.env.reports.Count(nd::ReportKind::Error), 1u);
    }
    {
        AlarmEnv e;
        // The project folder points to a path that does not exist, so Save fails and reports
        // exactly one error.
        e.mgr->Context().projectFolder = e.env.dir.File("no/such/folder");
        e.Alarm(u"A", kAlmDisc, AF_Open);
        EXPECT_FALSE(e.mgr->Save());
        EXPECT_EQ(e.env.reports.Count(nd::ReportKind::Error), 1u);
    }
}

// ---- the list

TEST(AlarmList, RowsAndStatusLineWithAGroupFilter) {
    AlarmEnv e;
    // The third argument is what the list shows in column 2 for a variable that is in the
    // dictionary.
    e.env.Add(u"InDict", nd::VarKind::Real, u"Tanks");
    e.Alarm(u"InDict", kAlmReal, AF_Hi | AF_LoLo)->GroupName = u"Sub";
    e.Alarm(u"Removed", kAlmDisc, AF_Open)->GroupName = u"Deep";
    e.Alarm(u"Other", kAlmDisc, AF_Close)->GroupName = u"H";
    e.mgr->SetGroupFilter(u"Sub");
    e.mgr->FillGrid();
    const AlarmListModel& l = e.ui.shown;
    // Row 0 is taken by the header and the three alarms follow in name order: InDict, Other,
    // Removed. That is why Removed, whose variable was never added, is row 3.
    ASSERT_EQ(l.rows.size(), 4u);
    EXPECT_EQ(l.rows[1][1], u"InDict");
    EXPECT_EQ(l.rows[1][2], u"Tanks");
    // The enabled kinds are joined with a comma, low-low first, although the flags were written Hi
    // | LoLo.
    EXPECT_EQ(l.rows[1][4], u"低低,高");
    EXPECT_EQ(l.rows[3][2], u"") << "a variable gone from the dictionary";
    // The filter Sub shows Sub's alarm and the Deep alarm, and hides Other in group H. The hint
    // counts 3 in all and 2 shown.
    EXPECT_EQ(l.visible, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(l.hint, u"共3个报警, 当前显示2个, 过滤报警组(Sub)");
    e.mgr->SetGroupFilter(u"");
    e.mgr->FillGrid();
    // With no filter the hint keeps only the total.
    EXPECT_EQ(e.ui.shown.hint, u"共3个报警");
}

// ---- editing through the dialog

TEST(AlarmEditing, ChangedKindAsksForAVariableOfTheDefinitionsKind) {
    AlarmEnv e;
    // V's variable is now an integer while its definition is real, so EditAlarm first asks for a
    // real variable.
    e.Var(u"V", nd::VarKind::Int);       // was real when the definition was made
    e.Var(u"R2", nd::VarKind::Real);
    e.Var(u"R3", nd::VarKind::Real);
    e.Alarm(u"V", kAlmReal, AF_Hi);
    e.Alarm(u"R3", kAlmReal, AF_Lo);
    TAlarmItem* v = e.mgr->Find(u"V");

    // R3 already has a definition, so the pick is refused and V keeps its own. The picker is
    // expected to have been opened with filter 6.
    e.ui.picks = {u"R3"};   // already has one: refused
    EXPECT_FALSE(e.mgr->EditAlarm(*v));
    EXPECT_EQ(e.ui.filters.back(), 6);
    EXPECT_NE(e.mgr->Find(u"V"), nullptr);

    // An empty pick list stands for a cancelled question.
    e.ui.picks = {};        // the question cancelled
    EXPECT_FALSE(e.mgr->EditAlarm(*v));
    EXPECT_NE(e.mgr->Find(u"V"), nullptr);

    e.ui.picks = {u"R2"};
    // The definition moves to R2 before the editor runs, so cancelling the editor keeps the move.
    // Find returns the same object v under the new name.
    e.ui.editor = [](TAlarmItem&) { return false; };   // cancel keeps the new variable
    EXPECT_FALSE(e.mgr->EditAlarm(*v));
    EXPECT_EQ(e.mgr->Find(u"V"), nullptr);
    EXPECT_EQ(e.mgr->Find(u"R2"), v);
}

TEST(AlarmEditing, NewFromVariableRefusals) {
    AlarmEnv e;
    e.Var(u"S", nd::VarKind::Str);
    e.Var(u"D", nd::VarKind::Disc);
    e.Alarm(u"D", kAlmDisc, AF_Open);
    // A string variable is refused with the type error, and D is refused because it already has a
    // definition. The two reports arrive in call order.
    EXPECT_FALSE(e.mgr->NewAlarmFromVar(u"S"));
    EXPECT_FALSE(e.mgr->NewAlarmFromVar(u"D"));
    ASSERT_EQ(e.env.reports.got.size(), 2u);
    EXPECT_EQ(e.env.reports.got[0].second, kMsgVarTypeError);
    EXPECT_EQ(e.env.reports.got[1].second, UString(u"D") + kMsgAlreadyHasAlarm);
    e.mgr->SetGroupFilter(u"H");
    e.Var(u"I", nd::VarKind::Int);
    EXPECT_TRUE(e.mgr->NewAlarmFromVar(u"I"));
    EXPECT_EQ(e.mgr->Find(u"I")->Type, kAlmInt);
    // A new definition starts in the group the filter names.
    EXPECT_EQ(e.mgr->Find(u"I")->GroupName, u"H") << "a new alarm starts in the filter's group";
}

}  // namespace
}  // namespace almtest
