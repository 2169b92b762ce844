/*
 * Adds the compile, run and jump commands to the main window by chaining onto global hooks. The
 * RunCommands constructor makes itself the command provider, the project compiler, the
 * variable-reference tree builder and the schedule-environment source, keeping each previous one.
 * The destructor restores them in reverse order. Commands it does not own go to the previous
 * provider. Compiling runs the function set through SetProjectCompile, else StandInCompile.
 * Building the tree fills TVarRefModel and writes usage counts back into the dictionary. Jumps
 * from output lines and usage nodes reach the other managers through EditorJumps.
 */
#include "nd/script/gui/RunCommands.h"

#include <QEvent>
#include <QTextBlock>

#include <algorithm>

#include "TfrmMain.h"
#include "nd/DeviceMgr.h"
#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/IOCfgMgr.h"
#include "nd/alarms/VarLogMgr.h"
#include "nd/alarms/forms/RecpHook.h"
#include "nd/dialogs/ProjectCompiler.h"
#include "nd/files.h"
#include "nd/forms/DataForms.h"
#include "nd/maker/Programs.h"
#include "nd/maker/Services.h"
#include "nd/maker/Startup.h"
#include "nd/namedmutex.h"
#include "nd/picedit/PicUI.h"
#include "nd/process.h"
#include "nd/script/app_script.h"
#include "nd/script/gui/KillRuntime.h"
#include "nd/script/gui/VarRefModel.h"
#include "nd/script/run/runtime_run.h"
#include "nd/script/run/schd_bridge.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/appglobals.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

