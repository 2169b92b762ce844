// What the project object needs of its managers and of the windows around it. Each
// manager is one small interface; the ones that do not exist yet are stand-ins that
// read and write nothing, so no project file is touched that no manager understands.
#pragma once

#include <optional>
#include <string>

#include "nd/CNdObjAr.h"
#include "nd/ustring.h"

class CNdPicDoc;

namespace nd::shell {

class TNdPrjClass;

// One manager as the project opens, saves and closes it.
class IPrjManager {
public:
    virtual ~IPrjManager() = default;
    // Reads the manager's files from the project folder; false after its own message.
    virtual bool Load() { return true; }
    // Saves when modified (unless the user chose to discard the changes), then frees its
    // items. False when something that had to be saved could not be written.
    virtual bool Close(bool discard) {
        const bool ok = discard || !IsModified() || Save();
        Clear();
        return ok;
    }
    virtual bool Save() { return true; }
    virtual bool IsModified() const { return false; }
    virtual void Clear() {}
};

// The picture list: its part of Project.ndeprj ("PicMgr") and the pictures themselves.
class IPicList : public IPrjManager {
public:
    virtual void LoadStore(CNdObjAr& ar) = 0;
    // Loads every picture file and reopens the editors of the last session.
    virtual bool LoadPictures() { return true; }
    // Creates a picture through the picture-properties dialog; false when cancelled.
    virtual bool NewPic(int /*tag*/) { return false; }
    virtual int Count() const = 0;
    virtual void SetRunAutoOpen(int index, bool on) = 0;
    virtual bool RunAutoOpen(int index) const = 0;
    // The loaded picture at a list position; none before LoadPictures or for a file that
    // could not be read.
    virtual CNdPicDoc* Picture(int /*index*/) { return nullptr; }
    // Saves every modified picture.
    virtual bool SaveAll() { return true; }
};

// The new-project wizard's fields after OK.
struct TNewPrjInfo {
    UString Name;
    UString Comment;
    UString Width;
    UString Height;
};

// The main window, the start dialog's neighbours and the wizard, as the project
// object and the editor-level routines call them. The defaults do nothing.
class IPrjHost {
public:
    virtual ~IPrjHost() = default;
    virtual void SetCaption(const UString& /*text*/) {}
    virtual void SetWaitCursor(bool /*on*/) {}
    virtual void MaximizeMain() {}
    virtual void UpdateEditBars() {}
    virtual void ClearCompileOutput() {}
    virtual void CreatePrjMgrWindow() {}
    virtual void DestroyPrjMgrWindow() {}
    virtual void AddRecentProject(const std::string& /*path*/, const UString& /*name*/) {}
    // Runs the wizard modally; on OK it has made the folder from the templates and set
    // the project's PrjDir. None when cancelled.
    virtual std::optional<TNewPrjInfo> RunNewPrjWizard(TNdPrjClass& /*prj*/) { return std::nullopt; }
    virtual void SetNewPicTag(int /*tag*/) {}
    // Catalogue start-up and exit steps that belong to other subsystems.
    virtual bool ApplySkin(const UString& /*name*/) { return true; }
    virtual void SyncEnvOptionsForm() {}
    virtual void LoadGraphicLibraries() {}
    virtual void LoadProtocols(const std::string& /*driversDir*/) {}
    virtual bool LoadSpecialFunctions() { return true; }
    virtual bool LoadParamControls() { return true; }
    virtual void ResetScriptDebugger() {}
    virtual void ReleaseGraphicLibraries() {}
    virtual bool SaveEnvOptions() { return true; }
    virtual void ReleaseLinkPrototypes() {}
    // Lets the main window close and ends the program with the code.
    virtual void CloseMainWindow(int /*exitCode*/) {}
};

// The host in use; a default that does nothing until the main window installs one.
IPrjHost& PrjHost();
IPrjHost* SetPrjHost(IPrjHost* host);

}  // namespace nd::shell
