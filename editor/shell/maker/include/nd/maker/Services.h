// How the main window reaches subsystems that are built elsewhere: the picture editor,
// the data grids, alarms, compiler, libraries. A command whose subsystem has not
// installed a provider that claims it is shown disabled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nd/ustring.h"

namespace nd::maker {

class ICommandProvider {
public:
    virtual ~ICommandProvider() = default;
    // Whether this provider carries out the main window's action of that name.
    virtual bool Provides(std::string_view action) const = 0;
    // `checked`: the action's check state after the click (toggles), else false.
    virtual void Execute(std::string_view action, bool checked) = 0;
    // EditCommand with the picture editor form focused (1 cut … 6 select all).
    virtual void PicEditCommand(int /*code*/) {}
    // Tab or an arrow key pressed on the picture editor form: the editor moves or
    // chooses elements with it instead of the focus moving on.
    virtual void PicEditorKey(int /*qtKey*/, int /*modifiers*/) {}
    // Whether a picture editor is active (enables the picture tool bars).
    virtual bool HasActivePicEditor() const { return false; }
};

ICommandProvider* CommandProvider();
ICommandProvider* SetCommandProvider(ICommandProvider* p);

// The graphic-library manager as the environment options see it.
class ILibraryMgr {
public:
    virtual ~ILibraryMgr() = default;
    virtual std::vector<UString> SysLibs() const = 0;
    virtual std::vector<UString> UserLibs() const = 0;
    virtual std::vector<UString>& NoAutoLoadSys() = 0;
    virtual std::vector<UString>& NoAutoLoadUsr() = 0;
    virtual bool SaveAutoLoadLists() = 0;
};

ILibraryMgr* LibraryMgr();
ILibraryMgr* SetLibraryMgr(ILibraryMgr* m);

}  // namespace nd::maker