namespace nd::script {

namespace {

// dynamic_cast yields null when the global manager is of another type, and every caller checks for
// that.
TAppScriptMgr* Scripts() { return dynamic_cast<TAppScriptMgr*>(shell::AppScriptMgr); }

std::optional<SchdBridgeEnv> OpenProjectSchdEnv() {
    if (!shell::CurPrj) return std::nullopt;
    // The writer reports false when there is no script manager, so the schedule step sees a failed
    // write instead of a null call.
    return DefaultSchdEnv(shell::CurPrj->PrjDir, shell::AppDir(), [](const std::string& path) {
        TAppScriptMgr* s = Scripts();
        return s && s->WriteScriptList(path);
    });
}

// The folder belongs to the open project: its last compilation's, else where its
// compilation writes, never another project's.
std::string ProjectRuntimeFolder(shell::TNdPrjClass& prj) {
    const UString& out = prj.Compiler().Options().OutputDir;
    // An empty OutputDir falls back to PrjDir + "RunTime". StandInCompile sets it to PrjDir +
    // "RunTime/", so after that compile the folder keeps its trailing slash.
    return out.empty() ? prj.PrjDir + "RunTime" : PathFromU(out);
}

std::vector<UString> ProjectProtocols() {
    std::vector<UString> names;
    if (const TDeviceMgr* d = forms::Context().devices)
        for (const auto& p : d->Ports) names.push_back(p->Protocol ? p->Protocol->DrvName : p->RawDriverName);
    return names;
}

// Until the project compiler is connected: the schedule step and the reference tree.
bool StandInCompile(shell::TNdPrjClass& prj, CompileOutput& out) {
    TCompileMgr& c = prj.Compiler();
    // The output is attached only for this run and detached before returning, so the compiler
    // keeps no pointer to the caller's out.
    c.SetOutput(&out);
    c.ClearMessages();
    c.Options().OutputDir = FromUtf8(prj.PrjDir + "RunTime/");
    if (auto env = OpenProjectSchdEnv()) {
        const std::string folder = PathFromU(c.Options().OutputDir);
        const SchdCompileResult r =
            TSchdBridge(std::move(*env)).CompileSchedule(FolderExists(folder) ? folder + kSchdFileName : std::string());
        for (const TCompileMsg& m : ScheduleStepMessages(r)) c.AddMsg(m);
    }
    BuildVarRefTree(c);
    c.SetOutput(nullptr);
    // True needs both zero errors and an existing folder. This function never creates the folder,
    // so a project without one reports failure even with no errors.
    return c.ErrorCount() == 0 && FolderExists(PathFromU(c.Options().OutputDir));
}

ProjectCompileFn& CompileFn() {
    // This is empty until SetProjectCompile installs a function; CompileProject then falls back to
    // StandInCompile.
    static ProjectCompileFn fn;
    return fn;
}

// The managers' own jumps in the editor.
class EditorJumps final : public VarRefJumps {
public:
    // The picture comes to the front with the element of that compiled id selected (its
    // properties for 0); the link slot and the script number go along for its pages.
    void JumpToPicture(const UString& picture, int32_t ref, uint16_t sub, uint16_t slot) override {
        // GotoElement takes the slot before the sub number, the reverse of this method's parameter
        // order.
        if (picedit::TPicUIMgr* pics = picedit::CurPicUIMgr()) pics->GotoElement(picture, ref, slot, sub);
    }
    void JumpToIOVar(int32_t index) override {
        if (TIOCfgMgr* io = forms::Context().io) io->GotoItem(index);
    }
    void JumpToScript(int32_t index, int32_t kind) override {
        if (TAppScriptMgr* s = Scripts()) s->JumpToScript(index, kind);
    }
    void JumpToDevice(int32_t ref, int32_t sub) override {
        TDeviceMgr* d = forms::Context().devices;
        // Only ref 1 is handled as a port, and sub is bounds-checked against Ports before it is
        // indexed.
        if (ref == 1 && d && sub >= 0 && size_t(sub) < d->Ports.size()) forms::EditPort(*d, *d->Ports[size_t(sub)]);
    }
    void OpenRecipe(const UString& name) override { alarms::forms::EditRecipe(name); }
    void OpenVarLog(const UString& name) override {
        auto* logs = dynamic_cast<alarms::TVarLogMgr*>(shell::VarLogMgr);
        if (alarms::CNdLogVar* r = logs ? logs->Find(name) : nullptr) alarms::forms::EditVarLog(intptr_t(r));
    }
};

}  // namespace

ProjectCompileFn SetProjectCompile(ProjectCompileFn fn) {
    // The current function is moved out before being replaced, so the caller gets the old one back
    // and can restore it later.
    ProjectCompileFn old = std::move(CompileFn());
    CompileFn() = std::move(fn);
    return old;
}

class RunCommands final : public QObject, public maker::ICommandProvider, public dialogs::IProjectCompiler {
public:
    // Both objects are parented to the main window but deleted explicitly in the destructor.
    // Deleting kill_ also removes its application-wide key filter.
    explicit RunCommands(maker::TfrmMain& m) : main_(m), model_(new TVarRefModel(&m)), kill_(new TfrmKillRuntime({}, &m)) {
        main_.VarInfo->setModel(model_);
        QObject::connect(main_.VarInfo, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
            // Top-level rows are groups of the tree, so only rows with a valid parent are treated
            // as usages.
            if (i.parent().isValid()) JumpToVarUsage(model_->Usage(i), jumps_);
        });
        // Mouse events of a text view arrive at its viewport, not at the view itself.
        main_.lstCplOut->viewport()->installEventFilter(this);
        // Each setter returns the hook it replaces; these are kept both to forward to and to
        // restore on destruction.
        prevCmd_ = maker::SetCommandProvider(this);
        prevCompiler_ = dialogs::SetProjectCompiler(this);
        prevBuilder_ = SetVarRefTreeBuilder([this](TCompileMgr& mgr) { FillTree(mgr); });
        prevEnv_ = SetSchdEnvSource(OpenProjectSchdEnv);
        // This recomputes the enabled states now that the five new commands are provided.
        main_.RefreshCommandStates();
    }
    ~RunCommands() override {
        SetSchdEnvSource(prevEnv_);
        SetVarRefTreeBuilder(prevBuilder_);
        dialogs::SetProjectCompiler(prevCompiler_);
        maker::SetCommandProvider(prevCmd_);
        main_.lstCplOut->viewport()->removeEventFilter(this);
        // The view drops the model before it is deleted, so it never holds a dangling pointer.
        main_.VarInfo->setModel(nullptr);
        delete model_;
        delete kill_;
    }

