// How the main window reaches subsystems that are built elsewhere: the picture editor,
// the data grids, alarms, compiler, libraries. A command whose subsystem has not
// installed a provider that claims it is shown disabled.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "nd/ustring.h"

namespace nd::maker {

// The picture editor's edit modes as the main window reads them.
enum TPicEdMode : int { PMOD_IDLE = 1, PMOD_DRAW = 2, PMOD_DRAWING = 3, PMOD_SELECT = 4 };
// The tool of every parametrised control (palette tags from 100 on).
inline constexpr int kParamControlTool = 24;

// The editor of the active picture page, as the main window's palette, page and
// free-hand rules drive it.
class IActivePicEd {
public:
    virtual ~IActivePicEd() = default;
    virtual int Mode() const = 0;
    virtual void SetEditMode(int mode) = 0;
    virtual int Tool() const = 0;
    // `paramIndex`: the parametrised control for kParamControlTool, else -1.
    virtual void SetTool(int tool, int paramIndex) = 0;
    // Cancels the current operation; with a tool chosen it also clears the palette
    // through the main window's SelectNavLink(-1).
    virtual void Cancel() = 0;
    virtual void Repaint() = 0;
    // Whether the picture's editor page is open.
    virtual bool IsEditorOpen() const = 0;
    // Hides the window element shown live in the editor.
    virtual void DeactivateWinObject() = 0;
    // While a polyline or polygon is drawn: adds the current mouse point.
    virtual void OnHandDrawTimer() = 0;
    // Selects the picture's node in the project tree.
    virtual void SelectTreeNode() = 0;
    // Makes the picture's page active and focuses its editor form.
    virtual void Activate() = 0;
    // Closes the editor, asking to save first.
    virtual void CloseEditor() = 0;
    virtual void SaveIfModified() = 0;
};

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
    // The active picture's editor, none when the active page is not a picture page.
    virtual IActivePicEd* ActivePicEd() { return nullptr; }
    // Set while the picture list opens or closes its pictures in bulk.
    virtual bool PicListBulk() const { return false; }
    // A window-menu picture entry: activates the picture of that name.
    virtual void ShowPicturePage(const UString& /*name*/) {}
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
