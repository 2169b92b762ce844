/*
 * Works out where a program's files go: its own path from /proc/self/exe, and a settings file
 * beside it. When that file cannot be written, the settings file is a per-user copy under the
 * config folder. A private run folder holds locks and sockets. SettingsFilePath relies on
 * CopySettingsFile for the first copy, and RunFilePath builds on RunDir, which checks its folder
 * through EnsurePrivateDir on every call.
 */
#include "nd/appfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "nd/files.h"
#include "nd/report.h"

namespace fs = std::filesystem;

namespace nd {

std::string ProgramPath() {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    // Empty when the link cannot be read; ProgramDir then gives an empty folder too.
    return ec ? std::string() : p.string();
}

std::string ProgramDir() { return fs::path(ProgramPath()).parent_path().string(); }

namespace {

std::string ConfigHome() {
    const char* x = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME counts; otherwise $HOME/.config, or /tmp/.config when HOME
    // is unset or empty.
    if (x && *x == '/') return x;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config";
}

// A private folder: ours, a real folder and not open to others.
bool EnsurePrivateDir(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    // lstat, so a symbolic link to a folder fails the S_ISDIR test; a folder owned by another user
    // is refused, not used.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
    return true;
}

}  // namespace

std::string SettingsFilePath(const std::string& programPath) {
    const fs::path prog(programPath);
    const std::string beside = programPath + ".ini";
    const std::string dir = prog.parent_path().empty() ? "." : prog.parent_path().string();
    const auto existing = ResolveExisting(beside);
    // The file beside the program stays the answer only while its folder is writable and any
    // existing file there is writable too.
    if (::access(dir.c_str(), W_OK) == 0 && (!existing || ::access(existing->c_str(), W_OK) == 0))
        return existing.value_or(beside);

    const std::string cfgDir = ConfigHome() + "/nordalune";
    std::error_code ec;
    fs::create_directories(cfgDir, ec);
    const std::string own = cfgDir + "/" + prog.filename().string() + ".ini";
    // The copy is made only once: an own file that already exists is kept, even when the
    // installation's file changes later.
    if (!fs::exists(own, ec) && existing) {
        std::string err;
        if (!CopySettingsFile(*existing, own, &err)) {
            // A cut copy would be read on every later start; the installation's file is whole.
            ReportWarning(FromUtf8("The settings file " + *existing + " could not be copied to " + own + " (" +
                                   err + "); the installation's file is read and changes cannot be saved."));
            return *existing;
        }
    }
    return own;
}

bool CopySettingsFile(const std::string& from, const std::string& to, std::string* err) {
    std::vector<uint8_t> bytes, back;
    if (!ReadWholeFile(from, bytes, err)) return false;
    if (!WriteWholeFile(to, bytes, err)) return false;
    // Read back: only a copy known to be whole is kept.
    if (!ReadWholeFile(to, back, err) || back != bytes) {
        // The file at `to` is removed on any failure after the write, so no partial copy is left
        // behind.
        if (err && back != bytes) *err = "the copy differs from " + from;
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

std::string RunDir() {
    const char* x = std::getenv("XDG_RUNTIME_DIR");
    if (x && *x == '/') {
        const std::string dir = std::string(x) + "/nordalune";
        if (EnsurePrivateDir(dir)) return dir;
    }
    const std::string dir = "/tmp/nordalune-" + std::to_string(::getuid());
    return EnsurePrivateDir(dir) ? dir : std::string();
}

std::string RunFilePath(const std::string& name, const std::string& extension) {
    const std::string dir = RunDir();
    if (dir.empty()) return {};
    std::string safe;
    for (char c : name) safe += (c == '/' || c == '\\' || c == '\0' || c == ':') ? '_' : c;
    // Example: "a/b:c" gives "a_b_c"; an empty name gives "_" and ".." gives "_..", so the result
    // never names the run folder itself or its parent.
    if (safe.empty() || safe == "." || safe == "..") safe = "_" + safe;
    return dir + "/" + safe + extension;
}

}  // namespace nd
