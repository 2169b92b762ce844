// The alarm sending rules: targets, mask texts, the default rule, AlarmSend.xml, the
// grid's rows, the layout rows and the compile check.
#include <gtest/gtest.h>

#include <memory>

#include "nd/DeviceMgr.h"
#include "nd/GroupMgr.h"
#include "nd/ObjArFactory.h"
#include "nd/alarms/AlmSMS.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/report.h"
#include "nd/test/tempdir.h"
#include "sms_fixture.h"

namespace {

using nd::UString;
using namespace nd::alarms;
using smstest::Devices;

// Accepted forms are 11 digits, +86 followed by 11 digits, and SIM1 to SIM20 in upper case, with a
// leading zero allowed before a single digit. Rejected forms include SIM0, SIM00, SIM21,
// lower-case sim, a wrong length, a letter in the number and another country prefix.
TEST(SmsTarget, Forms) {
    struct Case {
        const char16_t* text;
        bool valid;
    };
    const Case cases[] = {
        {u"13812345678", true},     {u"+8613812345678", true}, {u"SIM1", true},          {u"SIM20", true},
        {u"SIM01", true},           {u"SIM09", true},          {u"SIM0", false},         {u"SIM21", false},
        {u"sim1", false},           {u"1381234567", false},    {u"+86138123456789", false}, {u"", false},
        {u"SIMA", false},           {u"1381234567a", false},   {u"+8713812345678", false},  {u"SIM00", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidSmsTarget(c.text), c.valid) << nd::ToUtf8(c.text);
    // The error text puts the target in brackets, followed by a fixed message.
    EXPECT_EQ(SmsTargetError(u"12"), u"[12]手机号码格式错误!\n只可以是11位的手机号码或者SIM1-SIM20");
}

// Bit i of a mask stands for the i-th text in its list, and the set texts are joined with ";" in
// list order. For example, 96 = 32 + 64 selects the sixth and seventh alarm texts, 1023 selects
// all ten, and 0 gives an empty text.
TEST(SmsMasks, BothWays) {
    struct Case {
        uint16_t mask;
        bool alarmTypes;
        const char16_t* text;
    };
    const Case cases[] = {
        {7, true, u"开;关;变化"},
        {96, true, u"高;高高"},
        {1023, true, u"开;关;变化;低低;低;高;高高;变化率;高偏差;低偏差"},
        {0, true, u""},
        {7, false, u"报警;恢复;确认"},
        {5, false, u"报警;确认"},
    };
    // Each case is checked in both directions. The extra check after the loop adds up the known
    // parts it finds: bit 6 (64) plus bit 0 (1) gives 65.
    for (const Case& c : cases) {
        const auto& texts = c.alarmTypes ? AlarmTypeTexts() : EventTypeTexts();
        EXPECT_EQ(MaskToText(c.mask, texts), c.text);
        EXPECT_EQ(TextToMask(c.text, texts), c.mask) << nd::ToUtf8(c.text);
    }
    // Unknown parts and "(无)" set nothing; order in the text does not matter.
    EXPECT_EQ(TextToMask(u"(无);高高;XX;开", AlarmTypeTexts()), 65);
}

// The editor's bits are the runtime's codes.
TEST(SmsMasks, RuntimeCodes) {
    // A single text converted to a mask must equal the runtime's code at the same position in the
    // fixture tables, so the editor's bit values and the runtime's codes line up.
    for (size_t i = 0; i < AlarmTypeTexts().size(); ++i)
        EXPECT_EQ(TextToMask(AlarmTypeTexts()[i], AlarmTypeTexts()), smstest::kRuntimeTypeCodes[i]);
    for (size_t i = 0; i < EventTypeTexts().size(); ++i)
        EXPECT_EQ(TextToMask(EventTypeTexts()[i], EventTypeTexts()), smstest::kRuntimeEventCodes[i]);
}

// SetDefaults picks the first device of type SMS, skipping PLC1, and leaves the device empty when
// there is none. The other defaults do not depend on the devices: all ten alarm types (1023), all
// three events (7), priority 1, no call, and five default lines.
TEST(SmsRule, DefaultsAndFormatText) {
    Devices none({{u"PLC1", u"ModbusRTU"}});
    Devices some({{u"PLC1", u"ModbusRTU"}, {u"GSM-A", u"SMS"}, {u"GSM-B", u"SMS"}});
    TAlmSMSItem a, b;
    a.SetDefaults(&none.mgr);
    b.SetDefaults(&some.mgr);
    EXPECT_EQ(a.Device, u"");
    EXPECT_EQ(b.Device, u"GSM-A");
    for (const TAlmSMSItem* r : {&a, &b}) {
        EXPECT_EQ(r->AlarmType, 1023);
        EXPECT_EQ(r->EventType, 7);
        EXPECT_EQ(r->Priority, 1);
        EXPECT_FALSE(r->Call);
        EXPECT_TRUE(r->Target.empty() && r->Group.empty());
        EXPECT_EQ(r->GetFormatText(), u"变量名;报警类型;报警值;恢复值;报警信息;");
    }
    // FillSmsDevices appends the SMS devices after what the list already holds, and keeps that
    // existing content.
    TAlmSMSMgr mgr({"", &some.mgr, nullptr});
    std::vector<UString> list{u"keep"};
    mgr.FillSmsDevices(list);
    EXPECT_EQ(list, (std::vector<UString>{u"keep", u"GSM-A", u"GSM-B"}));
    // A rule with no prompts gives an empty format text, not a lone ";".
    TAlmSMSItem empty;
    EXPECT_EQ(empty.GetFormatText(), u"");
}

// ---- AlarmSend.xml

class SmsFile : public ::testing::Test {
protected:
    // Reports are collected for the assertions, and TearDown puts back the previous sink so other
    // tests see no change.
    void SetUp() override {
        old_ = nd::SetReportSink([this](nd::ReportKind, const UString& t) { reports.push_back(t); });
    }
    void TearDown() override { nd::SetReportSink(old_); }
    // The file is stored as UTF-16, so it is converted to UTF-8 before the tests search it with
    // std::string::find.
    std::string Text() const {
        std::vector<uint8_t> b;
        nd::ReadWholeFile(mgr.FilePath(), b);
        return smstest::Utf16FileToUtf8(b);
    }
    // dir is declared before mgr, so dir.Path() is ready when mgr is built: members are
    // initialised in declaration order.
    nd::test::TempDir dir{"sms"};
    TAlmSMSMgr mgr{{dir.Path() + "/", nullptr, nullptr}};
    std::vector<UString> reports;

private:
    nd::ReportSink old_;
};

// Labels with XML special characters, a blank label and an empty label must survive a save and a
// load. The second rule keeps the values it was constructed with.
TEST_F(SmsFile, RoundTripKeepsOrderAndLabels) {
    auto r1 = std::make_unique<TAlmSMSItem>();
    r1->Device = u"GSM", r1->Target = u"+8613812345678", r1->Group = u"G", r1->Call = true;
    r1->AlarmType = 96, r1->EventType = 1, r1->Priority = 5;
    r1->prompts = {{13, u"信息 <&\"'>"}, {3, u"  "}, {1, u""}};
    auto r2 = std::make_unique<TAlmSMSItem>();
    r2->Target = u"SIM2";
    mgr.Add(std::move(r1));
    mgr.Add(std::move(r2));
    ASSERT_TRUE(mgr.Save());
    // A second manager reads the same folder, so nothing is carried over in memory.
    TAlmSMSMgr back({mgr.Context().projectFolder, nullptr, nullptr});
    ASSERT_TRUE(back.Load());
    ASSERT_EQ(back.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TAlmSMSItem &a = *mgr.Item(i), &b = *back.Item(i);
        EXPECT_EQ(b.Device, a.Device);
        EXPECT_EQ(b.Target, a.Target);
        EXPECT_EQ(b.Group, a.Group);
        EXPECT_EQ(b.Call, a.Call);
        EXPECT_EQ(b.AlarmType, a.AlarmType);
        EXPECT_EQ(b.EventType, a.EventType);
        EXPECT_EQ(b.Priority, a.Priority);
        EXPECT_EQ(b.prompts, a.prompts);
    }
    // A rule without lines stores PromptCount 0 and no Prompt nodes.
    EXPECT_NE(Text().find("PromptCount=\"0\""), std::string::npos);
    // The search for "<Prompt0" starts at "<Item1", so Item0's prompts do not count.
    EXPECT_EQ(Text().find("<Prompt0", Text().find("<Item1")), std::string::npos);
}

// Each case overwrites the file and loads it into the same manager, and the count is checked
// against that case alone. A missing Item0 becomes a default rule instead of ending the list. A
// missing prompt node becomes {0, ""}. A file without SendSMS fails with no rules. A negative
// PromptCount fails but keeps the rule read before it.
TEST_F(SmsFile, HandMadeFiles) {
    struct Case {
        const char* name;
        const char* body;   // inside the document element
        int count;
        bool ok;
        std::function<void(const TAlmSMSMgr&)> check;
    };
    const Case cases[] = {
        {"no rules", R"(<SendSMS Count="0"/>)", 0, true, nullptr},
        {"Call 5", R"(<SendSMS Count="1"><Item0 Call="5" Priority="0"/></SendSMS>)", 1, true,
         [](const TAlmSMSMgr& m) {
             EXPECT_TRUE(m.Item(0)->Call);
             EXPECT_EQ(m.Item(0)->Priority, 0);
         }},
        {"missing item", R"(<SendSMS Count="2"><Item1 Device="D" PromptCount="1"><Prompt0 Order="4"/></Item1></SendSMS>)",
         2, true,
         [](const TAlmSMSMgr& m) {
             EXPECT_EQ(m.Item(0)->Device, u"");
             EXPECT_TRUE(m.Item(0)->prompts.empty());
             EXPECT_EQ(m.Item(1)->prompts, (std::vector<TMsgFmtItem>{{4, u""}}));
         }},
        {"missing prompt node", R"(<SendSMS Count="1"><Item0 PromptCount="2"><Prompt1 Order="3" Text="T"/></Item0></SendSMS>)",
         1, true,
         [](const TAlmSMSMgr& m) { EXPECT_EQ(m.Item(0)->prompts, (std::vector<TMsgFmtItem>{{0, u""}, {3, u"T"}})); }},
        {"no SendSMS", R"(<Other/>)", 0, false, nullptr},
        {"absurd prompt count", R"(<SendSMS Count="2"><Item0 Device="A"/><Item1 PromptCount="-4"/></SendSMS>)", 1, false,
         [](const TAlmSMSMgr& m) { EXPECT_EQ(m.Item(0)->Device, u"A"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        smstest::WriteArchiveXml(mgr.FilePath(), c.body);
        EXPECT_EQ(mgr.Load(), c.ok);
        ASSERT_EQ(mgr.Count(), c.count);
        if (c.check) c.check(mgr);
    }
    // Call 5 is written back as 1, Priority 0 as 0.
    smstest::WriteArchiveXml(mgr.FilePath(), R"(<SendSMS Count="1"><Item0 Call="5" Priority="0"/></SendSMS>)");
    ASSERT_TRUE(mgr.Load());
    ASSERT_TRUE(mgr.Save());
    EXPECT_NE(Text().find("Call=\"1\""), std::string::npos);
    EXPECT_NE(Text().find("Priority=\"0\""), std::string::npos);
}

// Loading when there is no file succeeds and clears the rule added before. A file converted to
// binary is read as well, then saved as XML, and neither step reports anything.
TEST_F(SmsFile, MissingFileAndBinaryFile) {
    auto r = std::make_unique<TAlmSMSItem>();
    r->Target = u"SIM3";
    mgr.Add(std::move(r));
    EXPECT_TRUE(mgr.Load());   // no file: no rules
    EXPECT_EQ(mgr.Count(), 0);
    // Written binary by someone else: read, and written back as XML.
    mgr.Add(std::make_unique<TAlmSMSItem>());
    mgr.Item(0)->Target = u"SIM3";
    mgr.Item(0)->prompts = {{5, u"值"}};
    ASSERT_TRUE(mgr.SaveToFile(dir.File("x.xml")));
    ASSERT_TRUE(nd::ConvertObjArXmlToBin(nd::FromUtf8(dir.File("x.xml")), nd::FromUtf8(mgr.FilePath())));
    ASSERT_TRUE(mgr.Load());
    ASSERT_EQ(mgr.Count(), 1);
    EXPECT_EQ(mgr.Item(0)->Target, u"SIM3");
    EXPECT_EQ(mgr.Item(0)->prompts, (std::vector<TMsgFmtItem>{{5, u"值"}}));
    ASSERT_TRUE(mgr.Save());
    EXPECT_NE(Text().find("<SendSMS Count=\"1\">"), std::string::npos);
    EXPECT_TRUE(reports.empty());
}

// A save that cannot be written says so, and the rules stay.
TEST_F(SmsFile, FailedSaveIsReported) {
    mgr.Add(std::make_unique<TAlmSMSItem>());
    mgr.Context().projectFolder = dir.File("no/such/folder") + "/";
    EXPECT_FALSE(mgr.Save());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(u"保存文件失败"), UString::npos);
    EXPECT_EQ(mgr.Count(), 1);
}

// The editor's file byte for byte as tests/golden/make_alarmsend.py lays it out.
TEST_F(SmsFile, GoldenFiles) {
    auto add = [this](const char16_t* device, const char16_t* target, const char16_t* group, bool call, uint16_t types,
                      uint16_t events, uint16_t pri, std::vector<TMsgFmtItem> prompts) {
        auto r = std::make_unique<TAlmSMSItem>();
        r->Device = device, r->Target = target, r->Group = group, r->Call = call;
        r->AlarmType = types, r->EventType = events, r->Priority = pri, r->prompts = std::move(prompts);
        mgr.Add(std::move(r));
    };
    // ND_ALARMS_GOLDEN_DIR must expand to a string literal, because it is joined to "/" at compile
    // time.
    auto golden = [](const char* name) {
        std::vector<uint8_t> b;
        EXPECT_TRUE(nd::ReadWholeFile(std::string(ND_ALARMS_GOLDEN_DIR "/") + name, b)) << name;
        return b;
    };
    // Each call saves again before reading, so it returns the file for the current rules.
    auto written = [this] {
        std::vector<uint8_t> b;
        EXPECT_TRUE(mgr.Save());
        nd::ReadWholeFile(mgr.FilePath(), b);
        return b;
    };
    EXPECT_EQ(written(), golden("alarmsend_none.xml"));
    add(u"GSM", u"+8613812345678", u"G", true, 96, 1, 5, {{3, u"Tag"}, {13, u"信息 "}});
    add(u"", u"SIM20", u"", false, 1023, 7, 1, {});
    EXPECT_EQ(written(), golden("alarmsend_two.xml"));
}

// ---- the grid's rows

TEST(SmsGridRow, CellsBothWays) {
    // The cells are, in order: the given index, device, target, call as YES/NO, group (an empty
    // group shows as "(无)"), the two mask texts, priority and format text. Reading a row back
    // leaves prompts unchanged, and kNoGroupText in the group cell clears the group.
    TAlmSMSItem r;
    r.SetDefaults(nullptr);
    const SmsRow cells = SmsRowOf(r, 3);
    const SmsRow want = {u"3",   u"", u"", u"NO", u"(无)", u"开;关;变化;低低;低;高;高高;变化率;高偏差;低偏差",
                         u"报警;恢复;确认", u"1", u"变量名;报警类型;报警值;恢复值;报警信息;"};
    EXPECT_EQ(cells, want);
    SmsRow edit = cells;
    edit[scDevice] = u"GSM", edit[scTarget] = u"SIM4", edit[scCall] = u"YES", edit[scGroup] = u"G";
    edit[scAlarmType] = u"高;高高", edit[scEventType] = u"报警", edit[scPriority] = u"9";
    TAlmSMSItem back = r;
    ReadSmsRow(edit, back);
    EXPECT_EQ(back.Device, u"GSM");
    EXPECT_EQ(back.Target, u"SIM4");
    EXPECT_TRUE(back.Call);
    EXPECT_EQ(back.Group, u"G");
    EXPECT_EQ(back.AlarmType, 96);
    EXPECT_EQ(back.EventType, 1);
    EXPECT_EQ(back.Priority, 9);
    EXPECT_EQ(back.prompts, r.prompts);
    edit[scGroup] = kNoGroupText;
    ReadSmsRow(edit, back);
    EXPECT_EQ(back.Group, u"");
}

// Empty text, zero, "00" and text that is not a number all give 1. Values above 65535 are clamped
// to 65535, and spaces around a number are ignored.
TEST(SmsGridRow, PriorityCell) {
    const std::pair<const char16_t*, uint16_t> cases[] = {
        {u"", 1}, {u"0", 1}, {u"00", 1}, {u"7", 7}, {u"65535", 65535}, {u"99999", 65535}, {u" 12 ", 12}, {u"x", 1},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(PriorityFromCell(text), want) << nd::ToUtf8(text);
}

// ---- the layout rows

TEST(MsgFmtRows, PlacesWhatFits) {
    // With default lines the five default codes come first and ticked, in prompt order, followed
    // by the remaining codes unticked.
    TAlmSMSItem r;
    r.SetDefaults(nullptr);
    UString left;
    MsgFmtRows rows = LayoutRows(r, &left);
    EXPECT_TRUE(left.empty());
    const int order[] = {3, 4, 5, 6, 13, 1, 2, 7, 8, 9, 10, 11, 12};
    for (int i = 0; i < kMsgFieldRows; ++i) {
        EXPECT_EQ(rows[size_t(i)].code, order[i]);
        EXPECT_EQ(rows[size_t(i)].ticked, i < 5);
    }
    // Fifteen lines from a file, one repeated and one outside 1 .. 13.
    TAlmSMSItem file;
    // The prompts run from code 13 down to 1. A second 13 is inserted as the third line and code 0
    // is appended as the fifteenth. Rows keep the first occurrence of each code, and every skipped
    // line goes into left with its line number.
    for (int c = 13; c >= 1; --c) file.prompts.push_back({c, u"L" + nd::IntToText(c)});
    file.prompts.insert(file.prompts.begin() + 2, {13, u"again"});
    file.prompts.push_back({0, u"zero"});
    ASSERT_EQ(file.prompts.size(), 15u);
    rows = LayoutRows(file, &left);
    for (int i = 0; i < kMsgFieldRows; ++i) {
        EXPECT_EQ(rows[size_t(i)].code, 13 - i);
        EXPECT_EQ(rows[size_t(i)].label, u"L" + nd::IntToText(13 - i));
        EXPECT_TRUE(rows[size_t(i)].ticked);
    }
    EXPECT_NE(left.find(u"第3行(报警信息重复)"), UString::npos) << nd::ToUtf8(left);
    EXPECT_NE(left.find(u"第15行(代码0)"), UString::npos) << nd::ToUtf8(left);
    // Taking the rows back: only ticked rows, in row order, labels as typed.
    rows[0].ticked = false;
    // After the swap, row 1 holds code 11 and row 2 holds code 12 with the label " b ". Row 0
    // (code 13) is unticked, so 12 lines remain. The returned text lists field names in row order,
    // each ending in ";", and labels are kept untrimmed.
    rows[1].label = u" b ";
    std::swap(rows[1], rows[2]);
    UString want;
    for (int c : {11, 12, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}) want += AlarmFieldName(c) + u";";
    EXPECT_EQ(TakeLayoutRows(rows, file), want);
    EXPECT_EQ(file.prompts.size(), 12u);
    EXPECT_EQ(file.prompts[0], (TMsgFmtItem{11, u"L11"}));
    EXPECT_EQ(file.prompts[1], (TMsgFmtItem{12, u" b "}));
    // With no row ticked, both the text and the prompt list become empty.
    for (auto& row : rows) row.ticked = false;
    EXPECT_EQ(TakeLayoutRows(rows, file), u"");
    EXPECT_TRUE(file.prompts.empty());
}

// ---- the compile check

TEST(SmsRuleCheck, Findings) {
    // Each case checks a single rule, so every finding carries rule index 0. A finding quotes the
    // bad name in brackets. Codes outside 1 to 13 are reported at their line, and a repeated code
    // is reported at its second line. A label of 31 characters passes, but 32 is flagged.
    Devices dev({{u"GSM", u"SMS"}, {u"PLC", u"ModbusRTU"}});
    smstest::AlarmGroups groups;
    auto rule = [](const char16_t* device, const char16_t* target, const char16_t* group,
                   std::vector<TMsgFmtItem> prompts = {{3, u""}}) {
        auto r = std::make_unique<TAlmSMSItem>();
        r->Device = device, r->Target = target, r->Group = group, r->prompts = std::move(prompts);
        return r;
    };
    struct Case {
        const char* name;
        std::unique_ptr<TAlmSMSItem> rule;
        std::vector<const char16_t*> found;   // parts of each finding, in order
    };
    std::vector<Case> cases;
    cases.push_back({"sound", rule(u"GSM", u"SIM1", u""), {}});
    cases.push_back({"sound in a group", rule(u"GSM", u"13812345678", u"Sub"), {}});
    cases.push_back({"not an SMS device", rule(u"PLC", u"SIM1", u""), {u"[PLC]"}});
    cases.push_back({"no such device", rule(u"Gone", u"SIM1", u""), {u"[Gone]"}});
    cases.push_back({"no such group", rule(u"GSM", u"SIM1", u"Renamed"), {u"[Renamed]"}});
    cases.push_back({"bad target", rule(u"GSM", u"SIM21", u""), {u"[SIM21]"}});
    cases.push_back({"codes", rule(u"GSM", u"SIM1", u"", {{0, u""}, {14, u""}, {5, u""}, {5, u""}}),
                     {u"第1行的字段代码0", u"第2行的字段代码14", u"第4行的字段[报警值]重复"}});
    cases.push_back({"long label", rule(u"GSM", u"SIM1", u"", {{5, UString(31, u'x')}, {6, UString(32, u'y')}}),
                     {u"第2行的显示名超过31个字符"}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SmsRules holds owning pointers, so the case's rule is moved in and cannot be used again.
        SmsRules one;
        one.push_back(std::move(c.rule));
        const auto issues = CheckSmsRules(one, SmsDeviceNames(&dev.mgr), &groups.mgr);
        ASSERT_EQ(issues.size(), c.found.size());
        for (size_t i = 0; i < issues.size(); ++i) {
            EXPECT_EQ(issues[i].rule, 0);
            EXPECT_NE(issues[i].text.find(c.found[i]), UString::npos) << nd::ToUtf8(issues[i].text);
        }
    }
}

TEST(SmsRuleCheck, CompileStep) {
    Devices dev({{u"GSM", u"SMS"}});
    smstest::AlarmGroups groups;
    nd::test::TempDir dir{"smsc"};
    const std::string folder = dir.Path() + "/";
    smstest::CompileMsgs msgs;
    // Without a file there is nothing to check, so the result is 0. The result counts findings.
    EXPECT_EQ(CheckAlarmSendForCompile(folder, &dev.mgr, &groups.mgr, &msgs.mgr), 0);   // no file
    TAlmSMSMgr mgr({folder, &dev.mgr, &groups.mgr});
    mgr.Add(std::make_unique<TAlmSMSItem>());
    mgr.Item(0)->SetDefaults(&dev.mgr);
    mgr.Item(0)->Target = u"SIM1";
    // The second rule is a copy of the first, so only its deleted group differs. It yields a
    // single finding at level 2 whose detail gives the one-based rule number.
    mgr.Add(std::make_unique<TAlmSMSItem>(*mgr.Item(0)));
    mgr.Item(1)->Group = u"Deleted";
    ASSERT_TRUE(mgr.Save());
    EXPECT_EQ(CheckAlarmSendForCompile(folder, &dev.mgr, &groups.mgr, &msgs.mgr), 1);
    ASSERT_EQ(msgs.Levels(), std::vector<int>{2});
    EXPECT_EQ(msgs.Details(), std::vector<UString>{u"规则2"});
}

}  // namespace
