// The dictionary page of the editor's main window over an opened project: the grid is
// there, follows the tree's group filter, edits reach the dictionary, and closing the
// project lets go of it.
#include <gtest/gtest.h>

#include <QApplication>

#include "../../../shell/tests/project_fixture.h"
#include "EditorDialogs.h"
#include "TfrmMain.h"
#include "TfrmPrjMgr.h"
#include "nd/DictMgr.h"
#include "nd/GroupMgr.h"
#include "nd/grids/TfraDictTable.h"
#include "nd/maker/EnvOption.h"
#include "nd/shell/NdPrjClass.h"

namespace {

using nd::grids::fraDictTable;

TEST(DictPage, OpenProjectFilterEditAndClose) {
    nd::maker::EnvOption() = nd::maker::TEnvOption{};
    auto w = std::make_unique<nd::maker::TfrmMain>();
    w->StartDialogOnShow = false;
    auto dialogs = nd::dialogs::InstallEditorDialogs(*w);
    prjtest::Messages msgs;
    prjtest::Scratch s;
    s.MakeTemplateProject();
    ASSERT_TRUE(nd::shell::OpenProject(s.PrjFile()));
    QApplication::processEvents();
    ASSERT_NE(fraDictTable, nullptr);
    EXPECT_TRUE(w->pgMain->widget(0)->isAncestorOf(fraDictTable));
    nd::TDictMgr* dict = nd::shell::CurPrj->Dict();
    ASSERT_EQ(fraDictTable->Dict(), dict);
    const int all = dict->GetCount();
    ASSERT_GT(all, 0);
    EXPECT_EQ(int(fraDictTable->Rows().size()), all);

    // A variable of a new group; the tree's filter shows only it.
    ASSERT_TRUE(nd::shell::VarGroupMgr->NewGroup(nd::shell::VarGroupMgr->Branch(), u"Pumps"));
    auto v = std::make_unique<nd::DictVar>();
    v->Name = u"pump1";
    v->Type = nd::VarKind::Int;
    v->Max = 100;
    v->VarGrpName = u"Pumps";
    dict->Append(std::move(v));
    using nd::dialogs::frmPrjMgr;
    frmPrjMgr->FillAll();
    QTreeWidgetItem* branch = frmPrjMgr->FindPrjTreeNode(nd::dialogs::pbDict);
    QTreeWidgetItem* pumps = nullptr;
    for (int i = 0; i < branch->childCount(); ++i)
        if (branch->child(i)->text(0) == QStringLiteral("Pumps")) pumps = branch->child(i);
    ASSERT_NE(pumps, nullptr);
    frmPrjMgr->PrjTree->setCurrentItem(pumps);
    frmPrjMgr->Action("actVarGrpFilter")->trigger();
    ASSERT_EQ(fraDictTable->Rows().size(), 1u);
    EXPECT_EQ(fraDictTable->DictHint->text().toStdString(),
              "共" + std::to_string(all + 1) + "个变量, 当前显示1个, 过滤变量组(Pumps)");
    // An edit in the grid marks the page.
    ASSERT_TRUE(fraDictTable->model->setData(fraDictTable->model->index(0, nd::grids::dcValue), QStringLiteral("42"),
                                             Qt::EditRole));
    EXPECT_EQ(dict->FindItem(u"pump1")->Value, 42);
    EXPECT_EQ(w->pgMain->tabText(0), QStringLiteral("数据词典*"));
    frmPrjMgr->Action("actVarGrpUnFilter")->trigger();
    EXPECT_EQ(int(fraDictTable->Rows().size()), all + 1);

    nd::shell::CurPrj->DiscardChanges = true;
    nd::shell::CloseProjectNow();
    delete nd::shell::CurPrj;
    nd::shell::CurPrj = nullptr;
    EXPECT_EQ(fraDictTable->Dict(), nullptr);
    EXPECT_EQ(fraDictTable->model->rowCount(), 1);
    dialogs.reset();
    w.reset();
    EXPECT_EQ(fraDictTable, nullptr);
}

}  // namespace
