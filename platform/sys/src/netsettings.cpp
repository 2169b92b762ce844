/*
 * Reads the network port and bind address from a settings file; each call loads the file anew and
 * falls back to defaults.
 */
#include "nd/netsettings.h"

#include "nd/appfiles.h"
#include "nd/ini.h"

namespace nd {

std::string InfoLogSettingsPath() { return SettingsFilePath(ProgramDir() + "/NdInfoLog"); }

uint16_t InfoLogPort(const std::string& settingsPath) {
    const IniFile ini(settingsPath);
    const int32_t p = ini.ReadInteger(u"Network", u"Port", kDefaultInfoLogPort);
    // Values outside 1..65535, such as 0 or 70000, give the default port.
    return p >= 1 && p <= 65535 ? uint16_t(p) : kDefaultInfoLogPort;
}

std::string InfoLogBindAddress(const std::string& settingsPath) {
    const IniFile ini(settingsPath);
    const UString a = Trim(ini.ReadString(u"Network", u"BindAddress", u"127.0.0.1"));
    return a.empty() ? std::string("127.0.0.1") : ToUtf8(a);
}

}  // namespace nd
