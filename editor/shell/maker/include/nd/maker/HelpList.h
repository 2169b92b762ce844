// The installation's list of help documents (IDATA/HelpList.INIT: File<n>=, Name<n>=).
#pragma once

#include <string>
#include <vector>

#include "nd/ustring.h"

namespace nd::maker {

struct HelpEntry {
    std::string File;  // inside <AppDir>/Help
    UString Name;      // the menu caption
};

struct HelpList {
    bool Found = false;  // the list file was there and readable
    std::vector<HelpEntry> Entries;  // in list order, only those whose file exists
};

// Reads the list up to the first n where File<n> or Name<n> is empty.
HelpList ReadHelpList(const std::string& appDir);

}  // namespace nd::maker
