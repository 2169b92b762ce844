/*
 * Keeps the project's list of recipes, each with its CSV table in the project folder and its
 * compiled .RCP file under RunTimeData. The list file holds only names; each TRecpFile refers back
 * to the manager, which builds its file paths. The work grid work_ is shared: LoadCsv fills it,
 * SaveRecp, Compile and ReplaceVar write from it, and the last two reset it when done. In a recipe
 * grid, row 0 holds headers, column 0 the variable names, column 1 their type names, and each
 * later column one recipe item.
 */
#include "nd/alarms/RecpMgr.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "nd/DictMgr.h"
#include "nd/ObjArFactory.h"
#include "nd/alarms/RecpFiles.h"
#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/mfc_archive.h"
#include "nd/numtext.h"
#include "nd/script/compile_msg.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/convert.h"
#include "nd/shell/names.h"
#include "nd/ui/msgbox.h"

namespace nd::alarms {

namespace {

constexpr size_t kRcpNameUnits = 32;
constexpr size_t kRcpTextUnits = 128;

// One variable of a compiled recipe table.
struct RcpVarRecord {
    // Fixed at 32 code units, so the record is 64 + 4 = 68 bytes with no padding, as the
    // static_assert checks.
    char16_t Name[kRcpNameUnits];
    uint32_t Type;
};
static_assert(sizeof(RcpVarRecord) == 68);

// Keeps at most units - 1 code units of s, so the zero fill that follows is never empty.
void FixedText(ByteWriter& w, UStringView s, size_t units) {
    const size_t n = std::min(s.size(), units - 1);
    w.Utf16(s.substr(0, n), false);
    w.Zeros((units - n) * 2);
}

UString ItemKey(size_t i) { return u"Item" + IntToText(int64_t(i)); }

void PostRecpMsg(int level, const UString& owner, const UString& detail, const UString& text) {
    script::TCompileMsg m;
    m.Level = level;
    m.Category = script::ccRecipes;
    m.Owner = owner;
    m.Detail = detail;
    m.Text = text;
    script::AddCompileMsg(m);
}

// The runtime data folder is made on the first compiled table written into it.
bool SaveRcpFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    // Errors creating the folder are ignored; the write that follows decides the result.
    std::filesystem::create_directories(std::filesystem::path(ResolveForCreate(ExtractFileDir(path))), ec);
    return WriteWholeFile(ResolveForCreate(path), bytes);
}

bool IsValidRecipeName(UStringView name) {
    if (IsSafeFileName(name)) return true;
    // A rejected name is shown to the user here, so callers only need the result.
    ui::ShowError(u"配方名称不能作为文件名:" + UString(name));
    return false;
}

}  // namespace

TRecpMgr::TRecpMgr(std::string folder) : folder_(std::move(folder)) {}
TRecpMgr::~TRecpMgr() = default;

TDictMgr* TRecpMgr::Dictionary() const { return dict_ ? dict_ : shell::DictMgr; }

// folder_ is joined without a separator, so it must end with one. Example: folder_ P/ and name A
// give P/A.CSV and P/RunTimeData/A.RCP.
std::string TRecpMgr::CsvPath(UStringView name) const { return folder_ + ToUtf8(name) + ".CSV"; }
std::string TRecpMgr::RcpPath(UStringView name) const { return folder_ + "RunTimeData/" + ToUtf8(name) + ".RCP"; }

bool TRecpMgr::Load() {
    Clear();
    // A missing list is saved first, so that there is a file to read.
    if (!FileExists(ListPath())) Save();
    const bool ok = LoadFromFile(ListPath());
    if (ok) RefreshTree();
    return ok;
}

