// The process-data dialogs reached from the editor: the tree's port and device commands
// over an opened project, and the main window's rename and replacement commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPrinter>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <filesystem>

#include "../../tests/project_fixture.h"
#include "DataFormsWiring.h"
#include "DataPages.h"
#include "EditorDialogs.h"
#include "TfrmMain.h"
#include "TfrmGetVarName.h"
#include "TfrmPrjMgr.h"
#include "nd/DeviceMgr.h"
#include "nd/DictMgr.h"
#include "nd/dialogs/PrjTreeRules.h"
#include "nd/files.h"
#include "nd/test/command.h"
#include "nd/forms/TfrmDictExport.h"
#include "nd/GroupMgr.h"
#include "nd/IOCfgMgr.h"
#include "nd/alarms/AlarmEditorActions.h"
#include "nd/forms/DataForms.h"
#include "nd/grids/TfraDictTable.h"
#include "nd/script/gui/script_forms.h"
#include "nd/xls.h"
#include "nd/maker/EnvOption.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/msgbox.h"
#include "nd/ui/qtext.h"

using namespace nd::dialogs;
using nd::UString;
using nd::ui::DialogHook;

namespace {

// Loads the protocols from the install data, resets the environment options and builds the main
// window with the editor dialogs and data forms. It then creates a template project in a scratch
// directory and opens it. The destructor undoes these steps in reverse order.
struct EditorWithDataForms {
    EditorWithDataForms() {
        nd::ProtocolMgr.Load(nd::FromUtf8(ND_INSTALLDATA_DIR));
        nd::maker::EnvOption() = nd::maker::TEnvOption{};
        w = std::make_unique<nd::maker::TfrmMain>();
        w->StartDialogOnShow = false;
        dialogs = InstallEditorDialogs(*w);
        data = InstallDataForms(*w);
        s.MakeTemplateProject();
        EXPECT_TRUE(nd::shell::OpenProject(s.PrjFile()));
        QApplication::processEvents();
    }
    ~EditorWithDataForms() {
        // Changes are marked discarded before the project closes, and the global project pointer
        // is cleared so that the next test starts without one.
        if (nd::shell::CurPrj) {
            nd::shell::CurPrj->DiscardChanges = true;
            nd::shell::CloseProjectNow();
            delete nd::shell::CurPrj;
            nd::shell::CurPrj = nullptr;
        }
        data.reset();
        dialogs.reset();
        w.reset();
        nd::ProtocolMgr.Clear();
    }
    // As the node's pop-up menu runs it.
    void Run(QTreeWidgetItem* node, const char* action) {
        // HandleNode with opMenu prepares the node's actions. The assertion requires the action to
        // be visible and enabled, as a menu would offer it, before it is triggered.
        frmPrjMgr->PopupMenus = false;
        frmPrjMgr->PrjTree->setCurrentItem(node);
        QString text;
        frmPrjMgr->HandleNode(opMenu, node, text);
        QAction* a = frmPrjMgr->Action(action);
        ASSERT_TRUE(a->isVisible() && a->isEnabled()) << action;
        a->trigger();
    }
    // Answers queued here reply to message boxes in order.
    prjtest::Messages msgs;
    prjtest::Scratch s;
    std::unique_ptr<nd::maker::TfrmMain> w;
    EditorDialogsPtr dialogs;
    DataFormsWiringPtr data;
};

TEST(DataFormsInEditor, TreeMakesEditsAndDeletesPortsAndDevices) {
    EditorWithDataForms e;
    ASSERT_NE(frmPrjMgr, nullptr);
    QTreeWidgetItem* branch = frmPrjMgr->FindPrjTreeNode(pbDevices);
    ASSERT_NE(branch, nullptr);
    // Each Answer replaces the reply given to the next dialog that opens.
    DialogHook hook;
    hook.Answer([](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("cbProtocol"))->setCurrentText(QStringLiteral("RtuBus"));
        // The wizard is stepped forward twice with the chosen protocol before it is accepted.
        for (int i = 0; i < 2; ++i) d.findChild<QPushButton*>(QStringLiteral("next1"))->click();
        d.findChild<QPushButton*>(QStringLiteral("btnDlgOk"))->click();
    });
    e.Run(branch, "actConNewWiz");
    ASSERT_EQ(branch->childCount(), 1);
    QTreeWidgetItem* port = branch->child(0);
    EXPECT_EQ(port->text(0), QString::fromUtf16(u"端口A(COM1)"));
    ASSERT_EQ(port->childCount(), 1);
    EXPECT_EQ(port->child(0)->text(0), QStringLiteral("Device1"));
    // Creating the port writes the device file into the project directory.
    EXPECT_TRUE(std::filesystem::exists(e.s.Prj() + "/PrjDevice.xml"));

