// The editor's one settings object over IniFileName, shared by every part of the editor.
#pragma once

#include "nd/ini.h"

namespace nd::shell {

// Opened on first use and again whenever IniFileName has changed since.
IniFile& EditorIni();

}  // namespace nd::shell
