/*
 * Connects alarm editing to the main window. AlarmEditor puts the alarm list on the alarm tab,
 * fills the shared editor actions, and installs a project hook that places ProjectAlarms and
 * ProjectNlt managers into each project's slots. The managers reach the windows through
 * AlarmWindows and NltWindows. The actions reach the managers through Alarms() and Tables(), which
 * look at the current project on every call, so they do nothing while no project is open.
 * Destroying the editor restores the previous hook and clears the actions, the printed table and
 * the dialogs.
 */
#include "AlarmEditorInstall.h"

#include <QVBoxLayout>

#include "AlarmEditForms.h"
#include "AlarmTableFrame.h"
#include "NltEditForm.h"
#include "TfrmGetVarName.h"
#include "TfrmMain.h"
#include "TfrmPrjMgr.h"
#include "TfrmPrjPrint.h"
#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/alarms/AlarmEditorActions.h"
#include "nd/dialogs/PrjTreeRules.h"
#include "nd/dialogs/VarPickRules.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/qtext.h"

namespace nd::alarms {

namespace {

// The main window's queue calls plain functions: the one pending alarm save waits here.
std::function<void()> gQueuedSave;
// The function is moved out and the global cleared before the call, so a save queued while it runs
// is kept for the next run.
void RunQueuedSave(int32_t) {
    // If two saves are queued before the first run, the later one replaces the earlier; the first
    // run executes it and the second finds nothing.
    auto f = std::move(gQueuedSave);
    gQueuedSave = nullptr;
    if (f) f();
}

class AlarmWindows final : public IAlarmUi {
public:
    UString SelectVarName(int filter, bool hideProps) override {
        return dialogs::SelectVarNameFrom(u"", filter, hideProps ? dialogs::vpNoProps8 : 0);
    }
    bool ExecuteEditor(TAlarmItem& item) override { return ExecuteAlarmEditor(item); }
    void ShowList(const AlarmListModel& l) override {
        if (list) list->ShowList(l);
    }
    // Set by AlarmEditor; while null, ShowList does nothing.
    TfraAlmTable* list = nullptr;
};

class NltWindows final : public INltUi {
public:
    TNonLinerTable* EditNltTable(TNonLinerTable* t) override { return alarms::EditNltTable(t); }
    void RefreshTree(const std::vector<const TNonLinerTable*>& tables) override {
        // Rebuilds the non-linear table branch from scratch: old child nodes are deleted, then one
        // node is added per table, carrying the table pointer as its data.
        QTreeWidgetItem* b = dialogs::frmPrjMgr ? dialogs::frmPrjMgr->FindPrjTreeNode(dialogs::pbNlt) : nullptr;
        if (!b) return;
        for (QTreeWidgetItem* c : b->takeChildren()) delete c;
        for (const TNonLinerTable* t : tables) dialogs::frmPrjMgr->AddNode(b, ui::ToQ(t->Name), 3, intptr_t(t));
        b->setExpanded(true);
    }
};

// The project's alarms: the folder and the data managers are known once it opens.
class ProjectAlarms final : public TAlarmMgr {
public:
    // Captures main by reference, so the main window must outlive this manager.
    ProjectAlarms(shell::TNdPrjClass& prj, maker::TfrmMain& main, IAlarmUi& ui) : prj_(prj) {
        AlarmContext& c = Context();
        c.ui = &ui;
        c.compiler = &prj.Compiler();
        c.delayedCall = [&main](std::function<void()> f) {
            gQueuedSave = std::move(f);
            main.AddDelayedCall(&RunQueuedSave, 0);
        };
    }
    // Unbinds on destruction as well as on Clear, so the manager never outlives its binding to the
    // project.
    ~ProjectAlarms() override { UnbindProject(); }
    // Binding is deferred to Load because the folder and the data managers are known only once the
    // project opens.
    bool Load() override {
        BindProject(prj_.PrjDir, shell::DictMgr, shell::AlmGroupMgr);
        return TAlarmMgr::Load();
    }
    void Clear() override {
        TAlarmMgr::Clear();
        UnbindProject();
    }

private:
    shell::TNdPrjClass& prj_;
};

class ProjectNlt final : public TNltMgr {
public:
    ProjectNlt(shell::TNdPrjClass& prj, INltUi& ui) : prj_(prj) {
        Context().ui = &ui;
        Context().compiler = &prj.Compiler();
    }
    bool Load() override {
        Context().projectFolder = prj_.PrjDir;
        return TNltMgr::Load();
    }
    // The tree is refreshed after clearing so it no longer lists removed tables.
    void Clear() override {
        TNltMgr::Clear();
        RefreshTree();
    }

private:
    shell::TNdPrjClass& prj_;
};

// Null when no project is open or the slot holds some other manager type.
TAlarmMgr* Alarms() { return shell::CurPrj ? dynamic_cast<TAlarmMgr*>(&shell::CurPrj->Slot(shell::psAlarms)) : nullptr; }
TNltMgr* Tables() { return shell::CurPrj ? dynamic_cast<TNltMgr*>(&shell::CurPrj->Slot(shell::psNlt)) : nullptr; }

}  // namespace

class AlarmEditor {
public:
    explicit AlarmEditor(maker::TfrmMain& m) : main_(m) {
        // The page may be missing; the list is then created without a parent and never added to a
        // layout.
        QWidget* page = m.pgMain->findChild<QWidget*>(QStringLiteral("shtAlarm"));
        list_ = new TfraAlmTable(page);
        alarmUi_.list = list_;
        if (page) {
            // A layout is created only when the page has none, so an existing layout is reused.
            if (!page->layout()) new QVBoxLayout(page), page->layout()->setContentsMargins(0, 0, 0, 0);
            page->layout()->addWidget(list_);
        }
        list_->RunCommand = [](const char* action) {
            if (dialogs::frmPrjMgr) dialogs::frmPrjMgr->Execute(action);
        };
        // The grid is refilled after editing so the list shows the changed definition.
        list_->EditSelected = [this] {
            EditSelected();
            Fill();
        };
        // The previous hook runs first, then this one replaces both slots, so its managers win
        // over any installed earlier.
        prevHook_ = shell::SetPrjManagerHook([this](shell::TNdPrjClass& prj) {
            if (prevHook_) prevHook_(prj);
            prj.ReplaceSlot(shell::psAlarms, std::make_unique<ProjectAlarms>(prj, main_, alarmUi_));
            prj.ReplaceSlot(shell::psNlt, std::make_unique<ProjectNlt>(prj, nltUi_));
        });
        InstallActions();
        dialogs::SetPrintedTable(dialogs::ptAlarms, kAlmListPrintTitle, [this] { return list_->PrintRows(); });
    }
    // Undoes the constructor's installs: printing, the hook, the actions, then both dialog kinds.
    ~AlarmEditor() {
        dialogs::SetPrintedTable(dialogs::ptAlarms, {}, nullptr);
        shell::SetPrjManagerHook(prevHook_);
        EditorActions() = {};
        DestroyAlarmDialogs();
        DestroyNltDialog();
    }

private:
    static void Fill() {
        if (TAlarmMgr* a = Alarms()) a->FillGrid();
    }
    // Looks the alarm up by the name in the list's selected row; null when nothing visible is
    // selected.
    TAlarmItem* Selected() const {
        TAlarmMgr* a = Alarms();
        return a ? a->Find(list_->SelectedName()) : nullptr;
    }
    void EditSelected() {
        if (TAlarmItem* it = Selected()) Alarms()->EditAlarm(*it);
    }
    void InstallActions() {
        AlarmEditorActions& x = EditorActions();
        x.NewAlarm = [] {
            if (TAlarmMgr* a = Alarms()) a->NewAlarm();
        };
        x.EditSelectedAlarm = [this] { EditSelected(); };
        x.DuplicateSelectedAlarm = [this] {
            if (TAlarmItem* it = Selected()) Alarms()->DuplicateAlarm(*it);
        };
        // The dictionary's selected row is not known here: the picker asks for the variable.
        x.NewAlarmFromDictRow = x.NewAlarm;
        x.NewAlarmFromVar = [](const UString& name) {
            if (TAlarmMgr* a = Alarms()) a->NewAlarmFromVar(name);
        };
        x.DeleteSelectedAlarm = [this] {
            if (TAlarmMgr* a = Alarms()) a->DeleteAlarm(list_->SelectedName());
        };
        x.FillAlarmGrid = [] { Fill(); };
        x.ShowAlarmPage = [this] {
            if (QWidget* p = list_->parentWidget()) main_.pgMain->setCurrentWidget(p);
        };
        // Empty when no visible row is selected.
        x.SelectedAlarmName = [this] { return list_->SelectedName(); };
        x.AlarmGroupFilter = [] {
            TAlarmMgr* a = Alarms();
            return a ? a->GroupFilter() : UString();
        };
        x.SetAlarmGroupFilter = [](const UString& g) {
            if (TAlarmMgr* a = Alarms()) a->SetGroupFilter(g);
        };
        x.NewNlt = [] {
            if (TNltMgr* t = Tables()) t->New();
        };
        x.EditNlt = [](const UString& n) {
            if (TNltMgr* t = Tables()) t->Edit(n);
        };
        x.DeleteNlt = [](const UString& n) {
            if (TNltMgr* t = Tables()) t->Delete(n);
        };
    }

    maker::TfrmMain& main_;
    TfraAlmTable* list_;
    AlarmWindows alarmUi_;
    NltWindows nltUi_;
    shell::PrjManagerHook prevHook_;
};

void AlarmEditorDeleter::operator()(AlarmEditor* e) const { delete e; }

AlarmEditorPtr InstallAlarmEditor(maker::TfrmMain& main) { return AlarmEditorPtr(new AlarmEditor(main)); }

}  // namespace nd::alarms