    // A second device on the port, then its properties renamed.
    hook.Answer([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("edtDevName"))->setText(QStringLiteral("Pump"));
        auto* grid = d.findChild<QTableWidget*>(QStringLiteral("DevParam"));
        grid->item(0, 1)->setText(QStringLiteral("2"));
        d.findChild<QPushButton*>(QStringLiteral("btnDlgOk"))->click();
    });
    e.Run(port, "actConAddDevice");
    // The port item is read again after every command because the command may rebuild the branch's
    // children.
    port = branch->child(0);
    ASSERT_EQ(port->childCount(), 2);
    EXPECT_EQ(port->child(1)->text(0), QStringLiteral("Pump"));
    hook.Answer([](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("edtDevName"))->setText(QStringLiteral("Pump2"));
        d.findChild<QPushButton*>(QStringLiteral("btnDlgOk"))->click();
    });
    e.Run(port->child(1), "actConDeviceProp");
    port = branch->child(0);
    EXPECT_EQ(port->child(1)->text(0), QStringLiteral("Pump2"));

    e.msgs.answers = {nd::ui::mrOk, nd::ui::mrOk};   // "删除后不可撤销，请确认是否删除!"
    e.Run(port->child(1), "actConDelDevice");
    port = branch->child(0);
    EXPECT_EQ(port->childCount(), 1);
    e.Run(port, "actConDelPort");
    EXPECT_EQ(branch->childCount(), 0);
    EXPECT_TRUE(e.msgs.answers.empty());
    EXPECT_EQ(hook.Pending(), 0u);
}

// Each command must open exactly one dialog with its own caption; the dialog is then cancelled.
TEST(DataFormsInEditor, MainWindowOpensRenameAndReplace) {
    EditorWithDataForms e;
    const struct {
        const char* action;
        const char16_t* caption;
    } cases[] = {{"actGlobalRename", u"变量全局改名"}, {"actReplaceVar", u"替换变量"}};
    for (const auto& c : cases) {
        QAction* a = e.w->Action(c.action);
        ASSERT_NE(a, nullptr) << c.action;
        EXPECT_TRUE(a->isEnabled()) << c.action;
        DialogHook hook;
        hook.Answer(DialogHook::Click(u"取消"));
        a->trigger();
        ASSERT_EQ(hook.Shown().size(), 1u) << c.action;
        EXPECT_EQ(hook.Shown()[0].caption, c.caption);
    }
}

// The tools menu's export and import over the opened project: the workbook written, the
// backup before the import page opens, and the import's record workbook and log.
TEST(DataFormsInEditor, MainWindowExportsAndImportsTheDictionary) {
    EditorWithDataForms e;
    auto v = std::make_unique<nd::DictVar>();
    v->Name = u"水位";
    v->Type = nd::VarKind::Int;
    v->Max = 10;
    nd::shell::DictMgr->Append(std::move(v));
    const std::string dir = nd::shell::CurPrj->PrjDir, book = dir + "/dict.xls";
    std::string logShown;
    nd::forms::DictExportCtx().askFile = [&](bool) { return book; };
    nd::forms::DictExportCtx().showLog = [&](const std::string& p) { logShown = p; };
    {
        DialogHook hook;
        hook.Answer([](QDialog& d) { d.findChild<QPushButton*>("btnExport")->click(); });
        e.w->Action("actExportDict")->trigger();
        ASSERT_EQ(hook.Shown().size(), 1u);
        EXPECT_EQ(hook.Shown()[0].caption, u"导出数据词典");
        EXPECT_EQ(hook.Shown()[0].result, nd::ui::mrOk);
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nd::ReadWholeFile(book, bytes));
    std::vector<nd::xls::Sheet> sheets;
    ASSERT_TRUE(nd::xls::ReadSheets(bytes, sheets));
    // The workbook has four sheets. The first holds a header and the one variable, whose name is
    // in column 2.
    ASSERT_EQ(sheets.size(), 4u);
    ASSERT_EQ(sheets[0].rows.size(), 2u);
    EXPECT_EQ(sheets[0].rows[1][2], u"水位");
    // Max is changed in memory so that the import visibly brings back the workbook's value of 10
    // under the rgDup1 choice.
    nd::shell::DictMgr->FindItem(u"水位")->Max = 99;
    {
        DialogHook hook;
        hook.Answer([](QDialog& d) {
            d.findChild<QRadioButton*>("rgDup1")->setChecked(true);
            d.findChild<QPushButton*>("btnImport")->click();
        });
        e.w->Action("actImportDict")->trigger();
        ASSERT_EQ(hook.Shown().size(), 1u);
        EXPECT_EQ(hook.Shown()[0].caption, u"导入数据词典");
        EXPECT_EQ(hook.Shown()[0].result, nd::ui::mrOk);
    }
    EXPECT_EQ(nd::shell::DictMgr->FindItem(u"水位")->Max, 10);
    // The import leaves a backup workbook, a record workbook named after the imported file, and a
    // log whose path goes to showLog.
    EXPECT_TRUE(nd::FileExists(dir + "/DictImport_BAK.XLS"));
    EXPECT_TRUE(nd::FileExists(dir + "/dict_Import.XLS"));
    EXPECT_EQ(logShown, dir + "/ImportLog.txt");
    std::vector<uint8_t> log;
    ASSERT_TRUE(nd::ReadWholeFile(logShown, log));
    EXPECT_NE(std::string(log.begin(), log.end()).find("导入成功！"), std::string::npos);
    nd::forms::DictExportCtx().askFile = nullptr;
    nd::forms::DictExportCtx().showLog = nullptr;
}