bool TRecpMgr::LoadFromFile(const std::string& path) {
    std::unique_ptr<CNdObjAr> ar = OpenObjArForRead(FromUtf8(path), ObjArByContent);
    if (!ar) return false;
    try {
        ar->EnterNode(u"RecpMgr");
        const int n = ar->ReadInt(u"Count", 0);
        for (int i = 0; i < n; ++i) {
            // A missing node would read the list node's own keys: the list ends there.
            if (!ar->HasNode(ItemKey(size_t(i)))) break;
            ar->EnterNode(ItemKey(size_t(i)));
            UString name = ar->ReadString(u"Name", u"");
            ar->LeaveNode();
            // The name becomes file paths: one that leaves the project folder is not taken.
            if (!IsValidRecipeName(name) || Find(name)) continue;
            items_.push_back(std::make_unique<TRecpFile>(*this, std::move(name)));
        }
        ar->LeaveNode();
        ar->Close();
        return true;
    } catch (const std::exception&) {
        // Recipes read before the exception stay in items_.
        return false;
    }
}

bool TRecpMgr::SaveToFile(const std::string& path) {
    try {
        std::unique_ptr<CNdObjAr> ar = CreateObjArForWrite(FromUtf8(ResolveForCreate(path)), ObjArByContent);
        ar->EnterNode(u"RecpMgr");
        ar->WriteInt(u"Count", int(items_.size()));
        for (size_t i = 0; i < items_.size(); ++i) {
            ar->EnterNode(ItemKey(i));
            ar->WriteString(u"Name", items_[i]->Name);
            ar->LeaveNode();
        }
        ar->LeaveNode();
        return ar->Close();
    } catch (const std::exception&) {
        return false;
    }
}

void TRecpMgr::Clear() { items_.clear(); }

TRecpFile* TRecpMgr::Find(UStringView name) const {
    for (const auto& r : items_)
        if (r->Name == name) return r.get();
    return nullptr;
}

// No name check here, unlike LoadFromFile.
TRecpFile* TRecpMgr::Append(UString name) {
    items_.push_back(std::make_unique<TRecpFile>(*this, std::move(name)));
    return items_.back().get();
}

bool TRecpMgr::Discard(TRecpFile* recipe) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == recipe; });
    if (it == items_.end()) return false;
    // Destroys the recipe; the caller's pointer dangles after this.
    items_.erase(it);
    return true;
}

void TRecpMgr::New() {
    if (!editor_) return;
    if (editor_->Execute(*this, nullptr)) {
        RefreshTree();
        Save();
    }
}

void TRecpMgr::Edit(TRecpFile* recipe) {
    if (!editor_ || !recipe) return;
    // The tree is refreshed either way; the list is saved only when the editor returned a recipe.
    const bool kept = editor_->Execute(*this, recipe) != nullptr;
    RefreshTree();
    if (kept) Save();
}

void TRecpMgr::Delete(TRecpFile* recipe) {
    if (!Discard(recipe)) return;
    RefreshTree();
    Save();
}

void TRecpMgr::RefreshTree() {
    if (ShowTree) ShowTree(*this);
}

bool TRecpMgr::ReadCsv(const std::string& path, TStrGrid& g) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    return ParseRecpCsv(bytes, g);
}

bool TRecpMgr::WriteCsv(const std::string& path, const TStrGrid& g) {
    return WriteWholeFile(ResolveForCreate(path), RecpCsvBytes(g));
}

bool TRecpMgr::LoadCsv(const TRecpFile& recipe) {
    // On failure work_ is left as an empty one-row, two-column grid, not the previous recipe's
    // table.
    work_.Clear();
    work_.SetSize(1, 2);
    TStrGrid g;
    if (!ReadCsv(CsvPath(recipe.Name), g)) return false;
    work_ = std::move(g);
    return true;
}

bool TRecpMgr::SaveRecp(const TRecpFile& recipe) {
    bool ok = true;
    try {
        // WriteRcp also rewrites column 1 with the dictionary's type names, so the CSV written
        // afterwards carries them. A conversion error fails only the RCP part; the CSV is still
        // written.
        ok = WriteRcp(work_, RcpPath(recipe.Name));
    } catch (const shell::ConvertError&) {
        ok = false;
    }
    return WriteCsv(CsvPath(recipe.Name), work_) && ok;
}

