/*
 * Deletes a folder tree only when it lies inside a given owner folder and is neither a root folder
 * nor a home folder or a folder holding one. Both paths are normalised the same way and compared
 * component by component before anything is removed.
 */
#include "nd/deltree.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace nd {

namespace {

// Absolute and free of "." and "..", with links resolved in the parent folders only,
// so that a link named by `p` is judged (and removed) as itself.
fs::path Normal(const std::string& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec).lexically_normal();
    // A trailing separator leaves an empty file name, so "/a/b/" becomes "/a/b" before its parent
    // is resolved.
    if (abs.has_filename() == false && abs.has_parent_path() && abs != abs.root_path())
        abs = abs.parent_path();
    const fs::path parent = fs::weakly_canonical(abs.parent_path(), ec);
    return abs == abs.root_path() ? abs : (parent / abs.filename()).lexically_normal();
}

bool Inside(const fs::path& p, const fs::path& folder) {
    auto pi = p.begin();
    // Compares components, not characters: "/a/bc" is not inside "/a/b", and a folder counts as
    // inside itself.
    for (auto fi = folder.begin(); fi != folder.end(); ++fi, ++pi) {
        if (fi->empty()) continue;  // a trailing separator
        if (pi == p.end() || *pi != *fi) return false;
    }
    return true;
}

std::vector<fs::path> HomeFolders() {
    std::vector<fs::path> homes;
    if (const char* h = std::getenv("HOME"); h && *h) homes.push_back(Normal(h));
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) homes.push_back(Normal(pw->pw_dir));
    return homes;
}

}  // namespace

bool DeleteTreeBounded(const std::string& path, const std::string& owner, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    if (path.empty() || owner.empty()) return fail("no folder given");
    const fs::path target = Normal(path);
    const fs::path own = Normal(owner);
    if (target == target.root_path() || own == own.root_path()) return fail("a root folder is never deleted");
    for (const fs::path& home : HomeFolders())
        if (Inside(home, target)) return fail("a home folder is never deleted");
    if (!Inside(target, own)) return fail("outside the folder " + owner);

    std::error_code ec;
    // symlink_status sees a link itself, even a dangling one; a target already gone counts as
    // deleted.
    if (!fs::exists(fs::symlink_status(target, ec))) return true;
    fs::remove_all(target, ec);
    // Errors from remove_all are not read; only whether anything is left decides the result.
    if (fs::exists(fs::symlink_status(target, ec))) return fail("could not be deleted completely");
    return true;
}

}  // namespace nd
