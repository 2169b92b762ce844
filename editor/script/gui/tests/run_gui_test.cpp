// The run commands in the real main window over an opened project: the runtime and the
// schedule editor started (stand-ins that record their arguments), the runtime's
// settings file, the compile-and-run path, the schedule password question, the
// reference tree's model, and the stop hot keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "DataFormsWiring.h"
#include "EditorDialogs.h"
#include "TfrmCompileDlg.h"
#include "TfrmMain.h"
#include "TfrmPrjMgr.h"
#include "nd/DictMgr.h"
#include "nd/CNdRndRect.h"
#include "nd/alarms/VarLogMgr.h"
#include "nd/picedit/PicEd.h"
#include "nd/picedit/PicUI.h"
#include "nd/files.h"
#include "nd/grids/TfraDictTable.h"
#include "nd/ini.h"
#include "nd/maker/EnvOption.h"
#include "nd/maker/Startup.h"
#include "nd/namedmutex.h"
#include "nd/schedule/SchdMgr.h"
#include "nd/script/compile_msg.h"
#include "nd/script/gui/KillRuntime.h"
#include "nd/script/gui/RunCommands.h"
#include "nd/script/gui/VarRefModel.h"
#include "nd/script/run/schd_bridge.h"
#include "nd/script/run/var_ref_tree.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/test/child.h"
#include "nd/test/tempdir.h"
#include "nd/ui/dialoghook.h"
#include "project_fixture.h"

