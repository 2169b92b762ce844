/*
 * Reads how the editor was started: ParseCommandLine looks only at a single argument, either a
 * register or unregister switch in "-" or "/" form and any letter case, or a path that becomes the
 * project file if it exists. ReadStartupSettings takes the skin, palette view, simulator folder
 * and system variable count from the settings file, and SysVarCount keeps that count for the whole
 * process.
 */
#include "nd/maker/Startup.h"

#include "nd/files.h"

namespace nd::maker {

StartupArgs ParseCommandLine(const std::vector<std::string>& args) {
    StartupArgs r;
    // No argument or several arguments give the defaults: no action and no project file.
    if (args.size() != 1) return r;
    const UString a = Trim(FromUtf8(args.front()));
    const UString up = UpperCase(a);
    if (up == u"-R" || up == u"/R") {
        r.action = StartAction::Register;
    } else if (up == u"-U" || up == u"/U") {
        r.action = StartAction::Unregister;
    } else if (!a.empty() && a[0] == u'-') {
        // another switch: ignored. A "/" starts an absolute path here, not a switch.
    } else {
        const std::string path = ToUtf8(a);
        // A path that does not exist is dropped without a message.
        if (FileExists(path)) r.projectFile = path;
    }
    return r;
}

StartupSettings ReadStartupSettings(const IniFile& ini) {
    StartupSettings s;
    s.SkinName = ini.ReadString(u"Skin", u"SkinName", u"");
    s.ShowAsIcon = ini.ReadInteger(u"ControlsPanelOpt", u"ShowAsIcon", 0);
    s.SimulatorDir = ini.ReadString(u"Sim", u"SimulatorDIR", u"");
    // The default of 17 equals SysVarCount's starting value.
    s.MaxSysVar = ini.ReadInteger(u"Sys", u"MaxSysVar", 17);
    return s;
}

}  // namespace nd::maker

namespace nd::maker {
int& SysVarCount() {
    static int n = 17;
    return n;
}
}  // namespace nd::maker