// The dictionary page's ties to the rest of the editor: a row's "从变量新建报警" reaches the
// alarms with its variable, "新建变量" proposes the tree's selected group, and the IO page
// refills when it comes to the front.
TEST(DataFormsInEditor, DictionaryPageReachesAlarmsTreeAndIOPage) {
    EditorWithDataForms e;
    nd::grids::TfraDictTable* grid = nd::grids::fraDictTable;
    ASSERT_NE(grid, nullptr);
    auto v = std::make_unique<nd::DictVar>();
    v->Name = u"流量";
    v->Type = nd::VarKind::Real;
    nd::shell::DictMgr->Append(std::move(v));
    grid->RefreshGrid();
    std::vector<UString> asked;
    auto& actions = nd::alarms::EditorActions();
    // The alarm action is swapped for a recorder and put back before the check, so a failed
    // expectation does not leave it replaced.
    const auto keep = actions.NewAlarmFromVar;
    actions.NewAlarmFromVar = [&](const UString& n) { asked.push_back(n); };
    int row = -1;
    // The row is searched for by name because the grid's order is not fixed here.
    for (int r = 0; r < grid->grid->model()->rowCount(); ++r)
        if (grid->GetRowItem(r) && grid->GetRowItem(r)->Name == u"流量") row = r;
    ASSERT_GE(row, 0);
    grid->grid->setCurrentIndex(grid->grid->model()->index(row, 2));
    grid->actAlarmFromDict->trigger();
    actions.NewAlarmFromVar = keep;
    EXPECT_EQ(asked, std::vector<UString>{u"流量"});

    ASSERT_TRUE(nd::shell::VarGroupMgr->NewGroup(nd::shell::VarGroupMgr->Branch(), u"Tanks"));
    frmPrjMgr->FillAll();
    QTreeWidgetItem* tanks = frmPrjMgr->PrjTree->findItems(QStringLiteral("Tanks"), Qt::MatchRecursive).value(0);
    ASSERT_NE(tanks, nullptr);
    ASSERT_TRUE(grid->Hooks.selectedTreeGroup);
    frmPrjMgr->PrjTree->setCurrentItem(tanks);
    // A selected group node proposes that group, and the dictionary branch proposes an empty
    // group.
    EXPECT_EQ(grid->Hooks.selectedTreeGroup(), u"Tanks");
    frmPrjMgr->PrjTree->setCurrentItem(frmPrjMgr->FindPrjTreeNode(pbDict));
    EXPECT_EQ(grid->Hooks.selectedTreeGroup(), u"");

    nd::TIOCfgMgr* io = nd::forms::Context().io;
    ASSERT_NE(io, nullptr);
    // While page 0 is in front, an appended IO item leaves the grid rows unchanged. They refill
    // only when page 1 comes to the front.
    e.w->pgMain->setCurrentIndex(0);
    const size_t before = io->GridRows().size();
    auto item = std::make_unique<nd::DictIOCfg>();
    item->GUID = nd::TIOCfgMgr::NewGuid();
    item->VarName = u"流量";
    io->Append(std::move(item));
    EXPECT_EQ(io->GridRows().size(), before);
    e.w->pgMain->setCurrentIndex(1);
    EXPECT_EQ(io->GridRows().size(), before + 1);
}

