// The alarm definitions of the open project: Alarm.xml, the editing operations, the
// follow-ups of renamed and replaced variables and renamed or deleted alarm groups,
// the alarm list and export rows, and the alarm step of the project compiler
// (message ids, Alarm.dat and AlmGroup.dat).
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nd/DataServices.h"
#include "nd/alarms/AlarmItem.h"
#include "nd/shell/PrjServices.h"

namespace nd {
class TDictMgr;
class TAlmGroupMgr;
struct DictVar;
namespace script {
class TCompileMgr;
struct TCompileMsg;
}  // namespace script
namespace shell {
class TLanguageMgr;
}
}  // namespace nd

namespace nd::alarms {

inline constexpr const char16_t* kAlmOwner = u"(报警)";
inline constexpr const char16_t* kMsgAlreadyHasAlarm = u": 该变量已经设置了报警，不可重复！";
inline constexpr const char16_t* kMsgVarTypeError = u"变量类型错误!";
inline constexpr const char16_t* kMsgStringNoAlarm = u"字符串变量不可设置报警！";
inline constexpr const char16_t* kMsgNotMoved = u"变量\"%s\"已经设置了报警，报警定义没有移动";
// A file claiming more definitions than this is damaged, not a project.
inline constexpr int kMaxAlarmsInFile = 1'000'000;

// The language table as the message registration uses it: the id stored in the field
// goes in, the table's id for the text comes back (0 for an empty text).
class IAlarmTexts {
public:
    virtual ~IAlarmTexts() = default;
    virtual void RegisterString(int32_t& id, const UString& text, const UString& owner) = 0;
};

// The project's language table.
class LanguageTableTexts final : public IAlarmTexts {
public:
    explicit LanguageTableTexts(shell::TLanguageMgr& lang) : lang_(lang) {}
    void RegisterString(int32_t& id, const UString& text, const UString& owner) override;

private:
    shell::TLanguageMgr& lang_;
};

// The alarm list: the header row first, one row per definition in set order; column
// 8 holds the group's code and is not shown.
struct AlarmListModel {
    static constexpr int kColumns = 9;
    std::vector<std::array<UString, kColumns>> rows;
    std::vector<bool> visible;   // per definition row, after the group filter
    int visibleCount = 0;
    UString hint;
};

// The editor's windows as the manager needs them; the defaults answer "cancelled".
class IAlarmUi {
public:
    virtual ~IAlarmUi() = default;
    // A variable picked with the picker's filter (2 any but string, 3 discrete, 5
    // integer, 6 real); "" when cancelled.
    virtual UString SelectVarName(int /*filter*/, bool /*hideProps*/) { return {}; }
    // The dialog of the definition's kind; true on OK. Cancel restores the definition.
    virtual bool ExecuteEditor(TAlarmItem& /*item*/) { return false; }
    virtual void ShowList(const AlarmListModel& /*list*/) {}
};

struct AlarmContext {
    std::string projectFolder;                  // UTF-8 path
    TDictMgr* dict = nullptr;
    TAlmGroupMgr* groups = nullptr;
    IAlarmTexts* texts = nullptr;               // none: the open project's language table
    script::TCompileMgr* compiler = nullptr;    // none: the open project's compile manager
    // The main window's delayed-call queue; none runs the call at once.
    std::function<void(std::function<void()>)> delayedCall;
    IAlarmUi* ui = nullptr;
};

class TAlarmMgr : public shell::IPrjManager {
public:
    explicit TAlarmMgr(AlarmContext ctx = {});
    ~TAlarmMgr() override;
    TAlarmMgr(const TAlarmMgr&) = delete;
    TAlarmMgr& operator=(const TAlarmMgr&) = delete;

    AlarmContext& Context() { return ctx_; }
    // The manager as the dictionary and the alarm group tree call it.
    IAlarmService& Service() { return service_; }
    // Takes the open project's folder and data managers, which then ask it about alarms;
    // Unbind lets go of them.
    void BindProject(const std::string& folder, TDictMgr* dict, TAlmGroupMgr* groups);
    void UnbindProject();

    // Files. A missing Alarm.xml means no alarms; a damaged one is reported and refuses
    // the project (the editor goes on). Failed saves are reported.
    bool Load() override;
    bool LoadFromFile(const std::string& path);
    bool Save() override;
    bool SaveToFile(const std::string& path);
    void ScheduleSave();
    bool SavePending() const { return pending_; }
    bool Close(bool discard) override;
    void Clear() override;

    // The set, ordered by Name in UTF-16 code units.
    int Count() const { return int(items_.size()); }
    // Keeps a definition already held under the name and discards the new one.
    bool AddItem(std::unique_ptr<TAlarmItem> item);
    TAlarmItem* Find(const UString& name) const;
    bool RemoveItem(const UString& name);
    bool DeleteAlarm(const UString& name);
    // Moves the definition to the new name; a definition already held there is kept and
    // the moved one stays where it was (with a warning). True when it moved.
    bool RenameVar(const UString& oldName, const UString& newName);
    // The number of changes: 1 when the definition moved, else 0.
    int ReplaceVar(const UString& oldName, const UString& newName);
    void ReplaceGroup(const UString& oldName, const UString& newName);
    template <class F>
    void ForEach(F&& f) const {
        for (const auto& [name, item] : items_) f(*item);
    }

    const UString& GroupFilter() const { return filter_; }
    void SetGroupFilter(const UString& group) { filter_ = group; }

    // The dialog on a held or copied definition; when its variable is gone or of
    // another kind, a variable of the definition's kind is asked for first (and the
    // definition moves to it at once). True on OK.
    bool EditAlarmItem(TAlarmItem& item);
    // A new definition for the variable (asked for when the name is empty) through the
    // dialog; none when refused or cancelled.
    std::unique_ptr<TAlarmItem> EditNewAlarmItem(const UString& varName);
    // Editing operations (each saves on OK).
    bool EditAlarm(TAlarmItem& item);
    bool NewAlarm();
    bool NewAlarmFromVar(const UString& varName);
    bool DuplicateAlarm(const TAlarmItem& source);

    // Lists.
    AlarmListModel BuildList() const;
    void FillGrid();
    static UString GetAlarmTypeText(const TAlarmItem& a);
    static UString GetMessageSummary(const TAlarmItem& a);
    // The alarm sheet of the workbook export: header row, then one row per definition.
    std::vector<std::vector<UString>> ExportRows() const;

    // Compilation into the output folder.
    bool Compile(const std::string& outFolder);
    void RegisterTexts();
    bool WriteCompiled(const std::string& path) const;
    std::vector<uint8_t> CompiledBytes() const;

private:
    class ServiceImpl;
    void Post(int level, int category, const UString& owner, const UString& detail, const UString& text) const;
    DictVar* DictVarOf(const UString& name) const;
    bool RefuseTaken(const UString& name) const;

    AlarmContext ctx_;
    std::map<UString, std::unique_ptr<TAlarmItem>> items_;
    UString filter_;
    bool pending_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<ServiceImpl> serviceImpl_;
    IAlarmService& service_;
};

// Discrete 3, integer 5, real 6, anything else 2.
int PickerFilterOf(uint16_t type);

}  // namespace nd::alarms
