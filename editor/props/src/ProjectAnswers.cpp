#include "nd/props/ProjectAnswers.h"

#include "nd/GraphicServices.h"
#include "nd/GroupMgr.h"
#include "nd/shell/NdPrjClass.h"

namespace nd::props {

namespace {

// The development language's patterns; none without a project or for a language number
// the table does not have. The project object, not only the open project: pictures are
// read, and laid out, while it opens.
const shell::TDateFmtItem* DevFormats() {
    const shell::TNdPrjClass* prj = shell::PrjInstance;
    if (!prj) return nullptr;
    const int lang = prj->MultiLangOpt.DevDefLang;
    if (lang < 0 || lang >= shell::kDateFmtCount) return nullptr;
    return &prj->LangDateFmt.Items[size_t(lang)];
}

UString Or(const UString& pattern, const char16_t* builtIn) { return pattern.empty() ? UString(builtIn) : pattern; }

}  // namespace

UString ProjectAnswers::DateFormat(bool longForm) {
    const shell::TDateFmtItem* f = DevFormats();
    return Or(f ? (longForm ? f->LongDate : f->ShortDate) : UString(), BuiltInDateFormat(longForm));
}

UString ProjectAnswers::TimeFormat(bool longForm) {
    const shell::TDateFmtItem* f = DevFormats();
    return Or(f ? (longForm ? f->LongTime : f->ShortTime) : UString(), BuiltInTimeFormat(longForm));
}

int32_t ProjectAnswers::FindAlmGroupIndex(UStringView name) {
    if (const TAlmGroupMgr* groups = shell::AlmGroupMgr) return groups->IndexOf(UString(name));
    return nd::FindAlmGroupIndex(UString(name));
}

bool ProjectAnswers::ProjectOption(UStringView path) {
    const shell::TNdPrjClass* prj = shell::PrjInstance;
    if (!prj) return false;
    if (path == Str_AlarmLogOption) return prj->AlarmOpt.SaveToFile;
    if (path == Str_DataLogOption) return prj->VarLogOpt.SaveToFile;
    return false;
}

bool ProjectAnswers::IsVarLogged(UStringView) { return false; }

void InstallProjectAnswers() {
    static ProjectAnswers answers;
    Services().project = &answers;
}

}  // namespace nd::props