    // ICommandProvider
    bool Provides(std::string_view a) const override { return Mine(a) || (prevCmd_ && prevCmd_->Provides(a)); }
    void Execute(std::string_view a, bool checked) override {
        if (!Mine(a)) {
            if (prevCmd_) prevCmd_->Execute(a, checked);
            return;
        }
        // Without an open project, the five commands owned here do nothing.
        if (!shell::CurPrj) return;
        if (a == "actCplDirectSim") RunRuntime(Env());
        else if (a == "actCplDebug") RunRuntimeDebug(Env());
        else if (a == "actToolClearSchdPass") {
            if (auto env = OpenProjectSchdEnv()) TSchdBridge(std::move(*env)).ClearSchdPassword();
        } else if (a == "actCplJumpByMsg") JumpToMsgSource(CaretMsg(), jumps_);
        else if (a == "actCplJumpByVar") {
            const QModelIndex i = main_.VarInfo->currentIndex();
            if (i.parent().isValid()) JumpToVarUsage(model_->Usage(i), jumps_);
        }
    }
    // The picture-editor members are not handled here; each passes to the previous provider, or
    // gives a null or false answer when there is none.
    void PicEditCommand(int code) override {
        if (prevCmd_) prevCmd_->PicEditCommand(code);
    }
    void PicEditorKey(int key, int mods) override {
        if (prevCmd_) prevCmd_->PicEditorKey(key, mods);
    }
    bool HasActivePicEditor() const override { return prevCmd_ && prevCmd_->HasActivePicEditor(); }
    maker::IActivePicEd* ActivePicEd() override { return prevCmd_ ? prevCmd_->ActivePicEd() : nullptr; }
    bool PicListBulk() const override { return prevCmd_ && prevCmd_->PicListBulk(); }
    void ShowPicturePage(const UString& name) override {
        if (prevCmd_) prevCmd_->ShowPicturePage(name);
    }

    // IProjectCompiler
    bool CheckRuntimeClosed() override {
        // The runtime holds this named mutex while it runs, so its existence means compiling must
        // wait.
        if (!NamedMutexExists(maker::kRuntimeMutex)) return true;
        ui::ShowInfo(u"请检查运行系统是否已经关闭。如果还在运行，请手工关闭运行系统，然后重新启动编译");
        return false;
    }
    void Compile(CompileOutput& out) override { CompileProject(out); }
    void CompileAndRun(CompileOutput& out) override {
        // The runtime starts only when the compile reports success.
        if (CompileProject(out)) RunRuntime(Env());
    }

    TVarRefModel& Model() { return *model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == main_.lstCplOut->viewport() && e->type() == QEvent::MouseButtonDblClick) {
            // The double click has moved the caret to the line first.
            QTimer::singleShot(0, this, [this] {
                if (shell::CurPrj) JumpToMsgSource(CaretMsg(), jumps_);
            });
        }
        // Returning false lets the viewport handle the click itself, which is what moves the caret
        // before the deferred jump runs.
        return false;
    }

