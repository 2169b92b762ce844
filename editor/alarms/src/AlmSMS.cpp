/*
 * Manages the rules for sending alarm text messages: each rule names an SMS device, a target
 * number, an optional alarm group, masks of alarm and event types, a priority and an ordered list
 * of message fields with display texts. TAlmSMSMgr loads and saves the rule list as an archive in
 * the project folder, each rule storing itself through LoadStore. Grid rows convert to and from
 * rules through SmsRowOf and ReadSmsRow, with the masks shown as ';'-joined type names.
 * CheckSmsRules collects rule problems and CheckAlarmSendForCompile posts them as compile
 * messages; the editor opens through a callback held by AlmSMSEditorOpener.
 */
#include "nd/alarms/AlmSMS.h"

#include <algorithm>

#include "nd/DeviceMgr.h"
#include "nd/GroupMgr.h"
#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/report.h"
#include "nd/script/compile_msg.h"

namespace nd::alarms {

namespace {

// More rules or lines than this in a file means it is damaged.
constexpr int kMaxCountInFile = 1'000'000;

// True only for a non-empty run of ASCII digits, so an empty string never counts as a number here.
bool IsDigits(UStringView s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

UString Indexed(const char16_t* word, size_t i) { return word + IntToText(int64_t(i)); }

}  // namespace

// Codes 0 to kMsgFieldLast index the table; any other code gives an empty name, which
// GetFormatText then shows as a bare separator.
UString AlarmFieldName(int code) {
    static const char16_t* const kNames[] = {u"序号",   u"事件时间", u"报警时间", u"变量名",   u"报警类型",
                                             u"报警值", u"恢复值",   u"界限值",   u"优先级",   u"报警组名",
                                             u"事件类型", u"操作员", u"变量描述", u"报警信息"};
    return code >= 0 && code <= kMsgFieldLast ? UString(kNames[code]) : UString();
}

const std::vector<UString>& AlarmTypeTexts() {
    static const std::vector<UString> t = {u"开", u"关", u"变化", u"低低", u"低", u"高", u"高高", u"变化率", u"高偏差", u"低偏差"};
    return t;
}

const std::vector<UString>& EventTypeTexts() {
    static const std::vector<UString> t = {u"报警", u"恢复", u"确认"};
    return t;
}

// Bit i of the mask selects texts[i], for at most 16 entries, joined by ';' in table order. With
// the event texts, mask 5 (bits 0 and 2) gives 报警;确认.
UString MaskToText(uint16_t mask, const std::vector<UString>& texts) {
    UString out;
    for (size_t i = 0; i < texts.size() && i < 16; ++i) {
        if (!(mask & (1u << i))) continue;
        if (!out.empty()) out += u';';
        out += texts[i];
    }
    return out;
}

// The inverse of MaskToText: each table entry found among the ';'-separated parts sets its bit.
// Matching is exact, so unknown parts are ignored and a part with surrounding spaces does not
// match; order and repeats do not matter.
uint16_t TextToMask(UStringView text, const std::vector<UString>& texts) {
    const std::vector<UString> parts = Split(text, u';');
    uint16_t mask = 0;
    for (size_t i = 0; i < texts.size() && i < 16; ++i)
        if (std::find(parts.begin(), parts.end(), texts[i]) != parts.end()) mask = uint16_t(mask | (1u << i));
    return mask;
}

// Accepts 11 digits, the same preceded by +86 (14 characters in all), or SIM1 to SIM20. For SIM07
// the digits 07 give 7, which passes; SIM0 and SIM21 fail the range check.
bool IsValidSmsTarget(UStringView text) {
    UStringView t = text;
    if (t.size() == 14 && StartsWith(t, u"+86")) t = t.substr(3);
    if (t.size() != 4 && t.size() != 5) return t.size() == 11 && IsDigits(t);
    if (!StartsWith(t, u"SIM") || !IsDigits(t.substr(3))) return false;
    const int n = TextToInt(t.substr(3)).value_or(0);
    return n >= 1 && n <= 20;
}

UString SmsTargetError(UStringView text) {
    return CrtFormat(u"[%s]手机号码格式错误!\n只可以是11位的手机号码或者SIM1-SIM20", UString(text).c_str());
}

// ---- the rule

void TAlmSMSItem::LoadStore(CNdObjAr& ar) {
    // One method both writes and reads, depending on the archive's direction; prompts are stored
    // as a count plus one PromptN node each, holding the field code as Order and the display text.
    if (ar.IsStoring()) {
        ar.WriteString(u"Device", Device);
        ar.WriteString(u"Target", Target);
        ar.WriteString(u"Group", Group);
        ar.WriteInt(u"Call", Call ? 1 : 0);
        ar.WriteInt(u"AlarmType", AlarmType);
        ar.WriteInt(u"EventType", EventType);
        ar.WriteInt(u"Priority", Priority);
        ar.WriteInt(u"PromptCount", int(prompts.size()));
        for (size_t j = 0; j < prompts.size(); ++j) {
            ar.EnterNode(Indexed(u"Prompt", j));
            ar.WriteInt(u"Order", prompts[j].code);
            ar.WriteString(u"Text", prompts[j].text);
            ar.LeaveNode();
        }
        return;
    }
    Device = ar.ReadString(u"Device", u"");
    Target = ar.ReadString(u"Target", u"");
    Group = ar.ReadString(u"Group", u"");
    Call = ar.ReadInt(u"Call", 0) != 0;
    AlarmType = uint16_t(ar.ReadInt(u"AlarmType", 0));
    EventType = uint16_t(ar.ReadInt(u"EventType", 0));
    Priority = uint16_t(ar.ReadInt(u"Priority", 0));
    const int n = ar.ReadInt(u"PromptCount", 0);
    // A bad count throws; TAlmSMSMgr::LoadFromFile catches it and fails the load.
    if (n < 0 || n > kMaxCountInFile) throw ArchiveError("bad PromptCount");
    prompts.assign(size_t(n), TMsgFmtItem());
    for (size_t j = 0; j < prompts.size(); ++j) {
        const UString node = Indexed(u"Prompt", j);
        // A missing prompt node keeps the default-constructed entry rather than failing the rule.
        if (!ar.HasNode(node)) continue;
        ar.EnterNode(node);
        prompts[j].code = ar.ReadInt(u"Order", 0);
        prompts[j].text = ar.ReadString(u"Text", u"");
        ar.LeaveNode();
    }
}

void TAlmSMSItem::SetDefaults(const TDeviceMgr* devices) {
    // Starts a rule with all alarm and event types, priority 1, no call, no target or group, five
    // default message fields, and the project's first SMS device, or no device when there is none.
    AlarmType = kAllAlarmTypes;
    EventType = kAllEventTypes;
    Priority = 1;
    Call = false;
    Target.clear();
    Group.clear();
    prompts.clear();
    for (int c : {3, 4, 5, 6, 13}) prompts.push_back({c, {}});
    const std::vector<UString> sms = SmsDeviceNames(devices);
    Device = sms.empty() ? UString() : sms.front();
}

UString TAlmSMSItem::GetFormatText() const {
    UString s;
    // Each field name is followed by ';', the last one included; an unknown code contributes only
    // the ';'.
    for (const TMsgFmtItem& p : prompts) s += AlarmFieldName(p.code) + u";";
    return s;
}

std::vector<UString> SmsDeviceNames(const TDeviceMgr* devices) {
    // Keeps, in device order, the names of devices whose protocol driver is the SMS driver; a null
    // manager or a device without a protocol contributes nothing.
    std::vector<UString> names;
    if (!devices) return names;
    for (int i = 0; i < devices->DeviceCount(); ++i) {
        const TDeviceItem* d = devices->GetDevice(i);
        if (d && d->Protocol && d->Protocol->DrvName == kSmsDriverName) names.push_back(d->Name);
    }
    return names;
}

// ---- the manager

TAlmSMSMgr::TAlmSMSMgr(SmsContext ctx) : ctx_(std::move(ctx)) {}

std::string TAlmSMSMgr::FilePath() const { return JoinPath(ctx_.projectFolder, kAlarmSendFile); }

bool TAlmSMSMgr::Load() {
    const std::string path = FilePath();
    // A missing file is not an error: the project simply has no rules.
    if (!FileExists(path)) {
        items_.clear();
        return true;
    }
    return LoadFromFile(path);
}

// Only the rules go: a project's Clear also lets go of its devices and groups.
bool TAlmSMSMgr::LoadFromFile(const std::string& path) {
    // Returns false on an unreadable file, a missing SendSMS node, a count outside 0 to
    // kMaxCountInFile, or any exception, including a bad PromptCount thrown by a rule.
    items_.clear();
    try {
        auto ar = OpenObjArForRead(FromUtf8(path), ObjArByContent);
        if (!ar) return false;
        if (!ar->EnterNode(u"SendSMS")) return false;
        const int count = ar->ReadInt(u"Count", 0);
        if (count < 0 || count > kMaxCountInFile) return false;
        for (int i = 0; i < count; ++i) {
            auto rule = std::make_unique<TAlmSMSItem>();
            ar->LoadStoreChild(Indexed(u"Item", size_t(i)), *rule);
            items_.push_back(std::move(rule));
        }
        ar->LeaveNode();
        ar->Close();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool TAlmSMSMgr::Save() {
    const std::string path = FilePath();
    if (SaveToFile(path)) return true;
    ReportError(CrtFormat(u"保存文件失败:[%s]", FromUtf8(path).c_str()));
    return false;
}

bool TAlmSMSMgr::SaveToFile(const std::string& path) const {
    try {
        // Writes with ObjArXml, while LoadFromFile opens by content.
        auto ar = CreateObjArForWrite(FromUtf8(path), ObjArXml);
        ar->EnterNode(u"SendSMS");
        ar->WriteInt(u"Count", Count());
        for (size_t i = 0; i < items_.size(); ++i) ar->LoadStoreChild(Indexed(u"Item", i), *items_[i]);
        ar->LeaveNode();
        return ar->Close();
    } catch (const std::exception&) {
        return false;
    }
}

void TAlmSMSMgr::Clear() { items_.clear(); }

// Swapping hands the old rules to the parameter, which destroys them when it goes out of scope.
void TAlmSMSMgr::Replace(SmsRules rules) { items_.swap(rules); }

void TAlmSMSMgr::FillSmsDevices(std::vector<UString>& list) const {
    for (UString& n : SmsDeviceNames(ctx_.devices)) list.push_back(std::move(n));
}

std::vector<UString> TAlmSMSMgr::GroupNames() const {
    // The first name the group manager returns is left out; with one name or none the list is
    // empty. CheckSmsRules likewise treats index 0 as not found.
    if (!ctx_.groups) return {};
    const std::vector<UString>& n = ctx_.groups->Names();
    return n.size() > 1 ? std::vector<UString>(n.begin() + 1, n.end()) : std::vector<UString>();
}

// ---- the rule check

std::vector<SmsRuleIssue> CheckSmsRules(const SmsRules& rules, const std::vector<UString>& smsDevices,
                                        const TGroupMgrBase* groups) {
    // Each issue carries the rule's 0-based index, and one rule can produce several; they are only
    // returned, nothing here acts on them.
    std::vector<SmsRuleIssue> out;
    for (size_t i = 0; i < rules.size(); ++i) {
        const TAlmSMSItem& r = *rules[i];
        auto add = [&](UString text) { out.push_back({int(i), std::move(text)}); };
        if (std::find(smsDevices.begin(), smsDevices.end(), r.Device) == smsDevices.end())
            add(CrtFormat(u"设备[%s]不是工程中的短信设备,该规则不会发送", r.Device.c_str()));
        // IndexOf of 0 or less counts as not found, in line with GroupNames skipping the first
        // entry.
        if (!r.Group.empty() && (!groups || groups->IndexOf(r.Group) <= 0))
            add(CrtFormat(u"报警组[%s]不存在,该规则不会发送", r.Group.c_str()));
        if (!IsValidSmsTarget(r.Target)) add(CrtFormat(u"号码[%s]格式错误", r.Target.c_str()));
        // seen covers codes 0 to kMsgFieldLast; codes outside kMsgFieldFirst to kMsgFieldLast are
        // reported before any indexing, and each repeat after the first use of a code is reported
        // with its 1-based line.
        std::vector<bool> seen(size_t(kMsgFieldLast + 1), false);
        for (size_t j = 0; j < r.prompts.size(); ++j) {
            const TMsgFmtItem& p = r.prompts[j];
            if (p.code < kMsgFieldFirst || p.code > kMsgFieldLast)
                add(CrtFormat(u"第%d行的字段代码%d不在1-13之内", int(j + 1), p.code));
            else if (seen[size_t(p.code)])
                add(CrtFormat(u"第%d行的字段[%s]重复", int(j + 1), AlarmFieldName(p.code).c_str()));
            else
                seen[size_t(p.code)] = true;
            // A display text longer than kMaxSmsLabel is only a warning, checked on every line
            // even when that line was already reported.
            if (p.text.size() > kMaxSmsLabel)
                add(CrtFormat(u"第%d行的显示名超过31个字符,运行时将被截断", int(j + 1)));
        }
    }
    return out;
}

int CheckAlarmSendForCompile(const std::string& projectFolder, const TDeviceMgr* devices, const TGroupMgrBase* groups,
                             script::TCompileMgr* compiler) {
    // Uses its own manager over the project folder, so the editor's loaded rules are untouched.
    // Returns 0 when no file exists, 1 when it cannot be read, and otherwise the number of issues,
    // each posted at level 2 with a 1-based rule number.
    TAlmSMSMgr mgr({projectFolder, devices, groups});
    if (!FileExists(mgr.FilePath())) return 0;
    auto post = [compiler](const UString& detail, const UString& text) {
        script::TCompileMsg m;
        m.Level = 2;
        m.Category = script::ccCompiler;
        m.Owner = u"报警短信";
        m.Detail = detail;
        m.Text = text;
        if (compiler) compiler->AddMsg(m);
        else script::AddCompileMsg(m);
    };
    if (!mgr.LoadFromFile(mgr.FilePath())) {
        post(FromUtf8(kAlarmSendFile), u"文件读取失败");
        return 1;
    }
    const std::vector<SmsRuleIssue> issues = CheckSmsRules(mgr.Items(), SmsDeviceNames(devices), groups);
    for (const SmsRuleIssue& s : issues) post(CrtFormat(u"规则%d", s.rule + 1), s.text);
    return int(issues.size());
}

// ---- the grid's rows

SmsRow SmsRowOf(const TAlmSMSItem& r, int row) {
    SmsRow c;
    // The row number comes from the caller, not from the rule's position.
    c[scId] = IntToText(row);
    c[scDevice] = r.Device;
    c[scTarget] = r.Target;
    c[scCall] = r.Call ? u"YES" : u"NO";
    c[scGroup] = r.Group.empty() ? UString(kNoGroupText) : r.Group;
    c[scAlarmType] = MaskToText(r.AlarmType, AlarmTypeTexts());
    c[scEventType] = MaskToText(r.EventType, EventTypeTexts());
    c[scPriority] = IntToText(r.Priority);
    c[scFormat] = r.GetFormatText();
    return c;
}

void ReadSmsRow(const SmsRow& c, TAlmSMSItem& r) {
    // Reads back every column SmsRowOf writes except the number and the message format, so the
    // rule's prompts are left as they were; the no-group text turns back into an empty group.
    r.Device = c[scDevice];
    r.Target = c[scTarget];
    r.Group = c[scGroup] == kNoGroupText ? UString() : c[scGroup];
    r.AlarmType = TextToMask(c[scAlarmType], AlarmTypeTexts());
    r.EventType = TextToMask(c[scEventType], EventTypeTexts());
    r.Call = c[scCall] == u"YES";
    r.Priority = PriorityFromCell(c[scPriority]);
}

uint16_t PriorityFromCell(UStringView text) {
    // Blank or non-digit text and 0 give priority 1; larger values are capped at 65535, and a
    // digit string TextToInt64 cannot convert also becomes 65535. For example 70000 gives 65535
    // and " 12 " gives 12 after trimming.
    const UString t = Trim(text);
    if (!IsDigits(t)) return 1;
    const int64_t v = TextToInt64(t).value_or(65535);
    return v == 0 ? 1 : uint16_t(std::min<int64_t>(v, 65535));
}

// ---- the editor's opener

std::function<void()>& AlmSMSEditorOpener() {
    // One shared callback; whatever assigns it decides how the editor opens.
    static std::function<void()> f;
    return f;
}

void ShowAlmSMSEditor() {
    // Does nothing until an opener has been assigned.
    if (AlmSMSEditorOpener()) AlmSMSEditorOpener()();
}

}  // namespace nd::alarms