void TRecpMgr::ResetWorkGrid() {
    work_.Clear();
    work_.SetSize(1, 3);
}

UString TRecpMgr::CheckFormat(const TStrGrid& g) {
    // At least three columns are needed: variable, type and one item.
    if (g.ColCount() <= 2 || g.RowCount() < 1) return u"配方文件至少应当有3列";
    if (g.Cell(0, 0) != kRecpVarHeader || g.Cell(0, 1) != kRecpTypeHeader) return u"配方文件格式错误";
    std::set<UString> seen;
    bool empty = false;
    for (int c = 2; c < g.ColCount(); ++c) {
        UString name = Trim(g.Cell(0, c));
        if (name.empty()) empty = true;
        // A duplicate seen after an empty name reports the empty name. Example: two item headers
        // that are both empty give the empty-name message, not a duplicate.
        if (!seen.insert(name).second) return empty ? UString(u"配方项名称不可为空") : u"配方项名称重复:" + name;
    }
    return empty ? UString(u"配方项名称不可为空") : UString();
}

// Corrects value in place and returns what was wrong, or empty text. Range checks apply only when
// the limits differ, and an out-of-range value becomes the minimum. Example: an Int limited to
// 0..10 with value 12 becomes 0 with a range error. With value x it becomes 0 marked illegal; if 0
// lies outside the limits it then becomes the minimum and stays marked illegal.
UString TRecpMgr::CheckValue(UString& value, const DictVar& var) {
    switch (var.Type) {
    case VarKind::Disc:
        if (value == u"0" || value == u"1") return {};
        value = u"0";
        return u"数值非法";
    case VarKind::Int: {
        UString problem;
        auto n = value.empty() ? std::nullopt : TextToInt(value);
        if (!n) value = u"0", n = 0, problem = u"数值非法";
        if (var.Min != var.Max && (*n < var.Min || *n > var.Max)) {
            value = IntToText(var.Min);
            if (problem.empty()) problem = u"数值范围错";
        }
        return problem;
    }
    case VarKind::Real: {
        UString problem;
        auto x = value.empty() ? std::nullopt : TextToFloat(value);
        if (!x) value = u"0", x = 0.0, problem = u"数值非法";
        // In double: a value typed as the limit itself is within the limits.
        if (var.FMin != var.FMax && (*x < var.FMin || *x > var.FMax)) {
            value = FloatToText(var.FMin);
            if (problem.empty()) problem = u"数值范围错";
        }
        return problem;
    }
    default:
        // Other kinds pass unchecked.
        return {};
    }
}

// Layout: the 4 bytes of "RCP" with its terminator, the variable count, one 68-byte record per
// variable, the item count and the size of one item record. Each item follows as a 128-unit name,
// then each variable's value. Column 1 is overwritten with the type names found, and non-text
// values go through the checked conversions, which can throw shell::ConvertError.
std::optional<std::vector<uint8_t>> TRecpMgr::RcpBytes(TStrGrid& g, const TypeLookup& type) {
    if (g.RowCount() < 1) return std::nullopt;
    const int v = g.RowCount() - 1;
    const int items = std::max(g.ColCount() - 2, 0);
    ByteWriter w;
    w.Bytes("RCP", 4);
    w.I32(v);
    std::vector<int> types(size_t(v), 0);
    // An item record takes 256 bytes for its name, plus 256 per text variable, 8 per real and 4
    // per other variable. Example: Int, Real and Str variables give 256 + 4 + 8 + 256 = 524.
    int32_t r = int32_t(kRcpTextUnits * 2);
    for (int row = 1; row <= v; ++row) {
        const UString& name = g.Cell(row, 0);
        const int t = type(name);
        types[size_t(row - 1)] = t;
        RcpVarRecord rec{};
        CopyTextToBuffer(rec.Name, name, int(kRcpNameUnits));
        rec.Type = uint32_t(t);
        w.Bytes(&rec, sizeof rec);
        if (g.ColCount() > 1) g.Cell(row, 1) = GetVarTypeName(t);
        r += t == int(VarKind::Str) ? int32_t(kRcpTextUnits * 2) : t == int(VarKind::Real) ? 8 : 4;
    }
    w.I32(items);
    w.I32(r);
    for (int c = 2; c < 2 + items; ++c) {
        FixedText(w, g.Cell(0, c), kRcpTextUnits);
        for (int row = 1; row <= v; ++row) {
            const UString& cell = g.Cell(row, c);
            const int t = types[size_t(row - 1)];
            if (t == int(VarKind::Str)) FixedText(w, cell, kRcpTextUnits);
            else if (t == int(VarKind::Real)) w.F64(shell::StrToFloatChecked(cell));
            else w.I32(shell::StrToIntChecked(cell));
        }
    }
    return w.take();
}

