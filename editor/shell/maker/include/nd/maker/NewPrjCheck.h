// The checks and the disk steps of the new-project wizard, without widgets.
#pragma once

#include <optional>
#include <string>

#include "nd/ustring.h"

namespace nd::maker {

inline constexpr int kMaxPrjNameLen = 30;
inline constexpr int kMaxScreenSize = 4095;

// The folder box refuses these while typing ("/" is the separator here and stays).
bool FolderCharAllowed(char16_t c);

// The project name: trimmed, not empty, at most 30 characters, no separator, not "."
// or "..", so it always names a new folder inside the parent. Empty answer: accepted.
UString CheckPrjName(UStringView name);

struct NewPrjFields {
    UString Folder;  // the parent folder
    UString Name;
    UString Width;
    UString Height;
};

// The project folder: the parent, one "/", the name, no trailing separator.
std::string PrjFolderOf(const NewPrjFields& f);

// Every check that needs no disk: the first refusal's message, empty when all pass.
UString CheckNewPrjFields(const NewPrjFields& f);

// An existing folder the wizard may replace: empty, or holding a project file.
bool IsReplaceableFolder(const std::string& folder);

// Runs the checks, then (asking where the disk is touched) makes the parent, replaces
// an old project folder and copies the templates from `appDir`. The project folder on
// success; nothing when refused (the message was shown) or when a question was answered
// No (`focusName` then tells whether the name box should take the focus).
std::optional<std::string> CreateNewProjectFolder(const NewPrjFields& f, const std::string& appDir,
                                                  bool* focusName = nullptr, bool* templatesFailed = nullptr);

}  // namespace nd::maker