namespace {

using namespace std::chrono_literals;
using nd::UString;
using nd::ui::DialogHook;

// Reads the whole file into a string, giving an empty string when the read fails, so a missing
// record and an empty one compare the same.
std::string ReadText(const std::string& path) {
    std::vector<uint8_t> b;
    return nd::ReadWholeFile(path, b) ? std::string(b.begin(), b.end()) : std::string();
}

// Waits for a stand-in's record of its arguments (one line each).
std::string WaitForArgs(const std::string& path) {
    // Polls every 20 ms for up to 10 seconds; on timeout it still reads, which yields an empty
    // string that the callers' expectations then reject.
    QElapsedTimer t;
    t.start();
    while (!nd::FileExists(path) && t.elapsed() < 10'000) QTest::qWait(20);
    QTest::qWait(50);  // the line is written after the file appears
    return ReadText(path);
}

// A program that writes its arguments beside itself.
void MakeStandIn(const std::string& path) {
    // The shell script prints each argument on its own line into NAME.args.tmp and then renames it
    // to NAME.args, so the .args file only shows up once it is fully written.
    const std::string body = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n";
    // The mode 0755 set next lets the launcher execute the script directly through its #! line.
    ASSERT_TRUE(nd::WriteWholeFile(path, body.data(), body.size()));
    ::chmod(path.c_str(), 0755);
}

// The editor's run folder for the locks, so that no runtime of the user is involved.
class OwnRunDir {
public:
    // Saves the current XDG_RUNTIME_DIR (empty when unset) and points the variable at a fresh
    // temporary folder for this object's lifetime.
    OwnRunDir() {
        old_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        ::setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
    }
    // Restores the saved value; a variable that was set but empty ends up unset, because an empty
    // old_ stands for both cases.
    ~OwnRunDir() {
        if (old_.empty()) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    }
    const std::string& Path() const { return dir_.Path(); }

private:
    // Constructed before the constructor body runs, so the folder exists when the variable is
    // pointed at it, and destroyed only after the destructor body has restored the variable.
    nd::test::TempDir dir_{"nd_run_gui"};
    std::string old_;
};

// The main window with the editor's dialogs, the data forms and the run commands, and
// the template project open; the installation holds stand-in programs.
class RunEditor : public ::testing::Test {
protected:
    // Resets the editor options, builds the window without its start dialog, installs dialogs,
    // data forms and run commands, opens the template project and pumps events; only then are the
    // argument-recording scripts written into the installation folder, with libNdSchdEx.so linked
    // from the build's binary folder.
    void SetUp() override {
        nd::maker::EnvOption() = nd::maker::TEnvOption{};
        w = std::make_unique<nd::maker::TfrmMain>();
        w->StartDialogOnShow = false;
        dialogs = nd::dialogs::InstallEditorDialogs(*w);
        data = nd::dialogs::InstallDataForms(*w);
        run = nd::script::InstallRunCommands(*w);
        s.MakeTemplateProject();
        ASSERT_TRUE(nd::shell::OpenProject(s.PrjFile()));
        QApplication::processEvents();
        MakeStandIn(App("Nordalune"));
        MakeStandIn(App("NdSchdEditor"));
        // symlink returns 0 on success and fails when the link name already exists.
        ASSERT_EQ(::symlink((std::string(ND_BIN_DIR) + "/libNdSchdEx.so").c_str(), App("libNdSchdEx.so").c_str()), 0);
    }
    // Sets DiscardChanges so the project closes without saving, deletes it and clears the global
    // pointer, then releases run commands, data forms, dialogs and window in the reverse of their
    // install order.
    void TearDown() override {
        if (nd::shell::CurPrj) {
            nd::shell::CurPrj->DiscardChanges = true;
            nd::shell::CloseProjectNow();
            delete nd::shell::CurPrj;
            nd::shell::CurPrj = nullptr;
        }
        run.reset();
        data.reset();
        dialogs.reset();
        w.reset();
    }
    // Path of a file in the scratch installation folder.
    std::string App(const std::string& name) const { return s.App() + "/" + name; }
    // Finds the window's action by object name and fails the test when it is absent or disabled,
    // so a greyed-out command is reported instead of silently doing nothing.
    void Trigger(const char* action) {
        QAction* a = w->Action(action);
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }

    // Declared first, so the run folder is in place before the scratch project and window exist
    // and is restored only after every other member is destroyed.
    OwnRunDir runDir;
    prjtest::Scratch s;
    std::unique_ptr<nd::maker::TfrmMain> w;
    nd::dialogs::EditorDialogsPtr dialogs;
    nd::dialogs::DataFormsWiringPtr data;
    nd::script::RunCommandsPtr run;
};

// Each run must write the project's RunTime folder under Project/Dir of the runtime's ini while
// keeping other keys such as Log/Level; the direct run passes no argument and the debug run passes
// infoFullDebug.
TEST_F(RunEditor, DirectAndDebugRunsStartTheRuntimeOnThisProjectsFolder) {
    const std::string ini = App("Nordalune.ini");
    {
        // Scoped so the writer object is gone before any run reads the file.
        nd::IniFile f(ini);
        ASSERT_TRUE(f.WriteString(u"Log", u"Level", u"2"));
    }
    const struct {
        const char* action;
        const char* args;
    } cases[] = {{"actCplDirectSim", "\n"}, {"actCplDebug", "infoFullDebug\n"}};  // printf writes one line at least
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Removing the previous record makes WaitForArgs wait for this run's record rather than
        // the last case's.
        std::filesystem::remove(App("Nordalune.args"));
        Trigger(c.action);
        EXPECT_EQ(WaitForArgs(App("Nordalune.args")), c.args);
        nd::IniFile f(ini);
        EXPECT_EQ(f.ReadString(u"Project", u"Dir", u""), nd::FromUtf8(s.Prj() + "/RunTime"));
        EXPECT_EQ(f.ReadString(u"Log", u"Level", u""), u"2");
    }
}

// With SimulatorDir naming a program that does not exist, each run command shows exactly one box,
// answered with Return, and the setting stays as it was.
TEST_F(RunEditor, MissingRuntimeIsSaidForBothRuns) {
    w->SimulatorDir = QStringLiteral("nowhere/Nordalune");
    for (const char* action : {"actCplDirectSim", "actCplDebug"}) {
        DialogHook hook;
        hook.Answer(DialogHook::Key(Qt::Key_Return));
        Trigger(action);
        ASSERT_EQ(hook.Shown().size(), 1u) << action;
        EXPECT_EQ(hook.Shown()[0].text, u"找不到运行系统");
    }
    EXPECT_EQ(w->SimulatorDir, QStringLiteral("nowhere/Nordalune"));
}

// Used as a dialog answer: waits up to 10 seconds, polling every 20 ms, for the compile dialog to
// close on its own.
void WaitUntilClosed(QDialog& d) {
    QElapsedTimer t;
    t.start();
    while (d.isVisible() && t.elapsed() < 10'000) QTest::qWait(20);
}

// The compile command over a compilation that only posts these messages.
void CompilePosting(const std::function<void()>& trigger, const std::vector<nd::script::TCompileMsg>& msgs) {
    // Replaces the project compile step with one that routes the given messages through the
    // compiler's output and reports failure; msgs is captured by reference, which holds because
    // the step only runs inside trigger(), and the previous step is put back afterwards.
    auto old = nd::script::SetProjectCompile([&msgs](nd::shell::TNdPrjClass& prj, nd::script::CompileOutput& out) {
        nd::script::TCompileMgr& c = prj.Compiler();
        c.SetOutput(&out);
        c.ClearMessages();
        for (const auto& m : msgs) c.AddMsg(m);
        c.SetOutput(nullptr);
        return false;
    });
    // The compile dialog is answered by waiting for it to close.
    DialogHook hook;
    hook.Answer(WaitUntilClosed);
    trigger();
    nd::script::SetProjectCompile(old);
}

// A failing and then a succeeding compile each post one message; the runtime must start only after
// the succeeding one, and the window must keep the message behind its single output line.
TEST_F(RunEditor, RunStartsTheRuntimeOnlyAfterASuccessfulCompile) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        std::filesystem::remove(App("Nordalune.args"));
        auto old = nd::script::SetProjectCompile([ok](nd::shell::TNdPrjClass& prj, nd::script::CompileOutput& out) {
            nd::script::TCompileMgr& c = prj.Compiler();
            c.SetOutput(&out);
            c.ClearMessages();
            nd::script::TCompileMsg m;
            // Only levels 3 and 4 count as errors in the compile manager, so clInfo leaves the
            // compile clean and clError does not.
            m.Level = ok ? nd::script::clInfo : nd::script::clError;
            m.Category = nd::script::ccSystemScripts;
            m.Text = u"step";
            c.AddMsg(m);
            c.SetOutput(nullptr);
            // The returned flag is the compile's result, which decides below whether the runtime
            // starts.
            return ok;
        });
        DialogHook hook;
        hook.Answer(WaitUntilClosed);
        Trigger("actPrjRun");
        // Restored straight after the trigger so a failing assertion below cannot leave the
        // replacement installed.
        nd::script::SetProjectCompile(old);
        // Each output line keeps its message for the jump.
        ASSERT_EQ(w->CplOutMsgs.size(), 1u);
        ASSERT_NE(w->CplOutMsgs[0], nullptr);
        EXPECT_EQ(w->CplOutMsgs[0]->Text, u"step");
        if (ok) {
            EXPECT_EQ(WaitForArgs(App("Nordalune.args")), "\n");
        } else {
            // No start is expected, so a fixed 300 ms wait gives a wrongly started runtime time to
            // write its record before the existence check.
            QTest::qWait(300);
        }
        EXPECT_EQ(nd::FileExists(App("Nordalune.args")), ok);
    }
    // A runtime holding its lock keeps the compile dialog away, with the box only.
    nd::NamedMutex lock;
    // Taking the runtime's named lock in this process makes the editor see a runtime as running.
    ASSERT_TRUE(lock.TryLock(nd::maker::kRuntimeMutex));
    DialogHook hook;
    hook.Answer(DialogHook::Key(Qt::Key_Return));
    Trigger("actPrjCompile");
    ASSERT_EQ(hook.Shown().size(), 1u);
    // rfind with position 0 tests only that the box text begins with the expected words.
    EXPECT_EQ(hook.Shown()[0].text.rfind(u"请检查运行系统是否已经关闭", 0), 0u);
}

