// The dialogs offscreen: the tree in the main window's dock over an opened project, the
// compile dialog with a fake compiler and a set clock, the about box's link, and the
// variable picker over a dictionary.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <functional>
#include <stdexcept>

#include "../../../data/tests/dict_fixture.h"
#include "editor_fixture.h"
#include "EditorDialogs.h"
#include "TfrmAbout.h"
#include "TfrmCompileDlg.h"
#include "TfrmGetVarName.h"
#include "TfrmLangStrMgr.h"
#include "TfrmMain.h"
#include "TfrmPrjMgr.h"
#include "nd/GroupMgr.h"
#include "nd/maker/EnvOption.h"
#include "nd/script/app_script.h"
#include "nd/shell/EditorIni.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/inpbox.h"
#include "nd/ui/qtext.h"

using namespace nd::dialogs;
using nd::UString;
using nd::VarKind;
using nd::ui::DialogHook;

namespace {

// Turns a null-terminated char16_t literal into a QString, so expected captions written as UTF-16
// literals compare directly with QTreeWidgetItem::text.
QString Q(const char16_t* s) { return QString::fromUtf16(s); }

using dlgtest::EditorWithProject;

// The window lives in the main window's project dock. Its top level follows PrjBranches() one to
// one, and FindPrjTreeNode maps each branch code back to its item.
TEST(PrjMgrWindow, TheOpenProjectShowsItsTreeInTheDock) {
    EditorWithProject e;
    ASSERT_NE(frmPrjMgr, nullptr);
    EXPECT_TRUE(e.w->plProjectMgr->widget()->isAncestorOf(frmPrjMgr));
    QTreeWidget* t = frmPrjMgr->PrjTree;
    // Twelve branches, so index i of the caption array, of PrjBranches() and of the tree rows all
    // line up in the loop below.
    ASSERT_EQ(t->topLevelItemCount(), 12);
    const char16_t* captions[] = {u"画面", u"脚本", u"配方", u"数据词典", u"非线性表", u"数据记录", u"IO设备连接",
                                  u"报警组", u"报警提醒", u"用户和组", u"排程", u"多语言"};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(t->topLevelItem(i)->text(0), Q(captions[i]));
        // Looking an item up by its branch's Code must give back the same row, which ties the code
        // order to the tree order.
        EXPECT_EQ(frmPrjMgr->FindPrjTreeNode(PrjBranches()[size_t(i)].Code), t->topLevelItem(i));
    }
    // A code that no branch in PrjBranches() carries gives null rather than some other row.
    EXPECT_EQ(frmPrjMgr->FindPrjTreeNode(99), nullptr);
    // In the opened project the alarm-send branch holds exactly one child, checked by its caption.
    QTreeWidgetItem* send = frmPrjMgr->FindPrjTreeNode(pbAlmSend);
    ASSERT_EQ(send->childCount(), 1);
    EXPECT_EQ(send->child(0)->text(0), Q(u"短信提醒"));
    // The data layer's groups are in, the built-in one first.
    QTreeWidgetItem* dict = frmPrjMgr->FindPrjTreeNode(pbDict);
    // At least one group, with the system group in row 0 ahead of any groups the project adds.
    ASSERT_GE(dict->childCount(), 1);
    EXPECT_EQ(dict->child(0)->text(0), Q(kSysVarGroupName));
    // Closing the project takes the window away.
    nd::shell::CurPrj->DiscardChanges = true;
    nd::shell::CloseProjectNow();
    delete nd::shell::CurPrj;
    nd::shell::CurPrj = nullptr;
    // The global frmPrjMgr pointer is cleared when the project closes, so code that reads it must
    // check for null.
    EXPECT_EQ(frmPrjMgr, nullptr);
}

TEST(PrjMgrWindow, TheSystemGroupRefusesMenuEntriesAndRenaming) {
    EditorWithProject e;
    // The test reads the chosen menu through LastMenu rather than from a popup on screen.
    frmPrjMgr->PopupMenus = false;
    QTreeWidgetItem* sys = e.Child(pbDict, Q(kSysVarGroupName));
    ASSERT_NE(sys, nullptr);
    QString text;
    // opMayRename reports through its return value; false here means in-place renaming is refused
    // for the system group.
    EXPECT_FALSE(frmPrjMgr->HandleNode(opMayRename, sys, text));
    frmPrjMgr->HandleNode(opMenu, sys, text);
    QMenu* m = frmPrjMgr->LastMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), QStringLiteral("popVarGroup"));
    // New, delete and rename are hidden for this node while the filter stays, and the message
    // names the failing action.
    for (const char* a : {"actVarGrpNew", "actVarGrpDel", "actVarGrpRename"}) EXPECT_FALSE(frmPrjMgr->Action(a)->isVisible()) << a;
    EXPECT_TRUE(frmPrjMgr->Action("actVarGrpFilter")->isVisible());
    // The flag is cleared on the item too, so the tree view cannot start an edit on it either.
    EXPECT_FALSE(sys->flags() & Qt::ItemIsEditable);
}

