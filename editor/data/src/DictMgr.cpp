/*
 * Keeps the project's data dictionary: an ordered list of owned variables whose first maxSysVar_
 * entries are system variables, which deletion and RefuseSystemVar leave alone. Load and Save go
 * through VarDB.xml, where TDictItem::LoadStore reads or writes each VarN node. Each edit marks
 * the manager modified, which drops the lazily built name index and invalidates the view. Null
 * service pointers in the context are swapped for shared default objects, so calls on them need no
 * check; groups, msgs and lang are instead tested at each use. Compilation is CompileBegin, which
 * resets counts, fixes unknown groups and registers texts, then CompileEnd, which saves and writes
 * the binary VarDB.dat.
 */
#include "nd/DictMgr.h"

#include <algorithm>
#include <limits>

#include "nd/GroupMgr.h"
#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/report.h"

namespace nd {

namespace {

constexpr const char16_t* kPageCaption = u"数据词典";
constexpr const char16_t* kRefuseSysVar = u"不可编辑系统内置变量!";
constexpr const char16_t* kNameTooLong = u"变量名称不可超过31个字符:\"%s\"";
constexpr const char16_t* kNameInUse = u"已有一个变量名称为\"%s\",不可重名！";

// These fallbacks stand in for any null service, so every ctx_ member set through OrDefault is
// non-null afterwards.
IDataSettings gNoSettings;
IPrjNames gNoNames;
IAlarmService gNoAlarms;
IIOLinks gNoIO;
IDictView gNoView;
IVarEditor gNoEditor;

template <class T>
T* OrDefault(T* p, T& def) { return p ? p : &def; }

// Builds the node name for position i: 3 gives Var3. Load and save both use it, so positions
// round-trip.
UString VarNodeName(size_t i) { return u"Var" + IntToText(int64_t(i)); }

template <class T>
T ClampTo(int v) {
    // Saturates instead of wrapping: ClampTo<int16_t>(40000) yields 32767 and
    // ClampTo<int16_t>(-40000) yields -32768.
    return T(std::clamp<int>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// The value and range keys of a number, in file order, in either direction.
template <class T>
void LoadStoreRange(CNdObjAr& ar, T& value, T& min, T& max, T& sensi) {
    // The key order is the same on read and write. Reals use the float calls and other types the
    // integer calls, and a missing key loads as zero.
    const std::pair<const char16_t*, T*> keys[] = {{u"Value", &value}, {u"Min", &min}, {u"Max", &max}, {u"Sensi", &sensi}};
    for (const auto& [key, field] : keys) {
        if constexpr (std::is_same_v<T, double>) {
            if (ar.IsStoring()) ar.WriteFloat(key, *field);
            else *field = ar.ReadFloat(key, 0.0);
        } else {
            if (ar.IsStoring()) ar.WriteInt(key, *field);
            else *field = ar.ReadInt(key, 0);
        }
    }
}

}  // namespace

// Turns the settings text into the system variable count. Blank text gives kDefaultMaxSysVar
// without a warning. Text that does not parse, or lies outside 0..kMaxMaxSysVar, gives the default
// with a warning.
int ValidateMaxSysVar(const UString& text) {
    if (Trim(text).empty()) return kDefaultMaxSysVar;
    const auto v = TextToInt(text);
    if (v && *v >= 0 && *v <= kMaxMaxSysVar) return *v;
    ReportWarning(CrtFormat(u"设置Sys/MaxSysVar的值\"%s\"无效，使用%d", text.c_str(), kDefaultMaxSysVar));
    return kDefaultMaxSysVar;
}

// Reads or writes one variable in the archive's current node. The keys for the kind-specific value
// follow the common keys in both directions.
void TDictItem::LoadStore(CNdObjAr& ar) {
    DictVar& v = *var_;
    if (ar.IsStoring()) {
        // A record without a kind still gets a Type text, so the file stays loadable.
        const UString letter = VarKindLetter(v.Type);
        ar.WriteString(u"Type", letter.empty() ? UStringView(u"N") : UStringView(letter));
        ar.WriteString(u"Name", v.Name);
        ar.WriteString(u"Comment", v.Comment);
        ar.WriteInt(u"CommentSID", v.CommentSID);
        ar.WriteInt(u"RefCNT", v.RefCNT);
        ar.WriteInt(u"VarGrp", v.VarGrp);
        ar.WriteString(u"VarGrpName", v.VarGrpName);
        ar.WriteInt(u"SaveVP", v.SaveVP);
        switch (v.Type) {
        case VarKind::Disc: ar.WriteInt(u"Value", v.Value ? 1 : 0); break;
        case VarKind::Int: LoadStoreRange(ar, v.Value, v.Min, v.Max, v.Sensi); break;
        case VarKind::Real: LoadStoreRange(ar, v.FValue, v.FMin, v.FMax, v.FSensi); break;
        case VarKind::Str:
            ar.WriteString(u"Value", v.StrValue);
            ar.WriteInt(u"SID_Value", v.SID_Value);
            break;
        default: break;
        }
        return;
    }
    // Reading requires a Type key. The thrown ArchiveError makes LoadFromFile reject the whole
    // file, not just this record.
    const UString type = ar.ReadString(u"Type", u"");
    if (type.empty()) throw ArchiveError("variable without Type");
    v.Type = ParseVarKindLetter(type);
    // Load-time state is reset, not read: the variable is unchecked and its usage is unknown (-1).
    v.Checked = false;
    v.UsageCount = -1;
    // Long names are shortened without splitting a surrogate pair, because the compiled record
    // holds at most kMaxVarName units.
    v.Name = CutAtCodePoint(ar.ReadString(u"Name", u""), kMaxVarName);
    v.Comment = ar.ReadString(u"Comment", u"");
    v.CommentSID = ar.ReadInt(u"CommentSID", 0);
    // The count from the file is clamped to 0..kMaxRefCount, so a negative or huge value never
    // reaches the int16_t field.
    v.RefCNT = int16_t(std::clamp(ar.ReadInt(u"RefCNT", 0), 0, int(kMaxRefCount)));
    v.VarGrp = ClampTo<int16_t>(ar.ReadInt(u"VarGrp", 0));
    v.VarGrpName = ar.ReadString(u"VarGrpName", u"");
    v.SaveVP = uint16_t(ar.ReadInt(u"SaveVP", 0));
    // A record with no group name keeps group 1 only by being given the system group name; any
    // other number is reset to 0, no group.
    if (v.VarGrpName.empty()) {
        if (v.VarGrp == 1) v.VarGrpName = kSysVarGroup;
        else v.VarGrp = 0;
    }
    switch (v.Type) {
    // Any nonzero discrete value loads as 1.
    case VarKind::Disc: v.Value = ar.ReadInt(u"Value", 0) != 0 ? 1 : 0; break;
    case VarKind::Int: LoadStoreRange(ar, v.Value, v.Min, v.Max, v.Sensi); break;
    case VarKind::Real: LoadStoreRange(ar, v.FValue, v.FMin, v.FMax, v.FSensi); break;
    case VarKind::Str:
        v.StrValue = ar.ReadString(u"Value", u"");
        v.SID_Value = ar.ReadInt(u"SID_Value", 0);
        break;
    default: break;
    }
}

TDictMgr::TDictMgr(DictContext ctx) : ctx_(std::move(ctx)) {
    ctx_.settings = OrDefault(ctx_.settings, gNoSettings);
    ctx_.names = OrDefault(ctx_.names, gNoNames);
    ctx_.alarms = OrDefault(ctx_.alarms, gNoAlarms);
    ctx_.io = OrDefault(ctx_.io, gNoIO);
    ctx_.view = OrDefault(ctx_.view, gNoView);
    ctx_.editor = OrDefault(ctx_.editor, gNoEditor);
    // This runs after settings is defaulted, so a null settings pointer still yields a valid
    // count.
    maxSysVar_ = ValidateMaxSysVar(ctx_.settings->MaxSysVarText());
}

TDictMgr::~TDictMgr() = default;

void TDictMgr::SetEditor(IVarEditor* editor) { ctx_.editor = OrDefault(editor, gNoEditor); }

void TDictMgr::SetIOLinks(IIOLinks* io) { ctx_.io = OrDefault(io, gNoIO); }
void TDictMgr::SetView(IDictView* view) { ctx_.view = OrDefault(view, gNoView); }
void TDictMgr::SetAlarms(IAlarmService* alarms) { ctx_.alarms = OrDefault(alarms, gNoAlarms); }

bool TDictMgr::Load() {
    // Clearing comes first, so a failed load leaves an empty dictionary. A successful load
    // refreshes the grid and leaves the manager unmodified.
    Clear();
    if (!LoadFromFile(JoinPath(ctx_.projectFolder, "VarDB.xml"))) return false;
    ctx_.view->RefreshGrid();
    modified_ = false;
    return true;
}

bool TDictMgr::Save() {
    // Nothing is written while unmodified. CompileEnd forces the flag on to get a save.
    if (!modified_) return true;
    if (!SaveToFile(JoinPath(ctx_.projectFolder, "VarDB.xml"))) return false;
    SetModified(false);
    return true;
}

void TDictMgr::Close() {
    // Pending changes are saved before the list is emptied.
    Save();
    Clear();
}

bool TDictMgr::LoadFromFile(const std::string& path) {
    // All or nothing: a damaged file adds no variable.
    std::vector<std::unique_ptr<DictVar>> loaded;
    try {
        auto ar = OpenObjArForRead(FromUtf8(path), ObjArByContent);
        if (!ar) return false;  // reported by the archive
        if (!ar->EnterNode(u"VarDB")) throw ArchiveError("no VarDB node");
        // A missing Count reads as -1. It is rejected along with anything above MaxVarsInFile,
        // before reserve would allocate for it.
        const int count = ar->ReadInt(u"Count", -1);
        if (count < 0 || count > MaxVarsInFile) throw ArchiveError("bad Count");
        loaded.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            auto v = std::make_unique<DictVar>();
            const UString node = VarNodeName(size_t(i));
            // A missing VarN node still takes its slot as a blank variable, so later positions
            // stay aligned with the file.
            if (ar->HasNode(node)) {
                ar->EnterNode(node);
                TDictItem(v.get()).LoadStore(*ar);
                ar->LeaveNode();
            } else {
                v->UsageCount = -1;
            }
            loaded.push_back(std::move(v));
        }
        ar->LeaveNode();
    } catch (const std::exception&) {
        // Any exception, including ArchiveError from a bad record, discards every variable read so
        // far.
        ReportFileError(FromUtf8(path));
        return false;
    }
    // Loaded variables are appended after any already present. The index is dropped because it
    // does not know the new positions.
    for (auto& v : loaded) vars_.push_back(std::move(v));
    index_.clear();
    return true;
}

// Writes Count and then one VarN node per variable in list order. A failed Close or any exception
// reports the path and returns false.
bool TDictMgr::SaveToFile(const std::string& path) {
    try {
        auto ar = CreateObjArForWrite(FromUtf8(path), ObjArByContent);
        ar->EnterNode(u"VarDB");
        ar->WriteInt(u"Count", int(vars_.size()));
        for (size_t i = 0; i < vars_.size(); ++i) {
            ar->EnterNode(VarNodeName(i));
            TDictItem(vars_[i].get()).LoadStore(*ar);
            ar->LeaveNode();
        }
        ar->LeaveNode();
        if (ar->Close()) return true;
    } catch (const std::exception&) {
    }
    ReportFileError(FromUtf8(path));
    return false;
}

void TDictMgr::Clear() {
    // Resets the view filter and grid around emptying the list, and turns bulk and batch modes
    // off.
    ctx_.view->SetGroupFilter(u"");
    vars_.clear();
    ctx_.view->ResetGrid();
    bulkMode_ = false;
    index_.clear();
    batchMode_ = false;
}

DictVar* TDictMgr::GetItem(int index) const {
    return (index >= 0 && index < GetCount()) ? vars_[size_t(index)].get() : nullptr;
}

// IndexOfName builds this lazily when it is empty. try_emplace keeps the lowest index for a
// duplicated name, which matches the linear scan used in bulk mode.
void TDictMgr::RebuildNameIndex() const {
    index_.clear();
    index_.reserve(vars_.size());
    for (size_t i = 0; i < vars_.size(); ++i) index_.try_emplace(vars_[i]->Name, int(i));  // the first of a name wins
}

DictVar* TDictMgr::FindItem(const UString& name) { return name.empty() ? nullptr : GetItem(IndexOfName(name)); }

// An unknown name gives -1, which GetItem turns into nullptr.
int TDictMgr::IndexOfName(const UString& name) const {
    if (bulkMode_) {
        // Bulk edits change names without telling the manager.
        for (size_t i = 0; i < vars_.size(); ++i)
            if (vars_[i]->Name == name) return int(i);
        return -1;
    }
    // Every modification clears index_, so an empty map means stale or never built.
    if (index_.empty()) RebuildNameIndex();
    const auto it = index_.find(name);
    return it == index_.end() ? -1 : it->second;
}

bool TDictMgr::IsSystemVar(const DictVar* v) const {
    // Compares pointers, not names: true only for one of the first maxSysVar_ entries, or fewer if
    // the list is shorter.
    const size_t n = std::min(size_t(maxSysVar_), vars_.size());
    for (size_t i = 0; i < n; ++i)
        if (vars_[i].get() == v) return true;
    return false;
}

// Unlike IsSystemVar, this matches by name and warns the user when refusing.
bool TDictMgr::RefuseSystemVar(const UString& name) const {
    const size_t n = std::min(size_t(maxSysVar_), vars_.size());
    for (size_t i = 0; i < n; ++i) {
        if (vars_[i]->Name == name) {
            ReportWarning(kRefuseSysVar);
            return true;
        }
    }
    return false;
}

bool TDictMgr::HasIOLink(const DictVar& v) const {
    return !v.Name.empty() && ctx_.io->FindByVarName(v.Name) >= 0;
}

bool TDictMgr::HasAlarm(const DictVar& v) const {
    return !v.Name.empty() && ctx_.alarms->HasAlarm(v.Name);
}

bool TDictMgr::AddNew(const UString& groupName) {
    // The default group is remembered even when the editor is cancelled. A name longer than
    // kMaxVarName discards the new variable.
    defaultGroup_ = groupName;
    auto v = std::make_unique<DictVar>();
    v->UsageCount = -1;
    if (!ctx_.editor->EditNew(*v, groupName)) return false;
    if (v->Name.size() > kMaxVarName) {
        ReportWarning(CrtFormat(kNameTooLong, v->Name.c_str()));
        return false;
    }
    v->Checked = false;
    vars_.push_back(std::move(v));
    SetModified(true);
    return true;
}

bool TDictMgr::EditItem(const UString& name) {
    DictVar* v = FindItem(name);
    if (!v) return false;
    ctx_.editor->Edit(*v);
    // Marking modified also drops the name index, since the editor may have renamed the variable.
    SetModified(true);
    return true;
}

DictVar* TDictMgr::CopyNew(const DictVar& v) {
    const UString name = ctx_.names->MakeUniqueName(v.Name);
    // Refuse rather than cut: a cut name could equal one already checked free.
    if (name.size() > kMaxVarName) {
        ReportWarning(CrtFormat(kNameTooLong, name.c_str()));
        return nullptr;
    }
    if (FindItem(name)) {
        ReportWarning(CrtFormat(kNameInUse, name.c_str()));
        return nullptr;
    }
    // The copy takes every field of the source except the name and the check mark.
    auto copy = std::make_unique<DictVar>(v);
    copy->Name = name;
    copy->Checked = false;
    DictVar* p = copy.get();
    vars_.push_back(std::move(copy));
    SetModified(true);
    return p;
}

// Adds without marking the dictionary modified. It returns the new count, which is the new
// variable's index plus one.
int TDictMgr::Append(std::unique_ptr<DictVar> v) {
    v->Checked = false;
    vars_.push_back(std::move(v));
    index_.clear();
    return GetCount();
}

bool TDictMgr::RenameItem(DictVar& v, const UString& newName) {
    if (newName == v.Name) return true;
    if (newName.size() > kMaxVarName) {
        ReportWarning(CrtFormat(kNameTooLong, newName.c_str()));
        return false;
    }
    const UString oldName = v.Name;
    // The IO link is found by the old name and cleared, then set again to the new name once v is
    // renamed. The alarm service is told of the rename in every case.
    const int io = oldName.empty() ? -1 : ctx_.io->FindByVarName(oldName);
    if (io >= 0) ctx_.io->LinkDictVar(io, u"");
    ctx_.alarms->RenameVar(oldName, newName);
    v.Name = newName;
    if (io >= 0) {
        ctx_.io->LinkDictVar(io, newName);
        ctx_.io->SetModified();
        ctx_.io->RepaintGrid();
    }
    SetModified(true);
    return true;
}

void TDictMgr::DeleteByName(const UString& name) { DeleteItem(IndexOfName(name)); }

void TDictMgr::DeleteItem(int index) {
    // System variables and out-of-range indexes are ignored. The -1 for an unknown name always
    // falls below maxSysVar_, which is at least 0.
    if (index < maxSysVar_ || index >= GetCount()) return;
    const UString name = vars_[size_t(index)]->Name;
    // Alarms and IO links are detached by name before the variable is erased, so neither keeps
    // referring to it.
    if (!name.empty() && ctx_.alarms->HasAlarm(name)) {
        ctx_.alarms->DeleteAlarm(name);
        ctx_.alarms->FillGrid();
        ctx_.alarms->Save();
    }
    const int io = name.empty() ? -1 : ctx_.io->FindByVarName(name);
    if (io >= 0) {
        ctx_.io->LinkDictVar(io, u"");
        ctx_.io->SetModified();
        ctx_.io->RepaintGrid();
    }
    vars_.erase(vars_.begin() + index);
    SetModified(true);
}

void TDictMgr::DeleteChecked() {
    // Scanning starts after the system variables, so their check marks are never acted on.
    // std::max guards a negative count before the size_t cast.
    const size_t first = std::min(size_t(std::max(maxSysVar_, 0)), vars_.size());
    bool any = false, alarms = false;
    for (size_t i = first; i < vars_.size(); ++i) {
        const DictVar& v = *vars_[i];
        if (!v.Checked) continue;
        any = true;
        // A checked variable with no name is still removed, but it has no alarm or link to detach.
        if (v.Name.empty()) continue;
        if (ctx_.alarms->HasAlarm(v.Name)) {
            ctx_.alarms->DeleteAlarm(v.Name);
            alarms = true;
        }
        if (const int io = ctx_.io->FindByVarName(v.Name); io >= 0) {
            ctx_.io->LinkDictVar(io, u"");
            ctx_.io->SetModified();
        }
    }
    if (!any) return;
    // After the loop has detached everything, one remove_if pass erases all checked ordinary
    // variables.
    vars_.erase(std::remove_if(vars_.begin() + ptrdiff_t(first), vars_.end(), [](const auto& v) { return v->Checked; }),
                vars_.end());
    // The alarm grid and file are refreshed once, and only if some alarm was deleted.
    if (alarms) {
        ctx_.alarms->FillGrid();
        ctx_.alarms->Save();
    }
    ctx_.io->RepaintGrid();
    SetModified(true);
}

void TDictMgr::ReplaceGroup(const UString& oldName, const UString& newName) {
    // A non-empty newName moves members to the renamed group. An empty one removes the group from
    // every variable, together with its whole subtree when it has a code.
    if (!newName.empty()) {
        for (auto& v : vars_) {
            if (v->VarGrpName == oldName) {
                v->VarGrpName = newName;
                v->VarGrp = 0;
            }
        }
        if (ctx_.view->GroupFilter() == oldName) ctx_.view->SetGroupFilter(newName);
    } else {
        const UString code = ctx_.groups ? ctx_.groups->GetCode(oldName) : UString();
        // A name without a code selects only itself, never the whole dictionary.
        auto inSubtree = [&](const UString& group) {
            if (group.empty()) return false;
            if (code.empty()) return group == oldName;
            const UString c = ctx_.groups->GetCode(group);
            // Codes nest by prefix: removing group 01 also clears variables in group 0102, but not
            // those in 02.
            return !c.empty() && StartsWithGroupCode(code, c);
        };
        for (auto& v : vars_) {
            if (inSubtree(v->VarGrpName)) {
                v->VarGrpName.clear();
                v->VarGrp = 0;
            }
        }
        // A view filtered on a removed group falls back to showing everything.
        if (inSubtree(ctx_.view->GroupFilter())) ctx_.view->SetGroupFilter(u"");
    }
    SetModified(true);
}

void TDictMgr::SetModified(bool on) {
    // Turning the flag on always drops the name index and invalidates the grid. The caption gains
    // or loses its trailing asterisk only when the flag actually changes.
    if (on) {
        index_.clear();
        ctx_.view->InvalidateGrid();
    }
    if (on != modified_) {
        modified_ = on;
        ctx_.view->SetPageCaption(on ? UString(kPageCaption) + u"*" : UString(kPageCaption));
    }
}

void TDictMgr::SetBatchMode(bool on) {
    if (!on) {
        // System variables are never checked, so clearing every mark is the same as
        // clearing them from the first ordinary variable on, whatever MaxSysVar says.
        for (auto& v : vars_) v->Checked = false;
    }
    if (on != batchMode_) {
        batchMode_ = on;
        ctx_.view->RefreshGrid();
    }
}

const TVarPropInfo* TDictMgr::FindVarProperty(const UString& varName, UStringView key) {
    const DictVar* v = FindItem(varName);
    if (!v) return nullptr;
    // The allowed properties depend on the variable's kind and on whether it has an alarm and an
    // IO link, so a key can be found for one variable and not for another.
    for (int id : AllowedVarProps(v->Type, HasAlarm(*v), HasIOLink(*v))) {
        const TVarPropInfo* p = GetVarPropInfo(id);
        if (key == p->key) return p;
    }
    return nullptr;
}

int TDictMgr::ListVarProperties(const UString& varName, std::vector<std::pair<UString, int>>& out) {
    // Names starting with $ get no properties. Results are appended to out without clearing it,
    // and the return value counts only those appended.
    if (varName.empty() || varName[0] == u'$') return 0;
    const DictVar* v = FindItem(varName);
    if (!v) return 0;
    int n = 0;
    for (int id : AllowedVarProps(v->Type, HasAlarm(*v), HasIOLink(*v))) {
        out.emplace_back(GetVarPropInfo(id)->key, id);
        ++n;
    }
    return n;
}

void TDictMgr::PostMsg(int level, const UString& text, const DictVar* v, int index) {
    // Without a message sink, compile messages are dropped.
    if (!ctx_.msgs) return;
    TCompileMsg m;
    m.level = level;
    m.category = kCompileCatDict;
    m.title = u"(数据词典)";
    m.text = text;
    // The variable fields are filled only when a variable is given; otherwise they keep the
    // TCompileMsg defaults.
    if (v) {
        m.varName = v->Name;
        m.groupName = v->VarGrpName;
        m.varIndex = index;
    }
    ctx_.msgs->AddCompileMsg(m);
}

bool TDictMgr::CompileBegin() {
    PostMsg(1, u"数据词典管理器开始编译");
    bool fixed = false;
    for (size_t i = 0; i < vars_.size(); ++i) {
        DictVar& v = *vars_[i];
        v.RefCNT = 0;
        v.UsageCount = -1;
        // IndexOf returns 0 for an empty name, so ungrouped variables pass. Only names the group
        // manager does not know (-1) are cleared.
        if (ctx_.groups && ctx_.groups->IndexOf(v.VarGrpName) == -1) {
            PostMsg(2, u"变量组不存在，自动改为无变量组", &v, int(i));
            v.VarGrp = 0;
            v.VarGrpName.clear();
            fixed = true;
        }
    }
    // The manager is marked modified once after the loop, not once per fix.
    if (fixed) SetModified(true);
    for (size_t i = 0; i < vars_.size(); ++i) {
        DictVar& v = *vars_[i];
        // The first kFixedSysVarCount variables never carry a comment id.
        if (i < size_t(kFixedSysVarCount)) {
            v.CommentSID = 0;
            continue;
        }
        if (!ctx_.lang) continue;
        const UString owner = u"(数据词典):" + v.Name;
        // An empty comment has no text: a kept id would show a stale one at run time.
        v.CommentSID = v.Comment.empty() ? 0 : ctx_.lang->RegisterString(v.Comment, owner);
        // Kept strings carry their text in the compiled file, so only other strings have their
        // value registered and get KeptIndex -1.
        if (v.Type == VarKind::Str && !v.IsKeptString()) {
            v.SID_Value = v.StrValue.empty() ? 0 : ctx_.lang->RegisterString(v.StrValue, owner);
            v.KeptIndex = -1;
        }
    }
    return true;
}

bool TDictMgr::CompileEnd(const std::string& runtimeFolder) {
    // Forces Save to write even when nothing changed since the last save.
    SetModified(true);
    bool ok = true;
    if (!Save()) {
        PostMsg(3, CrtFormat(u"保存文件失败:[%s]", FromUtf8(JoinPath(ctx_.projectFolder, "VarDB.xml")).c_str()));
        ok = false;
    }
    const std::string path = JoinPath(runtimeFolder, "VarDB.dat");
    if (!WriteCompiled(path)) {
        PostMsg(3, CrtFormat(u"写入文件失败:[%s]", FromUtf8(path).c_str()));
        ok = false;
    }
    // Both files are attempted even if the first one fails, and the summary reports failure if
    // either did.
    PostMsg(ok ? 1 : 3, ok ? u"数据词典管理器编译完成" : u"数据词典管理器编译失败");
    return ok;
}

bool TDictMgr::WriteCompiled(const std::string& path) {
    // BuildVarDbFile also rewrites each string variable's KeptIndex, and sets SID_Value to 0 for
    // kept strings.
    const std::vector<uint8_t> bytes = BuildVarDbFile(vars_);
    return WriteWholeFile(ResolveForCreate(path), bytes);
}

}  // namespace nd
