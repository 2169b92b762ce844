/*
 * Keeps the project's data records, each a CNdLogVar with a Ctrl expression, its variables, and
 * either change logging with a dead band per variable or a fixed interval. The list sits in an
 * object archive as a VarLogMgr node with a Count and numbered Item nodes, each handled by the
 * record's LoadStore. WriteCompiled writes a binary payload through Serialize instead. Check flags
 * interval records under one second.
 */
#include "nd/alarms/VarLogMgr.h"

#include <algorithm>

#include "nd/DictVar.h"
#include "nd/ObjArFactory.h"
#include "nd/ScrambledDataFile.h"
#include "nd/alarms/RecpFiles.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/script/compile_msg.h"
#include "nd/script/expchk.h"
#include "nd/ui/msgbox.h"

namespace nd::alarms {

namespace {
// The key with the index appended, so Var and 2 give Var2.
UString Indexed(const char16_t* key, size_t i) { return key + IntToText(int64_t(i)); }
}  // namespace

CNdLogVar& CNdLogVar::operator=(const CNdLogVar& o) {
    if (this == &o) return *this;
    Name = o.Name;
    Comment = o.Comment;
    Ctrl.CopyFrom(&o.Ctrl);
    VarNum = o.VarNum;
    Vars = o.Vars;
    DeadBands = o.DeadBands;
    isChangeLog = o.isChangeLog;
    LogInterval = o.LogInterval;
    return *this;
}

// Writes only. Dead bands follow only for change logging, one per variable, with 0.0 past the end
// of DeadBands: two variables with bands {0.25} give 0.25, 0.0.
void CNdLogVar::Serialize(CArchive& ar) {
    if (!ar.IsStoring()) return;
    ar.WriteCString(Name);
    Ctrl.Serialize(ar);
    ar << int32_t(Vars.size()) << isChangeLog << LogInterval;
    for (const UString& v : Vars) ar.WriteCString(v);
    if (isChangeLog != 0)
        for (size_t i = 0; i < Vars.size(); ++i) ar << (i < DeadBands.size() ? DeadBands[i] : 0.0);
}

void CNdLogVar::LoadStore(CNdObjAr& ar) {
    if (ar.IsStoring()) {
        ar.WriteString(u"Name", Name);
        ar.WriteString(u"Comment", Comment);
        ar.LoadStoreChild(u"Ctrl", Ctrl);
        // VarNum is written from Vars, not from the field.
        ar.WriteInt(u"VarNum", int(Vars.size()));
        ar.WriteInt(u"isChangeLog", isChangeLog);
        ar.WriteInt(u"LogInterval", LogInterval);
        for (size_t i = 0; i < Vars.size(); ++i) {
            ar.WriteString(Indexed(u"Var", i), Vars[i]);
            ar.WriteFloat(Indexed(u"DeadBand", i), i < DeadBands.size() ? DeadBands[i] : 0.0);
        }
        return;
    }
    Name = ar.ReadString(u"Name", u"");
    Comment = ar.ReadString(u"Comment", u"");
    ar.LoadStoreChild(u"Ctrl", Ctrl);
    // Clamped to 0..kMaxLogVars. Vars and DeadBands are then refilled to that many entries, with
    // missing keys giving empty names and 0.0.
    VarNum = std::clamp(ar.ReadInt(u"VarNum", 0), 0, kMaxLogVars);
    isChangeLog = ar.ReadInt(u"isChangeLog", 0);
    LogInterval = ar.ReadInt(u"LogInterval", 0);
    Vars.clear();
    DeadBands.clear();
    for (int32_t i = 0; i < VarNum; ++i) {
        Vars.push_back(ar.ReadString(Indexed(u"Var", size_t(i)), u""));
        DeadBands.push_back(ar.ReadFloat(Indexed(u"DeadBand", size_t(i)), 0.0));
    }
}

TVarLogMgr::TVarLogMgr(std::string folder) : folder_(std::move(folder)) {}
TVarLogMgr::~TVarLogMgr() = default;

bool TVarLogMgr::Load() {
    Clear();
    const std::string path = FilePath();
    // A missing file is written as an empty list first.
    if (!FileExists(path)) Save();
    bool ok = ReadFile(path);
    if (!ok) {
        // The file is replaced by an empty list: keep what it held and say so.
        const std::string aside = CopyAside(path);
        ui::ShowError(u"数据记录文件无法读取,已清空:" + FromUtf8(path) +
                      (aside.empty() ? UString() : u"\n原文件已另存为:" + FromUtf8(aside)));
        // ReadFile may have appended records before failing, so they are dropped before the empty
        // list is saved and read.
        Clear();
        Save();
        ok = ReadFile(path);
    }
    RefreshTree();
    // The result is that of the last read, so false can follow the rewrite too.
    return ok;
}

bool TVarLogMgr::ReadFile(const std::string& path) {
    // Appends to items_ without clearing it, so Load clears first; any exception gives false, with
    // what was appended kept.
    std::unique_ptr<CNdObjAr> ar;
    try {
        ar = OpenObjArForRead(FromUtf8(path), ObjArByContent);
        if (!ar) return false;
        ar->EnterNode(u"VarLogMgr");
        const int n = ar->ReadInt(u"Count", 0);
        for (int i = 0; i < n; ++i) {
            auto rec = std::make_unique<CNdLogVar>();
            const UString key = Indexed(u"Item", size_t(i));
            if (ar->HasNode(key)) {
                ar->EnterNode(key);
                rec->LoadStore(*ar);
                ar->LeaveNode();
            } else if (i >= kMaxLogVars) {
                break;  // a count no file of records holds
            }
            items_.push_back(std::move(rec));
        }
        ar->LeaveNode();
        ar->Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TVarLogMgr::WriteFile(const std::string& path) {
    try {
        std::unique_ptr<CNdObjAr> ar = CreateObjArForWrite(FromUtf8(ResolveForCreate(path)), ObjArByContent);
        ar->EnterNode(u"VarLogMgr");
        ar->WriteInt(u"Count", int(items_.size()));
        for (size_t i = 0; i < items_.size(); ++i) {
            ar->EnterNode(Indexed(u"Item", i));
            items_[i]->LoadStore(*ar);
            ar->LeaveNode();
        }
        ar->LeaveNode();
        // The result is Close's; an exception on the way gives false.
        return ar->Close();
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<uint8_t> TVarLogMgr::PayloadBytes() const {
    CArchive ar;
    ar << int32_t(items_.size());
    for (const auto& r : items_) r->Serialize(ar);
    return ar.TakeBuffer();
}

bool TVarLogMgr::WriteCompiled(const std::string& path) {
    EncFileSave file(FromUtf8(ResolveForCreate(path)));
    const std::vector<uint8_t> payload = PayloadBytes();
    file.Archive().Write(payload.data(), payload.size());
    return file.Save();
}

CNdLogVar* TVarLogMgr::Append(std::unique_ptr<CNdLogVar> record) {
    // Takes ownership with no check for a repeated name.
    items_.push_back(std::move(record));
    return items_.back().get();
}

void TVarLogMgr::New() {
    CNdLogVar* r = dialog_ ? dialog_->Execute(nullptr) : nullptr;
    if (!r) return;
    Append(std::unique_ptr<CNdLogVar>(r));
    RefreshTree();
    Save();
}

void TVarLogMgr::Edit(CNdLogVar* record) {
    if (!record || !dialog_ || !dialog_->Execute(record)) return;
    RefreshTree();
    Save();
}

void TVarLogMgr::Delete(CNdLogVar* record) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == record; });
    if (it == items_.end()) return;
    items_.erase(it);
    RefreshTree();
    Save();
}

CNdLogVar* TVarLogMgr::Find(UStringView name) const {
    for (const auto& r : items_)
        if (r->Name == name) return r.get();
    return nullptr;
}

// Counts one per changed expression and one per matching variable entry. It saves only when that
// count is above zero, and does not refresh the tree.
int TVarLogMgr::ReplaceVar(const UString& oldName, const UString& newName) {
    int total = 0;
    for (auto& r : items_) {
        // The checker's own rename, whether or not a picture service is installed.
        const UString exp = r->Ctrl.GetExpression();
        const UString changed = script::ReplaceScriptVarName(exp, oldName, newName);
        // An empty result from the rename is taken as no change.
        if (!changed.empty() && changed != exp) r->Ctrl.SetExpression(changed), ++total;
        // Variable entries must match oldName exactly, case included, unlike the case-insensitive
        // IsVarLogged.
        for (UString& v : r->Vars)
            if (v == oldName) v = newName, ++total;
    }
    if (total > 0) Save();
    return total;
}

bool TVarLogMgr::IsVarLogged(const DictVar& var) const {
    for (const auto& r : items_)
        for (const UString& v : r->Vars)
            if (EqualsNoCase(v, var.Name)) return true;
    return false;
}

void TVarLogMgr::RefreshTree() {
    if (ShowTree) ShowTree(*this);
}

bool TVarLogMgr::Check() const {
    bool ok = true;
    for (const auto& r : items_) {
        // Change-logging records need no interval. Every failing record adds its own error, with
        // its name as owner, and the scan goes on.
        if (r->isChangeLog != 0 || r->LogInterval >= 1) continue;
        script::TCompileMsg m;
        m.Level = script::clError;
        m.Category = script::ccDataRecords;
        m.Owner = r->Name;
        m.Text = u"定时记录的记录间隔不可小于1秒";
        script::AddCompileMsg(m);
        ok = false;
    }
    return ok;
}

}  // namespace nd::alarms
