/*
 * Manages a project's pictures in the editor. TPicUIMgr owns a list of TPicUI, and each TPicUI is
 * a picture document stored as "<name>.ndpic" in the project folder. The manager's LoadStore
 * persists the picture names and auto-open flags, and EditorState.XML records which editors were
 * open and which picture was active. A TPicUI opens an editor (controller, undo manager and host
 * page) on demand, writes back through SaveIfModified under the manager's ForceSave and
 * DiscardChanges flags, and calls Load() when its editor closes. Create, import, copy, delete and
 * variable-renaming operations go through the manager, usually ending with a project-file save and
 * a tree refresh.
 */
#include "nd/picedit/PicUI.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "nd/CNdParamItem.h"
#include "nd/CNdWindowControl.h"
#include "nd/DictMgr.h"
#include "nd/GraphicClasses.h"
#include "nd/GraphicServices.h"
#include "nd/GraphicStore.h"
#include "nd/ObjArFactory.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/picedit/PicEd.h"
#include "nd/picedit/UndoMgr.h"
#include "nd/alarms/AlarmMgr.h"
#include "nd/alarms/RecpMgr.h"
#include "nd/alarms/VarLogMgr.h"
#include "nd/script/app_script.h"
#include "nd/script/expchk.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/messages.h"
#include "nd/ui/msgbox.h"

