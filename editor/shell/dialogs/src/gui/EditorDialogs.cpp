#include "EditorDialogs.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "TfrmAbout.h"
#include "TfrmCompileDlg.h"
#include "TfrmMain.h"
#include "TfrmPrjMgr.h"
#include "TfrmPrjOpt.h"
#include "TfrmLangStrMgr.h"
#include "TfrmPrjPrint.h"
#include "nd/GroupMgr.h"
#include "nd/maker/MainCommands.h"
#include "nd/maker/Services.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/qtext.h"

namespace nd::dialogs {

namespace {

// The managers the editor has now: the group trees of the data layer and the main
// window's actions; the others keep the services' defaults until their issues land.
class EditorTreeServices : public IPrjTreeServices {
public:
    explicit EditorTreeServices(maker::TfrmMain& m) : main_(m) {}
    void RunMainAction(std::string_view name) override {
        if (QAction* a = main_.Action(std::string(name).c_str()); a && a->isEnabled()) a->trigger();
    }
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
    void SetDictGroupFilter(const UString& g) override {
        dictFilter_ = g;
        SetPrintedDictFilter(g);
    }
    UString AlarmGroupFilter() override { return almFilter_; }
    void SetAlarmGroupFilter(const UString& g) override { almFilter_ = g; }
    void ShowIOVarPage() override { main_.ShowIOVarPage(); }
    void ShowLangEditor() override {
        if (!shell::CurPrj) return;
        if (!langForm_) {
            langForm_ = new TfrmLangStrMgr(&main_);
            langForm_->EditLangSettings = [] {
                if (shell::CurPrj) PrjOptDialog().ShowPrjOptions(*shell::CurPrj, ppMultiLang);
            };
        }
        langForm_->ShowEditor(shell::CurPrj->Languages());
    }
    void ShowOptions(int page) override {
        if (shell::CurPrj) PrjOptDialog().ShowPrjOptions(*shell::CurPrj, page);
    }

private:
    static bool NewIn(TGroupMgrBase* m, const UString& parent, const UString& name) {
        if (!m) return false;
        GroupNode* p = parent.empty() ? m->Branch() : m->FindNode(parent);
        return p && m->NewGroup(p, name);
    }
    static bool Rename(TGroupMgrBase* m, const UString& old, const UString& name) {
        GroupNode* n = m ? m->FindNode(old) : nullptr;
        return n && m->RenameGroup(n, name);
    }
    static bool Delete(TGroupMgrBase* m, const UString& name) {
        GroupNode* n = m ? m->FindNode(name) : nullptr;
        return n && m->DeleteGroup(n);
    }
    maker::TfrmMain& main_;
    QPointer<TfrmLangStrMgr> langForm_;
    UString dictFilter_, almFilter_;
};

class MainCompileTarget : public ICompileTarget {
public:
    explicit MainCompileTarget(maker::TfrmMain& m) : main_(m) {}
    void ShowVarRefPanel() override { main_.plVarInfo->show(), main_.plVarInfo->raise(); }
    void ClearOutput() override { main_.lstCplOut->clear(); }
    void AddOutputLine(const UString& line, const script::TCompileMsg*) override {
        main_.lstCplOut->appendPlainText(ui::ToQ(line));
    }
    void ShowOutputPanel() override {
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
    explicit EditorDialogs(maker::TfrmMain& m)
        : main_(m), services_(m), target_(m), compileDlg_(new TfrmCompileDlg(&m)), about_(new TfrmAbout(AboutUrl(), &m)) {
        compileDlg_->SetTarget(&target_);
        prevHost_ = shell::SetPrjHost(this);
        prevCmd_ = maker::SetCommandProvider(this);
        main_.RefreshCommandStates();
    }
    ~EditorDialogs() override {
        DestroyPrjMgrWindow();
        shell::SetPrjHost(prevHost_);
        maker::SetCommandProvider(prevCmd_);
    }

    // IPrjHost: the tree.
    void CreatePrjMgrWindow() override {
        if (frmPrjMgr) return;
        QWidget* holder = main_.plProjectMgr->widget();
        if (!holder->layout()) new QVBoxLayout(holder), holder->layout()->setContentsMargins(0, 0, 0, 0);
        frmPrjMgr = new TfrmPrjMgr(services_, KitAsk(), holder);
        holder->layout()->addWidget(frmPrjMgr);
        frmPrjMgr->FillAll();
        frmPrjMgr->show();
        host().CreatePrjMgrWindow();
    }
    void DestroyPrjMgrWindow() override {
        delete frmPrjMgr;
        frmPrjMgr = nullptr;
        if (prevHost_) prevHost_->DestroyPrjMgrWindow();
    }
    // The rest as the main window has them.
    // Both come once a project has been opened: its managers have filled their lists.
    void SetCaption(const UString& t) override {
        host().SetCaption(t);
        RefillLater();
    }
    void SetWaitCursor(bool on) override { host().SetWaitCursor(on); }
    void MaximizeMain() override { host().MaximizeMain(); }
    void UpdateEditBars() override { host().UpdateEditBars(); }
    void ClearCompileOutput() override { host().ClearCompileOutput(); }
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
    bool LoadSpecialFunctions() override { return host().LoadSpecialFunctions(); }
    bool LoadParamControls() override { return host().LoadParamControls(); }
    void ResetScriptDebugger() override { host().ResetScriptDebugger(); }
    void ReleaseGraphicLibraries() override { host().ReleaseGraphicLibraries(); }
    bool SaveEnvOptions() override { return host().SaveEnvOptions(); }
    void ReleaseLinkPrototypes() override { host().ReleaseLinkPrototypes(); }
    void CloseMainWindow(int code) override { host().CloseMainWindow(code); }

    // ICommandProvider
    bool Provides(std::string_view a) const override {
        return Mine(a) || (prevCmd_ && prevCmd_->Provides(a));
    }
    void Execute(std::string_view a, bool checked) override {
        if (a == "About1") ShowAboutBox(*about_);
        else if (a == "actWdLangStr") services_.ShowLangEditor();
        else if (a == "actPrint" && shell::CurPrj) {
            if (!print_) print_ = new TfrmPrjPrint(ProjectPrintSources(), &main_);
            print_->ShowPrjPrint();
        }
        else if (a == "actPrjOpt" && shell::CurPrj) PrjOptDialog().ShowPrjOptions(*shell::CurPrj);
        else if (a == "actPrjCompile" && Mine(a)) StartCompile(*compileDlg_);
        else if (a == "actPrjRun" && Mine(a)) StartCompileAndRun(*compileDlg_);
        else if (prevCmd_) prevCmd_->Execute(a, checked);
    }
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
    void RefillLater() {
        QTimer::singleShot(0, &main_, [] {
            if (frmPrjMgr) frmPrjMgr->FillAll();
        });
    }
    static bool Mine(std::string_view a) {
        return a == "About1" || a == "actPrjOpt" || a == "actWdLangStr" || a == "actPrint" || ((a == "actPrjCompile" || a == "actPrjRun") && ProjectCompiler());
    }
    shell::IPrjHost& host() {
        static shell::IPrjHost none;
        return prevHost_ ? *prevHost_ : none;
    }
    maker::TfrmMain& main_;
    EditorTreeServices services_;
    MainCompileTarget target_;
    TfrmCompileDlg* compileDlg_;
    TfrmAbout* about_;
    TfrmPrjPrint* print_ = nullptr;
    shell::IPrjHost* prevHost_ = nullptr;
    maker::ICommandProvider* prevCmd_ = nullptr;
};

void EditorDialogsDeleter::operator()(EditorDialogs* d) const { delete d; }

EditorDialogsPtr InstallEditorDialogs(maker::TfrmMain& main) {
    return EditorDialogsPtr(new EditorDialogs(main));
}

}  // namespace nd::dialogs
