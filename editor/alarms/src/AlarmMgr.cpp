/*
 * Keeps a project's alarm definitions in a map keyed by variable name, loads and saves them as an
 * archive under the project folder, and lets the user create, edit, duplicate, rename and delete
 * them through an optional UI interface. The dictionary and group manager call back through a
 * service object that BindProject hands them and UnbindProject takes away. Edits either save at
 * once or queue a save through the context's delayed call, guarded by a token that Clear replaces.
 * Compile checks each definition against its dictionary variable and the rules, resolves group
 * indices, then writes a binary file and the groups' own compiled output.
 */
#include "nd/alarms/AlarmMgr.h"

#include <cstring>

#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/ObjArFactory.h"
#include "nd/alarms/AlarmRules.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/report.h"
#include "nd/script/compile_msg.h"
#include "nd/shell/LanguageMgr.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/messages.h"

namespace nd::alarms {

void LanguageTableTexts::RegisterString(int32_t& id, const UString& text, const UString& owner) {
    lang_.RegisterString(id, text, owner);
}

// Chooses the filter number handed to SelectVarName so the picker matches an alarm's type; any
// type other than the three alarm kinds maps to 2, the same value EditNewAlarmItem passes before a
// type is known.
int PickerFilterOf(uint16_t type) {
    switch (type) {
    case kAlmDisc: return 3;
    case kAlmInt: return 5;
    case kAlmReal: return 6;
    default: return 2;
    }
}

// Forwards IAlarmService calls to the manager; BindProject hands it to the dictionary and group
// manager, so they call in here rather than on TAlarmMgr itself. DeleteAlarm maps to RemoveItem,
// which does not save.
class TAlarmMgr::ServiceImpl final : public IAlarmService {
public:
    explicit ServiceImpl(TAlarmMgr& m) : m_(m) {}
    bool HasAlarm(const UString& name) override { return m_.Find(name) != nullptr; }
    void RenameVar(const UString& o, const UString& n) override { m_.RenameVar(o, n); }
    // The dictionary fills the list and saves after it.
    void DeleteAlarm(const UString& name) override { m_.RemoveItem(name); }
    void FillGrid() override { m_.FillGrid(); }
    void Save() override { m_.Save(); }
    void ReplaceGroup(const UString& o, const UString& n) override { m_.ReplaceGroup(o, n); }

private:
    TAlarmMgr& m_;
};

namespace {

// Used wherever ctx_.ui is null, so the editing methods can call through a reference without
// checking for a UI each time.
IAlarmUi gNoUi;

// Child node names Item0, Item1 and so on; SaveToFile numbers items in map order and LoadFromFile
// reads the same names back for 0 to Count-1.
UString ItemNode(size_t i) { return u"Item" + IntToText(int64_t(i)); }

// The alarm group tree reports through the data layer's messages.
class GroupMsgs final : public ICompileMsgs {
public:
    // Each message the group tree reports goes straight to the stored callback; Compile's callback
    // reposts it through Post.
    explicit GroupMsgs(std::function<void(const nd::TCompileMsg&)> f) : f_(std::move(f)) {}
    void AddCompileMsg(const nd::TCompileMsg& m) override { f_(m); }

private:
    std::function<void(const nd::TCompileMsg&)> f_;
};

}  // namespace

// service_ refers to *serviceImpl_, so serviceImpl_ must already exist when service_ is bound;
// members initialize in declaration order, not in the order written here.
TAlarmMgr::TAlarmMgr(AlarmContext ctx)
    : ctx_(std::move(ctx)), serviceImpl_(std::make_unique<ServiceImpl>(*this)), service_(*serviceImpl_) {}

TAlarmMgr::~TAlarmMgr() = default;

// Stores the folder and collaborators and registers the service with each non-null one; from then
// on they call back through it for renames, deletions, list refreshes and saves.
void TAlarmMgr::BindProject(const std::string& folder, TDictMgr* dict, TAlmGroupMgr* groups) {
    ctx_.projectFolder = folder;
    ctx_.dict = dict;
    ctx_.groups = groups;
    if (dict) dict->SetAlarms(&Service());
    if (groups) groups->SetAlarms(&Service());
}

// Detaches the service before dropping the pointers, so the collaborators stop calling a manager
// that has lost its project; the loaded definitions stay until Clear.
void TAlarmMgr::UnbindProject() {
    if (ctx_.dict) ctx_.dict->SetAlarms(nullptr);
    if (ctx_.groups) ctx_.groups->SetAlarms(nullptr);
    ctx_.dict = nullptr, ctx_.groups = nullptr;
}

// ---- files

bool TAlarmMgr::Load() {
    // Only the definitions go: a subclass's Clear also lets go of the project.
    TAlarmMgr::Clear();
    const std::string path = JoinPath(ctx_.projectFolder, "Alarm.xml");
    // A project without the file simply has no alarms.
    if (FileExists(path) && !LoadFromFile(path)) {
        // An existing file that fails to load is treated as fatal for the project; LoadFromFile
        // has already cleared the set and reported the file.
        shell::FatalPrjError();
        return false;
    }
    // Runs also when the file was absent, so the list shows no rows rather than stale ones.
    FillGrid();
    return true;
}

// Returns false without touching the set when the file is missing. Otherwise the set is cleared
// first so nothing loaded earlier mixes in, and any exception thrown while reading clears it again
// and reports the file, leaving no half-loaded set.
bool TAlarmMgr::LoadFromFile(const std::string& path) {
    if (!FileExists(path)) return false;
    TAlarmMgr::Clear();
    try {
        auto ar = OpenObjArForRead(FromUtf8(path), ObjArByContent);
        if (!ar) return false;  // reported by the archive
        if (!ar->EnterNode(u"AlarmMgr")) throw ArchiveError("no AlarmMgr node");
        const int count = ar->ReadInt(u"Count", 0);
        // A count above kMaxAlarmsInFile marks a damaged file; a negative count simply loads
        // nothing, since the loop does not run.
        if (count > kMaxAlarmsInFile) throw ArchiveError("bad Count");
        for (int i = 0; i < count; ++i) {
            auto item = std::make_unique<TAlarmItem>();
            TAlarmItemXML x(*item);
            ar->LoadStoreChild(ItemNode(size_t(i)), x);
            // AddItem drops an item with an empty name or a name already loaded, so when the file
            // repeats a variable the first definition wins and the set can end up smaller than
            // Count.
            AddItem(std::move(item));
        }
        ar->LeaveNode();
        ar->Close();
    } catch (const std::exception&) {
        TAlarmMgr::Clear();
        ReportFileError(FromUtf8(path));
        return false;
    }
    return true;
}

// pending_ is cleared before writing, whether or not the write succeeds, so a save queued by
// ScheduleSave does nothing once this has run. A failure is reported to the user with the path and
// returns false.
bool TAlarmMgr::Save() {
    pending_ = false;
    const std::string path = JoinPath(ctx_.projectFolder, "Alarm.xml");
    if (SaveToFile(path)) return true;
    ReportError(CrtFormat(u"保存文件失败:[%s]", FromUtf8(path).c_str()));
    return false;
}

// Writes Count and then each item under ItemN in map key order. Any exception ends in false
// without a report, since Save does the reporting; otherwise the result of Close decides success.
bool TAlarmMgr::SaveToFile(const std::string& path) {
    try {
        auto ar = CreateObjArForWrite(FromUtf8(path), ObjArByContent);
        ar->EnterNode(u"AlarmMgr");
        ar->WriteInt(u"Count", Count());
        size_t i = 0;
        for (auto& [name, item] : items_) {
            TAlarmItemXML x(*item);
            ar->LoadStoreChild(ItemNode(i++), x);
        }
        ar->LeaveNode();
        return ar->Close();
    } catch (const std::exception&) {
        return false;
    }
}

void TAlarmMgr::ScheduleSave() {
    // Coalesces saves: while one is pending further calls return here, and Save or Clear resetting
    // pending_ lets the next change queue a new one. Without delayedCall in the context the save
    // runs at once.
    if (pending_) return;
    pending_ = true;
    // A call queued before the project closed finds its token gone.
    auto call = [this, alive = std::weak_ptr<int>(alive_)] {
        // Both checks are needed: the token covers a project cleared in between, pending_ covers a
        // Save that already ran.
        if (!alive.expired() && pending_) Save();
    };
    if (ctx_.delayedCall) ctx_.delayedCall(call);
    else call();
}

// discard skips writing, and with nothing pending there is nothing to write. The set is cleared in
// every case, so the return value is the caller's only sign that pending changes were not stored.
bool TAlarmMgr::Close(bool discard) {
    const bool ok = discard || !pending_ || Save();
    Clear();
    return ok;
}

// Replacing alive_ lets the weak token captured by any queued ScheduleSave call expire, so that
// call finds nothing to do after a clear.
void TAlarmMgr::Clear() {
    items_.clear();
    filter_.clear();
    pending_ = false;
    alive_ = std::make_shared<int>(0);
}

// ---- the set

bool TAlarmMgr::AddItem(std::unique_ptr<TAlarmItem> item) {
    // The key is taken from the item's own NameText. A null item, an empty name or a name already
    // present returns false; in the last case the existing entry is kept and the new item is
    // destroyed with the parameter.
    if (!item) return false;
    UString name = item->NameText();
    if (name.empty()) return false;
    return items_.try_emplace(std::move(name), std::move(item)).second;
}

TAlarmItem* TAlarmMgr::Find(const UString& name) const {
    if (name.empty()) return nullptr;
    const auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second.get();
}

// Removes without saving; callers that need the file updated use DeleteAlarm or save themselves.
bool TAlarmMgr::RemoveItem(const UString& name) { return items_.erase(name) > 0; }

bool TAlarmMgr::DeleteAlarm(const UString& name) {
    if (!RemoveItem(name)) return false;
    Save();
    return true;
}

// Moves a definition to another variable name. The new key comes from setting the name on a
// scratch item and reading NameText back, so it has the form NameText gives for the renamed item
// rather than newName as passed; a key equal to the old one means nothing changes and returns
// false.
bool TAlarmMgr::RenameVar(const UString& oldName, const UString& newName) {
    const auto it = items_.find(oldName);
    if (it == items_.end()) return false;
    TAlarmItem probe;
    probe.SetName(newName);
    const UString key = probe.NameText();
    if (key == oldName) return false;
    if (key.empty() || items_.count(key)) {
        // Neither definition may be lost: the moved one stays on its old variable.
        ReportWarning(CrtFormat(kMsgNotMoved, key.c_str()));
        return false;
    }
    // Extracting the node changes the key while the same unique_ptr, and so the same TAlarmItem,
    // stays in the map; EditAlarmItem keeps using its reference to the item after calling this.
    auto node = items_.extract(it);
    node.key() = key;
    node.mapped()->SetName(key);
    items_.insert(std::move(node));
    // The save is queued rather than done here, so several renames in a row can share one write
    // when delayedCall defers it.
    ScheduleSave();
    return true;
}

// Returns how many definitions moved, 0 or 1. The move is refused when newName is a dictionary
// variable whose type differs from the alarm's; a name the dictionary does not know, or no
// dictionary at all, passes this check and is left to RenameVar.
int TAlarmMgr::ReplaceVar(const UString& oldName, const UString& newName) {
    const TAlarmItem* a = Find(oldName);
    if (!a) return 0;
    if (const DictVar* v = DictVarOf(newName); v && uint16_t(v->Type) != a->Type) return 0;
    return RenameVar(oldName, newName) ? 1 : 0;
}

// A non-empty newName renames the group: only items whose group equals oldName exactly change,
// their GroupID is reset to 0 until Compile resolves it again, and the file is saved only if
// something changed. An empty newName means the group and its subtree are gone: matching items and
// the filter lose their group and the file is saved unconditionally.
void TAlarmMgr::ReplaceGroup(const UString& oldName, const UString& newName) {
    if (!newName.empty()) {
        bool changed = false;
        for (auto& [name, a] : items_) {
            if (a->GroupName != oldName) continue;
            a->GroupName = newName;
            a->GroupID = 0;
            changed = true;
        }
        if (filter_ == oldName) filter_ = newName;
        if (changed) Save();
        return;
    }
    const UString code = ctx_.groups ? ctx_.groups->GetCode(oldName) : UString();
    // Without a code only the group's own name can be matched: an empty prefix would take every group.
    auto inSubtree = [&](const UString& g) {
        if (g.empty()) return false;
        if (code.empty() || !ctx_.groups) return g == oldName;
        // Besides the group itself, any group whose code StartsWithGroupCode matches against the
        // removed group's code counts as part of its subtree and is cleared too.
        return g == oldName || StartsWithGroupCode(code, ctx_.groups->GetCode(g));
    };
    for (auto& [name, a] : items_) {
        if (!inSubtree(a->GroupName)) continue;
        a->GroupName.clear();
        a->GroupID = 0;
    }
    // The filter is cleared when it named a group in the subtree, so the list does not stay
    // filtered on a group that no longer exists.
    if (inSubtree(filter_)) filter_.clear();
    Save();
}

// Null when no dictionary is bound or the name is empty.
DictVar* TAlarmMgr::DictVarOf(const UString& name) const {
    return ctx_.dict && !name.empty() ? ctx_.dict->FindItem(name) : nullptr;
}

// Reports that the variable already has an alarm and returns true so the caller stops; returns
// false silently when the name is free.
bool TAlarmMgr::RefuseTaken(const UString& name) const {
    if (!Find(name)) return false;
    ReportError(name + kMsgAlreadyHasAlarm);
    return true;
}

// ---- editing

bool TAlarmMgr::EditAlarmItem(TAlarmItem& item) {
    // A definition whose variable is missing from the dictionary, or whose type no longer matches
    // it, first needs another variable, picked with a filter for its alarm type; a cancelled pick
    // or one that already has an alarm ends the edit with false. Otherwise the result is whatever
    // the editor returns.
    IAlarmUi& ui = ctx_.ui ? *ctx_.ui : gNoUi;
    const DictVar* v = DictVarOf(item.NameText());
    if (!v || uint16_t(v->Type) != item.Type) {
        const UString pick = ui.SelectVarName(PickerFilterOf(item.Type), false);
        if (pick.empty() || RefuseTaken(pick)) return false;
        // A held definition moves at once; a later cancel keeps the new variable.
        if (Find(item.NameText()) == &item) RenameVar(item.NameText(), pick);
        else item.SetName(pick);
    }
    return ui.ExecuteEditor(item);
}

// With no variable given the user picks one; a cancelled pick or a taken name returns null. The
// type comes from the dictionary variable, or 0 if it is not found, and the group from the current
// list filter, so a new alarm lands in the group being shown. A cancelled editor returns null and
// the item is discarded; otherwise the caller adds it.
std::unique_ptr<TAlarmItem> TAlarmMgr::EditNewAlarmItem(const UString& varName) {
    IAlarmUi& ui = ctx_.ui ? *ctx_.ui : gNoUi;
    UString name = varName;
    if (name.empty()) name = ui.SelectVarName(2, true);
    if (name.empty() || RefuseTaken(name)) return nullptr;
    auto item = std::make_unique<TAlarmItem>();
    item->SetName(name);
    const DictVar* v = DictVarOf(name);
    item->Type = v ? uint16_t(v->Type) : 0;
    item->GroupName = filter_;
    if (!ui.ExecuteEditor(*item)) return nullptr;
    return item;
}

// Saves only when the editor accepted the changes.
bool TAlarmMgr::EditAlarm(TAlarmItem& item) {
    if (!EditAlarmItem(item)) return false;
    Save();
    return true;
}

// The new definition is added and the file saved at once; a cancelled pick or editor returns false
// with nothing stored.
bool TAlarmMgr::NewAlarm() {
    auto item = EditNewAlarmItem(u"");
    if (!item) return false;
    AddItem(std::move(item));
    Save();
    return true;
}

// Checks the name before opening anything: a taken variable or one of kind Str is refused with a
// message. A variable unknown to the dictionary is let through and gets type 0 in
// EditNewAlarmItem.
bool TAlarmMgr::NewAlarmFromVar(const UString& varName) {
    if (RefuseTaken(varName)) return false;
    const DictVar* v = DictVarOf(varName);
    if (v && v->Type == VarKind::Str) {
        ReportError(kMsgVarTypeError);
        return false;
    }
    auto item = EditNewAlarmItem(varName);
    if (!item) return false;
    AddItem(std::move(item));
    Save();
    return true;
}

// Types outside kAlmDisc to kAlmReal are refused. The copy keeps every setting of the source but
// takes a newly picked variable; since the copy is not in the set, EditAlarmItem at most renames
// it and never re-keys the source, and a cancel leaves the set untouched.
bool TAlarmMgr::DuplicateAlarm(const TAlarmItem& source) {
    if (source.Type < kAlmDisc || source.Type > kAlmReal) {
        ReportError(kMsgStringNoAlarm);
        return false;
    }
    IAlarmUi& ui = ctx_.ui ? *ctx_.ui : gNoUi;
    const UString pick = ui.SelectVarName(PickerFilterOf(source.Type), false);
    if (pick.empty() || RefuseTaken(pick)) return false;
    auto copy = std::make_unique<TAlarmItem>(source);
    copy->SetName(pick);
    if (!EditAlarmItem(*copy)) return false;
    AddItem(std::move(copy));
    Save();
    return true;
}

// ---- lists

UString TAlarmMgr::GetAlarmTypeText(const TAlarmItem& a) {
    // Joins the names of the set flag bits with commas in table order; discrete alarms use the
    // first table, all others the numeric one. For example a numeric alarm with AF_Lo and AF_Hi
    // set gives 低,高.
    struct Part { uint16_t bit; const char16_t* text; };
    static constexpr Part disc[] = {{AF_Open, u"开"}, {AF_Close, u"关"}, {AF_Change, u"变化"}};
    static constexpr Part num[] = {{AF_LoLo, u"低低"}, {AF_Lo, u"低"}, {AF_HiHi, u"高高"}, {AF_Hi, u"高"},
                                   {AF_DevLo, u"低偏差"}, {AF_DevHi, u"高偏差"}, {AF_ROC, u"变化率"}};
    UString out;
    auto add = [&](const auto& parts) {
        for (const Part& p : parts) {
            if (!(a.Flag & p.bit)) continue;
            if (!out.empty()) out += u",";
            out += p.text;
        }
    };
    if (a.IsDiscrete()) add(disc);
    else add(num);
    return out;
}

UString TAlarmMgr::GetMessageSummary(const TAlarmItem& a) {
    // Lists name:message for each set bit, joined by comma and space. AF_Change appears twice in
    // the discrete table, so a change alarm shows both direction messages, as 开到关:<sOpenCLose>,
    // 关到开:<sCloseOpen>.
    struct Part { uint16_t bit; const char16_t* name; const UString TAlarmItem::*msg; };
    static const Part disc[] = {{AF_Open, u"开", &TAlarmItem::sOpen}, {AF_Change, u"开到关", &TAlarmItem::sOpenCLose},
                                {AF_Close, u"关", &TAlarmItem::sClose}, {AF_Change, u"关到开", &TAlarmItem::sCloseOpen}};
    static const Part num[] = {{AF_LoLo, u"低低", &TAlarmItem::sLoLo}, {AF_Lo, u"低", &TAlarmItem::sLo},
                               {AF_Hi, u"高", &TAlarmItem::sHi}, {AF_HiHi, u"高高", &TAlarmItem::sHiHi},
                               {AF_DevLo, u"低偏差", &TAlarmItem::sDevLo}, {AF_DevHi, u"高偏差", &TAlarmItem::sDevHi},
                               {AF_ROC, u"变化率", &TAlarmItem::sROC}};
    UString out;
    auto add = [&](const auto& parts) {
        for (const Part& p : parts) {
            if (!(a.Flag & p.bit)) continue;
            if (!out.empty()) out += u", ";
            out += p.name;
            out += u":";
            out += a.*p.msg;
        }
    };
    if (a.IsDiscrete()) add(disc);
    else add(num);
    return out;
}

// Row 0 is the header; each later row is one definition in map order, numbered from 1. visible has
// one entry per definition, not per row, so visible[i] belongs to rows[i+1]. Column 8 holds the
// item's group code, and a row is shown when that code starts with the filter group's code, which
// keeps the filter group's subgroups in view.
AlarmListModel TAlarmMgr::BuildList() const {
    AlarmListModel m;
    m.rows.reserve(items_.size() + 1);
    m.rows.push_back({u"ID", u"变量名", u"变量组", u"变量类型", u"报警类型", u"报警组", u"优先级", u"信息", u""});
    m.visible.reserve(items_.size());
    const UString filterCode = ctx_.groups && !filter_.empty() ? ctx_.groups->GetCode(filter_) : UString();
    int i = 0;
    for (const auto& [name, a] : items_) {
        auto& r = m.rows.emplace_back();
        r[0] = IntToText(++i);
        r[1] = name;
        if (const DictVar* v = DictVarOf(name)) r[2] = v->VarGrpName;
        r[3] = GetVarTypeName(a->Type);
        r[4] = GetAlarmTypeText(*a);
        r[5] = a->GroupName;
        r[6] = IntToText(a->Pri);
        r[7] = GetMessageSummary(*a);
        if (ctx_.groups && !a->GroupName.empty()) r[8] = ctx_.groups->GetCode(a->GroupName);
        const bool shown = filter_.empty() || StartsWith(r[8], filterCode);
        m.visible.push_back(shown);
        m.visibleCount += shown;
    }
    // The hint gives the total and, while a filter is set, the visible count and the filter
    // group's name.
    m.hint = filter_.empty()
                 ? CrtFormat(u"共%d个报警", Count())
                 : CrtFormat(u"共%d个报警, 当前显示%d个, 过滤报警组(%s)", Count(), m.visibleCount, filter_.c_str());
    return m;
}

void TAlarmMgr::FillGrid() {
    // Does nothing when no UI is bound; the model is rebuilt on every call.
    if (ctx_.ui) ctx_.ui->ShowList(BuildList());
}

// Builds a 28-column table for export: one header row, then one row per definition in map order.
// Column 1 stays empty, and discrete alarms fill only columns 6 to 8 and skip the numeric part.
std::vector<std::vector<UString>> TAlarmMgr::ExportRows() const {
    static const char16_t* const head[28] = {
        u"序号", u"", u"变量名", u"变量类型", u"优先级", u"报警组", u"开关量类型", u"开关量信息1", u"开关量信息2",
        u"低低门限", u"低低信息", u"低门限", u"低信息", u"高门限", u"高信息", u"高高门限", u"高高信息", u"死区",
        u"低偏差", u"低偏差信息", u"高偏差", u"高偏差信息", u"偏差目标值", u"偏差死区", u"延时", u"变化率",
        u"变化率单位", u"变化率信息"};
    std::vector<std::vector<UString>> rows;
    rows.reserve(items_.size() + 1);
    rows.emplace_back(std::begin(head), std::end(head));
    int i = 0;
    for (const auto& [name, p] : items_) {
        const TAlarmItem& a = *p;
        auto& r = rows.emplace_back(28);
        r[0] = IntToText(++i);
        r[2] = name;
        r[3] = GetVarTypeName(a.Type);
        r[4] = IntToText(a.Pri);
        r[5] = a.GroupName;
        if (a.IsDiscrete()) {
            r[6] = GetAlarmTypeText(a);
            // Flag is compared whole: exactly AF_Open or exactly AF_Close fills one message
            // column, and any other flag value writes both change messages into columns 7 and 8.
            if (a.Flag == AF_Open) r[7] = a.sOpen;
            else if (a.Flag == AF_Close) r[7] = a.sClose;
            else r[7] = a.sOpenCLose, r[8] = a.sCloseOpen;
            continue;
        }
        const TAlmNumTail& n = a.Num;
        // Writes a value at col and, when it has a message, the message at col+1; a clear bit
        // leaves both empty. For example AF_Hi with vHi 80 puts FloatToText(80) in column 13 and
        // sHi in column 14.
        auto put = [&](uint16_t bit, int col, double v, const UString* msg) {
            if (!(a.Flag & bit)) return;
            r[size_t(col)] = FloatToText(v);
            if (msg) r[size_t(col) + 1] = *msg;
        };
        put(AF_LoLo, 9, n.vLoLo, &a.sLoLo);
        put(AF_Lo, 11, n.vLo, &a.sLo);
        put(AF_Hi, 13, n.vHi, &a.sHi);
        put(AF_HiHi, 15, n.vHiHi, &a.sHiHi);
        put(AF_Dead, 17, n.vDead, nullptr);
        put(AF_DevLo, 18, n.DevL, &a.sDevLo);
        put(AF_DevHi, 20, n.DevH, &a.sDevHi);
        // The target value is shared by both deviation limits, so it is written when either is
        // enabled.
        if (a.Flag & (AF_DevLo | AF_DevHi)) r[22] = FloatToText(n.vDevTarget);
        put(AF_DevDead, 23, n.vDevDead, nullptr);
        if (a.Flag & AF_Delay) r[24] = IntToText(n.Delay);
        if (a.Flag & AF_ROC) r[25] = FloatToText(n.vROC), r[26] = IntToText(n.ROCUnit), r[27] = a.sROC;
    }
    return rows;
}

// ---- compilation

void TAlarmMgr::Post(int level, int category, const UString& owner, const UString& detail, const UString& text) const {
    // Messages go to the compiler from the context when one is set, otherwise to the global
    // compile message list. Compile posts level 3 with every entry that makes it fail, level 2 for
    // a group it fell back from, and level 1 on completion.
    script::TCompileMsg m;
    m.Level = level;
    m.Category = category;
    m.Owner = owner;
    m.Detail = detail;
    m.Text = text;
    if (ctx_.compiler) ctx_.compiler->AddMsg(m);
    else script::AddCompileMsg(m);
}

void TAlarmMgr::RegisterTexts() {
    // Uses the texts interface from the context, or else a temporary adapter over the project's
    // language manager that lives until this returns; with neither, nothing is registered but the
    // file is still saved.
    IAlarmTexts* texts = ctx_.texts;
    std::unique_ptr<LanguageTableTexts> project;
    if (!texts && shell::LanguageMgr) texts = (project = std::make_unique<LanguageTableTexts>(*shell::LanguageMgr)).get();
    if (texts) {
        for (auto& [name, p] : items_) {
            TAlarmItem& a = *p;
            const UString owner = u"(报警):" + name;
            // Only messages whose flag bit is set are registered. The id is passed by reference so
            // the registrar can write it into the item, and the closing Save stores whatever ids
            // result.
            auto reg = [&](uint16_t bit, int32_t& id, const UString& text) {
                if (a.Flag & bit) texts->RegisterString(id, text, owner);
            };
            if (a.IsDiscrete()) {
                reg(AF_Open, a.Disc.SIDOpen, a.sOpen);
                reg(AF_Close, a.Disc.SIDClose, a.sClose);
                // An empty change text keeps its id.
                if (!a.sOpenCLose.empty()) reg(AF_Change, a.Disc.SIDOpenClose, a.sOpenCLose);
                if (!a.sCloseOpen.empty()) reg(AF_Change, a.Disc.SIDCloseOpen, a.sCloseOpen);
            } else {
                TAlmNumTail& n = a.Num;
                reg(AF_HiHi, n.SIDHH, a.sHiHi);
                reg(AF_Hi, n.SIDH, a.sHi);
                reg(AF_Lo, n.SIDL, a.sLo);
                reg(AF_LoLo, n.SIDLL, a.sLoLo);
                reg(AF_DevLo, n.SIDDevLo, a.sDevLo);
                reg(AF_DevHi, n.SIDDevHi, a.sDevHi);
                reg(AF_ROC, n.SIDROC, a.sROC);
            }
        }
    }
    Save();
}

bool TAlarmMgr::Compile(const std::string& outFolder) {
    // Registers texts first, which also saves, then checks every definition so all problems are
    // posted instead of stopping at the first. Group names are resolved even for definitions that
    // failed; an unknown group is cleared with a warning and does not fail the build. Alarm.dat is
    // written only when every check passed, the groups' output only when that write worked, and on
    // success a final Save stores the resolved GroupIDs and cleared names.
    RegisterTexts();
    bool ok = true;
    for (auto& [name, p] : items_) {
        TAlarmItem& a = *p;
        const DictVar* v = DictVarOf(name);
        if (!v) {
            Post(3, script::ccDictionary, kAlmOwner, name, u"找不到报警变量");
            ok = false;
        } else if (uint16_t(v->Type) != a.Type) {
            Post(3, script::ccDictionary, kAlmOwner, name, u"报警类型错误");
            ok = false;
        } else {
            for (const UString& e : AlarmRuleErrors(a, RangeOfVar(*v))) {
                Post(3, script::ccDictionary, kAlmOwner, name, e);
                ok = false;
            }
        }
        if (a.GroupName.empty()) {
            a.GroupID = 0;
        } else {
            const int idx = ctx_.groups ? ctx_.groups->IndexOf(a.GroupName) : -1;
            if (idx < 0) {
                a.GroupID = 0;
                a.GroupName.clear();
                Post(2, script::ccDictionary, kAlmOwner, name, u"找不到报警组,自动设为无报警组");
            } else {
                // The group's index becomes the runtime group id, narrowed to int16_t.
                a.GroupID = int16_t(idx);
            }
        }
    }
    if (ok) {
        const std::string path = JoinPath(outFolder, "Alarm.dat");
        if (!WriteCompiled(path)) {
            Post(3, script::ccCompiler, u"", u"", CrtFormat(u"写入文件失败:[%s]", FromUtf8(path).c_str()));
            ok = false;
        }
    }
    if (ok && ctx_.groups) {
        // Group messages are reposted under the compiler category with their title as owner.
        GroupMsgs msgs([this](const nd::TCompileMsg& m) { Post(m.level, script::ccCompiler, m.title, u"", m.text); });
        ok = ctx_.groups->WriteCompiled(outFolder, &msgs);
    }
    if (ok) {
        Save();
        Post(1, script::ccCompiler, u"", u"", u"报警管理器编译完成");
    } else {
        Post(3, script::ccCompiler, u"", u"", u"报警管理器编译失败");
    }
    return ok;
}

std::vector<uint8_t> TAlarmMgr::CompiledBytes() const {
    // The header is four int32 values: the total from Count(), then the counts of real, integer
    // and discrete alarms; an item of another type counts only in the total. Each definition then
    // adds kAlarmRecordSize bytes copied from Fixed(), in map order. With two real and one
    // discrete alarm the header is {3, 2, 0, 1} and the buffer 16 + 3 * kAlarmRecordSize bytes.
    // memcpy keeps the host's byte order.
    int32_t head[4] = {Count(), 0, 0, 0};
    for (const auto& [name, a] : items_) {
        if (a->Type == kAlmReal) ++head[1];
        else if (a->Type == kAlmInt) ++head[2];
        else if (a->Type == kAlmDisc) ++head[3];
    }
    std::vector<uint8_t> out(sizeof head + kAlarmRecordSize * items_.size());
    std::memcpy(out.data(), head, sizeof head);
    uint8_t* p = out.data() + sizeof head;
    for (const auto& [name, a] : items_) {
        std::memcpy(p, &a->Fixed(), kAlarmRecordSize);
        p += kAlarmRecordSize;
    }
    return out;
}

bool TAlarmMgr::WriteCompiled(const std::string& path) const {
    // The path goes through ResolveForCreate before the whole buffer is written in one call.
    return WriteWholeFile(ResolveForCreate(path), CompiledBytes());
}

}  // namespace nd::alarms