// A compile message of the system scripts opens its script; a compiler message goes nowhere.
TEST_F(RunEditor, OutputLineJumpsToTheScriptOfItsMessage) {
    nd::script::TCompileMsg script;
    script.Level = nd::script::clError;
    script.Category = nd::script::ccSystemScripts;
    script.Ref = 0;
    script.Sub = 1;  // the start script
    script.Text = u"script";
    nd::script::TCompileMsg compiler = script;
    compiler.Category = nd::script::ccCompiler;
    compiler.Text = u"compiler";
    CompilePosting([this] { Trigger("actPrjCompile"); }, {script, compiler});
    ASSERT_EQ(w->CplOutMsgs.size(), 2u);
    // Places the output pane's caret at the start of the given line, which the jump command acts
    // on.
    auto caretTo = [this](int line) {
        QTextCursor c(w->lstCplOut->document()->findBlockByNumber(line));
        w->lstCplOut->setTextCursor(c);
    };
    const struct {
        int line;
        size_t dialogs;
    } cases[] = {{1, 0}, {0, 1}};
    for (const auto& c : cases) {
        DialogHook hook;  // a dialog nobody expected is recorded and cancelled
        if (c.dialogs) hook.Answer(DialogHook::Key(Qt::Key_Escape));
        caretTo(c.line);
        Trigger("actCplJumpByMsg");
        ASSERT_EQ(hook.Shown().size(), c.dialogs) << c.line;
        if (c.dialogs) {
            // The hook had an answer ready for this dialog, so it is the expected one and not a
            // stray.
            EXPECT_FALSE(hook.Shown()[0].unexpected);
        }
    }
}