namespace nd::picedit {

namespace {

// Format strings shown to the user through CrtFormat or ShowErrorFmt, each %s taking a name or
// path; kNameClash takes three: picture name, type name and element name.
constexpr const char16_t* kAskSave = u"\"%s\"画面已修改，是否要保存?";
constexpr const char16_t* kAskDelete = u"删除后不可撤销，请确认是否删除!";
constexpr const char16_t* kFileError = u"文件错误:[%s]";
constexpr const char16_t* kWriteFailed = u"写入文件失败:[%s]";
constexpr const char16_t* kNotRead = u"画面文件未能读入,不会被覆盖:[%s]";
constexpr const char16_t* kBadName = u"画面名称[%s]非法,已忽略";
constexpr const char16_t* kNameClash = u"画面: %s已经有一个(%s)\r名称为\"%s\", 不可重名!";
// Passed to MarkSaved after each successful save; what the number means to the undo list is up to
// TUndoMgr.
constexpr int kKeepAfterSave = 10;

// While g_host is null, PicHost() answers with g_defaultHost.
IPicEditorHost g_defaultHost;
IPicEditorHost* g_host = nullptr;

// Whole-identifier renaming of variables inside link expressions.
class RenameService final : public ScriptServices {
public:
    // Installed into Services().script by the manager's constructor only when no script service is
    // already set.
    UString ReplaceScriptVarName(const UString& text, const UString& oldName, const UString& newName) override {
        return script::ReplaceScriptVarName(text, oldName, newName);
    }
};
RenameService g_rename;

// Adds a trailing slash so file names can be appended directly: "prj" becomes "prj/", while "prj/"
// and "" come back unchanged, so PrjDir can still test for empty.
std::string FolderOf(const std::string& dir) {
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + "/";
}

}  // namespace

// Default new-picture dialog asks nothing. It picks a unique name and sizes the page to the
// project screen, using 800 or 600 for a missing project or a non-positive dimension; e.g.
// ScrWidth 1024 with ScrHeight 0 gives {0,0,1024,600}.
bool IPicEditorHost::AskNewPicture(bool, UString& name, NdRect& page) {
    name = shell::MakeUniqueName(u"画面1");
    const shell::TNdPrjClass* p = shell::CurPrj;
    page = NdRect{0, 0, p && p->BasicOpt.ScrWidth > 0 ? p->BasicOpt.ScrWidth : 800,
                  p && p->BasicOpt.ScrHeight > 0 ? p->BasicOpt.ScrHeight : 600};
    return true;
}

IPicEditorHost& PicHost() { return g_host ? *g_host : g_defaultHost; }
// Returns the previous host so a caller can restore it; nullptr switches back to the default host.
IPicEditorHost* SetPicHost(IPicEditorHost* host) {
    IPicEditorHost* old = g_host;
    g_host = host;
    return old;
}

// The archive format is chosen from the file's content. The result is false for an unopenable
// file, a missing "Pic" node or any std::exception, and in the last case doc may already be partly
// filled.
bool LoadPicDoc(const std::string& path, CNdPicDoc& doc) {
    try {
        auto ar = OpenObjArForRead(FromUtf8(path), ObjArByContent);
        if (!ar) return false;
        if (!ar->HasNode(u"Pic")) return false;
        ar->EnterNode(u"Pic");
        doc.LoadStore(*ar);
        ar->LeaveNode();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {
// Success is whatever Close reports; any exception while writing becomes false.
bool SaveDoc(const std::string& path, CNdPicDoc& doc, int mode) {
    try {
        auto ar = CreateObjArForWrite(FromUtf8(ResolveForCreate(path)), mode);
        ar->EnterNode(u"Pic");
        doc.LoadStore(*ar);
        ar->LeaveNode();
        return ar->Close();
    } catch (const std::exception&) {
        return false;
    }
}
}  // namespace

bool SavePicDocXml(const std::string& path, CNdPicDoc& doc) { return SaveDoc(path, doc, ObjArXml); }

// ---- TPicUI ----

TPicUI::TPicUI(TPicUIMgr& mgr, const UString& name) : mgr_(mgr), name_(name) {
    // Name is the document's fixed-size text field, kept in step with name_.
    CopyTextToBuffer(Name, name, kNameUnits);
}

// Closes with the save question, so unsaved edits can still be written before the object goes.
TPicUI::~TPicUI() {
    CloseEditor(true);
    names_.clear();
}

// The path always follows name_, so changing name_ changes which file Save writes; ApplyPicProps
// relies on this.
std::string TPicUI::GetFileName() const { return mgr_.PrjDir() + ToUtf8(name_) + ".ndpic"; }

// The file read is the one for name_; the argument only sets Name, before the load and again after
// it because loading overwrites the document's fields.
bool TPicUI::LoadFromFile(const UString& name) {
    CopyTextToBuffer(Name, name, kNameUnits);
    const std::string file = GetFileName();
    if (!FileExists(file)) return false;
    // Read into a scratch document first, so a file that cannot be read leaves this one as it is.
    {
        CNdPicDoc probe;
        if (!LoadPicDoc(file, probe)) {
            // Only a document that never held the file's content must be kept from writing over it.
            if (Picture.GetObjectCount() == 0 && !editorOpen_) unreadable_ = true;
            return false;
        }
    }
    // The document is reset to defaults before the real read, so fields the file lacks don't keep
    // earlier values.
    Picture.DeleteAll();
    Prop = CPicProp();
    Page = NdRect{};
    Interval = kNewInterval;
    const bool ok = LoadPicDoc(file, *this);
    CopyTextToBuffer(Name, name, kNameUnits);
    // A successful load lifts a write block left by an earlier failed probe.
    unreadable_ = !ok;
    return ok;
}

bool TPicUI::Save() {
    // Every write is refused for a picture whose file was never read, so that file is not replaced
    // by an empty picture.
    if (unreadable_) return false;
    return SaveDoc(GetFileName(), *this, ObjArByContent);
}

bool TPicUI::ExportXml(const std::string& path) const { return SavePicDocXml(path, const_cast<TPicUI&>(*this)); }

// With ForceSave, even an unchanged picture is written, and an editor is opened for it if needed.
// Otherwise only a modified picture is written, which implies an open editor. Returns true when
// nothing had to be written.
bool TPicUI::SaveIfModified() {
    const bool wasOpen = editorOpen_;
    if (mgr_.ForceSave) {
        // A picture that was never read has nothing of its own to write.
        if (unreadable_ && !wasOpen) return true;
        EnsureEditor();
    } else if (!IsModified()) {
        return true;
    }
    if (!editorOpen_) return true;
    // The name list is rebuilt just before writing so it matches what is saved.
    RebuildNameList();
    const bool ok = Save();
    if (ok) {
        // The undo manager records the save point and the explicit flag is cleared; SetModified(0)
        // also drops the "*" from the caption.
        undo_->MarkSaved(kKeepAfterSave);
        SetModified(0);
    } else {
        // The edits stay: the picture keeps its mark and its undo steps.
        shell::ShowErrorFmt(unreadable_ ? kNotRead : kWriteFailed, FromUtf8(GetFileName()));
    }
    // An editor opened only for this forced save is closed again without the question.
    if (mgr_.ForceSave && !wasOpen) CloseEditor(false);
    return ok;
}

void TPicUI::EnsureEditor() {
    if (!editorOpen_) OpenEditor();
}

// editorOpen_ is already true when the host builds the page, so IsModified and the caption see an
// open editor. Opening stays set for the whole setup.
void TPicUI::OpenEditor() {
    if (editorOpen_) return;
    Opening = true;
    picEd_ = std::make_unique<TPicEd>();
    picEd_->SetOwner(this);
    undo_ = std::make_unique<TUndoMgr>(this);
    editorOpen_ = true;
    page_ = PicHost().CreatePage(*this);
    if (page_) page_->LayoutPage();
    // -1 keeps modified_ as it is and only refreshes the caption.
    SetModified(-1);
    picEd_->Cancel();
    RepaintPicEd(picEd_.get());
    PicHost().RefreshTree();
    Opening = false;
}

// With ask set and no discard flag on the manager or project, a modified picture asks the kAskSave
// question, and Yes saves. Otherwise nothing is saved, and Load() runs on the document after
// teardown.
void TPicUI::CloseEditor(bool ask) {
    if (!editorOpen_) return;
    picEd_->DeactivateWinObject();
    const bool discard = mgr_.DiscardChanges || (shell::CurPrj && shell::CurPrj->DiscardChanges);
    if (ask && !discard && IsModified() && ui::AskYesNo(CrtFormat(kAskSave, name_.c_str()))) SaveIfModified();
    // Cleared before teardown, so IsModified reports false from here on.
    editorOpen_ = false;
    // The controller goes before the elements it refers to are replaced.
    picEd_->Cancel();
    page_.reset();
    undo_.reset();
    picEd_.reset();
    modified_ = false;
    Load();
    PicHost().RefreshTree();
}

void TPicUI::Activate() {
    if (page_) page_->Activate();
}

// A closed picture is never modified; an open one is if the undo manager says so or modified_ was
// set explicitly.
bool TPicUI::IsModified() const { return editorOpen_ && ((undo_ && undo_->IsModified()) || modified_); }

// 0 clears the flag, -1 leaves it, and any other value sets it. The caption gets a "*" while
// modified, e.g. "Main" shows as "Main*".
void TPicUI::SetModified(int value) {
    if (value != -1) modified_ = value != 0;
    if (page_) page_->SetCaption(IsModified() ? name_ + u"*" : name_);
}

// Holds name and type id for each element with a non-empty name; CheckObjNameInLists searches
// these lists for clashes.
void TPicUI::RebuildNameList() {
    names_.clear();
    for (CNdControl* el : Picture.Objects())
        if (el && el->GetName() && !el->GetName()->empty()) names_.push_back({*el->GetName(), el->GetTypeInfo().TypeId});
}

// Appends without checking for duplicates.
void TPicUI::AddNamedItem(const UString& name, int32_t typeId) { names_.push_back({name, typeId}); }

// When the name changes, the new one must pass GetNameError and not belong to another picture, or
// false is returned before anything is touched. A failed write restores the old name and returns
// false.
bool TPicUI::ApplyPicProps(const UString& newName) {
    if (page_) page_->LayoutPage();
    bool ok = true;
    if (newName != name_) {
        const UString error = shell::GetNameError(newName);
        if (!error.empty() || mgr_.FindByName(newName)) {
            ui::ShowError(error.empty() ? CrtFormat(kBadName, newName.c_str()) : error);
            return false;
        }
        // Taken before name_ changes, because GetFileName derives the path from name_.
        const std::string oldFile = GetFileName();
        const UString oldName = name_;
        name_ = newName;
        CopyTextToBuffer(Name, newName, kNameUnits);
        // The new file first; the old one goes only once the new one is there.
        ok = Save() && FileExists(GetFileName());
        if (!ok) {
            shell::ShowErrorFmt(kWriteFailed, FromUtf8(GetFileName()));
            name_ = oldName;
            CopyTextToBuffer(Name, oldName, kNameUnits);
        } else {
            // The project file is rewritten after the old file is removed; the save point is
            // marked because the new file holds the current state.
            std::remove(oldFile.c_str());
            mgr_.SaveProjectFile();
            if (undo_) undo_->MarkSaved(kKeepAfterSave);
            modified_ = false;
        }
        // Runs in both branches, so after a failed write the caption shows the old name again.
        SetModified(-1);
        PicHost().RefreshTree();
    }
    // Runs whether or not the name changed.
    FreeWinObjectImages();
    return ok;
}

// Each window element is either re-shown natively or has its cached snapshot dropped and its
// control window rebuilt.
void TPicUI::FreeWinObjectImages() {
    for (CNdControl* el : Picture.Objects()) {
        CNdWindowControl* w = el ? el->AsWindowControl() : nullptr;
        if (!w) continue;
        // Making the image builds a window of its own, which would replace the one shown
        // live; that one shows the change at once and is captured when it is hidden.
        if (w->IsNativeShownNow()) {
            w->ShowNativeWindow(false);
            w->ShowNativeWindow(true);
            continue;
        }
        w->DropSnapshot();
        w->CreateControlWindow();
    }
}

// The bitmap is the project screen size, or the page size if unset, plus 4 pixels each way; e.g. a
// 1024x768 screen gives 1028x772. A host grab of the form is used if available, otherwise the page
// is painted onto white. Window elements are then drawn from their images on top.
std::unique_ptr<draw::Bitmap> TPicUI::RenderBitmap() {
    // At least 1 pixel each way, so an empty or inverted Page still yields a valid bitmap.
    const int pw = std::max(1, Page.right - Page.left), ph = std::max(1, Page.bottom - Page.top);
    const shell::TNdPrjClass* p = shell::CurPrj;
    const int w = (p && p->BasicOpt.ScrWidth > 0 ? p->BasicOpt.ScrWidth : pw) + 4;
    const int h = (p && p->BasicOpt.ScrHeight > 0 ? p->BasicOpt.ScrHeight : ph) + 4;
    // The page panel lies 2 pixels in from the form's corner, at the picture's left and top.
    const int ox = Page.left + 2, oy = Page.top + 2;
    std::unique_ptr<draw::Bitmap> out;
    if (page_) {
        page_->LayoutPage();
        out = page_->GrabForm(w, h);
    }
    if (!out) {
        out = std::make_unique<draw::Bitmap>(w, h, draw::ColorRef(0xFFFFFF));
        // Only the low 24 bits of the background colour are used.
        draw::Bitmap shown(pw, ph, draw::ColorRef(Prop.BkColor) & 0xFFFFFF);
        // With an editor open the controller paints, including its own state; otherwise the
        // document draws itself.
        if (picEd_) {
            picEd_->Paint(shown);
        } else {
            auto dc = draw::OpenDC(shown);
            Picture.Draw(*dc);
        }
        draw::OpenDC(*out)->BitBlt(ox, oy, pw, ph, *draw::OpenDC(shown), 0, 0, draw::SRCCOPY);
    }
    auto dc = draw::OpenDC(*out);
    for (CNdControl* el : Picture.Objects()) {
        CNdWindowControl* win = el ? el->AsWindowControl() : nullptr;
        if (!win) continue;
        // A window shown live is captured as it is, not rebuilt.
        if (win->IsNativeShownNow() && !win->Snapshot) win->CaptureSnapshot();
        // Offsets follow the panel position, e.g. an element at (10,20) on a page with left and
        // top 0 lands at (12,22); elements without an image are left as painted.
        const draw::DC* image = win->IsNativeShownNow() ? win->Snapshot.get() : win->GetSnapshot();
        if (!image) continue;
        const NdRect r = win->GetIntRect();
        dc->BitBlt(ox + r.left, oy + r.top, r.right - r.left, r.bottom - r.top, *image, 0, 0, draw::SRCCOPY);
    }
    return out;
}

namespace {
// The project's language table as the elements register their texts.
class LanguageTable final : public LanguageRegistry {
public:
    explicit LanguageTable(shell::TLanguageMgr& lang) : lang_(lang) {}
    // Forwards with the arguments reordered to the manager's id, text, description.
    void RegisterString(const UString& description, const UString& text, int32_t& id) override {
        lang_.RegisterString(id, text, description);
    }

private:
    shell::TLanguageMgr& lang_;
};
}  // namespace

// Does nothing without a language manager. The title and each element's texts are registered
// between BeginUpdate and EndUpdate, each description starting with the owner label.
// Services().language points at the table only during the element loop, so elements register into
// this project's manager.
void TPicUI::CollectLangStrings() {
    shell::TLanguageMgr* lang = shell::LanguageMgr;
    if (!lang) return;
    const UString owner = u"(画面):" + name_;
    lang->BeginUpdate();
    lang->RegisterString(Prop.TitleSID, Prop.Title, owner + u":标题栏");
    LanguageTable table(*lang);
    LanguageRegistry* prev = Services().language;
    Services().language = &table;
    for (CNdControl* el : Picture.Objects())
        if (el) el->RegisterLangTexts(owner);
    Services().language = prev;
    lang->EndUpdate();
}

// Counts the parameter items and groups whose Regenerate returns non-zero; with none, nothing is
// saved. Returns that count.
int TPicUI::RebuildParamControls() {
    int n = 0;
    for (CNdControl* el : Picture.Objects()) {
        if (auto* item = dynamic_cast<CNdParamItem*>(el)) n += item->Regenerate() != 0;
        else if (auto* group = dynamic_cast<CNdParamUnion*>(el)) n += group->Regenerate() != 0;
    }
    if (n == 0) return 0;
    // A closed picture has no undo list to mark: its regenerated document is written as it is.
    if (editorOpen_) {
        SetModified(1);
        SaveIfModified();
    } else if (!Save()) {
        shell::ShowErrorFmt(unreadable_ ? kNotRead : kWriteFailed, FromUtf8(GetFileName()));
    }
    return n;
}

// ---- TPicUIMgr ----

TPicUIMgr::TPicUIMgr(std::string prjDir) : prjDir_(FolderOf(prjDir)) {
    // Only fills an empty slot; the destructor clears the slot only if it still holds this
    // service.
    if (!Services().script) Services().script = &g_rename;
}

TPicUIMgr::~TPicUIMgr() {
    CloseAll();
    if (Services().script == &g_rename) Services().script = nullptr;
}

// A folder given to the constructor wins; otherwise the current project's folder, or empty with no
// project.
std::string TPicUIMgr::PrjDir() const {
    if (!prjDir_.empty()) return prjDir_;
    return shell::CurPrj ? FolderOf(shell::CurPrj->PrjDir) : std::string();
}

void TPicUIMgr::Add(std::unique_ptr<TPicUI> pic) { pics_.push_back(std::move(pic)); }

// Negative or out-of-range indexes give null.
TPicUI* TPicUIMgr::GetItem(int index) const {
    return index >= 0 && size_t(index) < pics_.size() ? pics_[size_t(index)].get() : nullptr;
}

TPicUI* TPicUIMgr::FindByName(UStringView name) const {
    for (const auto& p : pics_)
        if (p->PicName() == name) return p.get();
    return nullptr;
}

int TPicUIMgr::IndexOf(const TPicUI* pic) const {
    for (size_t i = 0; i < pics_.size(); ++i)
        if (pics_[i].get() == pic) return int(i);
    return -1;
}

bool TPicUIMgr::AnyModified() const {
    for (const auto& p : pics_)
        if (p->IsModified()) return true;
    return false;
}

void TPicUIMgr::SetRunAutoOpen(int index, bool on) {
    if (TPicUI* p = GetItem(index)) p->RunAutoOpen = on;
}

bool TPicUIMgr::RunAutoOpen(int index) const {
    const TPicUI* p = GetItem(index);
    return p && p->RunAutoOpen;
}

// Storing writes PicCount and one numbered "Pic" node per picture. Loading replaces the list,
// stops at the first missing node, and warns about and skips invalid or repeated names, so the
// list can end up shorter than PicCount. Documents are not read here; LoadPictures does that.
void TPicUIMgr::LoadStore(CNdObjAr& ar) {
    if (ar.IsStoring()) {
        ar.WriteInt(u"PicCount", int(pics_.size()));
        for (size_t i = 0; i < pics_.size(); ++i) {
            ar.EnterNode(NumberedKey(u"Pic", int(i)));
            ar.WriteString(u"Name", pics_[i]->PicName());
            ar.WriteInt(u"RunAutoOpen", pics_[i]->RunAutoOpen ? 1 : 0);
            ar.LeaveNode();
        }
        return;
    }
    pics_.clear();
    const int32_t count = ReadCount(ar, u"PicCount", 0, false);
    for (int32_t i = 0; i < count; ++i) {
        const UString node = NumberedKey(u"Pic", i);
        if (!ar.HasNode(node)) break;
        ar.EnterNode(node);
        const UString name = ar.ReadString(u"Name", u"");
        const bool autoOpen = ar.ReadInt(u"RunAutoOpen", 0) != 0;
        ar.LeaveNode();
        // The name becomes a file name: what a new name may not be is refused here too.
        if (!shell::GetNameError(name).empty() || FindByName(name)) {
            shell::ShowWarningFmt(kBadName, name);
            continue;
        }
        auto pic = std::make_unique<TPicUI>(*this, name);
        pic->RunAutoOpen = autoOpen;
        pics_.push_back(std::move(pic));
    }
}

// Installs this manager as the picture name source once, keeping the previous sources for CloseAll
// to restore. Each picture is loaded; a failure is reported and deletion offered. Editors marked
// in the editor state are then reopened. Always returns true.
bool TPicUIMgr::LoadPictures() {
    Loading = true;
    RegisterGraphicClasses();
    if (!namesInstalled_) {
        prevNames_ = shell::GetNameSources();
        shell::NameSources src = prevNames_;
        src.pictures = this;
        shell::SetNameSources(src);
        namesInstalled_ = true;
    }
    for (size_t i = 0; i < pics_.size();) {
        TPicUI* p = pics_[i].get();
        if (p->Load()) {
            p->RebuildNameList();
            ++i;
            continue;
        }
        shell::ShowErrorFmt(kFileError, p->PicName());
        // A successful DeletePic erases the entry, so i already points at the next picture; a
        // refusal keeps it and moves on.
        if (!DeletePic(p)) ++i;
    }
    ReadEditorState();
    for (auto& p : pics_)
        if (p->Reopen) p->EnsureEditor();
    // Page 1 is always shown. Page 0 is shown too when no picture was last active; otherwise that
    // picture is activated if its editor reopened.
    PicHost().ShowFixedPage(1);
    if (LastActive.empty()) {
        PicHost().ShowFixedPage(0);
    } else if (TPicUI* p = FindByName(LastActive); p && p->IsEditorOpen()) {
        p->Activate();
    }
    Loading = false;
    PicHost().RefreshTree();
    return true;
}

// Reading stops at the first missing node or at a name that is not a current picture, so later
// entries are ignored. Any exception ends reading silently, keeping what was read; pictures not
// reached keep their Reopen value.
void TPicUIMgr::ReadEditorState() {
    LastActive.clear();
    const std::string path = PrjDir() + "EditorState.XML";
    if (!FileExists(path)) return;
    try {
        auto ar = OpenObjArForRead(FromUtf8(path), ObjArByContent);
        if (!ar || !ar->HasNode(u"EditorState")) return;
        ar->EnterNode(u"EditorState");
        LastActive = ar->ReadString(u"LastActived", u"");
        const int n = ar->ReadInt(u"PicCount", 0);
        for (int i = 0; i < n; ++i) {
            const UString node = NumberedKey(u"Pic", i);
            if (!ar->HasNode(node)) break;
            ar->EnterNode(node);
            const UString name = ar->ReadString(u"Name", u"");
            const int lastOpen = ar->ReadInt(u"LastOpen", 0);
            ar->LeaveNode();
            TPicUI* p = name.empty() ? nullptr : FindByName(name);
            if (!p) break;
            p->Reopen = lastOpen != 0;
        }
        ar->LeaveNode();
    } catch (const std::exception&) {
    }
}

void TPicUIMgr::SaveEditorState() {
    const std::string dir = PrjDir();
    // Without a project folder there is nowhere to write, so nothing is saved.
    if (dir.empty()) return;
    try {
        auto ar = CreateObjArForWrite(FromUtf8(ResolveForCreate(dir + "EditorState.XML")), ObjArXml);
        ar->EnterNode(u"EditorState");
        // Omitted when no picture of this manager is active, which ReadEditorState then reads as
        // empty.
        if (const TPicUI* a = ActivePicture()) ar->WriteString(u"LastActived", a->PicName());
        ar->WriteInt(u"PicCount", int(pics_.size()));
        for (size_t i = 0; i < pics_.size(); ++i) {
            ar->EnterNode(NumberedKey(u"Pic", int(i)));
            ar->WriteString(u"Name", pics_[i]->PicName());
            ar->WriteInt(u"LastOpen", pics_[i]->IsEditorOpen() ? 1 : 0);
            ar->LeaveNode();
        }
        ar->LeaveNode();
        ar->Close();
    } catch (const std::exception&) {
    }
}

// State is saved before the editors close, so LastOpen still reflects them. Each close asks the
// save question unless DiscardChanges is set. The name source is handed back only if it still
// points at this manager.
void TPicUIMgr::CloseAll() {
    Loading = true;
    if (!pics_.empty()) SaveEditorState();
    for (auto& p : pics_) p->CloseEditor(true);
    pics_.clear();
    PicHost().RefreshTree();
    if (namesInstalled_) {
        shell::NameSources src = shell::GetNameSources();
        if (src.pictures == this) src.pictures = prevNames_.pictures;
        shell::SetNameSources(src);
        namesInstalled_ = false;
    }
}

// The discard flag holds only for this close and is cleared afterwards.
bool TPicUIMgr::Close(bool discard) {
    DiscardChanges = discard;
    CloseAll();
    DiscardChanges = false;
    return true;
}

bool TPicUIMgr::SaveAllPictures() {
    bool ok = true;
    // Every picture is attempted even after a failure; ok comes last so the call is never skipped.
    for (auto& p : pics_) ok = p->SaveIfModified() && ok;
    return ok;
}

bool TPicUIMgr::SaveProjectFile() {
    shell::TNdPrjClass* prj = shell::CurPrj;
    // Only the project owning this manager is saved; with no such project the result counts as
    // success.
    if (!prj || &prj->Pictures() != this) return true;
    return prj->SavePrjFile();
}

bool TPicUIMgr::SaveAll() {
    bool ok = SaveAllPictures();
    ok = SaveProjectFile() && ok;
    shell::TNdPrjClass* prj = shell::CurPrj;
    // For the owning project, four more slots are saved, each attempted whatever the earlier
    // results.
    if (prj && &prj->Pictures() == this)
        for (int slot : {shell::psDevices, shell::psDict, shell::psIOCfg, shell::psAlmGroups})
            ok = prj->Slot(slot).Save() && ok;
    return ok;
}

// The host supplies name and page, and the name is checked as on rename. After default properties,
// the editor opens and a forced save writes the file at once. The editor stays open because it was
// open before the save. ForceSave is then restored.
TPicUI* TPicUIMgr::NewPicture(bool mandatory) {
    UString name;
    NdRect page{};
    if (!PicHost().AskNewPicture(mandatory, name, page)) return nullptr;
    const UString error = shell::GetNameError(name);
    if (!error.empty() || FindByName(name)) {
        ui::ShowError(error.empty() ? CrtFormat(kBadName, name.c_str()) : error);
        return nullptr;
    }
    auto owned = std::make_unique<TPicUI>(*this, name);
    TPicUI* pic = owned.get();
    pic->SetInfo(name, u"", page);
    pic->Prop.BkColor = 0xE0E0E0;
    pic->Prop.BdFromColor = 0xE0E0E0;
    pic->Prop.Style = PIC_Overlay;
    pic->Prop.TitleSID = 0;
    pics_.push_back(std::move(owned));
    pic->OpenEditor();
    const bool force = ForceSave;
    ForceSave = true;
    pic->SaveIfModified();
    ForceSave = force;
    pic->Activate();
    SaveProjectFile();
    PicHost().RefreshTree();
    return pic;
}

// A non-zero tag makes the new picture mandatory.
bool TPicUIMgr::NewPic(int tag) { return NewPicture(tag != 0) != nullptr; }

// Returns false for a picture not in this list or when the user cancels. The entry leaves the list
// before its file is removed; only a file that resolves to an existing path is deleted.
bool TPicUIMgr::DeletePic(TPicUI* pic) {
    const int i = IndexOf(pic);
    if (i < 0) return false;
    if (!ui::AskOkCancel(kAskDelete)) return false;
    // Closed without the question first: a Yes would write back the file being deleted.
    pic->CloseEditor(false);
    const std::string file = pic->GetFileName();
    std::unique_ptr<TPicUI> owned = std::move(pics_[size_t(i)]);
    pics_.erase(pics_.begin() + i);
    if (auto real = ResolveExisting(file)) std::remove(real->c_str());
    // Its destructor finds the editor already closed, so it asks nothing.
    owned.reset();
    SaveProjectFile();
    PicHost().RefreshTree();
    return true;
}

// The stem drops the directory and the last extension, e.g. "/data/Main.ndpic" gives "Main". A
// leading dot is kept because the dot must lie past position 0. On a failed read the new object is
// discarded and null returned.
TPicUI* TPicUIMgr::ImportPic(const std::string& path) {
    std::string stem = NormalizeSeparators(path);
    if (const size_t slash = stem.rfind('/'); slash != std::string::npos) stem.erase(0, slash + 1);
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.erase(dot);
    const UString base = FromUtf8(stem);
    if (const UString error = shell::GetNameError(base); !error.empty() || base == u"." || base == u"..") {
        ui::ShowError(error.empty() ? CrtFormat(kBadName, base.c_str()) : error);
        return nullptr;
    }
    UString name = shell::MakeUniqueName(base);
    while (FindByName(name)) name = shell::MakeUniqueName(shell::IncNameNumber(name));
    auto owned = std::make_unique<TPicUI>(*this, name);
    if (!LoadPicDoc(path, *owned)) return nullptr;
    TPicUI* pic = owned.get();
    // Loading overwrote Name with the file's value, so the chosen name is put back.
    CopyTextToBuffer(pic->Name, name, CNdPicDoc::kNameUnits);
    // Done before the picture joins the list.
    MakeElementNamesUnique(*pic);
    pics_.push_back(std::move(owned));
    pic->OpenEditor();
    pic->SetModified(1);
    pic->RebuildNameList();
    // Written at once under its new name, since the editor open and the mark are set.
    pic->SaveIfModified();
    pic->Activate();
    SaveProjectFile();
    PicHost().RefreshTree();
    return pic;
}

// Each named element gets the MakeUniqueName form of its name, bumped until no earlier element of
// this picture and no element of another picture has it. Every check scans all other pictures'
// elements.
void TPicUIMgr::MakeElementNamesUnique(TPicUI& pic) const {
    auto takenElsewhere = [&](const UString& n) {
        for (const auto& p : pics_) {
            if (p.get() == &pic) continue;
            for (CNdControl* el : p->Picture.Objects())
                if (el && el->GetName() && *el->GetName() == n) return true;
        }
        return false;
    };
    // Names given earlier in the same picture count as taken, as do those of every other picture.
    std::set<UString> given;
    for (CNdControl* el : pic.Picture.Objects()) {
        if (!el || !el->GetName() || el->GetName()->empty()) continue;
        const UString old = *el->GetName();
        UString n = shell::MakeUniqueName(old);
        while (given.count(n) || takenElsewhere(n)) n = shell::MakeUniqueName(shell::IncNameNumber(n));
        if (n != old) el->SetName(n);
        given.insert(n);
    }
}

// The copy starts as an import of the source's saved file. CopyFromPicture then brings in the
// source's in-memory elements, so unsaved edits are included. A source whose file was never read
// is refused.
TPicUI* TPicUIMgr::CopyActivePicture() {
    TPicUI* src = ActivePicture();
    if (!src || src->Unreadable()) return nullptr;
    TPicUI* copy = ImportPic(src->GetFileName());
    if (!copy) return nullptr;
    copy->Picture.CopyFromPicture(src->Picture);
    // The copies bear the source's names; names stay unique across the project.
    MakeElementNamesUnique(*copy);
    copy->SetModified(1);
    copy->RebuildNameList();
    copy->SaveIfModified();
    RepaintPicEd(copy->Editor());
    return copy;
}

// Matches PicName first, then GetName.
TPicUI* TPicUIMgr::FindForTree(UStringView name) const {
    if (TPicUI* p = FindByName(name)) return p;
    for (const auto& p : pics_)
        if (p->GetName() == name) return p.get();
    return nullptr;
}

bool PictureOpen(const UString& name) {
    TPicUIMgr* m = CurPicUIMgr();
    TPicUI* p = m ? m->FindForTree(name) : nullptr;
    return p && p->IsEditorOpen();
}

void OpenPicture(const UString& name) {
    TPicUIMgr* m = CurPicUIMgr();
    if (TPicUI* p = m ? m->FindForTree(name) : nullptr) {
        p->EnsureEditor();
        p->Activate();
    }
}

void ActivatePicture(const UString& name) {
    TPicUIMgr* m = CurPicUIMgr();
    if (TPicUI* p = m ? m->FindForTree(name) : nullptr; p && p->IsEditorOpen()) p->Activate();
}

void DeletePicture(const UString& name) {
    TPicUIMgr* m = CurPicUIMgr();
    if (TPicUI* p = m ? m->FindForTree(name) : nullptr) m->DeletePic(p);
}

void CopyActivePicture() {
    // Also reports failure when there is no active picture.
    if (TPicUIMgr* m = CurPicUIMgr(); m && !m->CopyActivePicture()) ui::ShowError(u"操作失败");
}

// Returns 0 for an unknown picture or an element that could not be selected, else 1. Id 0 shows
// the picture's properties instead. The Nav fields are set only while the selection or properties
// call runs.
int TPicUIMgr::GotoElement(const UString& picName, int32_t elementId, int32_t linkKind, int32_t page) {
    TPicUI* p = FindByName(picName);
    if (!p) return 0;
    p->EnsureEditor();
    p->Activate();
    p->Editor()->Cancel();
    NavActive = true;
    NavLinkKind = linkKind;
    NavPage = page;
    int r = 1;
    if (elementId != 0) r = p->Editor()->SelectByCID(elementId) ? 1 : 0;
    else p->Editor()->ShowPicProperties();
    NavActive = false;
    return r;
}

// First match across pictures in list order; 0 when none. Unlike CheckObjNameInLists, it reads the
// elements directly rather than the rebuilt name lists.
int32_t TPicUIMgr::FindObjTypeByName(UStringView name) const {
    for (const auto& p : pics_)
        for (CNdControl* el : p->Picture.Objects())
            if (el && el->GetName() && *el->GetName() == name) return el->GetTypeInfo().TypeId;
    return 0;
}

// Reports only the first clash and returns its type id; 0 means the name is free.
int32_t TPicUIMgr::CheckObjNameInLists(UStringView name) const {
    for (const auto& p : pics_)
        for (const TNamedItem& it : p->NamedItems())
            if (it.Name == name) {
                ui::ShowError(CrtFormat(kNameClash, p->PicName().c_str(), GetTypeNameById(it.TypeId).c_str(),
                                        UString(name).c_str()));
                return it.TypeId;
            }
    return 0;
}

int TPicUIMgr::ReplaceVarInPic(TPicUI& pic, const UString& oldName, const UString& newName) {
    return pic.ReplaceVarName(oldName, newName);
}

// Closed pictures are saved after the replacement whatever their count, and open ones are marked
// only when something changed. The script, log, recipe and alarm managers then take part if
// present with the expected types. Returns the sum of all counts.
int TPicUIMgr::ReplaceVarInAll(const UString& oldName, const UString& newName) {
    int total = 0;
    for (auto& p : pics_) {
        if (p->Unreadable()) continue;
        const int n = ReplaceVarInPic(*p, oldName, newName);
        if (!p->IsEditorOpen()) {
            if (!p->Save()) shell::ShowErrorFmt(kWriteFailed, FromUtf8(p->GetFileName()));
        } else if (n > 0) {
            p->SetModified(1);
        }
        total += n;
    }
    if (auto* scripts = dynamic_cast<script::TAppScriptMgr*>(shell::AppScriptMgr))
        total += scripts->RenameVar(oldName, newName);
    if (auto* records = dynamic_cast<alarms::TVarLogMgr*>(shell::VarLogMgr)) total += records->ReplaceVar(oldName, newName);
    if (auto* recipes = dynamic_cast<alarms::TRecpMgr*>(shell::RecpMgr)) total += recipes->ReplaceVar(oldName, newName);
    if (auto* alarms = dynamic_cast<alarms::TAlarmMgr*>(shell::AlarmMgr)) total += alarms->ReplaceVar(oldName, newName);
    return total;
}

int TPicUIMgr::RenameVarEverywhere(const UString& oldName, const UString& newName) {
    const int n = ReplaceVarInAll(oldName, newName);
    if (shell::DictMgr)
        if (DictVar* v = shell::DictMgr->FindItem(oldName)) shell::DictMgr->RenameItem(*v, newName);
    SaveAll();
    return n;
}

// Scope 0 is the active selection and 1 the whole active picture. Scope 2 covers all open
// pictures, while 3 also saves closed pictures that changed. Scope 4 reaches every picture and
// other manager, then saves all. Any other scope returns 0.
int TPicUIMgr::ReplaceVar(int scope, const UString& oldName, const UString& newName) {
    switch (scope) {
        case 0:
        case 1: {
            TPicUI* a = ActivePicture();
            if (!a || !a->Editor()) return 0;
            const int n = scope == 0 ? a->Editor()->ReplaceVarInSelection(oldName, newName)
                                     : a->Editor()->ReplaceVarInPicture(oldName, newName);
            if (n > 0) a->SetModified(1);
            return n;
        }
        case 2:
        case 3: {
            int total = 0;
            for (auto& p : pics_) {
                if (p->Unreadable() || (scope == 2 && !p->IsEditorOpen())) continue;
                const int n = ReplaceVarInPic(*p, oldName, newName);
                if (n > 0) {
                    if (p->IsEditorOpen()) p->SetModified(1);
                    else if (!p->Save()) shell::ShowErrorFmt(kWriteFailed, FromUtf8(p->GetFileName()));
                }
                total += n;
            }
            return total;
        }
        case 4: {
            const int n = ReplaceVarInAll(oldName, newName);
            SaveAll();
            return n;
        }
        default: return 0;
    }
}

TPicUI* TPicUIMgr::ActivePicture() const {
    TPicUI* a = PicHost().ActivePicture();
    // A host picture belonging to another manager counts as none.
    return a && IndexOf(a) >= 0 ? a : nullptr;
}

// Null when the project's picture slot is not a TPicUIMgr.
TPicUIMgr* CurPicUIMgr() { return dynamic_cast<TPicUIMgr*>(shell::PicUIMgr); }

void DeactivateActiveWinObject() {
    TPicUIMgr* m = CurPicUIMgr();
    if (TPicUI* act = m ? m->ActivePicture() : nullptr; act && act->Editor()) act->Editor()->DeactivateWinObject();
}

shell::PrjManagerHook InstallPicUIMgr() {
    // The hook first calls the one installed before it, then puts a fresh TPicUIMgr into the
    // project's picture slot. prev is shared so the lambda can see the earlier hook, stored only
    // after SetPrjManagerHook returns; that earlier hook is returned.
    auto prev = std::make_shared<shell::PrjManagerHook>();
    *prev = shell::SetPrjManagerHook([prev](shell::TNdPrjClass& prj) {
        if (*prev) (*prev)(prj);
        prj.ReplaceSlot(shell::psPictures, std::make_unique<TPicUIMgr>());
    });
    return *prev;
}

}  // namespace nd::picedit
