/*
 * Installs the editor's project tree, compile dialog, about box, print and options commands by
 * placing an EditorDialogs object in front of whatever project host, command provider,
 * language-editor opener and project-manager hook were installed before. It keeps each earlier one
 * and restores it on destruction. Host calls it does not handle go on to the earlier host. Tree
 * requests go to EditorTreeServices, which sends them to the group managers, main window actions,
 * script manager, alarm and record forms and picture editor. Each opened project gets a
 * ProjectScripts in its script slot through the hook. MainCompileTarget copies the compile
 * dialog's output into the main window's panels.
 */
#include "EditorDialogs.h"
#include "DataFormsWiring.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "TfrmAbout.h"
#include "TfrmCompileDlg.h"
#include "DataPages.h"
#include "TfrmGetVarName.h"
#include "TfrmMain.h"
#include "TfrmPrjMgr.h"
#include "TfrmPrjOpt.h"
#include "TfrmLangStrMgr.h"
#include "TfrmPrjPrint.h"
#include "nd/DictMgr.h"
#include "nd/alarms/forms/RecpHook.h"
#include "nd/GroupMgr.h"
#include "nd/alarms/AlarmEditorActions.h"
#include "nd/alarms/AlmSMS.h"
#include "nd/maker/MainCommands.h"
#include "nd/maker/Services.h"
#include "nd/picedit/PicUI.h"
#include "nd/script/gui/script_forms.h"
#include "nd/script/run/schd_bridge.h"
#include "nd/shell/EditorIni.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"
#include "nd/shell/names.h"
#include "nd/shell/routines.h"
#include "nd/ui/qtext.h"

