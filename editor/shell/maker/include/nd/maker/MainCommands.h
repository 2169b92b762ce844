// The main window's commands, menus, tool bars and pop-ups as data, so that the window
// builds them in one loop and a test can hold them against what the user must see.
#pragma once

#include <vector>

namespace nd::maker {

enum CmdFlag : int {
    cfToggle = 1,  // flips its check state on every execution
    cfShell = 2,   // carried out by the main window itself (never disabled for a missing subsystem)
};

struct CmdDef {
    const char* Name;
    const char16_t* Caption;
    const char* Shortcut;  // Qt key sequence text, "" none
    int Flags;
    int Tag;
    const char* Group;     // one checked at a time within a group, "" none
};

const std::vector<CmdDef>& MainCommands();
const CmdDef* FindCommand(const char* name);

// Entries of a menu, bar or pop-up: an action name, "-" a separator, ">name" a
// sub-menu, "!name" an entry that exists but stays hidden, "#name" a widget of a bar,
// "=name|caption" a pop-up entry that shows a key beside another action.
struct MenuDef {
    const char* Name;
    const char16_t* Title;
    std::vector<const char*> Items;
};

const std::vector<MenuDef>& MainMenus();     // the menu bar, in order
const std::vector<MenuDef>& SubMenus();      // sub-menus referenced by ">"
const std::vector<MenuDef>& ToolBars();      // the six bars, in order
const std::vector<MenuDef>& PicPopups();     // the picture editor's three pop-ups

}  // namespace nd::maker