// A picture message brings its picture to the front with the element of the message's
// compiled id selected.
TEST_F(RunEditor, PictureMessageSelectsItsElement) {
    // The project again, now with the picture list of the picture editor.
    const nd::shell::PrjManagerHook before = nd::picedit::InstallPicUIMgr();
    // The picture manager hook is installed before the project is reopened so the new project gets
    // the picture list, and the previous hook is restored once it is open.
    nd::shell::CurPrj->DiscardChanges = true;
    nd::shell::CloseProjectNow();
    // std::exchange clears the global pointer and hands the old project to delete in one step.
    delete std::exchange(nd::shell::CurPrj, nullptr);
    ASSERT_TRUE(nd::shell::OpenProject(s.PrjFile()));
    nd::shell::SetPrjManagerHook(before);
    nd::picedit::TPicUIMgr* pics = nd::picedit::CurPicUIMgr();
    ASSERT_NE(pics, nullptr);
    auto pic = std::make_unique<nd::picedit::TPicUI>(*pics, UString(u"Jump"));
    // Three rectangles, 10 units wide, at x 0, 20 and 40.
    for (int i = 0; i < 3; ++i) pic->GetPicture().AddObject(new CNdRndRect(i * 20, 0, i * 20 + 10, 10));
    // Ids 11, 12 and 13 by position, so ref 12 and 13 match the second and third element and 0 or
    // 99 match none.
    for (int i = 0; i < 3; ++i) pic->GetPicture().Objects()[size_t(i)]->CID = 11 + i;
    // The reference is taken before the unique_ptr is moved, after which the list owns the
    // picture.
    nd::picedit::TPicUI& p = *pic;
    pics->Add(std::move(pic));
    struct Case {
        int32_t ref;
        size_t selected;
        int32_t cid;  // of the selected element
    };
    // Refs 12 and 13 each select the element with that id; 0 and 99 match no id, so the editor
    // still opens with nothing selected.
    const Case cases[] = {{12, 1, 12}, {13, 1, 13}, {0, 0, 0}, {99, 0, 0}};
    for (const Case& c : cases) {
        nd::script::TCompileMsg msg;
        msg.Level = nd::script::clError;
        msg.Category = nd::script::ccPictures;
        msg.Owner = u"Jump";
        msg.Ref = c.ref;
        msg.Text = u"picture";
        CompilePosting([this] { Trigger("actPrjCompile"); }, {msg});
        // Closing the editor left open by the previous case makes every case check a fresh
        // opening.
        if (p.IsEditorOpen()) p.Editor()->Cancel();
        w->lstCplOut->setTextCursor(QTextCursor(w->lstCplOut->document()->findBlockByNumber(0)));
        DialogHook hook;
        Trigger("actCplJumpByMsg");
        ASSERT_TRUE(p.IsEditorOpen()) << c.ref;
        ASSERT_EQ(p.Editor()->Selected().size(), c.selected) << c.ref;
        if (c.selected) {
            EXPECT_EQ(p.Editor()->Selected()[0]->CID, c.cid);
        }
    }
}

// Opening the schedule node must copy IDATA/AppSchedule.INIT to the project's AppSchedule.schd,
// write ScriptList.txt, and start the schedule editor with -l and the file path.
TEST_F(RunEditor, ScheduleNodeStartsTheScheduleEditorOnTheProjectsFile) {
    QTreeWidgetItem* node = nd::dialogs::frmPrjMgr->FindPrjTreeNode(nd::dialogs::pbSchedule);
    ASSERT_NE(node, nullptr);
    const std::string schd = s.Prj() + "/AppSchedule.schd";
    // The file must not exist beforehand, so its content below can only come from that copy.
    ASSERT_FALSE(nd::FileExists(schd));
    QString text;
    nd::dialogs::frmPrjMgr->HandleNode(nd::dialogs::opOpen, node, text);
    EXPECT_EQ(WaitForArgs(App("NdSchdEditor.args")), "-l\n" + schd + "\n");
    EXPECT_EQ(ReadText(schd), ReadText(App("IDATA/AppSchedule.INIT")));
    EXPECT_TRUE(nd::FileExists(s.Prj() + "/ScriptList.txt"));
}

