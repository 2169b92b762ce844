// Settings and command line of the headless simulated PLC.
//
// Settings file (nd::IniFile; nd::SettingsFilePath finds the program's own), section "Modbus":
//   Port=1210            the TCP port
//   BindAddress=127.0.0.1  the local IPv4 address to listen on (0.0.0.0: every address)
//   MaxConnections=256   clients served at once; further ones are refused
// The command line overrides the file: --port N, --bind ADDR, --settings FILE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nd::vodavo {

struct VodAVOSettings {
    std::string bindAddress = "127.0.0.1";  // writes come only from this host unless asked
    uint16_t port = 1210;
    int maxConnections = 256;
};

// Applies the keys found in the file; problems are appended to errors and leave the
// value as it was.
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

}  // namespace nd::vodavo
