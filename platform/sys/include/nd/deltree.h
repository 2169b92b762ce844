// Deleting a folder with everything in it, always bounded: never a root, a home folder
// (or a folder above one), and never anything outside the folder the caller owns.
#pragma once

#include <string>

namespace nd {

// Deletes `path` (a folder, or a file or link) when it is `owner` or lies inside it.
// Links inside are removed, never followed. True when nothing is left at `path`
// afterwards (also when it never existed); false with `error` set when the path is
// refused or could not be removed completely.
bool DeleteTreeBounded(const std::string& path, const std::string& owner, std::string* error = nullptr);

}  // namespace nd
