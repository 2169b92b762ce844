/*
 * Holds the application folder, settings file path and skin name in one process-wide object.
 * InitAppGlobals fills the first two from the program path, and the setters can override each
 * value. EditorProgramPath builds the editor executable's path from whatever the application
 * folder holds at call time.
 */
#include "nd/shell/appglobals.h"

#include "nd/appfiles.h"
#include "nd/files.h"

namespace nd::shell {

namespace {

struct Globals {
    std::string appDir;
    std::string iniFileName;
    UString skin;
};

// The function-local static is built on first use, so callers in other translation units never see
// it uninitialized during start-up.
Globals& G() {
    static Globals g;
    return g;
}

}  // namespace

void InitAppGlobals(const std::string& programPath) {
    G().appDir = ExtractFileDir(programPath);
    G().iniFileName = SettingsFilePath(programPath);
}

const std::string& AppDir() { return G().appDir; }
void SetAppDir(std::string dir) { G().appDir = std::move(dir); }
const std::string& IniFileName() { return G().iniFileName; }
void SetIniFileName(std::string path) { G().iniFileName = std::move(path); }
const UString& CurSkinName() { return G().skin; }
void SetCurSkinName(UString name) { G().skin = std::move(name); }

std::string EditorProgramPath() { return JoinPath(AppDir(), "NordaluneMaker"); }

}  // namespace nd::shell
