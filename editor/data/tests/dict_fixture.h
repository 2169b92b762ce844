// A dictionary with its recording neighbours and the 17 system variables of the template.
#pragma once

#include <memory>

#include "fakes.h"
#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"

namespace fake {

// Builds a TDictMgr whose DictContext points at recording fakes for settings, names, alarms, IO,
// view, language and messages, plus a TVarGroupMgr over the same dictionary, and holds the
// template's system variables in kSysVars. The constructor fills the context before creating the
// dictionary. It then creates the group manager with a pointer to the dictionary, hands it back
// through SetGroups and runs BeginLoad and Rebuild on it. AddSystemVars appends the table in
// order, so on an empty dictionary its entries take indexes 0 to 16.
inline const struct { const char16_t* name; nd::VarKind kind; } kSysVars[17] = {
    {u"$Year", nd::VarKind::Int}, {u"$Month", nd::VarKind::Int}, {u"$Day", nd::VarKind::Int},
    {u"$Hour", nd::VarKind::Int}, {u"$Minute", nd::VarKind::Int}, {u"$Second", nd::VarKind::Int},
    {u"$Date", nd::VarKind::Str}, {u"$Time", nd::VarKind::Str}, {u"$User", nd::VarKind::Str},
    {u"$Language", nd::VarKind::Str}, {u"$DataRecord", nd::VarKind::Disc},
    {u"$AlarmRecord", nd::VarKind::Disc}, {u"$SysScript", nd::VarKind::Disc},
    {u"$AlarmCheck", nd::VarKind::Disc}, {u"$NewAlarm", nd::VarKind::Disc},
    {u"$RunSeconds", nd::VarKind::Int}, {u"$Tick", nd::VarKind::Int},
};

inline std::unique_ptr<nd::DictVar> MakeVar(const UString& name, nd::VarKind kind, const UString& group = {}) {
    auto v = std::make_unique<nd::DictVar>();
    v->Name = name;
    v->Type = kind;
    v->VarGrpName = group;
    return v;
}

class DictEnv {
public:
    // maxSysVar is stored as the settings text before the dictionary is created, so whatever the
    // dictionary makes of it happens during construction.
    explicit DictEnv(const UString& maxSysVar = u"") {
        settings.text = maxSysVar;
        ctx.projectFolder = dir.Path();
        ctx.settings = &settings;
        ctx.names = &names;
        ctx.alarms = &alarms;
        ctx.io = &io;
        ctx.view = &view;
        ctx.lang = &lang;
        ctx.msgs = &msgs;
        dict = std::make_unique<nd::TDictMgr>(ctx);
        groups = std::make_unique<nd::TVarGroupMgr>(dir.Path(), &names, dict.get());
        dict->SetGroups(groups.get());
        groups->BeginLoad();
        groups->Rebuild();
    }
    void AddSystemVars() {
        for (const auto& s : kSysVars) {
            auto v = MakeVar(s.name, s.kind, nd::kSysVarGroup);
            v->VarGrp = 1;
            if (s.kind == nd::VarKind::Int) v->Comment = u"系统";
            dict->Append(std::move(v));
        }
    }
    nd::DictVar* Add(const UString& name, nd::VarKind kind, const UString& group = {}) {
        dict->Append(MakeVar(name, kind, group));
        // The dictionary takes ownership of the new variable; the returned pointer is the one at
        // the last index, which is where Append put it.
        return dict->GetItem(dict->GetCount() - 1);
    }

    Reports reports;   // first: catches what construction reports
    TempDir dir;
    Log log;
    Settings settings;
    Names names;
    // Members initialize in declaration order, so log already exists when alarms, io and view take
    // it.
    Alarms alarms{log};
    IO io{log};
    View view{log};
    Lang lang;
    Msgs msgs;
    nd::DictContext ctx;
    std::unique_ptr<nd::TDictMgr> dict;
    std::unique_ptr<nd::TVarGroupMgr> groups;
};

}  // namespace fake
