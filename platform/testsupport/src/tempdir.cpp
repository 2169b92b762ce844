/*
 * Creates a per-test folder with mkdtemp and deletes it in the destructor through
 * DeleteTreeBounded, bounded to the folder's own path. Before deleting, it restores owner rights
 * on the folder and its subfolders so that a tree a test locked can still be emptied. The other
 * methods only join names onto the path or write files inside it.
 */
#include "nd/test/tempdir.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "nd/deltree.h"

namespace fs = std::filesystem;

namespace nd::test {

TempDir::TempDir(std::string_view prefix) {
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp replaces the six X's in the buffer
    // itself.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + std::string(prefix) + "_XXXXXX";
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a folder like " + tmpl);
    path_ = tmpl;
}

TempDir::~TempDir() {
    // A test may have taken the owner's rights away from a folder to see a write fail.
    std::error_code ec;
    // The error_code overloads keep the destructor from throwing; their errors are ignored and
    // deletion is still tried.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Symlinked folders are skipped so that rights are never changed on anything the link
        // points to.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    std::string error;
    // A failure is only printed to standard error; the destructor does not throw.
    if (!DeleteTreeBounded(path_, path_, &error)) std::fprintf(stderr, "test folder left behind: %s\n", error.c_str());
}

std::string TempDir::File(std::string_view name) const { return path_ + "/" + std::string(name); }

UString TempDir::UFile(std::string_view name) const { return FromUtf8(File(name)); }

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    // A failed write is not reported; the path is returned either way.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

}  // namespace nd::test
