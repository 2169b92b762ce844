// File helpers of the recipe, user and data-record managers: names that become file
// names, and the copy kept of a project file that could not be read.
#pragma once

#include <string>

#include "nd/ustring.h"

namespace nd::alarms {

// A name that is a plain file name in the project folder: not empty, no path separator,
// not "." or "..", no ".." anywhere, no control character and none of  < > : " | ? *.
bool IsSafeFileName(UStringView name);

// Copies an unreadable file beside itself as "<file>.bad" (or "<file>.bad1", ... when
// taken) before anything writes over it; the copy's path, or "" when none was made.
std::string CopyAside(const std::string& path);

}  // namespace nd::alarms
