// Installs the picture editor into the editor's main window; the result uninstalls it
// when it goes (before the main window).
#pragma once

#include <functional>
#include <memory>

namespace nd::maker {
class TfrmMain;
}

namespace nd::picedit {

class PicEditorGui;
struct PicEditorGuiDeleter {
    void operator()(PicEditorGui* g) const;
};
using PicEditorPtr = std::unique_ptr<PicEditorGui, PicEditorGuiDeleter>;

// refreshTree: fills the project tree's picture nodes again.
PicEditorPtr InstallPicEditor(maker::TfrmMain& main, std::function<void()> refreshTree);

}  // namespace nd::picedit