namespace nd::dialogs {

namespace {

// Null when the global script manager is absent or is not a TAppScriptMgr, so every script service
// below then does nothing.
script::TAppScriptMgr* Scripts() { return dynamic_cast<script::TAppScriptMgr*>(shell::AppScriptMgr); }
// Turns tree node data back into the script item pointer that ScriptTreeBranch stored; the data
// must come from a node that carries an item, not a folder kind.
script::CNdAppScrptItem* ScriptItem(intptr_t data) { return reinterpret_cast<script::CNdAppScrptItem*>(data); }

// The script branch of the tree: folders carry their kind, scripts their item.
class ScriptTreeBranch final : public script::AppScriptTree {
public:
    // Rebuilds the script branch from scratch, deleting the old children first so repeated calls
    // do not pile up nodes; without the tree window or the branch node nothing happens.
    void ShowSystemScripts(const std::vector<script::AppScriptTreeNode>& nodes) override {
        QTreeWidgetItem* b = frmPrjMgr ? frmPrjMgr->FindPrjTreeNode(pbScripts) : nullptr;
        if (!b) return;
        for (QTreeWidgetItem* c : b->takeChildren()) delete c;
        Add(b, nodes);
        b->setExpanded(true);
    }

private:
    // Only reached from ShowSystemScripts after frmPrjMgr was checked, so the tree window exists
    // here.
    static void Add(QTreeWidgetItem* parent, const std::vector<script::AppScriptTreeNode>& nodes) {
        for (const auto& n : nodes) {
            // One intptr_t slot holds either the item pointer (scripts) or the folder's Kind
            // (folders), whichever the node has.
            const intptr_t data = n.Item ? intptr_t(n.Item) : intptr_t(n.Kind);
            // Depth first: each node's children are added under the tree node just created for it.
            Add(frmPrjMgr->AddNode(parent, ui::ToQ(n.Text), n.Image, data), n.Children);
        }
    }
};

// The project's system scripts: the folder and dictionary are known only once the
// project is opening, so they are taken at load; the manager names scripts for the
// project's name check while it is loaded.
class ProjectScripts final : public script::TAppScriptMgr {
public:
    // forms_ is built from self_, which is declared before it and so is already set. The context
    // gets its form UI, tree branch, compiler and security-group check once, for the manager's
    // whole life.
    explicit ProjectScripts(shell::TNdPrjClass& prj) : prj_(prj), forms_(self_) {
        script::AppScriptContext& c = Context();
        c.Ui = &forms_;
        c.Tree = &tree_;
        c.Compiler = &prj.Compiler();
        c.SecurityGroupExists = [](int32_t id) { return alarms::forms::SecurityGroupExists(id); };
    }
    // Withdraws the name-source registration so the name check never holds a pointer to a
    // destroyed manager.
    ~ProjectScripts() override { Unregister(); }
    // Folder and dictionary are read here, not in the constructor, because they only exist once
    // the project is opening. The name sources are read, changed in the scripts field only, and
    // written back, so the other sources are kept.
    bool Load() override {
        script::AppScriptContext& c = Context();
        c.ProjectFolder = prj_.PrjDir;
        c.Dict = shell::DictMgr ? &shell::DictMgr->AsScriptDictionary() : nullptr;
        script::FormsContext().Dict = c.Dict;
        script::FormsContext().DictMgr = shell::DictMgr;
        script::FormsContext().VarGroups = shell::VarGroupMgr;
        shell::NameSources src = shell::GetNameSources();
        src.scripts = this;
        shell::SetNameSources(src);
        return TAppScriptMgr::Load();
    }
    // The base clears the scripts first, then the registration is withdrawn, so the name check
    // stops asking this manager.
    void Clear() override {
        TAppScriptMgr::Clear();
        Unregister();
    }

private:
    // Withdraws only what is still this manager's: the scripts source if it still points here, and
    // the forms context only if its dictionary is still the one this manager set.
    void Unregister() {
        shell::NameSources src = shell::GetNameSources();
        // Another manager may have registered since; its entry must not be removed.
        if (src.scripts != this) return;
        src.scripts = nullptr;
        shell::SetNameSources(src);
        // The forms context's dictionary, dictionary manager and variable groups were set together
        // in Load, so they are cleared together.
        if (script::FormsContext().Dict == Context().Dict) {
            script::FormsContext().Dict = nullptr;
            script::FormsContext().DictMgr = nullptr;
            script::FormsContext().VarGroups = nullptr;
        }
    }
    shell::TNdPrjClass& prj_;
    // Must stay declared before forms_, which is built from it.
    script::TAppScriptMgr* self_ = this;
    script::AppScriptForms forms_;
    ScriptTreeBranch tree_;
};

// The script forms' settings (the dictionary grid's layout, the highlighter) in the
// editor's settings file; a layout that cannot be written is not worth an error.
class ScriptFormSettings final : public script::CompileSettings {
public:
    // Reads from and writes to the editor's settings file under the section and key given; `d` is
    // returned when the key is absent.
    UString ReadString(UStringView s, UStringView k, UStringView d) override { return shell::EditorIni().ReadString(s, k, d); }
    void WriteString(UStringView s, UStringView k, UStringView v) override { shell::EditorIni().WriteString(s, k, v); }
    // Does nothing: writes go straight to EditorIni here, so nothing is held back to flush.
    void Flush() override {}
};

// The managers the editor has now: the group trees of the data layer and the main
// window's actions; the others keep the services' defaults until their issues land.
class EditorTreeServices : public IPrjTreeServices {
public:
    // Requests without an override here keep IPrjTreeServices' own behaviour.
    explicit EditorTreeServices(maker::TfrmMain& m) : main_(m) {}
    void RunMainAction(std::string_view name) override {
        // The view is copied to a std::string for a terminated name. An unknown or disabled action
        // is ignored without error.
        if (QAction* a = main_.Action(std::string(name).c_str()); a && a->isEnabled()) a->trigger();
    }
    // The four group calls share NewIn, Rename and Delete, so variable and alarm groups behave
    // alike.
    bool NewVarGroup(const UString& parent, const UString& name) override {
        return NewIn(shell::VarGroupMgr, parent, name);
    }
    bool RenameVarGroup(const UString& old, const UString& name) override { return Rename(shell::VarGroupMgr, old, name); }
    bool DeleteVarGroup(const UString& name) override { return Delete(shell::VarGroupMgr, name); }
    bool NewAlmGroup(const UString& parent, const UString& name) override {
        return NewIn(shell::AlmGroupMgr, parent, name);
    }
    bool RenameAlmGroup(const UString& old, const UString& name) override { return Rename(shell::AlmGroupMgr, old, name); }
    bool DeleteAlmGroup(const UString& name) override { return Delete(shell::AlmGroupMgr, name); }
    void ShowDictPage() override { main_.SelectNavLink(0); }
    UString DictGroupFilter() override { return dictFilter_; }
    // The filter is stored, passed to the printed dictionary and, when the pages are set, applied
    // to the dictionary grid.
    void SetDictGroupFilter(const UString& g) override {
        dictFilter_ = g;
        SetPrintedDictFilter(g);
        if (pages) pages->SetDictGroupFilter(g);
    }
    void ShowIOVarPage() override { main_.ShowIOVarPage(); }
    void ShowLangEditor() override {
        if (shell::CurPrj) shell::CurPrj->Languages().ShowEditor();
    }
    // The language manager's editor window.
    bool OpenLangEditor(shell::TLanguageMgr& mgr) {
        if (!langForm_) {
            langForm_ = new TfrmLangStrMgr(&main_);
            // Opens the project options at the multi-language page, and only while a project is
            // open.
            langForm_->EditLangSettings = [] {
                if (shell::CurPrj) PrjOptDialog().ShowPrjOptions(*shell::CurPrj, ppMultiLang);
            };
        }
        return langForm_->ShowEditor(mgr) == QDialog::Accepted;
    }
    // Without an open project the options are not shown.
    void ShowOptions(int page) override {
        if (shell::CurPrj) PrjOptDialog().ShowPrjOptions(*shell::CurPrj, page);
    }
    // Each script call does nothing when there is no script manager.
    void EditScriptCode(intptr_t item) override {
        if (auto* m = Scripts()) m->EditScriptCode(ScriptItem(item));
    }
    void EditScriptProps(intptr_t item) override {
        if (auto* m = Scripts()) m->EditScriptProps(ScriptItem(item));
    }
    void NewScript(int kind) override {
        if (auto* m = Scripts()) m->NewScript(kind);
    }
    void DeleteScript(intptr_t item) override {
        if (auto* m = Scripts()) m->DeleteScript(ScriptItem(item));
    }
    // A zero item gives an empty string; any other value is taken as a script item pointer.
    UString ScriptCode(intptr_t item) override { return item ? ScriptItem(item)->GetExpression() : UString(); }
    // Ports and devices (DataFormsWiring).
    void NewPortWizard() override { TreeNewPortWizard(); }
    void AddDevice(intptr_t port) override { TreeAddDevice(port); }
    intptr_t PortOfDevice(intptr_t device) override { return TreePortOfDevice(device); }
    void DeletePort(intptr_t port) override { TreeDeletePort(port); }
    void DeleteDevice(intptr_t device) override { TreeDeleteDevice(device); }
    void EditPort(intptr_t port) override { TreeEditPort(port); }
    void EditDevice(intptr_t device) override { TreeEditDevice(device); }
    // Dictionary and IO pages: the IO grid's device filter.
    UString DeviceFilter() override { return pages ? pages->DeviceFilter() : UString(); }
    void SetDeviceFilter(const UString& d) override {
        if (pages) pages->SetDeviceFilter(d);
    }
    // Points at EditorDialogs' own DataPages, which outlives these services because it is declared
    // before them.
    DataPages* pages = nullptr;
    // Alarms and non-linear tables.
    void NewAlarm() override { alarms::RunAction(alarms::EditorActions().NewAlarm); }
    void EditSelectedAlarm() override { alarms::RunAction(alarms::EditorActions().EditSelectedAlarm); }
    void DuplicateSelectedAlarm() override { alarms::RunAction(alarms::EditorActions().DuplicateSelectedAlarm); }
    void NewAlarmFromDictRow() override { alarms::RunAction(alarms::EditorActions().NewAlarmFromDictRow); }
    void DeleteSelectedAlarm() override { alarms::RunAction(alarms::EditorActions().DeleteSelectedAlarm); }
    // The selected alarm's name is whatever the alarm editor's action returns through RunAction.
    UString SelectedAlarmName() override { return alarms::RunAction(alarms::EditorActions().SelectedAlarmName); }
    void FillAlarmGrid() override { alarms::RunAction(alarms::EditorActions().FillAlarmGrid); }
    void ShowAlarmPage() override { alarms::RunAction(alarms::EditorActions().ShowAlarmPage); }
    // The alarm editor's own filter takes precedence; without that getter, the last value set here
    // is returned.
    UString AlarmGroupFilter() override {
        return alarms::EditorActions().AlarmGroupFilter ? alarms::EditorActions().AlarmGroupFilter() : almFilter_;
    }
    void SetAlarmGroupFilter(const UString& g) override {
        // Stored before the action runs, so the fallback getter above still reports it when the
        // alarm editor has no setter.
        almFilter_ = g;
        alarms::RunAction(alarms::EditorActions().SetAlarmGroupFilter, g);
    }
    void NewNlt() override { alarms::RunAction(alarms::EditorActions().NewNlt); }
    void EditNlt(const UString& n) override { alarms::RunAction(alarms::EditorActions().EditNlt, n); }
    void DeleteNlt(const UString& n) override { alarms::RunAction(alarms::EditorActions().DeleteNlt, n); }
    // Recipes, users and security groups, data records.
    void NewRecipe() override { alarms::forms::NewRecipe(); }
    void EditRecipe(const UString& name) override { alarms::forms::EditRecipe(name); }
    void DeleteRecipe(const UString& name) override { alarms::forms::DeleteRecipe(name); }
    bool RenameRecipe(const UString& old, const UString& name) override { return alarms::forms::RenameRecipe(old, name); }
    void NewVarLog() override { alarms::forms::NewVarLog(); }
    void EditVarLog(intptr_t record) override { alarms::forms::EditVarLog(record); }
    void DeleteVarLog(intptr_t record) override { alarms::forms::DeleteVarLog(record); }
    void AddUser() override { alarms::forms::AddUser(); }
    void AddGroup() override { alarms::forms::AddGroup(); }
    void DeleteUser(intptr_t user) override { alarms::forms::DeleteUser(user); }
    void DeleteGroup(intptr_t group) override { alarms::forms::DeleteGroup(group); }
    void EditUser(intptr_t user) override { alarms::forms::EditUser(user); }
    void EditGroup(intptr_t group) override { alarms::forms::EditGroup(group); }
    int GroupId(intptr_t group) override { return alarms::forms::GroupId(group); }
    // Pictures (picture editor).
    bool PictureOpen(const UString& n) override { return picedit::PictureOpen(n); }
    void OpenPicture(const UString& n) override { picedit::OpenPicture(n); }
    void ActivatePicture(const UString& n) override { picedit::ActivatePicture(n); }
    void DeletePicture(const UString& n) override { picedit::DeletePicture(n); }
    void CopyActivePicture() override { picedit::CopyActivePicture(); }
    // Schedule (run commands' schedule bridge).
    void StartSchdEditor() override { script::StartProjectSchdEditor(); }
    // Alarm sending rules.
    void ShowAlmSMSEditor() override { alarms::ShowAlmSMSEditor(); }

private:
    // An empty parent means the manager's top branch. False when there is no manager, the parent
    // is not found or NewGroup refuses.
    static bool NewIn(TGroupMgrBase* m, const UString& parent, const UString& name) {
        if (!m) return false;
        GroupNode* p = parent.empty() ? m->Branch() : m->FindNode(parent);
        return p && m->NewGroup(p, name);
    }
    // False when there is no manager, no group has the old name, or the manager refuses the
    // rename.
    static bool Rename(TGroupMgrBase* m, const UString& old, const UString& name) {
        GroupNode* n = m ? m->FindNode(old) : nullptr;
        return n && m->RenameGroup(n, name);
    }
    // False when there is no manager, no group has that name, or the manager refuses the deletion.
    static bool Delete(TGroupMgrBase* m, const UString& name) {
        GroupNode* n = m ? m->FindNode(name) : nullptr;
        return n && m->DeleteGroup(n);
    }
    maker::TfrmMain& main_;
    QPointer<TfrmLangStrMgr> langForm_;
    UString dictFilter_, almFilter_;
};

// Receives the compile dialog's finished output and places it in the main window's
// variable-reference and compile-output panels.
class MainCompileTarget : public ICompileTarget {
public:
    explicit MainCompileTarget(maker::TfrmMain& m) : main_(m) {}
    void ShowVarRefPanel() override { main_.plVarInfo->show(), main_.plVarInfo->raise(); }
    // The text lines and CplOutMsgs are cleared together so they stay in step.
    void ClearOutput() override { main_.lstCplOut->clear(), main_.CplOutMsgs.clear(); }
    // Each line's message, which may be null, goes in at the same index as the line, so line i of
    // the panel matches CplOutMsgs[i].
    void AddOutputLine(const UString& line, const script::TCompileMsg* msg) override {
        main_.lstCplOut->appendPlainText(ui::ToQ(line));
        main_.CplOutMsgs.push_back(msg);
    }
    void ShowOutputPanel() override {
        // The cursor goes to the end so the last lines are in view when the panel is raised.
        main_.lstCplOut->moveCursor(QTextCursor::End);
        main_.plCompileOut->show(), main_.plCompileOut->raise();
    }

private:
    maker::TfrmMain& main_;
};

}  // namespace

// Forwards the host calls to the main window, taking the tree's two; claims the
// dialogs' commands ahead of the provider that was installed before.
class EditorDialogs : public shell::IPrjHost, public maker::ICommandProvider {
public:
    // Members come first: pages, services, target and dialogs. Then the tree's record managers are
    // given callbacks that find nodes (null without a tree), add nodes and pick variable names
    // (vpNoProps8 when properties are not wanted). Only then does this object take over the host,
    // command provider, language opener and manager hook, keeping each previous one for the
    // destructor. Last, the main window refreshes its command states.
    explicit EditorDialogs(maker::TfrmMain& m)
        : main_(m), services_(m), target_(m), compileDlg_(new TfrmCompileDlg(&m)), about_(new TfrmAbout(AboutUrl(), &m)) {
        compileDlg_->SetTarget(&target_);
        services_.pages = &pages_;
        alarms::forms::InstallRecordManagers({[](int b) { return frmPrjMgr ? frmPrjMgr->FindPrjTreeNode(b) : nullptr; },
            [](QTreeWidgetItem* p, const QString& t, int i, intptr_t d) { return frmPrjMgr->AddNode(p, t, i, d); },
            [](int filter, bool props) { return SelectVarNameFrom({}, filter, props ? 0 : vpNoProps8); }});
        prevHost_ = shell::SetPrjHost(this);
        prevCmd_ = maker::SetCommandProvider(this);
        prevLangOpener_ = shell::SetLangEditorOpener([this](shell::TLanguageMgr& m) { return services_.OpenLangEditor(m); });
        // The earlier hook runs first, so the slots it fills are kept; afterwards the script slot
        // is replaced with a ProjectScripts for that project.
        prevHook_ = shell::SetPrjManagerHook([this](shell::TNdPrjClass& prj) {
            if (prevHook_) prevHook_(prj);
            prj.ReplaceSlot(shell::psAppScripts, std::make_unique<ProjectScripts>(prj));
        });
        main_.RefreshCommandStates();
    }
    // The hook and opener are restored first. The forms context is reset to defaults only if its
    // special functions are still this object's, since they die with it. The tree is destroyed
    // while this object is still the host, and the host and command provider are restored last.
    ~EditorDialogs() override {
        shell::SetPrjManagerHook(prevHook_);
        shell::SetLangEditorOpener(prevLangOpener_);
        script::ScriptFormsContext& fc = script::FormsContext();
        if (fc.SpecFuns == &specFuns_) fc = {};
        DestroyPrjMgrWindow();
        shell::SetPrjHost(prevHost_);
        maker::SetCommandProvider(prevCmd_);
    }

