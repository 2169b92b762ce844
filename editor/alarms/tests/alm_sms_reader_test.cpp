// AlarmSend.xml as the runtime reads it beside the AlmGroup.dat the groups compile to:
// every rule names the editor's group, and sample alarm records are sent by exactly
// the rules whose settings cover them, with the lines the rules show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "nd/alarms/AlmSMS.h"
#include "nd/numtext.h"
#include "nd/test/tempdir.h"
#include "nd/xml.h"
#include "runtime_reader.h"
#include "sms_fixture.h"

namespace {

using nd::UString;
using namespace nd::alarms;

// ---- the runtime's side: fixed-width rules read through attribute texts

struct RtSendRule {
    // The widths below are fixed: a text longer than its buffer is cut so the terminator still
    // fits, which is why the RuntimeWidths test reads a 40-character device back as 31 characters.
    char16_t device[32];
    char16_t target[16];
    // 0 means the rule has no group, -1 means the named group is not among the compiled groups,
    // and any other value is the compiled group's number, as FindGroup decides.
    int16_t group;
    uint16_t typeMask, eventMask, minPri;
    // Unused slots hold -1, and SendAlarmSms stops at the first -1, so codes and prompts are
    // filled from slot 0 with no gaps.
    int16_t codes[14];
    char16_t prompts[14][32];
};

// A missing attribute is read as empty text, and value_or(0) turns that, or any text that is not a
// number, into 0.
int AttrInt(const nd::xml::Element& e, const char16_t* name) {
    return nd::TextToInt(e.AttrOr(name, u"")).value_or(0);
}

// An empty name gives 0 (no group) and an unknown name gives -1. When names repeat, the first
// group in the list wins.
int FindGroup(const std::vector<rt::Group>& groups, const UString& name) {
    if (name.empty()) return 0;
    for (const rt::Group& g : groups)
        if (g.name == name) return g.number;
    return -1;
}

// Returns no rules when the file cannot be loaded or has no SendSMS element. Otherwise it reads
// Item0 up to Item(Count-1) and stops at the first missing item, so rules after a gap are lost.
std::vector<RtSendRule> LoadAlarmSend(const std::string& path, const std::vector<rt::Group>& groups) {
    std::vector<RtSendRule> rules;
    nd::xml::Document doc;
    if (!doc.Load(path)) return rules;
    const nd::xml::Element sms = doc.Root().FirstChild(u"SendSMS");
    if (!sms) return rules;
    const int count = AttrInt(sms, u"Count");
    for (int i = 0; i < count; ++i) {
        // Items are told apart by an index in the tag name (Item0, Item1, ...), not by repeating
        // one tag.
        const nd::xml::Element item = sms.FirstChild(u"Item" + nd::IntToText(i));
        if (!item) break;
        // Value-initialising zeroes every buffer, so short texts end in a terminator and unread
        // prompts stay empty.
        RtSendRule r{};
        nd::CopyTextToBuffer(r.device, item.AttrOr(u"Device", u""), 32);
        nd::CopyTextToBuffer(r.target, item.AttrOr(u"Target", u""), 16);
        r.group = int16_t(FindGroup(groups, item.AttrOr(u"Group", u"")));
        r.typeMask = uint16_t(AttrInt(item, u"AlarmType"));
        r.eventMask = uint16_t(AttrInt(item, u"EventType"));
        r.minPri = uint16_t(AttrInt(item, u"Priority"));
        std::fill(std::begin(r.codes), std::end(r.codes), int16_t(-1));
        // The clamp keeps at most 14 lines: 15 prompts give n = 14. A negative PromptCount makes
        // the loop run zero times.
        const int n = std::min(AttrInt(item, u"PromptCount"), 14);
        for (int k = 0; k < n; ++k) {
            const nd::xml::Element p = item.FirstChild(u"Prompt" + nd::IntToText(k));
            if (!p) break;
            // A missing Order attribute reads as code 0, which is not -1, so the line is still
            // sent.
            r.codes[k] = int16_t(AttrInt(p, u"Order"));
            nd::CopyTextToBuffer(r.prompts[k], p.AttrOr(u"Text", u""), 32);
        }
        rules.push_back(r);
    }
    return rules;
}

// A linear search by number. It returns nullptr when no group has that number, and SendAlarmSms
// checks for this.
const rt::Group* GroupByNumber(const std::vector<rt::Group>& groups, int n) {
    for (const rt::Group& g : groups)
        if (g.number == n) return &g;
    return nullptr;
}

// The column text of a record's field, as a stand-in for the runtime's formatting.
UString Field(const nd::rt::AlarmRecord& rec, int code) {
    // Gives "c<code>v<var>": code 3 on a record with var 20 gives "c3v20", as the last assertion
    // of the first test expects.
    return u"c" + nd::IntToText(code) + u"v" + nd::IntToText(rec.var);
}

// The defaulted == compares the rule index, target and text, so EXPECT_EQ can compare whole
// vectors of sends.
struct Sent {
    int rule;
    UString target, text;
    bool operator==(const Sent&) const = default;
};

// Goes through the rules in file order and sends at most one message per rule. It records the
// rule's index so the result can be compared with what the editor predicts.
std::vector<Sent> SendAlarmSms(const nd::rt::AlarmRecord& rec, const std::vector<RtSendRule>& rules,
                               const std::vector<rt::Group>& groups) {
    std::vector<Sent> out;
    for (size_t i = 0; i < rules.size(); ++i) {
        const RtSendRule& r = rules[i];
        // A rule whose group did not resolve (-1) never sends.
        if (r.group < 0) continue;
        // A grouped rule covers a record only if the record's group code starts with the rule's
        // group code, so a parent group also covers its subgroups. An unknown group number on
        // either side skips the rule.
        if (r.group > 0) {
            const rt::Group *g = GroupByNumber(groups, r.group), *own = GroupByNumber(groups, rec.group);
            if (!g || !own || !nd::StartsWith(own->code, g->code)) continue;
        }
        // The masks match when they share any bit. For example, typeMask 96 accepts a record type
        // with bit 5 or bit 6 set. The priority must be at least minPri.
        if (!(rec.alarmType & r.typeMask) || !(rec.eventType & r.eventMask) || rec.priority < r.minPri) continue;
        UString text;
        for (int k = 0; k < 14 && r.codes[k] != -1; ++k) {
            const UString prompt(r.prompts[k]);
            // An empty prompt drops the "label:" part: {3,"Tag"} gives "Tag:c3v20\r\n", and {4,""}
            // gives "c4v20\r\n".
            text += (prompt.empty() ? UString() : prompt + u":") + Field(rec, r.codes[k]) + u"\r\n";
        }
        out.push_back({int(i), UString(r.target), text});
    }
    return out;
}

// ---- the editor's side: what a rule says

bool EditorCovers(const TAlmSMSItem& rule, const nd::TAlmGroupMgr& groups, const UString& recGroup,
                  const nd::rt::AlarmRecord& rec) {
    // A rule or record group that the manager cannot find covers nothing, which matches the
    // runtime skipping a rule whose group is -1.
    const int gi = groups.IndexOf(rule.Group), ri = groups.IndexOf(recGroup);
    if (gi < 0 || ri < 0) return false;
    // The rule's group code comes first and the record's second, the same order as the runtime's
    // StartsWith check.
    return nd::StartsWithGroupCode(groups.Codes()[size_t(gi)], groups.Codes()[size_t(ri)]) &&
           (rule.AlarmType & rec.alarmType) && (rule.EventType & rec.eventType) && rec.priority >= rule.Priority;
}

// The same line format as the runtime, but built from the editor's prompt list with no 14-line
// cap.
UString EditorMessage(const TAlmSMSItem& rule, const nd::rt::AlarmRecord& rec) {
    UString text;
    for (const TMsgFmtItem& p : rule.prompts) text += (p.text.empty() ? UString() : p.text + u":") + Field(rec, p.code) + u"\r\n";
    return text;
}

// Throws away compile messages, because this test only needs the compiled file.
struct NoMsgs : nd::ICompileMsgs {
    void AddCompileMsg(const nd::TCompileMsg&) override {}
};

// The groups are compiled to AlmGroup.dat and read back through the runtime loader, so group
// numbers and codes are the ones the runtime would see.
TEST(SmsWriterReader, RulesCoverWhatTheEditorSays) {
    smstest::AlarmGroups groups;
    nd::test::TempDir dir{"smsrt"};
    NoMsgs none;
    ASSERT_TRUE(groups.mgr.WriteCompiled(dir.Path(), &none));
    std::vector<uint8_t> dat;
    ASSERT_TRUE(nd::ReadWholeFile(dir.File("AlmGroup.dat"), dat));
    std::vector<rt::Group> rtGroups;
    ASSERT_EQ(rt::LoadAlmGroups(dat, rtGroups), 0);

    TAlmSMSMgr mgr({dir.Path() + "/", nullptr, &groups.mgr});
    auto rule = [&mgr](const char16_t* group, uint16_t types, uint16_t events, uint16_t pri, const char16_t* target,
                       std::vector<TMsgFmtItem> prompts) {
        auto r = std::make_unique<TAlmSMSItem>();
        r->Device = u"GSM", r->Target = target, r->Group = group;
        r->AlarmType = types, r->EventType = events, r->Priority = pri, r->prompts = std::move(prompts);
        mgr.Add(std::move(r));
    };
    // The four rules are: no group, a subgroup, group H, and a group named Gone that the compiled
    // groups do not contain, which the loop below expects to resolve to -1.
    rule(u"", 96, 1, 1, u"13812345678", {{3, u"Tag"}, {4, u""}});
    rule(u"Sub", 1023, 7, 6, u"+8613812345678", {{13, u"信息"}, {5, UString(31, u'x')}});
    rule(u"H", 1, 2, 1, u"SIM20", {});
    rule(u"Gone", 1023, 7, 1, u"SIM1", {{1, u""}});
    ASSERT_TRUE(mgr.Save());
    // Reading with rtGroups turns group names into compiled numbers, the same way the runtime
    // does.
    const std::vector<RtSendRule> rules = LoadAlarmSend(mgr.FilePath(), rtGroups);
    ASSERT_EQ(rules.size(), 4u);
    for (size_t i = 0; i < rules.size(); ++i) {
        const UString& named = mgr.Item(int(i))->Group;
        if (named.empty()) EXPECT_EQ(rules[i].group, 0);
        else if (named == u"Gone") EXPECT_EQ(rules[i].group, -1);
        else EXPECT_EQ(GroupByNumber(rtGroups, rules[i].group)->name, named);
    }

    using nd::rt::AlarmRecord;
    struct Sample {
        const char16_t* group;
        AlarmRecord rec;
    };
    // Every sample has var 20. A group name the compiled groups lack is given number 0 through the
    // max.
    auto rec = [&](uint16_t event, uint16_t type, const char16_t* group, uint16_t pri) {
        AlarmRecord r;
        r.eventType = event, r.alarmType = type, r.priority = pri, r.var = 20;
        r.group = uint16_t(std::max(FindGroup(rtGroups, group), 0));
        return Sample{group, r};
    };
    const Sample samples[] = {
        rec(nd::rt::kAlarmRaise, nd::rt::kAlmHH, u"Deep", 5),   rec(nd::rt::kAlarmRecover, nd::rt::kAlmHH, u"Deep", 7),
        rec(nd::rt::kAlarmRaise, nd::rt::kAlmH, u"Sub", 6),      rec(nd::rt::kAlarmAck, nd::rt::kAlmL, u"G", 9),
        rec(nd::rt::kAlarmRecover, nd::rt::kAlmOn, u"H", 1),     rec(nd::rt::kAlarmRaise, nd::rt::kAlmOn, u"H", 1),
    };
    // Across the six samples the runtime must send five messages in total, each equal, rule for
    // rule, to what EditorCovers and EditorMessage predict.
    int sentCount = 0;
    for (const Sample& s : samples) {
        // Tags any failure with the sample's group and event, because the loop body is shared.
        SCOPED_TRACE(nd::ToUtf8(s.group) + " event " + std::to_string(s.rec.eventType));
        std::vector<Sent> want;
        for (int i = 0; i < mgr.Count(); ++i)
            if (EditorCovers(*mgr.Item(i), groups.mgr, s.group, s.rec))
                want.push_back({i, mgr.Item(i)->Target, EditorMessage(*mgr.Item(i), s.rec)});
        const std::vector<Sent> got = SendAlarmSms(s.rec, rules, rtGroups);
        EXPECT_EQ(got, want);
        sentCount += int(got.size());
    }
    EXPECT_EQ(sentCount, 5);
    // The runtime's own example: prompt Tag on code 3, no prompt on code 4.
    EXPECT_EQ(SendAlarmSms(samples[0].rec, rules, rtGroups)[0].text, u"Tag:c3v20\r\nc4v20\r\n");
}

// What the runtime cuts: the reason for the editor's 31-character label cell.
TEST(SmsWriterReader, RuntimeWidths) {
    // Every limit is pushed past its width: a 40-character device, labels of 31 to 43 characters,
    // and 15 prompts.
    nd::test::TempDir dir{"smsw"};
    TAlmSMSMgr mgr({dir.Path() + "/", nullptr, nullptr});
    auto r = std::make_unique<TAlmSMSItem>();
    r->Device = UString(40, u'd'), r->Target = u"+8613812345678";
    // Label c has 30 + c characters, so the first has 31 and the thirteenth has 43. The assertions
    // expect both to come back as 31.
    for (int c = 1; c <= 13; ++c) r->prompts.push_back({c, UString(size_t(30 + c), u'p')});
    r->prompts.push_back({1, u"14th"});
    r->prompts.push_back({2, u"15th"});
    mgr.Add(std::move(r));
    ASSERT_TRUE(mgr.Save());
    // An empty group list is enough here because the rule names no group, so FindGroup returns 0.
    const auto rules = LoadAlarmSend(mgr.FilePath(), {});
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(UString(rules[0].device).size(), 31u);
    EXPECT_EQ(UString(rules[0].target), u"+8613812345678");
    EXPECT_EQ(UString(rules[0].prompts[0]).size(), 31u);
    EXPECT_EQ(UString(rules[0].prompts[12]).size(), 31u);
    // Slot 13 holds the fourteenth prompt, {1, "14th"}. The fifteenth prompt is dropped by the
    // clamp to 14.
    EXPECT_EQ(UString(rules[0].prompts[13]), u"14th");   // at most 14 lines
    EXPECT_EQ(rules[0].codes[13], 1);
}

}  // namespace
