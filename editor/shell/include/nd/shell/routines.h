// The editor-level routines: the main window's caption, the unsaved-changes test, the
// catalogue start-up, the skin and the exit routine.
#pragma once

#include "nd/script/func_catalogue.h"

namespace nd::shell {

// APP_Name, "--" and the open project's name.
void SetMainCaption();
// Any picture, the dictionary or the IO variables unsaved.
bool IsProjectModified();
// Skin, environment options, graphic libraries, protocols, special functions,
// parametrised controls and system functions; the last three end the editor when they fail.
void LoadCatalogues();
// Applies CurSkinName; the name is remembered only when the skin could be applied.
void ApplySkin();
// Closes the project (asking first), releases the catalogues and closes the main
// window. Every step runs even when one fails; a failure is reported and the program
// ends with a non-zero code. Returns the exit code, or -1 when the user kept the project open.
int ExitEditor();

// The system function catalogue of the installation.
script::TRuntimeFuncMgr& RuntimeFuncMgr();

}  // namespace nd::shell