    // IPrjHost: the tree.
    void CreatePrjMgrWindow() override {
        // Calling it twice keeps the first tree.
        if (frmPrjMgr) return;
        QWidget* holder = main_.plProjectMgr->widget();
        // The dock's holder gets a margin-free layout only once; later calls reuse it.
        if (!holder->layout()) new QVBoxLayout(holder), holder->layout()->setContentsMargins(0, 0, 0, 0);
        // The tree is given the services, which outlive it because the destructor destroys the
        // tree.
        frmPrjMgr = new TfrmPrjMgr(services_, KitAsk(), holder);
        holder->layout()->addWidget(frmPrjMgr);
        frmPrjMgr->FillAll();
        frmPrjMgr->show();
        // The previous host then builds its own part of the tree window.
        host().CreatePrjMgrWindow();
    }
    void DestroyPrjMgrWindow() override {
        // The pages let go of the tree's data first, so the frames never point at a deleted tree.
        pages_.Detach();
        delete frmPrjMgr;
        frmPrjMgr = nullptr;
        if (prevHost_) prevHost_->DestroyPrjMgrWindow();
    }
    // The rest as the main window has them.
    // Both come once a project has been opened: its managers have filled their lists.
    void SetCaption(const UString& t) override {
        host().SetCaption(t);
        pages_.Sync();
        // The refill waits for the event loop, after the project's own caption work has finished.
        RefillLater();
    }
    void SetWaitCursor(bool on) override { host().SetWaitCursor(on); }
    void MaximizeMain() override { host().MaximizeMain(); }
    void UpdateEditBars() override { host().UpdateEditBars(); }
    void ClearCompileOutput() override { host().ClearCompileOutput(); }
    // A project added to the recent list also leads to a deferred tree refill.
    void AddRecentProject(const std::string& p, const UString& n) override {
        host().AddRecentProject(p, n);
        RefillLater();
    }
    std::optional<shell::TNewPrjInfo> RunNewPrjWizard(shell::TNdPrjClass& prj) override {
        return host().RunNewPrjWizard(prj);
    }
    void SetNewPicTag(int tag) override { host().SetNewPicTag(tag); }
    bool ApplySkin(const UString& name) override { return host().ApplySkin(name); }
    void SyncEnvOptionsForm() override { host().SyncEnvOptionsForm(); }
    void LoadGraphicLibraries() override { host().LoadGraphicLibraries(); }
    void LoadProtocols(const std::string& d) override { host().LoadProtocols(d); }
    // The script dialogs' installation data; the dictionary follows the open project.
    bool LoadSpecialFunctions() override {
        // The previous host loads first, then the special functions from the application folder.
        // If either fails, false is returned and the forms context keeps its old values.
        if (!host().LoadSpecialFunctions() || !specFuns_.LoadFromFile(shell::AppDir())) return false;
        script::ScriptFormsContext& fc = script::FormsContext();
        fc.SpecFuns = &specFuns_;
        fc.Settings = &formSettings_;
        fc.Funcs = &shell::RuntimeFuncMgr();
        // Variable selection from the script forms starts at the given name and passes no extra
        // flags.
        fc.SelectVarName = [](int filter, const UString& initial) { return SelectVarNameFrom(initial, filter, 0); };
        return true;
    }
    bool LoadParamControls() override { return host().LoadParamControls(); }
    void ResetScriptDebugger() override { host().ResetScriptDebugger(); }
    void ReleaseGraphicLibraries() override { host().ReleaseGraphicLibraries(); }
    bool SaveEnvOptions() override { return host().SaveEnvOptions(); }
    void ReleaseLinkPrototypes() override { host().ReleaseLinkPrototypes(); }
    void CloseMainWindow(int code) override { host().CloseMainWindow(code); }