TEST(PrjMgrWindow, NewRenameAndDeleteReachTheGroupTree) {
    EditorWithProject e;
    QTreeWidget* t = frmPrjMgr->PrjTree;
    // The dictionary branch is made current before the action, and the new group is then looked
    // for under that branch.
    t->setCurrentItem(frmPrjMgr->FindPrjTreeNode(pbDict));
    {
        // The hook lives only in this block and answers the input box at once: it types the name,
        // clicks OK, and records each dialog with its prompt text.
        DialogHook hook;
        hook.Answer([](QDialog& d) {
            // The cast holds because the input box is the only dialog this action opens, as the
            // next check confirms.
            auto& box = static_cast<nd::ui::TfrmInpBox&>(d);
            box.edtVal->setText(QStringLiteral("Pumps"));
            box.btnDlgOk->click();
        });
        frmPrjMgr->Action("actVarGrpNew")->trigger();
        ASSERT_EQ(hook.Shown().size(), 1u);
        EXPECT_EQ(hook.Shown()[0].text, kAskGroupName);
    }
    // The new group must reach both the group manager and a child row under the dictionary branch.
    ASSERT_NE(nd::shell::VarGroupMgr->FindNode(u"Pumps"), nullptr);
    QTreeWidgetItem* pumps = e.Child(pbDict, QStringLiteral("Pumps"));
    ASSERT_NE(pumps, nullptr);
    // In-place rename goes to the group tree; a refused name comes back as it was.
    QString text = QStringLiteral("Valves");
    // opRenamed passes the new name in text. An accepted name leaves text unchanged and renames
    // the group in VarGroupMgr.
    frmPrjMgr->HandleNode(opRenamed, pumps, text);
    EXPECT_EQ(text, QStringLiteral("Valves"));
    EXPECT_NE(nd::shell::VarGroupMgr->FindNode(u"Valves"), nullptr);
    // After FillAll the test looks the row up again instead of reusing pumps.
    frmPrjMgr->FillAll();
    QTreeWidgetItem* valves = e.Child(pbDict, QStringLiteral("Valves"));
    ASSERT_NE(valves, nullptr);
    // Renaming to the system group's name is refused, and text is set back to the old name,
    // Valves.
    text = Q(kSysVarGroupName);
    frmPrjMgr->HandleNode(opRenamed, valves, text);
    EXPECT_EQ(text, QStringLiteral("Valves"));
    // Delete asks first; Cancel keeps the group, OK removes it.
    t->setCurrentItem(valves);
    // Each queued answer serves one message box in order, so this delete sees Cancel.
    e.msgs.answers = {nd::ui::mrCancel};
    frmPrjMgr->Action("actVarGrpDel")->trigger();
    EXPECT_NE(nd::shell::VarGroupMgr->FindNode(u"Valves"), nullptr);
    // The row is fetched again before the second delete instead of reusing valves.
    t->setCurrentItem(e.Child(pbDict, QStringLiteral("Valves")));
    e.msgs.answers = {nd::ui::mrOk};
    frmPrjMgr->Action("actVarGrpDel")->trigger();
    EXPECT_EQ(nd::shell::VarGroupMgr->FindNode(u"Valves"), nullptr);
    // OK removes the group from the manager and its row from the tree.
    EXPECT_EQ(e.Child(pbDict, QStringLiteral("Valves")), nullptr);
}

