// Alarm sending rules: which alarms go out as short messages, to whom, through which
// device and with which lines; kept in AlarmSend.xml (always XML).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nd/CNdObjAr.h"
#include "nd/shell/PrjServices.h"
#include "nd/ustring.h"

namespace nd {
class TDeviceMgr;
class TGroupMgrBase;
namespace script {
class TCompileMgr;
}
}  // namespace nd

namespace nd::alarms {

inline constexpr const char* kAlarmSendFile = "AlarmSend.xml";
inline constexpr const char16_t* kSmsDriverName = u"SMS";
inline constexpr const char16_t* kNoGroupText = u"(无)";

// The alarm field codes a message line may carry; 0 is never offered.
inline constexpr int kMsgFieldFirst = 1;
inline constexpr int kMsgFieldLast = 13;
inline constexpr int kMsgFieldRows = kMsgFieldLast - kMsgFieldFirst + 1;
// What the runtime keeps of each label, device and target.
inline constexpr size_t kMaxSmsLabel = 31;
inline constexpr size_t kMaxSmsDevice = 31;
inline constexpr size_t kMaxSmsTarget = 14;

inline constexpr uint16_t kAllAlarmTypes = 1023;
inline constexpr uint16_t kAllEventTypes = 7;

// The field name of a code, empty for a code outside 0 .. 13.
UString AlarmFieldName(int code);
// The texts of the alarm type bits 0 .. 9 and of the event kind bits 0 .. 2.
const std::vector<UString>& AlarmTypeTexts();
const std::vector<UString>& EventTypeTexts();

// The set bits' texts in table order joined by ";", and back (unknown parts ignored).
UString MaskToText(uint16_t mask, const std::vector<UString>& texts);
uint16_t TextToMask(UStringView text, const std::vector<UString>& texts);

// Eleven digits, "+86" and eleven digits, or "SIM1" .. "SIM20".
bool IsValidSmsTarget(UStringView text);
// "[%s]手机号码格式错误!\n只可以是11位的手机号码或者SIM1-SIM20" for the text.
UString SmsTargetError(UStringView text);

class TMsgFmtItem {
public:
    int32_t code = 0;
    UString text;
    bool operator==(const TMsgFmtItem&) const = default;
};

// Where a new rule finds its device, and the group names for the editor.
struct SmsContext {
    std::string projectFolder;               // UTF-8, ends with "/" or is empty
    const TDeviceMgr* devices = nullptr;
    const TGroupMgrBase* groups = nullptr;   // the alarm groups
};

class TAlmSMSItem : public CNdLoadStoreAble {
public:
    ~TAlmSMSItem() override = default;
    void LoadStore(CNdObjAr& ar) override;
    // A new rule: every type and event, priority 1 and the five default lines, on the
    // first SMS device of the project (none: empty).
    void SetDefaults(const TDeviceMgr* devices);
    // Each line's field name followed by ";".
    UString GetFormatText() const;

    UString Device;
    UString Target;
    bool Call = false;
    UString Group;
    uint16_t AlarmType = 0;
    uint16_t EventType = 0;
    uint16_t Priority = 0;
    std::vector<TMsgFmtItem> prompts;
};

using SmsRules = std::vector<std::unique_ptr<TAlmSMSItem>>;

class TAlmSMSMgr : public shell::IPrjManager {
public:
    explicit TAlmSMSMgr(SmsContext ctx = {});
    SmsContext& Context() { return ctx_; }
    const SmsContext& Context() const { return ctx_; }

    // A missing AlarmSend.xml means no rules.
    bool Load() override;
    // Either encoding; stops at the first failure, keeping the rules read until then.
    bool LoadFromFile(const std::string& path);
    // Always XML; a failure is reported with the file's name.
    bool Save() override;
    bool SaveToFile(const std::string& path) const;
    void Clear() override;

    void FillSmsDevices(std::vector<UString>& list) const;
    // The alarm group names in the manager's order.
    std::vector<UString> GroupNames() const;

    const SmsRules& Items() const { return items_; }
    int Count() const { return int(items_.size()); }
    TAlmSMSItem* Item(int i) const { return items_[size_t(i)].get(); }
    void Add(std::unique_ptr<TAlmSMSItem> item) { items_.push_back(std::move(item)); }
    // The list in one step: the old rules go only after the new ones are in.
    void Replace(SmsRules rules);
    std::string FilePath() const;

private:
    SmsContext ctx_;
    SmsRules items_;
};

// The names of the project's devices whose protocol's driver is "SMS", in flat order.
std::vector<UString> SmsDeviceNames(const TDeviceMgr* devices);

// One line of what the rule check found (level 2 warnings).
struct SmsRuleIssue {
    int rule = -1;   // position in the file
    UString text;
};
// What would make a rule send nothing, or send other than it shows: unknown device or
// group, invalid target, labels the runtime cuts, line codes outside 1 .. 13 or repeated.
std::vector<SmsRuleIssue> CheckSmsRules(const SmsRules& rules, const std::vector<UString>& smsDevices,
                                        const TGroupMgrBase* groups);
// The compile step's check of the project's AlarmSend.xml before it is copied: each
// finding as a warning of the compiler; a missing file is no finding. The count found.
int CheckAlarmSendForCompile(const std::string& projectFolder, const TDeviceMgr* devices,
                             const TGroupMgrBase* groups, script::TCompileMgr* compiler);

// The editor's grid: one row of nine cells per rule.
enum SmsCol : int { scId, scDevice, scTarget, scCall, scGroup, scAlarmType, scEventType, scPriority, scFormat, scCount };
using SmsRow = std::array<UString, scCount>;
SmsRow SmsRowOf(const TAlmSMSItem& rule, int row);
// Sets the rule from the cells; the layout stays with the rule.
void ReadSmsRow(const SmsRow& cells, TAlmSMSItem& rule);
// A whole number; empty or 0 counts as 1, above 65535 as 65535.
uint16_t PriorityFromCell(UStringView text);

// The layout panel's thirteen rows: a rule's lines first, ticked, then the other codes
// unticked. Lines it cannot place (a code outside 1 .. 13, a repeat, past 13) are left
// out and described in `leftOut`.
struct MsgFmtRow {
    bool ticked = false;
    int code = 0;
    UString label;
};
using MsgFmtRows = std::array<MsgFmtRow, kMsgFieldRows>;
MsgFmtRows LayoutRows(const TAlmSMSItem& rule, UString* leftOut = nullptr);
// Replaces the rule's lines by the ticked rows; the layout's short text.
UString TakeLayoutRows(const MsgFmtRows& rows, TAlmSMSItem& rule);

// The editor dialog, once installed by the editor's windows.
std::function<void()>& AlmSMSEditorOpener();
void ShowAlmSMSEditor();

}  // namespace nd::alarms
