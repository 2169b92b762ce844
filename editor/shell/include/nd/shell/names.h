// Names of project items: their form, their uniqueness across every kind of item, and
// the numbering of new names. The other subsystems answer for their own items through
// the small interfaces below; a kind without a source has no items.
#pragma once

#include "nd/ustring.h"

namespace nd::shell {

enum ItemKind : int {
    kItemNone = 0x8000,
    kItemPicture = 0x8001,
    kItemSystemScript = 0x8002,
    kItemRecipe = 0x8003,
    kItemVarGroup = 0x8004,
    kItemNonLinearTable = 0x8005,
    kItemDataRecord = 0x8006,
    kItemConnection = 0x8007,
    kItemAlarmGroup = 0x8008,
    kItemAlarmReminder = 0x8009,
    kItemUserOrGroup = 0x800A,
    kItemMultiLanguage = 0x800B,
    kItemUser = 0x800C,
    kItemSecurityGroup = 0x800D,
    kItemDictVariable = 0x800E,
    kItemElement = 0x800F,
};

// The display name of a kind used in messages ("画面"); empty outside the table.
UString ItemKindName(int code);

// Pictures and their elements (picture editor).
class IPictureNames {
 public:
    virtual ~IPictureNames() = default;
    // The type id of the first element of any picture that bears the name, 0 when none.
    virtual int ObjNameExists(UStringView name) const = 0;
    virtual bool PictureExists(UStringView name) const = 0;
    // Checks a new element name against every picture, showing its own message on a
    // clash; non-zero on a clash.
    virtual int CheckObjNameUnique(UStringView name) = 0;
};

// Alarm groups, variable groups and dictionary variables (process data model).
class IDataNames {
 public:
    virtual ~IDataNames() = default;
    virtual int AlarmGroupIndexOf(UStringView name) const = 0;  // -1 when absent
    virtual int VarGroupIndexOf(UStringView name) const = 0;    // -1 when absent
    virtual bool DictVariableExists(UStringView name) const = 0;
};

// Security groups, users, data records, recipes and non-linear tables.
class IUserDataNames {
 public:
    virtual ~IUserDataNames() = default;
    virtual int FindGroupId(UStringView name) const = 0;  // -1 when absent
    virtual int FindUserId(UStringView name) const = 0;   // -1 when absent
    virtual bool DataRecordExists(UStringView name) const = 0;
    virtual bool RecipeExists(UStringView name) const = 0;
    virtual bool NonLinearTableExists(UStringView name) const = 0;
};

// System scripts (scripting).
class IScriptNames {
 public:
    virtual ~IScriptNames() = default;
    virtual bool AppScriptExists(UStringView name) const = 0;
};

struct NameSources {
    IPictureNames* pictures = nullptr;
    IDataNames* data = nullptr;
    IUserDataNames* users = nullptr;
    IScriptNames* scripts = nullptr;
};

// The open project's sources (set when a project opens, cleared when it closes).
void SetNameSources(const NameSources& sources);
const NameSources& GetNameSources();

// -1 for an empty name; the code of the first kind whose items bear the name; 0 if free.
int GetPrjNameKind(UStringView name);
// The error text of a name of bad form, "" when the form is good.
UString GetNameError(UStringView name);
// The full check of a new name, showing its messages; 0 when the name may be used.
int CheckPrjName(UStringView name);
// The next name of a series: "Pump9" -> "Pump10", "pic007" -> "pic8", "画面" -> "画面1".
UString IncNameNumber(UStringView name);
// The name, or the first of its series, that no project item bears.
UString MakeUniqueName(UStringView name);

}  // namespace nd::shell