// A timer script made through the tree's action shows under its folder and is in the
// project's script file when read again; an interval the manager refuses adds neither.
TEST(PrjMgrWindow, NewScriptActionShowsTheScriptAndWritesTheScriptFile) {
    using nd::script::SCR_TIMER;
    // answer is the text typed into the interval box, and made says whether a timer script should
    // result.
    struct Case {
        const char* answer;
        bool made;
    };
    // "1000ms" is read back below as PropTime 1000. "14" is the refused case, so both the folder
    // and the reread list stay empty.
    const Case cases[] = {{"1000ms", true}, {"14", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A fresh editor and project per case, so the folder and the script list start empty.
        EditorWithProject e;
        // The global is held through its base type, and ItemAt and List are only reached through
        // TAppScriptMgr.
        auto* mgr = dynamic_cast<nd::script::TAppScriptMgr*>(nd::shell::AppScriptMgr);
        ASSERT_NE(mgr, nullptr);
        // The folder is searched anew on each call, by its image role piScriptFolder and its data
        // role SCR_TIMER, so a rebuilt tree is handled.
        const auto timerFolder = [] {
            QTreeWidgetItem* b = frmPrjMgr->FindPrjTreeNode(pbScripts);
            for (int i = 0; i < b->childCount(); ++i) {
                QTreeWidgetItem* f = b->child(i);
                if (f->data(0, kImageRole).toInt() == piScriptFolder && f->data(0, kDataRole).toLongLong() == SCR_TIMER)
                    return f;
            }
            // The cast gives both returns one type, which the lambda's deduced return type needs.
            return static_cast<QTreeWidgetItem*>(nullptr);
        };
        ASSERT_NE(timerFolder(), nullptr);
        frmPrjMgr->PrjTree->setCurrentItem(timerFolder());
        {
            DialogHook hook;
            hook.Answer([&](QDialog& d) {
                auto& box = static_cast<nd::ui::TfrmInpBox&>(d);
                box.edtVal->setText(QString::fromLatin1(c.answer));
                box.btnDlgOk->click();
            });
            // Checked before triggering, so a missing action fails the case instead of
            // dereferencing null.
            ASSERT_TRUE(frmPrjMgr->Action("actAppScrNewItem"));
            frmPrjMgr->Action("actAppScrNewItem")->trigger();
        }
        QTreeWidgetItem* folder = timerFolder();
        ASSERT_NE(folder, nullptr);
        ASSERT_EQ(folder->childCount(), c.made ? 1 : 0);
        if (c.made) {
            nd::script::CNdAppScrptItem* item = mgr->ItemAt(SCR_TIMER, 0);
            ASSERT_NE(item, nullptr);
            // The tree row's data role holds the script item's address as a number, which ties the
            // row to the manager's item.
            EXPECT_EQ(folder->child(0)->data(0, kDataRole).toLongLong(), qlonglong(intptr_t(item)));
            EXPECT_EQ(nd::ui::FromQ(folder->child(0)->text(0)), nd::script::GetAppScriptTitle(*item));
        }
        // A second manager reads the project folder from disk, which proves the action wrote the
        // script file and did not only change memory.
        nd::script::AppScriptContext ctx;
        ctx.ProjectFolder = nd::shell::CurPrj->PrjDir;
        nd::script::TAppScriptMgr reread(ctx);
        reread.LoadFromProject();
        ASSERT_EQ(reread.List(SCR_TIMER)->size(), c.made ? 1u : 0u);
        if (c.made) {
            EXPECT_EQ(reread.ItemAt(SCR_TIMER, 0)->PropTime, 1000);
        }
    }
}

// All four routes open exactly one dialog named TfrmLangStrMgr. The hook closes it at once so each
// call returns.
TEST(PrjMgrWindow, EveryPathToTheLanguageEditorOpensIt) {
    struct Case {
        const char* what;
        std::function<void(EditorWithProject&)> ask;
    };
    const Case cases[] = {
        {"the language manager", [](EditorWithProject&) { nd::shell::CurPrj->Languages().ShowEditor(); }},
        {"the main window's command", [](EditorWithProject& e) { e.w->Action("actWdLangStr")->trigger(); }},
        {"the tree's branch opened",
         [](EditorWithProject&) {
             QString text;
             frmPrjMgr->HandleNode(1, frmPrjMgr->FindPrjTreeNode(pbLanguages), text);
         }},
        {"the tree's menu entry",
         [](EditorWithProject&) {
             frmPrjMgr->PrjTree->setCurrentItem(frmPrjMgr->FindPrjTreeNode(pbLanguages));
             frmPrjMgr->Execute("actLangTable");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh editor per route, so one route's dialog does not count for another.
        EditorWithProject e;
        DialogHook hook;
        hook.Answer([](QDialog& d) { d.close(); });
        c.ask(e);
        ASSERT_EQ(hook.Shown().size(), 1u);
        EXPECT_EQ(hook.Shown()[0].name, u"TfrmLangStrMgr");
    }
}

TEST(PrjMgrWindow, TheLanguageManagerHearsWhetherItsEditorSaved) {
    EditorWithProject e;
    nd::shell::TLanguageMgr& mgr = nd::shell::CurPrj->Languages();
    // One string, "Start" owned by "o", is compiled into the table, so the editor lists a row to
    // change.
    mgr.CompileBegin();
    int32_t id = 0;
    mgr.RegisterString(id, u"Start", u"o");
    ASSERT_TRUE(mgr.CompileEnd(nd::shell::CurPrj->PrjDir));
    // The close question is answered Yes in the first round and No in the second.
    for (int answer : {nd::ui::mrYes, nd::ui::mrNo}) {
        SCOPED_TRACE(answer);
        e.msgs.answers = {answer};
        const QString text = answer == nd::ui::mrYes ? QStringLiteral("kept") : QStringLiteral("dropped");
        DialogHook hook;
        hook.Answer([&](QDialog& d) {
            // Changing row 0's first-language column marks the editor modified, so closing asks
            // the queued question.
            static_cast<TfrmLangStrMgr&>(d).SetCell(0, 4, text);
            d.close();
        });
        // ShowEditor reports true only when the edits were saved, which follows the Yes answer.
        EXPECT_EQ(mgr.ShowEditor(), answer == nd::ui::mrYes);
    }
    const nd::shell::TStrGrid& t = mgr.Table();
    ASSERT_GT(t.RowCount(), nd::shell::kFirstStringRow);
    // The Yes round's "kept" survives, because the No round's "dropped" is never written to the
    // table.
    EXPECT_EQ(t.Cell(nd::shell::kFirstStringRow, nd::shell::lcFirstLang), u"kept");
}

TEST(PrjMgrWindow, HoverTextAndClicksBesideANode) {
    EditorWithProject e;
    // With no node the hover text is the window's own caption. With a node it is that node's
    // caption.
    EXPECT_EQ(frmPrjMgr->HoverText(nullptr), Q(u"工程管理器"));
    QTreeWidgetItem* lang = frmPrjMgr->FindPrjTreeNode(pbLanguages);
    EXPECT_EQ(frmPrjMgr->HoverText(lang), Q(u"多语言"));
    // The window is sized and shown so visualItemRect gives real geometry for the click.
    frmPrjMgr->resize(300, 400);
    frmPrjMgr->show();
    QTreeWidget* t = frmPrjMgr->PrjTree;
    const QRect r = t->visualItemRect(lang);
    // Right of the text, still on the row.
    QTest::mousePress(t->viewport(), Qt::LeftButton, {}, QPoint(t->viewport()->width() - 4, r.center().y()));
    EXPECT_EQ(t->currentItem(), lang);
}

// A compiler that writes lines with messages and may throw halfway.
struct FakeCompiler : IProjectCompiler {
    // Answer of CheckRuntimeClosed. When false, StartCompile must not reach Compile, which the
    // last check in the test relies on.
    bool runtimeClosed = true;
    bool throwAfterFirst = false;
    std::vector<std::string> calls;
    // Each line is sent with the address of one of these, so the target can be checked for passing
    // the same message object through.
    nd::script::TCompileMsg m1, m2;
    // Sends the info text, one line, an optional throw, then a second line. A throw therefore
    // leaves exactly one line out.
    void Work(nd::script::CompileOutput& out) {
        out.ShowInfo(u"VarDB");
        out.AppendLine(u"[I] one", &m1);
        if (throwAfterFirst) throw std::runtime_error("disk full");
        out.AppendLine(u"[E] two", &m2);
    }
    bool CheckRuntimeClosed() override { return runtimeClosed; }
    void Compile(nd::script::CompileOutput& out) override {
        calls.push_back("Compile");
        Work(out);
    }
    void CompileAndRun(nd::script::CompileOutput& out) override {
        calls.push_back("CompileAndRun");
        Work(out);
    }
};

// The dialog closes itself once its work is done.
void WaitUntilClosed(QDialog& d) {
    // Given to the hook as its answer. It processes events in 20 ms steps until the dialog hides
    // itself or 10 s pass, and the caller then checks it is hidden.
    QElapsedTimer t;
    t.start();
    while (d.isVisible() && t.elapsed() < 10'000) QTest::qWait(20);
}

// Records the panel calls in order in steps and each output line with its message pointer in
// lines.
struct RecordingTarget : ICompileTarget {
    std::vector<std::pair<UString, const nd::script::TCompileMsg*>> lines;
    std::vector<std::string> steps;
    void ShowVarRefPanel() override { steps.push_back("varref"); }
    void ClearOutput() override { steps.push_back("clear"); }
    void AddOutputLine(const UString& l, const nd::script::TCompileMsg* m) override { lines.emplace_back(l, m); }
    void ShowOutputPanel() override { steps.push_back("output"); }
};

TEST(CompileDialog, LinesAndTheirMessagesGoOverAndAnExceptionKeepsTheOutput) {
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "throws" : "completes");
        prjtest::Messages msgs;
        FakeCompiler c;
        c.throwAfterFirst = throws;
        // SetProjectCompiler returns the compiler it replaced, and the test puts that one back at
        // the end of each round.
        IProjectCompiler* old = SetProjectCompiler(&c);
        TfrmCompileDlg dlg;
        RecordingTarget target;
        dlg.SetTarget(&target);
        // Mode 0 runs Compile and mode 1 runs CompileAndRun, through the same dialog object.
        for (int mode : {0, 1}) {
            // Lines are cleared per mode, while steps build up over both modes.
            target.lines.clear();
            DialogHook hook;
            hook.Answer(WaitUntilClosed);
            if (mode == 0) StartCompile(dlg);
            else StartCompileAndRun(dlg);
            EXPECT_FALSE(dlg.isVisible());
            // Two lines normally, or one when the compiler throws after the first.
            ASSERT_EQ(target.lines.size(), throws ? 1u : 2u);
            EXPECT_EQ(target.lines[0].first, u"[I] one");
            EXPECT_EQ(target.lines[0].second, &c.m1);
            if (!throws) {
                EXPECT_EQ(target.lines[1].second, &c.m2);
            }
        }
        EXPECT_EQ(c.calls, (std::vector<std::string>{"Compile", "CompileAndRun"}));
        // Each run calls varref, clear and output in that order, also when the compiler throws.
        EXPECT_EQ(target.steps, (std::vector<std::string>{"varref", "clear", "output", "varref", "clear", "output"}));
        EXPECT_EQ(dlg.lbInfo->text(), QStringLiteral("VarDB"));
        // Each throwing run shows its exception text once, so the two modes give two "disk full"
        // messages.
        EXPECT_EQ(msgs.shown, throws ? std::vector<UString>(2, u"disk full") : std::vector<UString>{});
        // A running runtime keeps the dialog away.
        c.runtimeClosed = false;
        // No hook is set here; with the runtime not closed, no dialog runs and the compiler is not
        // called, so calls stays at two.
        StartCompile(dlg);
        EXPECT_EQ(c.calls.size(), 2u);
        SetProjectCompiler(old);
    }
}

TEST(CompileDialog, TheClockShowsMinutesAndSecondsOfTheHour) {
    using namespace std::chrono;
    // Time comes only from the injected clock. The elapsed time counts from its value when the
    // dialog is shown, so 0 ms after that reads 00:00.
    milliseconds now{1'000'000};
    TfrmCompileDlg dlg;
    dlg.SetClock([&now] { return now; });
    dlg.Timer1->setInterval(3'600'000);  // the work is not started here
    dlg.show();
    const struct {
        milliseconds after;
        const char* shown;
    } cases[] = {{0ms, "00:00"}, {999ms, "00:00"}, {75s, "01:15"}, {59min + 59s, "59:59"}, {61min, "01:00"}};
    const milliseconds start = now;
    // Traced: 999 ms is under a second, giving 00:00; 75 s is 1 min 15 s, giving 01:15; 61 min
    // shows 01:00 because only minutes within the hour are shown.
    for (const auto& c : cases) {
        now = start + c.after;
        dlg.UpdateClock();
        EXPECT_EQ(dlg.lbTime->text().toStdString(), c.shown);
    }
    // Accepting stops tmTime, so the display no longer updates after the dialog is closed.
    dlg.accept();
    EXPECT_FALSE(dlg.tmTime->isActive());
    // The window is customized without a close button, so the user cannot close it while work
    // runs.
    EXPECT_TRUE(dlg.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(AboutBox, TheLinkOpensTheInstallationsAddress) {
    TfrmAbout box(QStringLiteral("https://example.invalid/nordalune"));
    std::vector<QString> opened;
    // The injected Opener records the address and reports success instead of handing it to the
    // system.
    box.Opener = [&opened](const QString& u) {
        opened.push_back(u);
        return true;
    };
    box.show();
    // A click on the label calls Opener with the constructor's address, unchanged.
    QTest::mouseClick(box.Label1, Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<QString>{QStringLiteral("https://example.invalid/nordalune")});
    EXPECT_FALSE(box.btnDlgCancel->isVisible());
    // With an empty address OpenLink does not call Opener, so the record still holds one entry.
    TfrmAbout none{QString()};
    none.Opener = box.Opener;
    none.OpenLink();
    EXPECT_EQ(opened.size(), 1u);
}

// The picker over a dictionary, answered through the dialog hook.
struct Picker {
    // Two groups, Tank and Misc, and three variables: Level is Int in Tank, Text is Str in Misc,
    // Temp is Real in Tank. Only Level is in the alarm list.
    Picker() {
        // The groups are loaded between BeginLoad and Rebuild before any variable is added, since
        // each variable names its group.
        env.groups->BeginLoad();
        env.groups->LoadFromText(u"Tank\r\nMisc\r\n", u"groups");
        env.groups->Rebuild();
        env.Add(u"Level", VarKind::Int, u"Tank");
        env.Add(u"Text", VarKind::Str, u"Misc");
        env.Add(u"Temp", VarKind::Real, u"Tank");
        env.alarms.withAlarm = {u"Level"};
    }
    // Installs a hook for one Execute that hands the shown dialog to act, and returns Execute's
    // answer. The same dlg is used across calls.
    UString Run(const UString& start, int filter, uint16_t flags, std::function<void(TfrmGetVarName&)> act) {
        DialogHook hook;
        hook.Answer([act](QDialog& d) { act(static_cast<TfrmGetVarName&>(d)); });
        return dlg.Execute(*env.dict, start, filter, flags, env.groups.get());
    }
    // Row of the property list whose UserRole data equals key, or -1 when no row matches.
    static int PropRow(TfrmGetVarName& p, const QString& key) {
        for (int i = 0; i < p.lstProps->count(); ++i)
            if (p.lstProps->item(i)->data(Qt::UserRole).toString() == key) return i;
        return -1;
    }
    // Caption of the first checked property row, or an empty string when none is checked.
    static QString Checked(TfrmGetVarName& p) {
        for (int i = 0; i < p.lstProps->count(); ++i)
            if (p.lstProps->item(i)->checkState() == Qt::Checked) return p.lstProps->item(i)->text();
        return {};
    }
    prjtest::Messages msgs;
    prjtest::Scratch s;  // its own settings file
    fake::DictEnv env;
    // One dialog for all Run calls of a Picker, so what it remembers carries from one call to the
    // next.
    TfrmGetVarName dlg;
};

TEST(VarPicker, AStartNameWithAPropertyPreselectsBoth) {
    Picker p;
    QString checked;
    int row = -1;
    // The start name is split at the dot: Level is selected in row 0 and MaxValue is checked. OK
    // then joins them back.
    const UString a = p.Run(u"Level.MaxValue", 0, 0, [&](TfrmGetVarName& d) {
        row = d.CurrentRow();
        checked = Picker::Checked(d);
        d.btnDlgOk->click();
    });
    EXPECT_EQ(row, 0);
    EXPECT_EQ(checked, QStringLiteral("MaxValue"));
    EXPECT_EQ(a, u"Level.MaxValue");
}

TEST(VarPicker, NoPropertyAnswersThePlainNameAndAWrongTypeStaysOpen) {
    Picker p;
    // Checking property row 0 makes OK answer the bare variable name.
    const UString plain = p.Run(u"Level.MaxValue", 0, 0, [](TfrmGetVarName& d) {
        d.CheckProp(0);
        d.btnDlgOk->click();
    });
    EXPECT_EQ(plain, u"Level");
    bool openAfterRefusal = false;
    // Filter 4 refuses Int Level with a message and leaves the dialog open. Row 1, Str Text, is
    // then accepted.
    const UString str = p.Run(u"Level", 4, 0, [&](TfrmGetVarName& d) {
        d.btnDlgOk->click();
        openAfterRefusal = d.isVisible();
        d.SelectRow(1);
        d.btnDlgOk->click();
    });
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(str, u"Text");
    // The refusal shows kVarTypeError exactly once.
    EXPECT_EQ(p.msgs.shown, std::vector<UString>{kVarTypeError});
}

TEST(VarPicker, HiddenPropertiesGroupAndRowAreRemembered) {
    Picker p;
    bool propsShown = true;
    // vpNoProps9 hides the property panel. The group and row chosen before Cancel are still
    // remembered.
    p.Run(u"", 0, vpNoProps9, [&](TfrmGetVarName& d) {
        propsShown = d.plProps->isVisible();
        d.cbGroup->setCurrentText(QStringLiteral("Tank"));
        d.SelectRow(1);
        d.btnDlgCancel->click();
    });
    EXPECT_FALSE(propsShown);
    QString group;
    int row = -1, rows = -1;
    const UString a = p.Run(u"", 0, 0, [&](TfrmGetVarName& d) {
        group = d.cbGroup->currentText();
        row = d.CurrentRow();
        rows = int(d.fraDict->Rows().size());
        d.btnDlgOk->click();
    });
    // Tank filters the rows to Level and Temp, so the remembered row 1 answers Temp.
    EXPECT_EQ(group, QStringLiteral("Tank"));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(a, u"Temp");
    // The grid's layout was stored on OK.
    EXPECT_FALSE(nd::shell::EditorIni().ReadString(kPickerGridSection, u"Width", u"").empty());
}

// The picker's list is the compact dictionary frame: its group selector, its grid, and a
// double click on a row confirms that row's variable.
TEST(VarPicker, TheDictionaryFrameFiltersAndADoubleClickConfirms) {
    Picker p;
    QStringList choices;
    int misc = -1;
    const UString a = p.Run(u"", 0, 0, [&](TfrmGetVarName& d) {
        // Group captions are trimmed before they are compared.
        for (int i = 0; i < d.cbGroup->count(); ++i) choices << d.cbGroup->itemText(i).trimmed();
        // MatchContains finds the Misc entry even when its caption holds more than the group name.
        misc = d.cbGroup->findText(QStringLiteral("Misc"), Qt::MatchContains);
        d.cbGroup->setCurrentIndex(misc);
        // Only Text belongs to Misc, so the filtered grid has one row.
        ASSERT_EQ(d.fraDict->Rows().size(), 1u);
        EXPECT_EQ(d.fraDict->lbHint->text().toStdString(), "共3个变量, 当前显示1个, 过滤变量组(Misc)");
        const QRect cell = d.grid->visualRect(d.fraDict->model->index(0, kPickNameCol));
        // The single click selects the row, and the following double click confirms it and closes
        // the dialog.
        QTest::mouseClick(d.grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(d.grid->viewport(), Qt::LeftButton, {}, cell.center());
    });
    // The list starts with the "*" entry, ahead of the group captions.
    EXPECT_EQ(choices.front(), QStringLiteral("*"));
    EXPECT_TRUE(choices.contains(QStringLiteral("Tank")) && choices.contains(QStringLiteral("Misc")));
    EXPECT_EQ(a, u"Text");
}

TEST(VarPicker, AnEmptyDictionaryClosesWithAnEmptyAnswer) {
    prjtest::Scratch s;
    fake::DictEnv env;
    TfrmGetVarName dlg;
    DialogHook hook;
    int result = 0;
    hook.Answer([&result](QDialog& d) {
        static_cast<TfrmGetVarName&>(d).btnDlgOk->click();
        // The result is read after the click, because OK closes the dialog even with no row to
        // choose.
        result = d.result();
    });
    // No group manager is passed here, and the answer is empty with the result still mrOk.
    EXPECT_EQ(dlg.Execute(*env.dict, u"", 0, 0), u"");
    EXPECT_EQ(result, nd::ui::mrOk);
}

TEST(VarPicker, AStoredLayoutThatDoesNotFitGivesTheDefault) {
    prjtest::Scratch s;
    // The stored value does not match the grid, so loading falls back to kPickerGridDefault.
    nd::shell::EditorIni().WriteString(kPickerGridSection, u"Width", u"3#1,2");
    TfrmGetVarName dlg;
    EXPECT_EQ(dlg.GridState(), kPickerGridDefault);
}

}  // namespace