private:
    static bool Mine(std::string_view a) {
        return a == "actCplDirectSim" || a == "actCplDebug" || a == "actToolClearSchdPass" || a == "actCplJumpByMsg" ||
               a == "actCplJumpByVar";
    }
    bool CompileProject(CompileOutput& out) {
        if (!shell::CurPrj) return false;
        const ProjectCompileFn& fn = CompileFn();
        return fn ? fn(*shell::CurPrj, out) : StandInCompile(*shell::CurPrj, out);
    }
    const TCompileMsg* CaretMsg() const {
        const int line = main_.lstCplOut->textCursor().blockNumber();
        // The block number is the output line and indexes CplOutMsgs directly; a line past the end
        // of the list gives null.
        return line >= 0 && size_t(line) < main_.CplOutMsgs.size() ? main_.CplOutMsgs[size_t(line)] : nullptr;
    }
    RunEnv Env() const {
        RunEnv env;
        env.appDir = shell::AppDir();
        env.simulatorDir = ui::FromQ(main_.SimulatorDir);
        if (shell::CurPrj) env.runtimeFolder = ProjectRuntimeFolder(*shell::CurPrj);
        env.protocols = ProjectProtocols();
        // A start counts as successful whenever StartProgram returns a value.
        env.start = [](const std::vector<std::string>& argv) { return StartProgram(argv).has_value(); };
        env.startVodAVO = [] { return maker::StartVodAVO(shell::AppDir(), true); };
        env.showError = [](const UString& t) { ui::ShowError(t); };
        return env;
    }
    void FillTree(TCompileMgr& mgr) {
        std::vector<VarRefGroup> groups;
        // A std::function is used so the lambda can call itself. It copies the children of the
        // group root recursively, but not the root node itself.
        std::function<void(const GroupNode&, std::vector<VarRefGroup>&)> copy = [&](const GroupNode& n, auto& out) {
            for (const auto& c : n.children) {
                out.push_back({c->text, {}});
                copy(*c, out.back().children);
            }
        };
        if (shell::VarGroupMgr) copy(*shell::VarGroupMgr->Branch(), groups);
        std::vector<VarRefVar> vars;
        std::vector<DictVar*> dict;
        if (TDictMgr* d = shell::DictMgr) {
            for (int i = 0; i < d->GetCount(); ++i) {
                DictVar* v = d->GetItem(i);
                // dictIndex records each variable's position in the dictionary, so results can be
                // written back after sorting.
                vars.push_back({i, v->Name, v->VarGrpName, d->HasIOLink(*v), d->HasAlarm(*v)});
                dict.push_back(v);
            }
        }
        // The dictionary table's order: by name.
        std::vector<size_t> order(vars.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // stable_sort keeps dictionary order among equal names. For example, names b, a, a at
        // positions 0, 1, 2 give the order 1, 2, 0.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return vars[a].name < vars[b].name; });
        std::vector<VarRefVar> sorted;
        sorted.reserve(vars.size());
        for (size_t i : order) sorted.push_back(std::move(vars[i]));
        model_->Rebuild(groups, sorted, mgr.Usages());
        const auto& totals = model_->Tree().Totals();
        // Totals are read by position in the sorted list and written through dictIndex. In the
        // example above, dictionary item 0 (sorted position 2) gets totals[2].
        for (size_t i = 0; i < sorted.size(); ++i) dict[size_t(sorted[i].dictIndex)]->UsageCount = totals[i];
    }

    maker::TfrmMain& main_;
    TVarRefModel* model_;
    TfrmKillRuntime* kill_;
    EditorJumps jumps_;
    maker::ICommandProvider* prevCmd_ = nullptr;
    dialogs::IProjectCompiler* prevCompiler_ = nullptr;
    VarRefTreeBuilder prevBuilder_;
    SchdEnvSource prevEnv_;
};

// The deleter is defined here, where RunCommands is a complete type, so the header can hold the
// unique_ptr without its definition.
void RunCommandsDeleter::operator()(RunCommands* r) const { delete r; }

// The returned pointer owns the object; dropping it runs the destructor, which puts back every
// replaced hook.
RunCommandsPtr InstallRunCommands(maker::TfrmMain& main) { return RunCommandsPtr(new RunCommands(main)); }

}  // namespace nd::script