// The variable picker and the script editor's variable page list the open project's
// dictionary through the compact frame, with the project's groups to filter by.
TEST(DataFormsInEditor, PickerAndScriptEditorListTheProjectsVariables) {
    EditorWithDataForms e;
    ASSERT_TRUE(nd::shell::VarGroupMgr->NewGroup(nd::shell::VarGroupMgr->Branch(), u"Pumps"));
    auto v = std::make_unique<nd::DictVar>();
    v->Name = u"pump1";
    v->Type = nd::VarKind::Int;
    v->VarGrpName = u"Pumps";
    nd::shell::DictMgr->Append(std::move(v));
    // The count includes the template project's variables, so shown == all shows that each frame
    // opens unfiltered.
    const size_t all = size_t(nd::shell::DictMgr->GetCount());
    auto chooseGroup = [](nd::grids::TfraDictSimple& f, const char* name) {
        const int i = f.cbFilter->findText(QString::fromUtf8(name), Qt::MatchContains);
        // A match at index 0 fails the assertion, so the chosen group must appear after the first
        // entry.
        ASSERT_GT(i, 0) << name;
        f.cbFilter->setCurrentIndex(i);
    };
    DialogHook hook;
    size_t shown = 0;
    hook.Answer([&](QDialog& d) {
        auto& p = static_cast<TfrmGetVarName&>(d);
        shown = p.fraDict->Rows().size();
        chooseGroup(*p.fraDict, "Pumps");
        p.btnDlgOk->click();
    });
    EXPECT_EQ(SelectVarName(0, 0), u"pump1");
    EXPECT_EQ(shown, all);

    UString text = u"x = ";
    hook.Answer([&](QDialog& d) {
        auto& ed = static_cast<nd::script::TfrmScrEdit&>(d);
        shown = ed.fraDict->Rows().size();
        chooseGroup(*ed.fraDict, "Pumps");
        ASSERT_EQ(ed.fraDict->Rows().size(), 1u);
        ed.SynEdit1->moveCursor(QTextCursor::End);
        // Double-clicking the name cell inserts the variable at the cursor, which was moved to the
        // end of "x = ".
        Q_EMIT ed.sgDict->doubleClicked(ed.fraDict->model->index(0, nd::grids::dcName));
        ed.btnDlgOk->click();
    });
    ASSERT_TRUE(nd::script::EditScriptText(u"t", text));
    EXPECT_EQ(shown, all);
    EXPECT_EQ(text, u"x = pump1");
}

// The grid's print preview: its own caption, and pages that carry the rows it shows.
TEST(DataFormsInEditor, DictionaryPrintPreviewShowsTheRows) {
    EditorWithDataForms e;
    nd::grids::TfraDictTable* grid = nd::grids::fraDictTable;
    for (int i = 0; i < 80; ++i) {
        auto v = std::make_unique<nd::DictVar>();
        v->Name = u"行" + nd::FromUtf8(std::to_string(i));
        v->Type = nd::VarKind::Int;
        nd::shell::DictMgr->Append(std::move(v));
    }
    grid->RefreshGrid();
    {
        // Reached as a user does: the grid's pop-up menu, then its entry.
        DialogHook hook;
        // Escape closes the preview once its caption has been recorded.
        hook.Answer(DialogHook::Key(Qt::Key_Escape));
        // The window is shown so that the grid's pop-up menu can become visible and take the
        // click.
        e.w->show();
        Q_EMIT grid->grid->customContextMenuRequested(QPoint(20, 20));
        ASSERT_TRUE(grid->popGrid->isVisible());
        QAction* entry = nullptr;
        for (QAction* a : grid->popGrid->actions())
            if (a->text() == QStringLiteral("打印预览")) entry = a;
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        QTest::mouseClick(grid->popGrid, Qt::LeftButton, {}, grid->popGrid->actionGeometry(entry).center());
        ASSERT_EQ(hook.Shown().size(), 1u);
        EXPECT_EQ(hook.Shown()[0].caption, u"打印预览");
    }
    const std::string pdf = (e.s.root / "dict.pdf").string();
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    // Prints the grid's rows to a PDF file; its extracted text must contain the title, the name
    // header and the first and last rows.
    PrintDictRows(printer, *grid);
    const std::string text = nd::test::CommandOutput("pdftotext " + pdf + " - 2>&1");
    for (const char* want : {"数据词典", "名称", "行0", "行79"}) EXPECT_NE(text.find(want), std::string::npos) << want;
    // No line may read exactly "Pages: 1", so 80 rows must fill more than one page.
    EXPECT_EQ(nd::test::CommandOutput("pdfinfo " + pdf + " | grep -c '^Pages: *1$'"), "0\n") << "80 rows need two pages";
}

}  // namespace
