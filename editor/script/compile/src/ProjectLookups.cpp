/*
 * Answers the graphic model's project questions from the sources being compiled. Date and time
 * patterns come from the development language's format entry and fall back to built-in patterns.
 * Alarm groups are looked up by name, and two named options map to the project's alarm and data
 * log save flags. A variable counts as logged when the dictionary finds it and the data log
 * manager logs it. Each lookup tolerates a missing project, dictionary or manager.
 */
#include "nd/compile/ProjectLookups.h"

#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/alarms/VarLogMgr.h"
#include "nd/shell/NdPrjClass.h"

namespace nd::compile {

namespace {

// The development language's patterns; none for a language number the table lacks.
const shell::TDateFmtItem* DevFormats(const shell::TNdPrjClass* prj) {
    if (!prj) return nullptr;
    const int lang = prj->MultiLangOpt.DevDefLang;
    // A language number outside 0..kDateFmtCount-1 gives no entry.
    return lang >= 0 && lang < shell::kDateFmtCount ? &prj->LangDateFmt.Items[size_t(lang)] : nullptr;
}

UString Or(const UString& pattern, const char16_t* builtIn) { return pattern.empty() ? UString(builtIn) : pattern; }

}  // namespace

UString CompileLookups::DateFormat(bool longForm) {
    const shell::TDateFmtItem* f = DevFormats(src_.prj);
    // An empty project pattern also falls back, so each form separately gets the built-in pattern
    // when it is not set.
    return Or(f ? (longForm ? f->LongDate : f->ShortDate) : UString(), BuiltInDateFormat(longForm));
}

UString CompileLookups::TimeFormat(bool longForm) {
    const shell::TDateFmtItem* f = DevFormats(src_.prj);
    return Or(f ? (longForm ? f->LongTime : f->ShortTime) : UString(), BuiltInTimeFormat(longForm));
}

int32_t CompileLookups::FindAlmGroupIndex(UStringView name) {
    const TAlmGroupMgr* groups = src_.prj ? src_.prj->AlmGroups() : nullptr;
    // Returns -1 when there is no project or no alarm group manager.
    return groups ? groups->IndexOf(UString(name)) : -1;
}

bool CompileLookups::ProjectOption(UStringView path) {
    if (!src_.prj) return false;
    if (path == Str_AlarmLogOption) return src_.prj->AlarmOpt.SaveToFile;
    if (path == Str_DataLogOption) return src_.prj->VarLogOpt.SaveToFile;
    return false;
}

bool CompileLookups::IsVarLogged(UStringView name) {
    const DictVar* var = src_.dict ? src_.dict->FindItem(UString(name)) : nullptr;
    return var && src_.varLogs && src_.varLogs->IsVarLogged(*var);
}

}  // namespace nd::compile
