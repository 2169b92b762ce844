// The recipe, user and data-record managers in the editor program: their project slots,
// their tree branches, their dialogs, and the tree's commands on them.
#pragma once

#include <cstdint>
#include <functional>

#include "nd/ustring.h"

class QTreeWidgetItem;
class QString;

namespace nd::alarms::forms {

// What the editor lends the managers: the project tree and the variable picker.
struct RecordHost {
    std::function<QTreeWidgetItem*(int branch)> FindBranch;
    std::function<QTreeWidgetItem*(QTreeWidgetItem* parent, const QString& text, int image, intptr_t data)> AddNode;
    // The picked name, empty on cancel; `filter` as the picker's, `props` shows properties.
    std::function<UString(int filter, bool props)> SelectVar;
};

// Puts the three managers into every project made from now on (once per program).
void InstallRecordManagers(RecordHost host);

// The tree's commands, by the names or node data the tree has.
void NewRecipe();
void EditRecipe(const UString& name);
void DeleteRecipe(const UString& name);
bool RenameRecipe(const UString& old, const UString& name);
void NewVarLog();
void EditVarLog(intptr_t record);
void DeleteVarLog(intptr_t record);
void AddUser();
void AddGroup();
void DeleteUser(intptr_t user);
void DeleteGroup(intptr_t group);
void EditUser(intptr_t user);
void EditGroup(intptr_t group);
int GroupId(intptr_t group);
// Whether a security group of that id exists in the open project (true while none is open).
bool SecurityGroupExists(int32_t id);

}  // namespace nd::alarms::forms
