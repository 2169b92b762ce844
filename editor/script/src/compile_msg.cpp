/*
 * Collects compile messages and variable-usage records for one TCompileMgr at a time. The free
 * functions at the end forward to the manager set by SetCurrentCompileMgr, and do nothing while
 * none is set. AddMsg stores each message, counts errors and warnings, and shows messages above
 * the configured level in the attached output. Usage posts can be recorded, and they also raise
 * the variable's reference count in the dictionary. Options are read from and written to the
 * "Compiler" section of the settings.
 */
#include "nd/script/compile_msg.h"

#include "nd/numtext.h"

namespace nd::script {

namespace {

constexpr const char16_t* kLevelNames[] = {u"调试信息", u"提示", u"警告", u"错误", u"严重错误", u"系统信息"};
constexpr const char16_t* kLevelTags[] = {u"[D]", u"[I]", u"[W]", u"[E]", u"[E]", u"[S]"};
constexpr const char16_t* kCategoryNames[] = {
    u"(工程编译器)", u"(设备管理器)", u"(数据词典)", u"(IO变量)", u"(画面管理器)",
    u"(多语言管理器)", u"(位图管理器)", u"(数据记录)", u"(配方)", u"(系统脚本)",
};
constexpr const char16_t* kUsageKindNames[] = {u"错误类型", u"元件动画脚本", u"元件", u"画面脚本",
                                               u"配方", u"系统脚本", u"数据记录"};

// Returns the row at index i, or an empty string when i is negative or not below N. For example, a
// level of -1 or 6 gives no name.
template <size_t N>
UString Row(const char16_t* const (&rows)[N], int32_t i) {
    return i >= 0 && size_t(i) < N ? UString(rows[i]) : UString();
}

constexpr const char16_t* kSection = u"Compiler";

// The default's own text is the fallback for the read, and the parse falls back to def again, so a
// missing key and unparsable text both give def.
int32_t ReadIntKey(CompileSettings& ini, const char16_t* key, int32_t def) {
    return TextToInt(ini.ReadString(kSection, key, IntToText(def))).value_or(def);
}

TCompileMgr* g_current = nullptr;

}  // namespace

void TVarUsageMsg::TakeLocation(const TCompileMsg& m) {
    Owner = m.Owner;
    Detail = m.Detail;
    Ref = m.Ref;
    Sub = m.Sub;
    Slot = m.Slot;
}

void TVarUsageMsg::Post() const { PostVarUsage(*this); }

UString CompileLevelName(int32_t level) { return Row(kLevelNames, level); }
UString CompileLevelTag(int32_t level) { return Row(kLevelTags, level); }
UString CompileCategoryName(int32_t category) { return Row(kCategoryNames, category); }
UString VarUsageKindName(int32_t kind) { return Row(kUsageKindNames, kind); }

UString FormatCompileMsg(const TCompileMsg& m) {
    // Parts are joined with ": ", and an empty owner or detail is skipped. With both empty, the
    // result is only the level name, the category name and the text.
    UString s = CompileLevelName(m.Level) + u": " + CompileCategoryName(m.Category) + u": ";
    if (!m.Owner.empty()) s += m.Owner + u": ";
    if (!m.Detail.empty()) s += m.Detail + u": ";
    s += m.Text;
    return s;
}

UString CompileMsgLine(const TCompileMsg& m) { return CompileLevelTag(m.Level) + FormatCompileMsg(m); }

void TCompileMgr::AddMsg(const TCompileMsg& m) {
    msgs_.push_back(m);
    // The output receives a pointer to the stored copy, not to the argument, which is why
    // ClearMessages empties the output before the records.
    const TCompileMsg& kept = msgs_.back();
    if (kept.Level == clError || kept.Level == clFatal) ++errors_;
    if (kept.Level == clWarning) ++warnings_;
    // The message level and the iLevel option add up against 3. With the default iLevel of 2,
    // level 1 and above reach the output, while level 0 is stored and counted only.
    if (kept.Level + opt_.iLevel >= 3 && out_) {
        const UString line = CompileMsgLine(kept);
        out_->AppendLine(line, &kept);
        out_->ShowInfo(FormatCompileMsg(kept));  // the line without its tag
    }
}

void TCompileMgr::AddVarUsage(const TVarUsageMsg& u) {
    // Recording is optional, but PostVarUsage still updates the reference count when it is off.
    if (opt_.GenVarRefInfo) usages_.push_back(u);
}

void TCompileMgr::PostVarUsage(const TVarUsageMsg& u) {
    AddVarUsage(u);
    // Without a dictionary, or with an index outside it, a usage may still be recorded but changes
    // no count.
    if (!dict_ || u.Var < 0 || u.Var >= dict_->Count()) return;
    const uint16_t n = dict_->RefCount(u.Var);
    // The count stops at kMaxRefCount instead of wrapping in its 16 bits.
    if (n < kMaxRefCount) dict_->SetRefCount(u.Var, uint16_t(n + 1));
}

void TCompileMgr::PostScriptVarUsage(TExpChk& chk, UStringView script, TVarUsageMsg rec) {
    if (script.empty() || !dict_) return;
    std::vector<VAR_NameType> names;
    TExpChk::CollectVarNames(chk, script, names);
    for (const auto& v : names) {
        // Only the part before the first "." is looked up, so "Tank.Level" counts as a use of
        // "Tank".
        const UStringView name = UStringView(v.Name).substr(0, v.Name.find(u'.'));
        // rec is a copy, so each name overwrites its Var; names not in the dictionary post
        // nothing.
        rec.Var = dict_->IndexOfName(name);
        if (rec.Var >= 0) PostVarUsage(rec);
    }
}

void TCompileMgr::ClearMessages() {
    // The output lines point at the records: empty the output first.
    if (out_) out_->Clear();
    msgs_.clear();
    usages_.clear();
    errors_ = warnings_ = 0;
}

void TCompileMgr::KeepAlive() {
    if (out_) out_->KeepAlive();
}

void TCompileMgr::LoadOptions(CompileSettings& ini) {
    // Each key falls back on its own: iLevel 2, usage recording on, MaxError 50.
    opt_.iLevel = ReadIntKey(ini, u"iLevel", 2);
    opt_.GenVarRefInfo = ReadIntKey(ini, u"GenVarRefInfo", 1) != 0;
    opt_.MaxError = ReadIntKey(ini, u"MaxError", 50);
}

void TCompileMgr::SaveOptions(CompileSettings& ini) {
    ClearMessages();
    ini.WriteString(kSection, u"iLevel", IntToText(opt_.iLevel));
    ini.WriteString(kSection, u"GenVarRefInfo", opt_.GenVarRefInfo ? u"1" : u"0");
    ini.WriteString(kSection, u"MaxError", IntToText(opt_.MaxError));
    ini.Flush();
}

void SetCurrentCompileMgr(TCompileMgr* mgr) { g_current = mgr; }
TCompileMgr* CurrentCompileMgr() { return g_current; }

// A message posted while no manager is current is dropped.
void AddCompileMsg(const TCompileMsg& m) {
    if (g_current) g_current->AddMsg(m);
}

void PostVarUsage(const TVarUsageMsg& u) {
    if (g_current) g_current->PostVarUsage(u);
}

void PostScriptVarUsage(UStringView script, const TVarUsageMsg& rec) {
    if (g_current) g_current->PostScriptVarUsage(GlobalExpChk(), script, rec);
}

}  // namespace nd::script
