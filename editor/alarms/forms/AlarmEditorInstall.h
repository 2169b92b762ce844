// The alarm definitions and the non-linear tables in the editor: their managers in the
// project's slots, the dialogs, the alarm list on the alarm tab and the tree's commands.
#pragma once

#include <memory>

namespace nd::maker {
class TfrmMain;
}

namespace nd::alarms {

class AlarmEditor;
struct AlarmEditorDeleter {
    void operator()(AlarmEditor* e) const;
};
using AlarmEditorPtr = std::unique_ptr<AlarmEditor, AlarmEditorDeleter>;

// Installs everything on the main window until the result goes.
AlarmEditorPtr InstallAlarmEditor(maker::TfrmMain& main);

}  // namespace nd::alarms
