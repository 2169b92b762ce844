// What the dictionary and the group managers need of their neighbours: the editor's
// settings, names, the alarms, the IO variables, the language table, the compile
// messages and the grids. Each is a small interface; the default implementations do
// nothing, so a manager works before the neighbour exists, and tests record calls.
// Names are the exception: their default is the shell's project-wide check, so no
// manager ever takes a name without it.
#pragma once

#include <cstdint>

#include "nd/ustring.h"

namespace nd {

// Sys/MaxSysVar of the editor's settings file, as its raw text (empty when absent).
class IDataSettings {
public:
    virtual ~IDataSettings() = default;
    virtual UString MaxSysVarText() const { return {}; }
};

// The project's names (editor foundation). The defaults are the shell's CheckPrjName
// and MakeUniqueName over the open project's name sources.
class IPrjNames {
public:
    virtual ~IPrjNames() = default;
    // 0 when the name can be given to a new project item; otherwise non-zero after its own message.
    virtual int CheckPrjName(const UString& name);
    // The name, or the next of its series that no project item bears.
    virtual UString MakeUniqueName(const UString& name);
};

// The alarm definitions (one per variable) and their groups.
class IAlarmService {
public:
    virtual ~IAlarmService() = default;
    virtual bool HasAlarm(const UString& /*varName*/) { return false; }
    virtual void RenameVar(const UString& /*oldName*/, const UString& /*newName*/) {}
    virtual void DeleteAlarm(const UString& /*varName*/) {}
    virtual void FillGrid() {}
    virtual void Save() {}
    // A new name renames the group in every alarm; an empty one clears every alarm whose
    // group lies in the subtree of the old group.
    virtual void ReplaceGroup(const UString& /*oldName*/, const UString& /*newName*/) {}
};

// The IO variables; an IO variable is named by an opaque id, -1 for none.
class IIOLinks {
public:
    virtual ~IIOLinks() = default;
    virtual int FindByVarName(const UString& /*varName*/) { return -1; }
    // An empty name clears the IO variable's link; otherwise links it to that variable.
    virtual void LinkDictVar(int /*ioItem*/, const UString& /*varName*/) {}
    virtual void SetModified() {}
    virtual void RepaintGrid() {}
};

// The project's multi-language table: the id of a text (0 for an empty text).
class ILanguageTable {
public:
    virtual ~ILanguageTable() = default;
    virtual int32_t RegisterString(const UString& text, const UString& owner) = 0;
};

struct TCompileMsg {
    int32_t level = 1;      // 1 information, 2 warning, 3 error
    int32_t category = 0;   // 2 dictionary
    UString title;
    UString text;
    UString varName;
    UString groupName;
    int32_t varIndex = -1;
    int32_t objKind = 0;    // 1 a port
    int32_t index = -1;     // the position of the object the message is about
};

class ICompileMsgs {
public:
    virtual ~ICompileMsgs() = default;
    virtual void AddCompileMsg(const TCompileMsg& msg) = 0;
};

// The dictionary grid and its page on the main window (filled by the grid's issue).
class IDictView {
public:
    virtual ~IDictView() = default;
    virtual void RefreshGrid() {}
    virtual void InvalidateGrid() {}
    virtual void SetPageCaption(const UString& /*caption*/) {}
    virtual UString GroupFilter() const { return {}; }
    virtual void SetGroupFilter(const UString& /*name*/) {}
    // Clear: batch action off, hint line empty, sorting reset, grid shrunk.
    virtual void ResetGrid() {}
};

// The variable editor dialog; false on Cancel.
class IVarEditor {
public:
    virtual ~IVarEditor() = default;
    virtual bool EditNew(struct DictVar& /*var*/, const UString& /*defaultGroup*/) { return false; }
    virtual bool Edit(struct DictVar& /*var*/) { return false; }
};

// Codes of the variable groups, as the dictionary needs them.
class IGroupCodes {
public:
    virtual ~IGroupCodes() = default;
    virtual int IndexOf(const UString& name) const = 0;
    virtual UString GetCode(const UString& name) const = 0;
};

}  // namespace nd
