// The texts of an alarm record's columns, and alarm sending: rules saved by the editor's
// short-message editor, read back, matched against records, turned into messages and
// handed to the driver of the rule's device.
#include <gtest/gtest.h>

#include "alarm_fixture.h"
#include "fakebus/fakebus.h"
#include "nd/ObjArFactory.h"
#include "nd/alarms/AlmSMS.h"
#include "nd/process/RealCom.h"

namespace almrt {
namespace {

using namespace nd::alarms;
using nd::rt::kAlarmAck;
using nd::rt::kAlarmRaise;
using nd::rt::kAlarmRecover;

// A folder with a real R, an integer I and a discrete D under the groups A (1), B (2, in A), C (3).
struct TextRig : AlarmRig {
    explicit TextRig(std::vector<nd::alarms::TAlarmItem> extra = {}) {
        prj.Real(u"R", 50, 0, 100);
        prj.Int(u"I", 50, 0, 100);
        prj.Disc(u"D", 0);
        TAlarmItem r = Numeric(u"R", kAlmReal, AF_Lo);
        // The SID fields are echoed by column 13 as L<id>, so L41 shows the low-limit message, L45
        // the rate message and L47 the high deviation message.
        r.Pri = 7, r.GroupID = 1, r.Num.vLo = 20, r.Num.ROCUnit = 1, r.Num.SIDL = 41, r.Num.SIDROC = 45, r.Num.SIDDevHi = 47;
        Define(r);
        TAlarmItem i = Numeric(u"I", kAlmInt, AF_Lo | AF_DevHi);
        i.GroupID = 2;
        Define(i);
        TAlarmItem d = Discrete(u"D", AF_Change);
        d.Pri = 4, d.GroupID = 3, d.Disc.SIDOpenClose = 9, d.Disc.SIDCloseOpen = 10;
        Define(d);
        for (const TAlarmItem& a : extra) Define(a);
        EXPECT_EQ(Load(), 0);
        EXPECT_EQ(groups.LoadLines({u"", u"A", u" B", u"C"}), 0);
        nd::rt::AlarmSinks& s = engine.Sinks();
        // Each sink tags the id it was asked for, so a column's text shows which resource id,
        // language id or user id produced it.
        s.resText = [](int id) { return u"T" + nd::FromUtf8(std::to_string(id)); };
        s.langText = [](uint32_t id) { return u"L" + nd::FromUtf8(std::to_string(id)); };
        s.userName = [](int id) { return u"user" + nd::FromUtf8(std::to_string(id)); };
    }
    AlarmRecord Rec(const char16_t* var, uint16_t event, uint16_t type, double value, double old, double limit,
                    double target = 0, uint16_t pri = 3, uint16_t op = 0) {
        // The fields go in declaration order. op is the operator, and column 11 shows it as
        // user<op> on an acknowledgment.
        return {event, uint16_t(N(var)), pri, 0, op, type, 0, 0, value, old, limit, target};
    }
    // A record of R at 90 over a limit of 80, in `group`.
    AlarmRecord OfR(uint16_t event, uint16_t type, uint16_t group, uint16_t pri) {
        AlarmRecord r = Rec(u"R", event, type, 90, 50, 80, 0, pri);
        // Rec leaves the group at 0, so the group is set afterwards.
        r.group = group;
        return r;
    }
};

TEST(AlarmFields, EachColumnOfARecordAsText) {
    TextRig rig;
    const struct {
        const char* name;
        AlarmRecord rec;
        std::vector<std::pair<int, const char16_t*>> columns;
    } cases[] = {
        {"real low raise", rig.Rec(u"R", kAlarmRaise, nd::rt::kAlmL, 17, 50, 20),
         {{3, u"R"}, {4, u"T3601"}, {5, u"17.000000"}, {6, u"---"}, {7, u"20.000000"}, {8, u"3"}, {9, u"A"},
          {10, u"T3612"}, {11, u"T3007"}, {13, u"L41"}, {0, u""}, {1, u""}, {2, u""}, {14, u""}}},
        {"real low recovery shows the value at the raise",
         rig.Rec(u"R", kAlarmRecover, nd::rt::kAlmL, 23, 17, 20), {{5, u"17.000000"}, {6, u"17.000000"}, {10, u"T3610"}}},
        {"acknowledged by a user", rig.Rec(u"R", kAlarmAck, nd::rt::kAlmL, 17, 50, 20, 0, 3, 3),
         {{10, u"T3611"}, {11, u"user3"}, {6, u"---"}}},
        {"rate per minute", rig.Rec(u"R", kAlarmRaise, nd::rt::kAlmRoc, 60, 50, 2.5),
         {{4, u"T3606"}, {7, u"2.50%/T181"}, {13, u"L45"}}},
        {"real deviations", rig.Rec(u"R", kAlarmRaise, nd::rt::kAlmDevH, 56, 50, 10, 50),
         {{4, u"T3604"}, {7, u"50.000000+10.00%"}, {13, u"L47"}}},
        {"real low deviation", rig.Rec(u"R", kAlarmRaise, nd::rt::kAlmDevL, 44, 50, 10, 50),
         {{4, u"T3605"}, {7, u"50.000000-10.00%"}, {13, u""}}},
        {"integer", rig.Rec(u"I", kAlarmRaise, nd::rt::kAlmL, 17, 50, 20), {{5, u"17"}, {7, u"20"}, {9, u"B"}}},
        {"integer deviation", rig.Rec(u"I", kAlarmRaise, nd::rt::kAlmDevH, 56, 50, 10, 50), {{7, u"50+10.00%"}}},
        // change messages: the first when the value being 1 and the record being a raise differ
        {"discrete change to 1", rig.Rec(u"D", kAlarmRaise, nd::rt::kAlmChange, 1, 0, 0, 0, 1),
         {{4, u"T3609"}, {5, u"1"}, {7, u""}, {8, u"4"}, {9, u"C"}, {13, u"L10"}}},
        {"discrete change to 0", rig.Rec(u"D", kAlarmRaise, nd::rt::kAlmChange, 0, 1, 0), {{13, u"L9"}}},
        {"discrete change recovered at 0", rig.Rec(u"D", kAlarmRecover, nd::rt::kAlmChange, 0, 1, 0), {{13, u"L10"}}},
        {"no variable", {kAlarmRaise, 0, 1, 0, 0, nd::rt::kAlmL, 0, 0, 1, 0, 0, 0}, {{3, u""}, {4, u""}, {8, u""}}},
        {"beyond the count", {kAlarmRaise, 9999, 1, 0, 0, nd::rt::kAlmL, 0, 0, 1, 0, 0, 0}, {{3, u""}, {10, u""}}},
    };
    // Both sides are compared as UTF-8 so a failure prints readable text.
    for (const auto& c : cases)
        for (const auto& [column, text] : c.columns)
            EXPECT_EQ(nd::ToUtf8(rig.engine.FormatAlarmField(c.rec, column)), nd::ToUtf8(text))
                << c.name << ", column " << column;
}

// ---- sending

// A record and the messages it sends, each "device|target|text".
struct SendCase {
    // Each expected message is one string "device|target|text", in the order it was sent.
    const char* name;
    AlarmRecord rec;
    std::vector<std::string> sent;
};

struct Prompt {
    int order;
    UString text;
};
// The defaults take every type, event and priority here; a case changes only what it tests.
struct Rule {
    UString device, target, group;
    int alarmType = 1023, eventType = 7, priority = 1;
    std::vector<Prompt> prompts;
    int call = 0;
};

// AlarmSend.xml through the editor's own save.
void SaveRules(const std::string& dir, const std::vector<Rule>& rules) {
    // Each Rule becomes an editor item. The types and priority are cut to 16 bits and Call becomes
    // a bool, so values out of that range can only be written through WriteAlarmSend.
    TAlmSMSMgr mgr(SmsContext{dir});
    for (const Rule& r : rules) {
        auto item = std::make_unique<TAlmSMSItem>();
        item->Device = r.device, item->Target = r.target, item->Group = r.group, item->Call = r.call != 0;
        item->AlarmType = uint16_t(r.alarmType), item->EventType = uint16_t(r.eventType);
        item->Priority = uint16_t(r.priority);
        for (const Prompt& p : r.prompts) item->prompts.push_back({p.order, p.text});
        mgr.Add(std::move(item));
    }
    ASSERT_TRUE(mgr.Save());
}

// AlarmSend.xml in the editor's layout with what its save never writes: a Count other
// than the rules, numbers beyond 16 bits.
void WriteAlarmSend(const std::string& path, const std::vector<Rule>& rules, int count = -1) {
    auto ar = nd::CreateObjArForWrite(nd::FromUtf8(path), 1);
    ASSERT_TRUE(ar->EnterNode(u"SendSMS"));
    ar->WriteInt(u"Count", count < 0 ? int(rules.size()) : count);
    for (size_t i = 0; i < rules.size(); ++i) {
        const Rule& r = rules[i];
        ASSERT_TRUE(ar->EnterNode(u"Item" + nd::FromUtf8(std::to_string(i))));
        ar->WriteString(u"Device", r.device);
        ar->WriteString(u"Target", r.target);
        ar->WriteString(u"Group", r.group);
        ar->WriteInt(u"Call", r.call);
        ar->WriteInt(u"AlarmType", r.alarmType);
        ar->WriteInt(u"EventType", r.eventType);
        ar->WriteInt(u"Priority", r.priority);
        ar->WriteInt(u"PromptCount", int(r.prompts.size()));
        for (size_t j = 0; j < r.prompts.size(); ++j) {
            ASSERT_TRUE(ar->EnterNode(u"Prompt" + nd::FromUtf8(std::to_string(j))));
            ar->WriteInt(u"Order", r.prompts[j].order);
            ar->WriteString(u"Text", r.prompts[j].text);
            ar->LeaveNode();
        }
        ar->LeaveNode();
    }
    ar->LeaveNode();
    ASSERT_TRUE(ar->Close());
}

TEST(AlarmSending, RulesPickTheirRecordsAndBuildTheMessages) {
    TextRig rig;
    std::vector<std::string> sent;
    // Every message handed to the sink is recorded, so each case can compare the full list in
    // order.
    rig.engine.Sinks().smsSend = [&](nd::UStringView d, nd::UStringView t, nd::UStringView text) {
        sent.push_back(nd::ToUtf8(d) + "|" + nd::ToUtf8(t) + "|" + nd::ToUtf8(text));
    };
    // A prompt's order names the record column it shows, and the prompt text goes before it with a
    // colon. Sms1 sends "Tag:" plus column 3, then column 4 bare, each line ending in \r\n. Sms2
    // sends column 3 only. Sms3 names a group that does not exist.
    SaveRules(rig.dir, {{u"Sms1", u"13800000000", u"", 96, 1, 1, {{3, u"Tag"}, {4, u""}}},
                        {u"Sms2", u"SIM2", u"A", 1023, 7, 6, {{3, u""}}},
                        {u"Sms3", u"SIM3", u"Gone", 1023, 7, 0, {{3, u""}}}});
    ASSERT_EQ(rig.engine.LoadAlarmSend(), 0);
    auto rec = [&](uint16_t event, uint16_t type, uint16_t group, uint16_t pri) { return rig.OfR(event, type, group, pri); };
    const SendCase cases[] = {
        {"high raise, priority 5", rec(kAlarmRaise, nd::rt::kAlmH, 3, 5),
         {"Sms1|13800000000|Tag:R\r\nT3602\r\n"}},
        {"high-high raise in a subgroup", rec(kAlarmRaise, nd::rt::kAlmHH, 2, 6),
         {"Sms1|13800000000|Tag:R\r\nT3603\r\n", "Sms2|SIM2|R\r\n"}},
        {"high recovery", rec(kAlarmRecover, nd::rt::kAlmH, 1, 9), {"Sms2|SIM2|R\r\n"}},
        {"low raise outside A", rec(kAlarmRaise, nd::rt::kAlmL, 3, 9), {}},
        {"group without a node", rec(kAlarmRaise, nd::rt::kAlmH, 99, 9), {}},
    };
    for (const auto& c : cases) {
        sent.clear();
        rig.engine.SendAlarmSms(c.rec);
        EXPECT_EQ(sent, c.sent) << c.name;
    }
    // Emitted records pass through sending too: a raise of R's low limit goes to Sms2 only.
    sent.clear();
    // R falling to 10, below its low limit of 20, raises a low alarm in group 1 at priority 7.
    // Sms1 takes no low alarms, and Sms2 matches on both group and priority.
    rig.Set(u"R", 10);
    EXPECT_EQ(sent, (std::vector<std::string>{"Sms2|SIM2|R\r\n"}));
}

TEST(AlarmSending, RulesAreReadWithinTheirWidths) {
    TextRig rig;
    // Each field is past its width: a 40-character device, a 20-digit target, and a priority of
    // 70000, which does not fit 16 bits.
    Rule wide{UString(40, u'd'), UString(20, u'7'), u"B", 65535, 4, 70000, {}};
    for (int k = 0; k < 16; ++k) wide.prompts.push_back({k, UString(size_t(40), char16_t(u'a' + k))});
    WriteAlarmSend(rig.dir + "AlarmSend.xml", {wide, {u"S", u"1", u"C", 1, 1, 1, {}}}, 5);  // Count claims 5
    ASSERT_EQ(rig.engine.LoadAlarmSend(), 0);
    const auto& rules = rig.engine.Sending().Rules();
    ASSERT_EQ(rules.size(), 2u);
    const nd::rt::AlarmSendRule& r = rules[0];
    // Device and target are cut to 31 and 15 characters.
    EXPECT_EQ(r.device, UString(31, u'd'));
    EXPECT_EQ(r.target, UString(15, u'7'));
    // The group name is stored as its number in the tree, so B is 2.
    EXPECT_EQ(r.group, 2);
    EXPECT_EQ(r.alarmTypes, 65535);
    EXPECT_EQ(r.eventTypes, 4);
    // 70000 is read as 65535, the 16-bit maximum, and not as its low 16 bits.
    EXPECT_EQ(r.minPriority, 65535);
    EXPECT_EQ(r.lines[13], 13);
    // Prompt k goes in slot k, so slot 13 holds the text of 'n' ('a' + 13), cut to 31 characters.
    EXPECT_EQ(r.prompts[13], UString(31, u'n'));
    // Only the two items written are read although Count says 5. A rule with no prompts marks its
    // slots with -1.
    EXPECT_EQ(rules[1].group, 3);
    EXPECT_EQ(rules[1].lines[0], -1);
    // No file: no rules.
    std::remove((rig.dir + "AlarmSend.xml").c_str());
    // Reloading with no file succeeds and drops the rules read before.
    ASSERT_EQ(rig.engine.LoadAlarmSend(), 0);
    EXPECT_TRUE(rig.engine.Sending().Rules().empty());
}

// The rules' messages reach the driver of the rule's device through the port that owns it.
TEST(AlarmSending, MessagesReachTheDriverOfTheRulesDevice) {
    TextRig rig;
    nd::test::TempDir const& d = rig.prj.Dir();
    // The project has one NET port, driven by the FakeBus driver, with devices Gsm and Gsm2. No
    // device is named Nowhere, so the third rule's messages reach no driver.
    d.Write("PrjDevice.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XML_OBJ_STORE><DeviceMgr PortCount=\"1\">"
            "<Port0 PortKind=\"NET\" Name=\"Line\" DriverFile=\"FakeBus\" IpAddr=\"127.0.0.1\" HostPort=\"1\" "
            "DeviceCount=\"2\" ParamCount=\"0\">"
            "<Device0 Name=\"Gsm\" DevID=\"1\" ParamCount=\"0\"/><Device1 Name=\"Gsm2\" DevID=\"2\" ParamCount=\"0\"/>"
            "</Port0></DeviceMgr></XML_OBJ_STORE>");
    nd::rt::CRealCom com;
    com.SetProjectDir(rig.dir);
    com.SetDriversDir(ND_TEST_DIR "/rtprocess/Drivers");
    ASSERT_TRUE(com.LoadDevices());
    ASSERT_EQ(com.Ports().size(), 1u);
    // The loaded driver library exports FakeBusState. Calling it returns the fake bus's shared
    // state, where the messages the driver received are collected.
    auto* bus = reinterpret_cast<fakebus::StateFn>(com.Ports()[0]->lib.Symbol("FakeBusState"))();
    bus->Reset();
    // The rules' messages go through the port manager, which hands each one to the driver of the
    // port holding the named device.
    rig.engine.Sinks().smsSend = [&com](nd::UStringView dev, nd::UStringView to, nd::UStringView text) {
        com.SmsSend(dev, to, text);
    };
    SaveRules(rig.dir, {{u"Gsm", u"13800000000", u"", 96, 1, 1, {{3, u"Tag"}, {4, u""}}},
                        {u"Gsm2", u"SIM2", u"A", 1023, 7, 6, {{3, u""}}},
                        {u"Nowhere", u"SIM3", u"", 1023, 7, 1, {{3, u""}}}});
    ASSERT_EQ(rig.engine.LoadAlarmSend(), 0);
    auto rec = [&](uint16_t event, uint16_t type, uint16_t group, uint16_t pri) { return rig.OfR(event, type, group, pri); };
    const SendCase cases[] = {
        {"high raise under the root group, priority 5 below the second rule's 6", rec(kAlarmRaise, nd::rt::kAlmH, 2, 5),
         {"Gsm|13800000000|Tag:R\r\nT3602\r\n"}},
        {"high-high raise in A's subgroup", rec(kAlarmRaise, nd::rt::kAlmHH, 2, 6),
         {"Gsm|13800000000|Tag:R\r\nT3603\r\n", "Gsm2|SIM2|R\r\n"}},
        {"a recovery only to the rule taking every event", rec(kAlarmRecover, nd::rt::kAlmHH, 1, 6),
         {"Gsm2|SIM2|R\r\n"}},
        {"a low raise outside A", rec(kAlarmRaise, nd::rt::kAlmL, 3, 9), {}},
    };
    for (const auto& c : cases) {
        // The bus state is cleared before each case so only that case's messages are compared.
        bus->Reset();
        rig.engine.SendAlarmSms(c.rec);
        std::vector<std::string> got;
        // The received messages are read under the bus state's own mutex.
        std::lock_guard<std::mutex> g(bus->smsMutex);
        for (const std::u16string& m : bus->sms) got.push_back(nd::ToUtf8(m));
        EXPECT_EQ(got, c.sent) << c.name;
    }
}

}  // namespace
}  // namespace almrt
