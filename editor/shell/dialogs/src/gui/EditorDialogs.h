// Puts the project tree, the compile dialog and the about box into the editor: the tree
// goes into the project-manager dock while a project is open, and the commands they
// carry are claimed from the main window.
#pragma once

#include <memory>

namespace nd::maker {
class TfrmMain;
}

namespace nd::dialogs {

class EditorDialogs;

struct EditorDialogsDeleter {
    void operator()(EditorDialogs* d) const;
};
using EditorDialogsPtr = std::unique_ptr<EditorDialogs, EditorDialogsDeleter>;

// Installs them on the main window; the result uninstalls them when it goes (before
// the main window).
EditorDialogsPtr InstallEditorDialogs(maker::TfrmMain& main);

// Fills the project tree's picture nodes again (when the tree is shown).
void RefreshPictureTree();

}  // namespace nd::dialogs