TEST_F(RunEditor, ClearingTheSchedulePasswordAsksFirst) {
    const std::string schd = s.Prj() + "/AppSchedule.schd";
    // True only when the file loads and carries a password, so an unreadable file also counts as
    // no password.
    auto passwordSet = [&] {
        nd::TNdSchdMgr m;
        return m.LoadFromFile(nd::FromUtf8(schd)) && m.HasPassword();
    };
    {
        nd::TNdSchdMgr m;
        m.SetPassword(u"secret");
        ASSERT_TRUE(m.SaveToFile(nd::FromUtf8(schd)));
    }
    {
        DialogHook hook;
        // Clicking 否 must leave the saved password in place after the single question.
        hook.Answer(DialogHook::Click(u"否"));
        Trigger("actToolClearSchdPass");
        ASSERT_EQ(hook.Shown().size(), 1u);
        EXPECT_TRUE(passwordSet());
    }
    DialogHook hook;
    // Clicking 是 clears the password and brings a second box, answered with Return.
    hook.Answer(DialogHook::Click(u"是"));
    hook.Answer(DialogHook::Key(Qt::Key_Return));
    Trigger("actToolClearSchdPass");
    ASSERT_EQ(hook.Shown().size(), 2u);
    EXPECT_EQ(hook.Shown()[1].text, u"排程密码已清除");
    EXPECT_FALSE(passwordSet());
}

// The view's model must be a TVarRefModel that fills only while GenVarRefInfo is on, counts uses
// per variable, jumps from uses and empties with its clear command.
TEST_F(RunEditor, ReferenceTreeIsTheViewsModelAndClearsWithItsCommand) {
    auto* model = dynamic_cast<nd::script::TVarRefModel*>(w->VarInfo->model());
    ASSERT_NE(model, nullptr);
    nd::script::TCompileMgr& c = nd::shell::CurPrj->Compiler();
    // Variable 0 must exist, since both usage records refer to it.
    ASSERT_GT(nd::shell::DictMgr->GetCount(), 0);
    nd::script::TVarUsageMsg u;
    u.Var = 0;
    u.Kind = nd::script::vukSystemScript;
    u.Owner = u"启动脚本";
    u.Sub = 1;  // the start script
    auto* logs = dynamic_cast<nd::alarms::TVarLogMgr*>(nd::shell::VarLogMgr);
    ASSERT_NE(logs, nullptr);
    // A data record with the owner name is appended so the record usage names one that exists.
    auto log = std::make_unique<nd::alarms::CNdLogVar>();
    log->Name = u"记录1";
    logs->Append(std::move(log));
    nd::script::TVarUsageMsg record = u;
    record.Kind = nd::script::vukDataRecord;
    record.Owner = u"记录1";
    for (const bool on : {false, true}) {
        // With the option off, AddVarUsage keeps nothing and the tree stays empty; each round
        // clears the earlier records first.
        c.Options().GenVarRefInfo = on;
        c.ClearMessages();
        c.AddVarUsage(u);
        c.AddVarUsage(record);
        nd::script::BuildVarRefTree(c);
        EXPECT_EQ(model->rowCount() > 0, on);
    }
    // After the round with the option on, variable 0 has two uses: exactly one total equals 2 and
    // its dictionary item reports UsageCount 2.
    const std::vector<int32_t>& totals = model->Tree().Totals();
    EXPECT_EQ(std::count(totals.begin(), totals.end(), 2), 1);
    EXPECT_EQ(nd::shell::DictMgr->GetItem(0)->UsageCount, 2);
    c.ClearMessages();  // the tree keeps its own records
    // The use jumps to its script, from the command and from a double click; a variable does not.
    QModelIndex use;
    // Walks groups, then the variables under each, and takes the first use of the first variable
    // that has any.
    for (int r = 0; r < model->rowCount() && !use.isValid(); ++r) {
        const QModelIndex g = model->index(r, 0);
        for (int v = 0; v < model->rowCount(g) && !use.isValid(); ++v)
            if (model->rowCount(model->index(v, 0, g)) > 0) use = model->index(0, 0, model->index(v, 0, g));
    }
    ASSERT_TRUE(use.isValid());
    // A variable row opens nothing; a use opens its script from the command or a double click, and
    // the second use under the same variable does as well.
    const struct {
        QModelIndex at;
        bool doubleClick;
        size_t dialogs;
    } cases[] = {{use.parent(), false, 0}, {use, false, 1}, {use, true, 1}, {use.siblingAtRow(1), false, 1}};
    for (const auto& k : cases) {
        DialogHook hook;
        if (k.dialogs) hook.Answer(DialogHook::Key(Qt::Key_Escape));
        w->VarInfo->setCurrentIndex(k.at);
        if (k.doubleClick) Q_EMIT w->VarInfo->doubleClicked(k.at);
        else Trigger("actCplJumpByVar");
        EXPECT_EQ(hook.Shown().size(), k.dialogs);
    }
    // Triggered directly, without Trigger's enabled check.
    w->Action("actCplClearVar")->trigger();
    EXPECT_EQ(model->rowCount(), 0);
}