    // ICommandProvider
    bool Provides(std::string_view a) const override {
        // Claims its own commands and also reports the previous provider's, so the main window
        // sees one provider.
        return Mine(a) || (prevCmd_ && prevCmd_->Provides(a));
    }
    // An actPrint or actPrjOpt without an open project does not match here, and neither do compile
    // or run when Mine rejects them. Such commands, and any unknown ones, go to the previous
    // provider.
    void Execute(std::string_view a, bool checked) override {
        if (a == "About1") ShowAboutBox(*about_);
        else if (a == "actWdLangStr") services_.ShowLangEditor();
        else if (a == "actPrint" && shell::CurPrj) {
            // The print dialog is made on first use and parented to the main window, which then
            // owns it.
            if (!print_) print_ = new TfrmPrjPrint(ProjectPrintSources(), &main_);
            print_->ShowPrjPrint();
        }
        else if (a == "actPrjOpt" && shell::CurPrj) PrjOptDialog().ShowPrjOptions(*shell::CurPrj);
        else if (a == "actPrjCompile" && Mine(a)) StartCompile(*compileDlg_);
        else if (a == "actPrjRun" && Mine(a)) StartCompileAndRun(*compileDlg_);
        else if (prevCmd_) prevCmd_->Execute(a, checked);
    }
    // Picture-editor commands are always handled by the previous provider, and dropped when there
    // is none.
    void PicEditCommand(int code) override {
        if (prevCmd_) prevCmd_->PicEditCommand(code);
    }
    void PicEditorKey(int key, int mods) override {
        if (prevCmd_) prevCmd_->PicEditorKey(key, mods);
    }
    bool HasActivePicEditor() const override { return prevCmd_ && prevCmd_->HasActivePicEditor(); }

