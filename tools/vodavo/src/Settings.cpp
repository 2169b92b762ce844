/*
 * Turns configuration text into VodAVO settings. ApplySettingsFile lays the Modbus section of an
 * INI file over a VodAVOSettings and collects error lines. The two parsers read program arguments
 * into a CommandLine or a WindowStart. MakeServerOptions copies settings into ServerOptions. The
 * file reader and the command-line parser share the same port check.
 */
#include "nd/vodavo/Settings.h"

#include "nd/ini.h"
#include "nd/numtext.h"
#include "nd/ustring.h"

namespace nd::vodavo {
namespace {

// Accepts whole numbers from 0 to 65535 after trimming, so " 502 " gives 502, while "65536", "-1"
// and "12x" give nothing.
std::optional<uint16_t> ParsePort(const std::string& text) {
    const auto v = nd::TextToInt(nd::Trim(nd::FromUtf8(text)));
    if (!v || *v < 0 || *v > 65535) return std::nullopt;
    return static_cast<uint16_t>(*v);
}

// Changes only ASCII a to z, byte by byte, so the result does not depend on the locale and UTF-8
// bytes pass unchanged.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string TrimBlanks(const std::string& s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t a = 0, b = s.size();
    while (a < b && blank(s[a])) ++a;
    while (b > a && blank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

}  // namespace

ServerOptions MakeServerOptions(const VodAVOSettings& settings) {
    ServerOptions options;
    options.bindAddress = settings.bindAddress;
    options.port = settings.port;
    options.maxConnections = settings.maxConnections;
    // The cap keeps the int product from overflowing: 30 s gives 30000 ms, and anything above
    // 2,000,000 s, such as 3,000,000, gives 2,000,000,000 ms.
    options.idleTimeoutMs = settings.idleTimeoutSeconds > 2000000 ? 2000000000 : settings.idleTimeoutSeconds * 1000;
    return options;
}

WindowStart ParseWindowCommandLine(const std::vector<std::string>& args) {
    WindowStart start;
    if (args.size() != 1) return start;
    const std::string a = Upper(TrimBlanks(args[0]));
    // The argument is trimmed and upper-cased first, so " /regserver" still counts; an argument
    // without a leading dash or slash sets nothing.
    if (a.empty() || (a[0] != '-' && a[0] != '/')) return start;
    // REGSERVER must be the whole rest of the argument; otherwise a second character H, as in "-h"
    // or "/HIDE", asks for a hidden start.
    if (a.substr(1) == "REGSERVER")
        start.exitNow = true;
    else if (a.size() >= 2 && a[1] == 'H')
        start.hidden = true;
    return start;
}

// A missing or blank key leaves its setting as it was. A value that does not parse adds "path: Key
// is not ..." to errors and also leaves the setting alone. Reading goes on with the remaining keys
// after an error.
void ApplySettingsFile(const std::string& path, VodAVOSettings& settings, std::vector<std::string>& errors) {
    const nd::IniFile ini(path);
    nd::SettingsReader reader(ini);
    // Every key is read from the Modbus section with an empty default and then trimmed, so an
    // absent key and a blank one look the same.
    auto value = [&](nd::UStringView key) { return nd::ToUtf8(nd::Trim(reader.ReadString(u"Modbus", key, u""))); };
    const std::string port = value(u"Port");
    if (!port.empty()) {
        if (auto p = ParsePort(port))
            settings.port = *p;
        else
            errors.push_back(path + ": Port is not a port number: " + port);
    }
    const std::string bind = value(u"BindAddress");
    if (!bind.empty()) settings.bindAddress = bind;
    // Takes only integers of 1 or more; "0" yields "IdleTimeout is not a positive number: 0" and
    // keeps the earlier value.
    auto positive = [&](nd::UStringView key, int& out) {
        const std::string text = value(key);
        if (text.empty()) return;
        const auto v = nd::TextToInt(nd::FromUtf8(text));
        if (v && *v >= 1)
            out = *v;
        else
            errors.push_back(path + ": " + nd::ToUtf8(key) + " is not a positive number: " + text);
    };
    positive(u"MaxConnections", settings.maxConnections);
    positive(u"IdleTimeout", settings.idleTimeoutSeconds);
    reader.Report();
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    // The register switch is recognised, in any case, only as the sole argument; next to other
    // arguments it becomes an unknown argument.
    if (args.size() == 1) {
        const std::string a = Upper(args[0]);
        if (a == "-REGSERVER" || a == "/REGSERVER") {
            cl.action = CommandLine::kExit;
            return cl;
        }
    }
    // Option names are matched case-sensitively. Arguments starting with -H or /H in any case,
    // such as "-h" or "/hide", are accepted and skipped. The first bad argument ends parsing with
    // kError.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const std::string up = Upper(a);
        // Takes the following argument as the value and moves i past it, so a value is never read
        // as an option; with no argument left it sets kError and "ARG needs a value".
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
