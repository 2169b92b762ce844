// Three editor-wide texts set at start-up: the installation folder, the editor's
// settings file and the chosen skin.
#pragma once

#include <string>

#include "nd/ustring.h"

namespace nd::shell {

// Sets AppDir to the folder of the program and IniFileName to its settings file.
void InitAppGlobals(const std::string& programPath);

const std::string& AppDir();
void SetAppDir(std::string dir);
const std::string& IniFileName();
void SetIniFileName(std::string path);
const UString& CurSkinName();
void SetCurSkinName(UString name);

// The editor's program file inside AppDir.
std::string EditorProgramPath();

}  // namespace nd::shell