// Returns 0 when there is no dictionary or no such variable.
int TRecpMgr::TypeOf(const UString& name) const {
    TDictMgr* d = Dictionary();
    const DictVar* var = d ? d->FindItem(name) : nullptr;
    return var ? int(var->Type) : 0;
}

bool TRecpMgr::WriteRcp(TStrGrid& g, const std::string& path) {
    auto bytes = RcpBytes(g, [this](const UString& n) { return TypeOf(n); });
    // Returns false when the grid has no rows or the write fails.
    return bytes && SaveRcpFile(path, *bytes);
}

bool TRecpMgr::Compile() {
    bool result = true;
    TDictMgr* dict = Dictionary();
    for (const auto& recipe : items_) {
        const UString& owner = recipe->Name;
        // A recipe whose CSV cannot be read is reported and skipped.
        if (!LoadCsv(*recipe)) {
            PostRecpMsg(script::clError, owner, {}, u"找不到配方文件");
            result = false;
            continue;
        }
        if (const UString problem = CheckFormat(work_); !problem.empty()) {
            PostRecpMsg(script::clError, owner, {}, problem);
            result = false;
            // A format error stops the whole compile, and later recipes are not processed.
            break;
        }
        bool known = true;
        for (int row = 1; row < work_.RowCount() && known; ++row) {
            const UString name = work_.Cell(row, 0);
            const DictVar* var = dict ? dict->FindItem(name) : nullptr;
            // An unknown variable, or a missing dictionary, ends this recipe's checks, and no RCP
            // is written for it.
            if (!var) {
                PostRecpMsg(script::clError, owner, name, u"找不到变量名");
                known = false;
                result = false;
                break;
            }
            script::TVarUsageMsg use;
            use.Var = dict->IndexOfName(name);
            use.Kind = script::vukRecipe;
            use.Owner = owner;
            use.Post();
            // The type column is set from the dictionary; each value is corrected in work_ and
            // every correction is posted as a warning.
            work_.Cell(row, 1) = GetVarTypeName(int(var->Type));
            for (int c = 2; c < work_.ColCount(); ++c) {
                const UString problem = CheckValue(work_.Cell(row, c), *var);
                if (!problem.empty()) PostRecpMsg(script::clWarning, owner, name, problem + u",已自动修正");
            }
        }
        // The corrections go into the compiled table only: the project's table stays as
        // the engineer wrote it, and the warnings say what was changed.
        if (known && !WriteRcp(work_, RcpPath(owner))) {
            PostRecpMsg(script::clError, owner, {}, u"无法写入文件:" + FromUtf8(RcpPath(owner)));
            result = false;
        }
    }
    // Leaves work_ empty so no recipe's table lingers.
    ResetWorkGrid();
    if (result) PostRecpMsg(script::clInfo, {}, {}, u"配方编译成功");
    else PostRecpMsg(script::clError, {}, {}, u"配方编译失败");
    return result;
}

