// The editor's own settings shared by all projects, and the recently used projects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nd/ini.h"
#include "nd/ustring.h"

namespace nd::maker {

// At most this many recent projects reach the settings file.
inline constexpr int kMaxRecentWritten = 15;

struct TEnvOption {
    int32_t GridSize = 10;
    int32_t AlignGridSize = 5;
    int32_t GridColor = 0;
    int32_t PenColor = 0;
    int32_t FillColor = 16777215;
    int32_t PenStyle = 1;
    int32_t RecentPRJNum = 0;
    int32_t GridType = 0;
    bool isShowGrid = true;
    bool isAlignGrid = true;
    bool isStartEffect = true;
    bool isTrans = false;
    bool isKeepRatio = true;
    bool isScaleRound = true;

    // Reads (true) or writes the section "EnvOption" and the two recent sections. A write
    // gives false (with the file's error in `error`) when any key could not be stored.
    bool ReadWrite(IniFile& ini, bool read, std::string* error = nullptr);
    void Load();   // from EditorIni
    bool Save(std::string* error = nullptr);
};

TEnvOption& EnvOption();
// Parallel lists, entry 0 the most recent; full paths compared exactly.
std::vector<UString>& RecentPrjFiles();
std::vector<UString>& RecentPrjNames();

// Puts the project at the head of the recent lists (an earlier entry of the same path
// goes) and tells the listener, which rebuilds the start dialog's grid and the menu.
void AddRecentProject(const UString& path, const UString& name);
// Removes entry i of both lists.
void DropRecentProject(int i);
void SetRecentListener(void (*onChange)());

}  // namespace nd::maker
