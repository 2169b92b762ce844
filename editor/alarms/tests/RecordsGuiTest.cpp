// The recipe, user and data-record dialogs offscreen, reached from the project tree of
// the main window over an opened project.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>

#include "../../shell/dialogs/tests/editor_fixture.h"
#include "EditorDialogs.h"
#include "RecpForms.h"
#include "TfrmMain.h"
#include "TfrmPrjMgr.h"
#include "UserForms.h"
#include "VarLogForms.h"
#include "nd/alarms/forms/RecpHook.h"
#include "nd/alarms/NltMgr.h"
#include "nd/alarms/UserGrpMgr.h"
#include "nd/alarms/VarLogMgr.h"
#include "nd/maker/EnvOption.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/shell/names.h"
#include "nd/ui/dialoghook.h"
#include "nd/ui/qtext.h"

using namespace nd::dialogs;
using nd::UString;
using nd::ui::DialogHook;
namespace forms = nd::alarms::forms;

namespace {

// The template project in the main window, and the tree's actions and branch texts.
struct EditorWithProject : dlgtest::EditorWithProject {
    // Column-0 texts of the item's children in order; an empty list for a null item.
    static QStringList Texts(QTreeWidgetItem* it) {
        QStringList out;
        for (int i = 0; it && i < it->childCount(); ++i) out << it->child(i)->text(0);
        return out;
    }
    // A missing action fails the test; the ASSERT then returns from Run only, not from the caller.
    static void Run(const char* action) {
        ASSERT_TRUE(frmPrjMgr->Action(action)) << action;
        frmPrjMgr->Action(action)->trigger();
    }
};

// True when a message box showed exactly this text, not merely text containing it.
bool Shown(const EditorWithProject& e, const char16_t* text) {
    return std::find(e.msgs.shown.begin(), e.msgs.shown.end(), UString(text)) != e.msgs.shown.end();
}

// The defaults give the users branch two users and the groups branch one group; a user added
// through the tree's dialog is then checked as saved.
TEST(RecordsInEditor, UsersFromTheTreeWithHashedPasswords) {
    EditorWithProject e;
    QTreeWidgetItem* users = frmPrjMgr->FindPrjTreeNode(pbUsers);
    ASSERT_TRUE(users && users->childCount() >= 2);
    EXPECT_EQ(e.Texts(users->child(0)), (QStringList{"超级管理员", "用户1"}));
    EXPECT_EQ(e.Texts(users->child(1)), QStringList{"超级管理员组"});
    EXPECT_EQ(nd::shell::GetPrjNameKind(u"超级管理员组"), nd::shell::kItemSecurityGroup);
    {
        DialogHook hook;
        hook.Answer([](QDialog& d) {
            auto& f = static_cast<forms::TfrmUserMgr&>(d);
            EXPECT_EQ(f.windowTitle(), "新建用户");
            f.edtUName->setText("张三");
            f.edtUPass->setFocus();
            QTest::keyClicks(f.edtUPass, "pw9");
            f.edtUTime->setText("15");
            f.chkGroup->item(0)->setCheckState(Qt::Checked);
            f.btnDlgOk->click();
        });
        e.Run("actUsrAddUser");
    }
    EXPECT_EQ(e.Texts(users->child(0)), (QStringList{"超级管理员", "用户1", "张三"}));
    // A second manager reads the saved file, so the checks cover what was written rather than the
    // live objects.
    nd::alarms::TUserGrpUIMgr back(nd::shell::CurPrj->PrjDir);
    ASSERT_TRUE(back.ReadFile(back.FilePath()));
    ASSERT_EQ(back.Users().size(), 3u);
    const auto& z = *back.Users()[2];
    // The defaults take ids 1 and 2, so the added user gets 3.
    EXPECT_EQ(z.Id, 3);
    // Only the hash is stored, so the typed password is verified, not compared.
    EXPECT_TRUE(z.CheckPassword(u"pw9"));
    EXPECT_EQ(z.TimeOut, 15);
    ASSERT_EQ(z.Groups.size(), 1u);
    EXPECT_EQ(z.Groups[0]->Id, 1);

    // Editing without typing a password keeps the stored one; a refused name changes nothing.
    auto* mgr = dynamic_cast<nd::alarms::TUserGrpUIMgr*>(nd::shell::UserGrpUIMgr);
    ASSERT_TRUE(mgr);
    nd::alarms::TNdUser* user = mgr->Users()[2].get();
    const UString stored = user->Password;
    {
        DialogHook hook;
        hook.Answer([](QDialog& d) {
            auto& f = static_cast<forms::TfrmUserMgr&>(d);
            // Editing starts with an empty password field.
            EXPECT_TRUE(f.edtUPass->text().isEmpty());
            f.edtUName->setText("超级管理员组");  // a group's name
            f.edtUTime->setText("30");
            // OK with a group's name is refused and the dialog stays open, so Cancel then closes
            // it and the name and time-out stay as they were.
            f.btnDlgOk->click();
            f.btnDlgCancel->click();
        });
        // The dialog entry point takes the record's address as an integer.
        forms::EditUser(intptr_t(user));
    }
    EXPECT_EQ(user->Name, u"张三");
    EXPECT_EQ(user->TimeOut, 15);
    {
        DialogHook hook;
        hook.Answer([](QDialog& d) {
            auto& f = static_cast<forms::TfrmUserMgr&>(d);
            f.edtUTime->setText("30");
            f.btnDlgOk->click();
        });
        forms::EditUser(intptr_t(user));
    }
    EXPECT_EQ(user->TimeOut, 30);
    // An empty password field leaves the stored hash as it was.
    EXPECT_EQ(user->Password, stored);
}

// A non-linear table's name is taken for every other project item, in the tables' own
// case-insensitive collation.
TEST(RecordsInEditor, TableNamesAreTakenInTheProjectsNameCheck) {
    EditorWithProject e;
    // The table manager the alarm editor puts into each project.
    nd::shell::CurPrj->ReplaceSlot(nd::shell::psNlt, std::make_unique<nd::alarms::TNltMgr>());
    auto* tables = dynamic_cast<nd::alarms::TNltMgr*>(nd::shell::NltMgr);
    ASSERT_NE(tables, nullptr);
    auto t = std::make_unique<nd::alarms::TNonLinerTable>();
    t->Name = u"Flow";
    t->Points = {{0, 0}, {10, 100}};
    ASSERT_TRUE(tables->Add(std::move(t)));
    const std::pair<const char16_t*, int> cases[] = {
        {u"Flow", nd::shell::kItemNonLinearTable}, {u"fLOW", nd::shell::kItemNonLinearTable}, {u"Flow2", 0}};
    // The table's name resolves in any case, while Flow2, not a table's name, gives 0.
    for (auto [name, kind] : cases) EXPECT_EQ(nd::shell::GetPrjNameKind(name), kind) << nd::ToUtf8(name);
}

// A data record made through the tree. Interval 0 is refused with a box while the dialog stays
// open; 2 with the second frequency entry is stored as 120, that is 2 × 60.
TEST(RecordsInEditor, DataRecordFromTheTreeNeedsAnIntervalOfOneSecond) {
    EditorWithProject e;
    {
        DialogHook hook;
        hook.Answer([](QDialog& d) {
            auto& f = static_cast<forms::TfrmVarLogEdit&>(d);
            EXPECT_EQ(f.edtName->text(), "数据记录1");
            f.sgVar->setRowCount(1);
            f.sgVar->setItem(0, 0, new QTableWidgetItem("1"));
            f.sgVar->setItem(0, 1, new QTableWidgetItem("Temp"));
            f.edtInterval->setText("0");
            f.btnDlgOk->click();  // refused, the dialog stays
            f.edtInterval->setText("2");
            f.cbIntvFreq->setCurrentIndex(1);
            f.btnDlgOk->click();
        });
        e.Run("actLogNew");
    }
    EXPECT_TRUE(Shown(e, u"记录间隔不可小于1秒"));
    EXPECT_EQ(e.Texts(frmPrjMgr->FindPrjTreeNode(pbVarLogs)), QStringList{"数据记录1"});
    nd::alarms::TVarLogMgr back(nd::shell::CurPrj->PrjDir);
    ASSERT_TRUE(back.ReadFile(back.FilePath()));
    ASSERT_EQ(back.Items().size(), 1u);
    EXPECT_EQ(back.Items()[0]->LogInterval, 120);
    EXPECT_EQ(back.Items()[0]->Vars, std::vector<UString>{u"Temp"});

    // A type switch and Cancel leave the record as it was, its dead bands included.
    auto* rec = back.Items()[0].get();
    auto* mgr = dynamic_cast<nd::alarms::TVarLogMgr*>(nd::shell::VarLogMgr);
    nd::alarms::CNdLogVar* live = mgr->Items()[0].get();
    // Set on the live record only, not saved, to see the dialog show it.
    live->DeadBands = {0.25};
    {
        DialogHook hook;
        hook.Answer([](QDialog& d) {
            auto& f = static_cast<forms::TfrmVarLogEdit&>(d);
            f.rdType1->click();
            // Switching type shows the dead band in the third column.
            EXPECT_EQ(f.sgVar->item(0, 2)->text(), "0.25");
            f.btnDlgCancel->click();
        });
        forms::EditVarLog(intptr_t(live));
    }
    EXPECT_EQ(live->isChangeLog, 0);
    EXPECT_EQ(live->DeadBands, std::vector<double>{0.25});
    (void)rec;
}

TEST(RecordsInEditor, RecipeFromTheTreeAsksAtClosing) {
    EditorWithProject e;
    // The queued answer for the save question asked at quitting.
    e.msgs.answers.push_back(nd::ui::mrYes);
    {
        DialogHook hook;
        hook.Answer([](QDialog& d) {
            auto& f = static_cast<forms::TfrmRecpEditor&>(d);
            f.actAddItem->trigger();
            // Run by hand so the title shows the modified mark at once.
            f.tmShowModifyTimer();
            EXPECT_EQ(f.windowTitle(), "配方文件编辑器--配方文件1 *");
            f.actUndo->trigger();
            // Undo removes the added item's column, leaving three.
            EXPECT_EQ(f.sg1->columnCount(), 3);
            f.actRedo->trigger();
            // Redo puts it back at column 3.
            EXPECT_EQ(f.sg1->item(0, 3)->text(), "配方项2");
            f.actQuit->trigger();
        });
        e.Run("actRecpNew");
    }
    EXPECT_TRUE(Shown(e, u"是否需要保存"));
    EXPECT_EQ(e.Texts(frmPrjMgr->FindPrjTreeNode(pbRecipes)), QStringList{"配方文件1"});
    nd::alarms::TStrGrid g;
    // The saved CSV holds one header row with both item columns.
    ASSERT_TRUE(nd::alarms::TRecpMgr::ReadCsv(nd::shell::CurPrj->PrjDir + "配方文件1.CSV", g));
    ASSERT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.Row(0), (std::vector<UString>{u"变量名", u"类型", u"配方项1", u"配方项2"}));

