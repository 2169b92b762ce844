// The project's pictures: each one's document with the editor hung on it while it is open
// (page, controller, undo), and the ordered list of them that opens, saves, imports,
// deletes and renames pictures, remembers the open editors and answers name checks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nd/CNdPicDoc.h"
#include "nd/draw/dc.h"
#include "nd/draw/surface.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/PrjServices.h"
#include "nd/shell/names.h"

namespace nd::picedit {

class TPicEd;
class TUndoMgr;
class TPicUI;

// The editor page of one open picture (a tab page with its editing surface).
class IPicPage {
public:
    virtual ~IPicPage() = default;
    virtual void SetCaption(const UString& text) = 0;
    virtual void Activate() = 0;
    // Sizes the page after the picture's rectangle and the project's screen size.
    virtual void LayoutPage() = 0;
    virtual void Repaint() = 0;
    // Draws over the shown page in NOT-XOR, without painting the elements again.
    virtual void XorDraw(const std::function<void(draw::DC&)>& /*draw*/) {}
    // The native parent of live window elements (the page panel); none without windows.
    virtual void* LivePanel() { return nullptr; }
    // The form's image from its top-left corner, w x h, as the page shows it; none without
    // a window.
    virtual std::unique_ptr<draw::Bitmap> GrabForm(int /*w*/, int /*h*/) { return nullptr; }
};

// The windows around the pictures: the main window's pages and the project tree. The
// defaults make no page, so the model works without windows.
class IPicEditorHost {
public:
    virtual ~IPicEditorHost() = default;
    virtual std::unique_ptr<IPicPage> CreatePage(TPicUI& /*pic*/) { return nullptr; }
    // The picture of the active main-window page, none for a fixed page.
    virtual TPicUI* ActivePicture() { return nullptr; }
    // 0 the dictionary page, 1 the IO-variable page.
    virtual void ShowFixedPage(int /*index*/) {}
    // The picture nodes of the project tree follow the list and the open editors.
    virtual void RefreshTree() {}
    // The new-picture dialog: the name and page of a new picture, false when cancelled.
    virtual bool AskNewPicture(bool mandatory, UString& name, NdRect& page);
};

IPicEditorHost& PicHost();
IPicEditorHost* SetPicHost(IPicEditorHost* host);

// The named elements a picture lists for the name checks across pictures.
struct TNamedItem {
    UString Name;
    int32_t TypeId = 0;
};

class TPicUIMgr;

class TPicUI : public CNdPicDoc {
public:
    TPicUI(TPicUIMgr& mgr, const UString& name);
    ~TPicUI() override;

    const UString& PicName() const { return name_; }
    std::string GetFileName() const;
    bool LoadFromFile(const UString& name);
    bool Load() { return LoadFromFile(name_); }
    // False when the archive cannot be written, or when the picture was never read.
    bool Save();
    // Saves when modified (always under force save). False when a save was needed and failed;
    // the picture then stays modified with its undo steps.
    bool SaveIfModified();
    bool ExportXml(const std::string& path) const;

    bool IsEditorOpen() const { return editorOpen_; }
    void EnsureEditor();
    void OpenEditor();
    // ask: whether unsaved changes are offered for saving first.
    void CloseEditor(bool ask = true);
    void Activate();
    bool IsModified() const;
    void SetModified(int value);

    void RebuildNameList();
    void AddNamedItem(const UString& name, int32_t typeId);
    const std::vector<TNamedItem>& NamedItems() const { return names_; }

    // The renamed picture's new file is written and checked before the old one goes.
    bool ApplyPicProps(const UString& newName);
    // The window elements' cached images are made again (after a format change).
    void FreeWinObjectImages();
    // The editor's form at the project's screen size + 4 with the window elements' images
    // over it, for printing and exporting.
    std::unique_ptr<draw::Bitmap> RenderBitmap();
    // Registers the title and the elements' texts with the project's language table.
    void CollectLangStrings();
    // Regenerates the top-level parametrised controls; the number regenerated. Written
    // when any was.
    int RebuildParamControls();

    // A picture whose file exists but could not be read holds an empty document; it is
    // never written over its file.
    bool Unreadable() const { return unreadable_; }

    TPicEd* Editor() const { return picEd_.get(); }
    TUndoMgr* Undo() const { return undo_.get(); }
    IPicPage* EditorPage() const { return page_.get(); }
    TPicUIMgr& Manager() const { return mgr_; }