int TRecpMgr::ReplaceVar(const UString& oldName, const UString& newName) {
    // Problems from the previous call are cleared.
    replaceProblems_.clear();
    int total = 0;
    for (const auto& recipe : items_) {
        if (!LoadCsv(*recipe)) continue;
        int n = 0;
        for (int row = 1; row < work_.RowCount(); ++row)
            if (work_.ColCount() > 0 && work_.Cell(row, 0) == oldName) work_.Cell(row, 0) = newName, ++n;
        if (n == 0) continue;
        total += n;
        WriteCsv(CsvPath(recipe->Name), work_);
        // A rename reaches the recipes before the dictionary takes the new name: the
        // renamed variable keeps its old type until then.
        const int oldType = TypeOf(oldName);
        // Example: when X is renamed to Y, the dictionary still knows X but not Y, so Y compiles
        // with X's type. A name the dictionary knows keeps its own type.
        auto type = [&](const UString& name) {
            const int t = TypeOf(name);
            return t == 0 && name == newName ? oldType : t;
        };
        bool written = false;
        try {
            auto bytes = RcpBytes(work_, type);
            written = bytes && SaveRcpFile(RcpPath(recipe->Name), *bytes);
        } catch (const shell::ConvertError&) {
        }
        // A conversion error or a failed write lists the recipe for the warning below; its CSV
        // already holds the new name.
        if (!written) replaceProblems_.push_back(recipe->Name);
    }
    ResetWorkGrid();
    if (!replaceProblems_.empty()) {
        UString names;
        for (const UString& n : replaceProblems_) names += (names.empty() ? u"" : u",") + n;
        ui::ShowWarning(u"以下配方的数值不符合变量类型,请修改后重新编译:" + names);
    }
    // Returns the number of renamed cells across all recipes.
    return total;
}

bool TRecpFile::Rename(const UString& newName) {
    // Renaming to the same name succeeds without touching any files.
    if (newName == Name) return true;
    if (!IsValidRecipeName(newName) || shell::CheckPrjName(newName) != 0) return false;
    TRecpMgr& m = *mgr_;
    const std::string oldCsv = m.CsvPath(Name), oldRcp = m.RcpPath(Name);
    const std::string newCsv = m.CsvPath(newName), newRcp = m.RcpPath(newName);
    // Existing files under the new name are never overwritten.
    if (FileExists(newCsv) || FileExists(newRcp)) {
        ui::ShowError(u"文件已存在:" + FromUtf8(FileExists(newCsv) ? newCsv : newRcp));
        return false;
    }
    const UString oldName = Name;
    // Name is switched before saving so that the editor and the paths below use the new name; it
    // is restored on failure.
    Name = newName;
    bool ok;
    if (m.editor_ && m.editor_->IsOpenOn(this)) {
        ok = m.editor_->SaveAsRenamed();
    } else {
        std::vector<uint8_t> bytes;
        // A missing old file counts as copied. The RCP goes through SaveRcpFile so that
        // RunTimeData is created if needed.
        ok = !FileExists(oldCsv) || (ReadWholeFile(oldCsv, bytes) && WriteWholeFile(ResolveForCreate(newCsv), bytes));
        if (ok && FileExists(oldRcp))
            ok = ReadWholeFile(oldRcp, bytes) && SaveRcpFile(newRcp, bytes);
        if (!ok) ui::ShowError(u"配方改名失败:" + oldName);
    }
    if (!ok) {
        // Nothing of the new name may stay behind to be taken for the recipe later.
        std::error_code ec;
        std::filesystem::remove(newCsv, ec);
        std::filesystem::remove(newRcp, ec);
        Name = oldName;
        return false;
    }
    std::error_code ec;
    // Old files go only after the new ones are in place, and failures removing them are ignored.
    std::filesystem::remove(ResolveExisting(oldCsv).value_or(oldCsv), ec);
    std::filesystem::remove(ResolveExisting(oldRcp).value_or(oldRcp), ec);
    m.Save();
    m.RefreshTree();
    return true;
}

}  // namespace nd::alarms
