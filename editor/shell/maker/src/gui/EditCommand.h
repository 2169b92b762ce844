// The edit commands (1 cut, 2 copy, 3 paste, 4 undo, 5 redo, 6 select all) on whatever
// has the keyboard focus.
#pragma once

class QWidget;

namespace nd::maker {

enum class FocusKind { None, PicEditor, ScriptEditor, GridCell, Grid, Memo, EditBox };

// A widget marks itself as the picture editor form or a script editor with the dynamic
// property "ndPicEditor" or "ndScriptEditor" set true.
FocusKind KindOfFocus(QWidget* w);
void EditCommand(int code, QWidget* focus);

}  // namespace nd::maker