    bool RunAutoOpen = false;
    bool Reopen = false;
    bool Opening = false;

private:
    friend class TPicUIMgr;
    TPicUIMgr& mgr_;
    UString name_;
    std::vector<TNamedItem> names_;
    std::unique_ptr<IPicPage> page_;
    std::unique_ptr<TPicEd> picEd_;
    std::unique_ptr<TUndoMgr> undo_;
    bool editorOpen_ = false;
    bool modified_ = false;
    bool unreadable_ = false;
};

class TPicUIMgr : public shell::IPicList, public shell::IPictureNames {
public:
    explicit TPicUIMgr(std::string prjDir = {});
    ~TPicUIMgr() override;

    // The folder the picture files lie in (with its trailing "/"); the open project's by default.
    std::string PrjDir() const;

    void Add(std::unique_ptr<TPicUI> pic);
    TPicUI* GetItem(int index) const;
    int GetCount() const { return int(pics_.size()); }
    TPicUI* FindByName(UStringView name) const;
    int IndexOf(const TPicUI* pic) const;
    bool AnyModified() const;

    // shell::IPicList
    void LoadStore(CNdObjAr& ar) override;
    bool LoadPictures() override;
    bool NewPic(int tag) override;
    int Count() const override { return GetCount(); }
    void SetRunAutoOpen(int index, bool on) override;
    bool RunAutoOpen(int index) const override;
    CNdPicDoc* Picture(int index) override { return GetItem(index); }
    bool SaveAll() override;
    bool Load() override { return true; }
    bool Save() override { return SaveAll(); }
    bool IsModified() const override { return AnyModified(); }
    bool Close(bool discard) override;
    void Clear() override { CloseAll(); }

    void SaveEditorState();
    void CloseAll();
    // Pictures only, without the project's other files.
    bool SaveAllPictures();
    TPicUI* NewPicture(bool mandatory);
    // Asks first; false when the answer was Cancel.
    bool DeletePic(TPicUI* pic);
    TPicUI* ImportPic(const std::string& path);
    int GotoElement(const UString& picName, int32_t elementId, int32_t linkKind, int32_t page);

    // Names across pictures.
    int32_t FindObjTypeByName(UStringView name) const;
    int32_t CheckObjNameInLists(UStringView name) const;
    int ObjNameExists(UStringView name) const override { return FindObjTypeByName(name); }
    bool PictureExists(UStringView name) const override { return FindByName(name) != nullptr; }
    int CheckObjNameUnique(UStringView name) override { return CheckObjNameInLists(name); }

    // Variable replacement; each result is the number of replacements.
    static int ReplaceVarInPic(TPicUI& pic, const UString& oldName, const UString& newName);
    int ReplaceVarInAll(const UString& oldName, const UString& newName);
    int RenameVarEverywhere(const UString& oldName, const UString& newName);
    int ReplaceVar(int scope, const UString& oldName, const UString& newName);

    TPicUI* ActivePicture() const;

    bool ForceSave = false;
    bool Loading = true;
    bool NavActive = false;
    int32_t NavLinkKind = 0;
    int32_t NavPage = 0;
    UString LastActive;
    // Set while the project closes with its changes discarded: closing asks nothing.
    bool DiscardChanges = false;

    // Gives every named top-level element of pic a name no other picture's element bears
    // and no earlier element of pic was given.
    void MakeElementNamesUnique(TPicUI& pic) const;
    // A copy of the active picture under the next free name, with its elements as they are now.
    TPicUI* CopyActivePicture();
    // The picture a project-tree node names (its text may be the document's shortened name).
    TPicUI* FindForTree(UStringView name) const;

    // Saves Project.ndeprj when this is the open project's list.
    bool SaveProjectFile();

private:
    void ReadEditorState();
    std::string prjDir_;
    std::vector<std::unique_ptr<TPicUI>> pics_;
    shell::NameSources prevNames_;
    bool namesInstalled_ = false;
};

// The project's picture list, none while no project (or another list) is open.
TPicUIMgr* CurPicUIMgr();
// Hides the live window element of the active picture's editor, before a dialog that
// changes what window elements show.
void DeactivateActiveWinObject();

bool LoadPicDoc(const std::string& path, CNdPicDoc& doc);
bool SavePicDocXml(const std::string& path, CNdPicDoc& doc);

// The project tree's picture services, on the open project's list.
bool PictureOpen(const UString& name);
void OpenPicture(const UString& name);
void ActivatePicture(const UString& name);
void DeletePicture(const UString& name);
void CopyActivePicture();

// Puts the picture list into every new project object from now on (after the hook that was
// installed before); returns that hook, which the caller puts back when it is done.
shell::PrjManagerHook InstallPicUIMgr();

}  // namespace nd::picedit
