// Settings and command line of the headless simulated PLC.
//
// Settings file (nd::IniFile; nd::SettingsFilePath finds the program's own), section "Modbus":
//   Port=1210            the TCP port
//   BindAddress=127.0.0.1  the local IPv4 address to listen on (0.0.0.0: every address)
//   MaxConnections=256   clients served at once; a further one takes the place of the
//                        connection idle for longest
//   IdleTimeout=60       seconds without a request after which a connection is closed
// The command line overrides the file: --port N, --bind ADDR, --settings FILE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nd/vodavo/ModbusTcpServer.h"

namespace nd::vodavo {

// The instance lock both programs share, and the window's class (its channel).
inline constexpr const char* kVodAVOMutex = "NordaluneVodAVOApp";
inline constexpr const char* kVodAVOWindowClass = "TfrmVodAVOMain";

struct VodAVOSettings {
    std::string bindAddress = "127.0.0.1";  // writes come only from this host unless asked
    uint16_t port = 1210;
    int maxConnections = 256;
    int idleTimeoutSeconds = 60;
};

// Applies the keys found in the file; problems are appended to errors and leave the
// value as it was. Keys left at their defaults (a missing or unreadable file, absent
// keys) are reported once through nd::Report.
void ApplySettingsFile(const std::string& path, VodAVOSettings& settings, std::vector<std::string>& errors);

struct CommandLine {
    enum Action { kRun, kExit, kError } action = kRun;
    std::string settingsFile;  // empty: the program's own
    bool havePort = false, haveBind = false;
    uint16_t port = 0;
    std::string bindAddress;
    std::string message;  // for kError (the reason) and kExit (text to print, may be empty)
};

// args without the program name. One lone "-REGSERVER" or "/REGSERVER" (any case) ends
// the program at once, as the windowed program does; "-H" and "/H…" (start hidden) are
// accepted and mean nothing here.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The server's options as the settings give them (both programs serve the same way).
ServerOptions MakeServerOptions(const VodAVOSettings& settings);

// The window program's command line: only a lone argument is looked at, blanks around
// it dropped and upper-cased (a caller may pass "  -H"). "-REGSERVER" or "/REGSERVER"
// ends the program at once; "-H..." or "/H..." starts it hidden; anything else, or more
// than one argument, is ignored.
struct WindowStart {
    bool exitNow = false;
    bool hidden = false;
};
WindowStart ParseWindowCommandLine(const std::vector<std::string>& args);

}  // namespace nd::vodavo