    TfrmCompileDlg& CompileDlg() { return *compileDlg_; }
    TfrmAbout& About() { return *about_; }

private:
    // A zero-delay single shot runs after the current call returns. The tree is looked up again
    // then because it may be gone by that time. Tying the shot to main_ drops it if the main
    // window is destroyed first.
    void RefillLater() {
        QTimer::singleShot(0, &main_, [] {
            if (frmPrjMgr) frmPrjMgr->FillAll();
        });
    }
    static bool Mine(std::string_view a) {
        // Compile and run are claimed only while a project compiler exists; the other four always
        // are.
        return a == "About1" || a == "actPrjOpt" || a == "actWdLangStr" || a == "actPrint" || ((a == "actPrjCompile" || a == "actPrjRun") && ProjectCompiler());
    }
    // Without a previous host, a default IPrjHost shared by all calls receives the forwarded
    // calls, so callers need no null check.
    shell::IPrjHost& host() {
        static shell::IPrjHost none;
        return prevHost_ ? *prevHost_ : none;
    }
    maker::TfrmMain& main_;
    // Initialised from main_, which is declared just before it.
    DataPages pages_{main_};
    EditorTreeServices services_;
    MainCompileTarget target_;
    // The compile dialog and about box are parented to the main window, so Qt frees them with it
    // and not this object.
    TfrmCompileDlg* compileDlg_;
    TfrmAbout* about_;
    TfrmPrjPrint* print_ = nullptr;
    shell::IPrjHost* prevHost_ = nullptr;
    maker::ICommandProvider* prevCmd_ = nullptr;
    shell::PrjManagerHook prevHook_;
    shell::LangEditorOpener prevLangOpener_;
    script::TSpecFunMgr specFuns_;
    ScriptFormSettings formSettings_;
};

// Does nothing while the tree window does not exist.
void RefreshPictureTree() {
    if (frmPrjMgr) frmPrjMgr->FillPictures();
}

// Defined here because EditorDialogs is complete only in this file.
void EditorDialogsDeleter::operator()(EditorDialogs* d) const { delete d; }

EditorDialogsPtr InstallEditorDialogs(maker::TfrmMain& main) {
    return EditorDialogsPtr(new EditorDialogs(main));
}

}  // namespace nd::dialogs