// The tree's first step shows every variable on the dictionary page, sorted by name, so
// that the table and the tree list the same variables; off, the page is left as it was.
TEST_F(RunEditor, ReferenceTreeShowsTheWholeDictionarySortedByName) {
    nd::grids::TfraDictTable* table = nd::grids::fraDictTable;
    ASSERT_NE(table, nullptr);
    nd::script::TCompileMgr& c = nd::shell::CurPrj->Compiler();
    ASSERT_GT(nd::shell::DictMgr->GetCount(), 1);
    // Off, building the tree keeps descending column 3 and the Tanks filter; on, it switches the
    // table to ascending column 2 and clears the group filter.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        c.Options().GenVarRefInfo = on;
        table->SetGroupFilter(u"*");
        table->SortBy(3);
        table->SortBy(3);  // descending
        ASSERT_EQ(table->SortColumn(), 3);
        nd::script::BuildVarRefTree(c);
        EXPECT_EQ(table->SortColumn(), on ? 2 : 3);
        EXPECT_EQ(table->SortDescending(), !on);
        table->SetGroupFilter(u"Tanks");
        nd::script::BuildVarRefTree(c);
        EXPECT_EQ(table->GroupFilter(), on ? nd::UString() : nd::UString(u"Tanks"));
    }
}

// A child that holds the runtime's lock until it is stopped.
int HoldRuntimeLock() {
    // Exits with 3 when the lock is already held; otherwise prints ready and flushes so the
    // parent's ReadLine sees it, then waits in pause until a signal ends the process and with it
    // the lock.
    nd::NamedMutex m;
    if (!m.TryLock(nd::maker::kRuntimeMutex)) return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) ::pause();
}

TEST(KillRuntimeHotKeys, CtrlAltDStopsTheRuntimeAndCtrlAltIShowsTheFocus) {
    OwnRunDir runDir;
    nd::test::Child runtime;
    ASSERT_TRUE(runtime.Fork(HoldRuntimeLock));
    ASSERT_EQ(runtime.ReadLine(10s), std::optional<std::string>("ready"));
    // The form stays hidden, yet its hot keys must act while another window has the focus.
    nd::script::TfrmKillRuntime form;
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), QString::fromUtf16(u"强制结束运行系统"));
    QWidget window;
    // Parented to window, which deletes it.
    auto* edit = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    // Key clicks need an active window with a focused widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    // Other modifiers leave it running.
    QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(nd::NamedMutexExists(nd::maker::kRuntimeMutex));
    {
        DialogHook hook;
        hook.Answer(DialogHook::Key(Qt::Key_Return));
        QTest::keyClick(edit, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_EQ(hook.Shown().size(), 1u);
        EXPECT_EQ(hook.Shown()[0].caption, u"");
        EXPECT_EQ(hook.Shown()[0].text, u"ActiveControl:QLineEdit;\nActiveForm:QWidget");
    }
    QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    // Waits up to 10 seconds for the child to end, after which its lock must be gone.
    runtime.Finish(nullptr, nullptr, 10s);
    EXPECT_FALSE(nd::NamedMutexExists(nd::maker::kRuntimeMutex));
    // Nothing runs now: nothing visible happens.
    DialogHook quiet;
    QTest::keyClick(edit, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(quiet.Shown().empty());
}

}  // namespace