    // A new recipe closed with No leaves nothing.
    e.msgs.answers.push_back(nd::ui::mrNo);
    {
        DialogHook hook;
        hook.Answer([](QDialog& d) { static_cast<forms::TfrmRecpEditor&>(d).actQuit->trigger(); });
        e.Run("actRecpNew");
    }
    EXPECT_EQ(e.Texts(frmPrjMgr->FindPrjTreeNode(pbRecipes)), QStringList{"配方文件1"});
    EXPECT_FALSE(nd::FileExists(nd::shell::CurPrj->PrjDir + "配方文件2.CSV"));
}

// Pasted cells are normalised by their row's type; item names stay as pasted.
TEST(RecordsInEditor, PasteNormalisesByType) {
    // A form with no parent, used without the main window.
    forms::TfrmRecpEditor f(nullptr);
    nd::alarms::TStrGrid g;
    g.SetSize(4, 4);
    g.Row(0) = {u"变量名", u"类型", u"A", u"B"};
    g.Row(1) = {u"d", u"开关量", u"", u""};
    g.Row(2) = {u"i", u"整数", u"", u""};
    g.Row(3) = {u"r", u"浮点数", u"", u""};
    f.SetTable(g);
    // Pasting starts at the first item column of the header row.
    f.sg1->setCurrentCell(0, 2);
    // Tabs split cells and newlines split rows, so the block fills rows 0 to 3 of columns 2 and 3.
    // The header row keeps its text, the first typed row turns 5 into 0 and keeps 1, and text in
    // the other typed rows becomes 0 while 1e3 stays.
    f.PasteText("x y\tB2\n5\t1\nq\t-7\n1e3\tz\n");
    const nd::alarms::TStrGrid t = f.Table();
    EXPECT_EQ(t.Row(0), (std::vector<UString>{u"变量名", u"类型", u"x y", u"B2"}));
    EXPECT_EQ(t.Row(1), (std::vector<UString>{u"d", u"开关量", u"0", u"1"}));
    EXPECT_EQ(t.Row(2), (std::vector<UString>{u"i", u"整数", u"0", u"-7"}));
    EXPECT_EQ(t.Row(3), (std::vector<UString>{u"r", u"浮点数", u"1e3", u"0"}));
    f.actUndo->trigger();
    // One undo restores the whole paste.
    EXPECT_TRUE(f.Table() == g);
}

}  // namespace
