#include "nd/vodavo/Settings.h"

#include <unistd.h>

#include <cstdlib>

#include "nd/codepage.h"
#include "nd/files.h"
#include "nd/numtext.h"
#include "nd/ustring.h"

namespace nd::vodavo {
namespace {

std::optional<uint16_t> ParsePort(const std::string& text) {
    const auto v = nd::TextToInt(nd::Trim(nd::FromUtf8(text)));
    if (!v || *v < 0 || *v > 65535) return std::nullopt;
    return static_cast<uint16_t>(*v);
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key) {
    const auto resolved = nd::ResolveExisting(path);
    if (!resolved) return {};
    std::vector<uint8_t> bytes;
    if (!nd::ReadWholeFile(*resolved, bytes)) return {};
    const nd::UString wantSection = nd::FromUtf8(section), wantKey = nd::FromUtf8(key);
    bool inSection = false;
    for (const nd::UString& raw : nd::SplitLines(nd::DecodeText(bytes))) {
        const nd::UString line = nd::Trim(raw);
        if (line.empty() || line[0] == u';') continue;
        if (line[0] == u'[') {
            const size_t close = line.find(u']');
            if (close == nd::UString::npos) continue;
            inSection = nd::EqualsNoCase(nd::Trim(line.substr(1, close - 1)), wantSection);
            continue;
        }
        if (!inSection) continue;
        const size_t eq = line.find(u'=');
        if (eq == nd::UString::npos) continue;
        if (nd::EqualsNoCase(nd::Trim(line.substr(0, eq)), wantKey)) return nd::ToUtf8(nd::Trim(line.substr(eq + 1)));
    }
    return {};
}

void ApplySettingsFile(const std::string& path, VodAVOSettings& settings, std::vector<std::string>& errors) {
    const std::string port = ReadIniValue(path, "Modbus", "Port");
    if (!port.empty()) {
        if (auto p = ParsePort(port))
            settings.port = *p;
        else
            errors.push_back(path + ": Port is not a port number: " + port);
    }
    const std::string bind = ReadIniValue(path, "Modbus", "BindAddress");
    if (!bind.empty()) settings.bindAddress = bind;
    const std::string max = ReadIniValue(path, "Modbus", "MaxConnections");
    if (!max.empty()) {
        const auto v = nd::TextToInt(nd::FromUtf8(max));
        if (v && *v >= 1)
            settings.maxConnections = *v;
        else
            errors.push_back(path + ": MaxConnections is not a positive number: " + max);
    }
}

std::string SettingsFilePath(const std::string& programPath) {
    const std::string beside = programPath + ".ini";
    const std::string dir = nd::ExtractFileDir(programPath);
    if (::access(dir.empty() ? "." : dir.c_str(), W_OK) == 0) return beside;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string base = xdg && *xdg ? xdg : (home ? std::string(home) + "/.config" : std::string());
    if (base.empty()) return beside;
    const std::string name = nd::ExtractFileName(programPath);
    const std::string own = base + "/nordalune/" + name + ".ini";
    return nd::ResolveExisting(own) ? own : beside;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    if (args.size() == 1) {
        const std::string a = Upper(args[0]);
        if (a == "-REGSERVER" || a == "/REGSERVER") {
            cl.action = CommandLine::kExit;
            return cl;
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string up = Upper(a);
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                cl.action = CommandLine::kError;
                cl.message = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (a == "--port") {
            std::string v;
            if (!value(v)) return cl;
            const auto p = ParsePort(v);
            if (!p) {
                cl.action = CommandLine::kError;
                cl.message = "not a port number: " + v;
                return cl;
            }
            cl.havePort = true;
            cl.port = *p;
        } else if (a == "--bind") {
            if (!value(cl.bindAddress)) return cl;
            cl.haveBind = true;
        } else if (a == "--settings") {
            if (!value(cl.settingsFile)) return cl;
        } else if (a == "--help") {
            cl.action = CommandLine::kExit;
            cl.message =
                "usage: NdVodAVOd [--port N] [--bind ADDR] [--settings FILE]\n"
                "Serves the simulated PLC's registers over Modbus TCP (default 127.0.0.1:1210).\n";
            return cl;
        } else if (up.rfind("-H", 0) == 0 || up.rfind("/H", 0) == 0) {
            // Start hidden: there is no window to hide.
        } else {
            cl.action = CommandLine::kError;
            cl.message = "unknown argument: " + a;
            return cl;
        }
    }
    return cl;
}

}  // namespace nd::vodavo
