// What the editor decides before any window exists: the command line and the settings
// of the start-up table.
#pragma once

#include <string>
#include <vector>

#include "nd/ini.h"
#include "nd/ustring.h"

namespace nd::maker {

// The editor's single-instance mutex and its runtime's.
inline constexpr const char* kEditorMutex = "NordaluneZuruvAVA";
inline constexpr const char* kRuntimeMutex = "_NORDALUNE_SINGLE_INSTANCE_";
inline constexpr const char16_t* kSecondInstanceText = u"您不能多次运行本程序！";
inline constexpr const char16_t* kEditorTitle = u"Nordalune Maker";

enum class StartAction { Normal, Register, Unregister };

struct StartupArgs {
    StartAction action = StartAction::Normal;
    std::string projectFile;  // an existing file named on the command line, else empty
};

// Only a command line of exactly one argument (after the program) is looked at.
StartupArgs ParseCommandLine(const std::vector<std::string>& args);

struct StartupSettings {
    UString SkinName;
    int ShowAsIcon = 0;
    UString SimulatorDir;
    int MaxSysVar = 17;
};
StartupSettings ReadStartupSettings(const IniFile& ini);

// Leading dictionary variables that are system variables.
int& SysVarCount();

}  // namespace nd::maker
