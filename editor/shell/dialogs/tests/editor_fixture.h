// The main window with the editor's dialogs installed and the template project open,
// for the offscreen tests of the windows around the project tree.
#pragma once

#include <QApplication>
#include <QTreeWidgetItem>

#include <memory>

#include "../../tests/project_fixture.h"
#include "EditorDialogs.h"
#include "TfrmMain.h"
#include "TfrmPrjMgr.h"
#include "nd/maker/EnvOption.h"
#include "nd/shell/NdPrjClass.h"

namespace dlgtest {

using namespace nd::dialogs;

// Resets the editor options, builds the main window, installs the dialogs, then writes and opens
// the template project. The destructor undoes this in reverse.
struct EditorWithProject {
    EditorWithProject() {
        // The global options are reset to defaults, so one test's changes do not reach the next.
        nd::maker::EnvOption() = nd::maker::TEnvOption{};
        w = std::make_unique<nd::maker::TfrmMain>();
        w->StartDialogOnShow = false;
        dialogs = InstallEditorDialogs(*w);
        s.MakeTemplateProject();
        EXPECT_TRUE(nd::shell::OpenProject(s.PrjFile()));
        // Pending events run before the test reads the project windows.
        QApplication::processEvents();
    }
    // The project is closed without questions while the dialogs and the window still exist, then
    // the dialogs go before the window.
    ~EditorWithProject() {
        if (nd::shell::CurPrj) {
            nd::shell::CurPrj->DiscardChanges = true;
            nd::shell::CloseProjectNow();
            delete nd::shell::CurPrj;
            nd::shell::CurPrj = nullptr;
        }
        dialogs.reset();
        w.reset();
    }
    // First direct child of the branch with the given caption, or null. The branch code must
    // exist, since its item is not checked.
    QTreeWidgetItem* Child(int branch, const QString& text) const {
        QTreeWidgetItem* b = frmPrjMgr->FindPrjTreeNode(branch);
        for (int i = 0; i < b->childCount(); ++i)
            if (b->child(i)->text(0) == text) return b->child(i);
        return nullptr;
    }
    prjtest::Messages msgs;
    prjtest::Scratch s;
    std::unique_ptr<nd::maker::TfrmMain> w;
    EditorDialogsPtr dialogs;
};

}  // namespace dlgtest
