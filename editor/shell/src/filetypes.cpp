/*
 * Registers and unregisters the editor's file types in the user's desktop data folder. Register
 * copies the mime package and the desktop entry from the installation's share folder, rewriting
 * the entry's Exec and Icon lines on the way. Unregister deletes both files. After either one
 * succeeds, Refresh runs the desktop database tools. RegisterFileTypes picks the data folder, runs
 * that chain and, on failure, passes the error text back and shows it in an error box.
 * HandleRegistrationArgs turns the -R and -U command-line switches (or /R and /U) into an exit
 * code.
 */
#include "nd/shell/filetypes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "nd/files.h"
#include "nd/process.h"
#include "nd/shell/appglobals.h"
#include "nd/ui/msgbox.h"

namespace fs = std::filesystem;

namespace nd::shell {

namespace {

constexpr char kMimeFile[] = "mime/packages/nordalune.xml";
constexpr char kDesktopFile[] = "applications/nordalune-maker.desktop";
// Time limit given to each database tool run in Refresh.
constexpr auto kRefreshTimeout = std::chrono::seconds(60);

// An argument of an Exec line: quoted, with the characters the desktop entry format
// reserves escaped, and "%" doubled so that it is not read as a field code.
std::string QuoteExecArg(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '\\') {
            q += "\\\\\\\\";  // escaped for the quoting, then for the string value
            continue;
        }
        // Each of these characters gets two backslashes, one for the quoting and one for the
        // string value. For example, a$b comes out as "a\\$b".
        if (c == '"' || c == '`' || c == '$') q += "\\\\";
        // A percent sign is doubled, so 50% becomes 50%%.
        if (c == '%') q += '%';
        q += c;
    }
    return q + "\"";
}

bool ReadText(const std::string& path, std::string& out) {
    // Binary mode copies the bytes unchanged, CR LF included.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

bool WriteText(const std::string& path, const std::string& text, std::string& err) {
    std::error_code ec;
    // Creates the whole parent chain, such as mime/packages under a fresh data home. A folder that
    // already exists is not an error.
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) {
        err = fs::path(path).parent_path().string() + ": " + ec.message();
        return false;
    }
    return WriteWholeFile(path, text.data(), text.size(), &err);
}

// The installed entry with this installation's program (and icon, when present).
std::string DesktopEntry(const std::string& tmpl) {
    std::istringstream in(tmpl);
    std::string out, line;
    const std::string icon = JoinPath(JoinPath(AppDir(), "IDATA"), "Ico_Prj.ico");
    bool inEntry = false;
    while (std::getline(in, line)) {
        // A trailing CR is dropped, so a template with CR LF endings comes out with plain
        // newlines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Every group header resets the flag, so only keys inside the [Desktop Entry] group are
        // rewritten. Other groups pass through unchanged.
        if (line.rfind("[", 0) == 0) inEntry = line == "[Desktop Entry]";
        if (inEntry && line.rfind("Exec=", 0) == 0) {
            // Whatever Exec value the template has is replaced by the quoted editor path plus %f,
            // the field code for one file argument.
            line = "Exec=" + QuoteExecArg(EditorProgramPath()) + " %f";
        } else if (inEntry && line.rfind("Icon=", 0) == 0) {
            // Template Icon lines are dropped. An Icon line is added right after the group header
            // below, but only when the installation has the icon file.
            continue;
        }
        out += line + "\n";
        if (line == "[Desktop Entry]" && fs::exists(icon)) out += "Icon=" + icon + "\n";
    }
    return out;
}

// Tells the desktop that the associations changed; a missing tool is not an error.
bool Refresh(const std::string& dataHome, std::string& err) {
    // The mime database is refreshed before the desktop database.
    const struct { const char* tool; const char* folder; } steps[] = {
        {"update-mime-database", "mime"},
        {"update-desktop-database", "applications"},
    };
    for (const auto& s : steps) {
        const auto tool = FindProgram(s.tool);
        if (!tool) continue;
        const std::string folder = JoinPath(dataHome, s.folder);
        std::error_code ec;
        // A data home without that folder is skipped rather than handed to the tool.
        if (!fs::exists(folder, ec)) continue;
        const auto code = RunProgram({*tool, folder}, kRefreshTimeout, &err);
        // err is set here only for a nonzero exit code, and the message names the tool, the folder
        // and the code.
        if (!code || *code != 0) {
            if (code) err = std::string(s.tool) + " " + folder + " ended with " + std::to_string(*code);
            return false;
        }
    }
    return true;
}

bool Register(const std::string& dataHome, std::string& err) {
    const std::string share = JoinPath(AppDir(), "share");
    std::string mime, desktop;
    // Both source files are read before anything is written, so an installation missing either one
    // leaves the data home untouched.
    if (!ReadText(JoinPath(share, kMimeFile), mime)) {
        err = JoinPath(share, kMimeFile) + ": missing from the installation";
        return false;
    }
    if (!ReadText(JoinPath(share, kDesktopFile), desktop)) {
        err = JoinPath(share, kDesktopFile) + ": missing from the installation";
        return false;
    }
    // The && stops at the first failed write. The desktop entry is written only after the mime
    // package has been written.
    return WriteText(JoinPath(dataHome, kMimeFile), mime, err) &&
           WriteText(JoinPath(dataHome, kDesktopFile), DesktopEntry(desktop), err);
}

bool Unregister(const std::string& dataHome, std::string& err) {
    for (const char* f : {kMimeFile, kDesktopFile}) {
        std::error_code ec;
        const std::string path = JoinPath(dataHome, f);
        // With an error_code, removing a file that does not exist reports no error, so
        // unregistering twice succeeds. A non-empty directory at that path does fail.
        fs::remove(path, ec);
        if (ec) {
            err = path + ": " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace

// Uses XDG_DATA_HOME only when it is an absolute path. Otherwise it uses $HOME/.local/share, with
// /tmp in place of an unset or empty HOME.
std::string UserDataHome() {
    const char* x = std::getenv("XDG_DATA_HOME");
    if (x && *x == '/') return x;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

bool RegisterFileTypes(bool reg, std::string* error) {
    const std::string dataHome = UserDataHome();
    std::string err;
    // Refresh runs only after a successful register or unregister. err carries the first failure
    // from either step.
    const bool ok = (reg ? Register(dataHome, err) : Unregister(dataHome, err)) && Refresh(dataHome, err);
    if (!ok) {
        if (error) *error = err;
        // The message prefix differs by direction, and the tests check it.
        ui::ShowError((reg ? u"文件类型注册失败: " : u"文件类型注销失败: ") + FromUtf8(err));
    }
    return ok;
}

// The first registration switch in the list decides, and later arguments are ignored. Returns
// empty when no switch is present, so the caller carries on with a normal start; for example,
// {"Project.ndeprj", "-X"} gives nullopt.
std::optional<int> HandleRegistrationArgs(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "-R" || a == "/R") return RegisterFileTypes(true) ? 0 : 1;
        if (a == "-U" || a == "/U") return RegisterFileTypes(false) ? 0 : 1;
    }
    return std::nullopt;
}

// Registration writes only under the user's own data folder, and this always answers true.
bool IsUserAdmin() { return true; }

}  // namespace nd::shell
