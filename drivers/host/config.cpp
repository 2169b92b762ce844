/*
 * Reads the host's configuration text line by line into a HostConfig and stops at the first bad
 * line, recording its number in a ConfigError. ParseConfig strips '#' comments and takes the first
 * word of a line as the statement. It hands the rest of the line to Port, Device or Item, which
 * read the remaining words as key=value pairs through Keys and convert them with ToInt, ParseType
 * and ParseValue. Devices name ports and items name devices, and these names become indices at
 * once, so a reference can only point at an earlier line. A port needs a driver line above it, and
 * only one driver line is allowed.
 */
#include "config.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "nd/numtext.h"

namespace nd::drvhost {

namespace {

// Maps the type names a configuration may write to their data type codes; ParseType and TypeText
// both search it in order.
struct TypeName {
    const char* name;
    uint16_t code;
};
const TypeName kTypes[] = {{"BIT", ND_BIT},       {"INT8", ND_INT8},       {"INT16", ND_INT16},
                           {"INT32", ND_INT32},   {"UINT8", ND_UINT8},     {"UINT16", ND_UINT16},
                           {"UINT32", ND_UINT32}, {"FLOAT32", ND_FLOAT32}, {"FLOAT64", ND_FLOAT64},
                           {"BCD16", ND_BCD16},   {"BCD32", ND_BCD32},     {"STRING", ND_STRING}};

using KeyMap = std::map<std::string, std::string>;

// Only the first '=' splits a word, so 'a=b=c' gives key 'a' with value 'b=c'. A repeated key
// keeps its last value, and 'baud=' keeps an empty string as its value.
KeyMap Keys(std::istringstream& in) {
    KeyMap k;
    std::string w;
    while (in >> w) {
        auto eq = w.find('=');
        if (eq == std::string::npos)
            k[w].assign(1, '1');  // a bare word is a switch
        else
            k[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return k;
}

// An empty params= value gives no parameters rather than one empty parameter.
std::vector<UString> ParamList(const std::string& s) {
    std::vector<UString> v;
    if (s.empty()) return v;
    for (const UString& p : Split(FromUtf8(s), u',')) v.push_back(p);
    return v;
}

// An absent optional key leaves out untouched and returns true, so the caller's preset default
// stands. A present key that is not a whole number fails whether or not it is required.
bool ToInt(const KeyMap& k, const char* key, int64_t& out, bool required) {
    auto it = k.find(key);
    if (it == k.end()) return !required;
    auto v = TextToInt64(FromUtf8(it->second));
    if (!v) return false;
    out = *v;
    return true;
}

// Accepts a name from kTypes, matched case-sensitively, or else a number taken as a raw type code
// and cut to 16 bits.
bool ParseType(const std::string& s, uint16_t& out) {
    for (const TypeName& n : kTypes)
        if (s == n.name) {
            out = n.code;
            return true;
        }
    auto v = TextToInt(FromUtf8(s));
    if (!v) return false;
    out = uint16_t(*v);
    return true;
}

// The stored form depends on it.type, so the type must already be set when this is called.
bool ParseValue(ItemSpec& it, const std::string& s) {
    UString u = FromUtf8(s);
    if (it.type == ND_STRING) {
        it.text = u;
        return true;
    }
    if (it.type == ND_FLOAT32 || it.type == ND_FLOAT64) {
        auto f = TextToFloat(u);
        if (!f) return false;
        // A FLOAT32 is stored as its 32-bit pattern in the low half of value: 1.5 becomes
        // 0x3FC00000.
        if (it.type == ND_FLOAT32) {
            float x = float(*f);
            uint32_t b;
            std::memcpy(&b, &x, 4);
            it.value = b;
        } else {
            std::memcpy(&it.value, &*f, 8);
        }
        return true;
    }
    auto v = TextToInt64(u);
    if (!v) return false;
    it.value = uint64_t(*v);
    // Integers are cut to the width given by the type's register count, so a negative value keeps
    // only its low bits: -1 under a count of 1 becomes 0xFFFF, and 2 written to a BIT becomes 0.
    switch (NdDataTypeRegisters(it.type)) {
        case 0:
            it.value &= it.type == ND_BIT ? 1u : 0xFFu;
            break;
        case 1:
            it.value &= 0xFFFFu;
            break;
        case 2:
            it.value &= 0xFFFFFFFFu;
            break;
        default:
            break;
    }
    return true;
}

// Returns the index of the first element with that name, or -1. Names are not checked for
// uniqueness, so a later duplicate is never found.
template <class T>
long Find(const std::vector<T>& v, const std::string& name) {
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i].name == name) return long(i);
    return -1;
}

// Unset keys keep the defaults below: COM 1, 9600 baud, 8 data bits, timeout 1000 and host port
// 502. Only com and hostport are range-checked; the other numbers are cast to the widths of their
// fields.
bool Port(std::istringstream& ls, int line, HostConfig& c, ConfigError& err) {
    PortSpec p;
    p.line = line;
    ls >> p.name;
    auto k = Keys(ls);
    int64_t com = 1, baud = 9600, data = 8, stop = 0, parity = 0, fail = 0, timeout = 1000, delay = 0;
    int64_t hostPort = 502, protocol = 0;
    if (!ToInt(k, "com", com, false) || !ToInt(k, "baud", baud, false) || !ToInt(k, "databits", data, false) ||
        !ToInt(k, "stopbits", stop, false) || !ToInt(k, "parity", parity, false) ||
        !ToInt(k, "failtimes", fail, false) || !ToInt(k, "timeout", timeout, false) ||
        !ToInt(k, "comdelay", delay, false) || !ToInt(k, "hostport", hostPort, false) ||
        !ToInt(k, "protocol", protocol, false) || com < 1 || com > 255 || hostPort < 0 || hostPort > 65535) {
        err = {line, "bad port setting"};
        return false;
    }
    if (k.count("ip")) {
        // A network port: the address as the runtime hands it, at most 15 characters.
        const UString ip = FromUtf8(k["ip"]);
        if (ip.empty() || ip.size() > 15) {
            err = {line, "bad port setting"};
            return false;
        }
        p.net = true;
        p.netParams.protocolType = uint32_t(protocol);
        // Copies the UTF-16 characters; the rest of ipAddr keeps the zeroes of the
        // value-initialised netParams.
        std::copy(ip.begin(), ip.end(), p.netParams.ipAddr);
        p.netParams.hostPort = uint16_t(hostPort);
        p.netParams.failTimes = int16_t(fail);
        p.netParams.timeOut = uint32_t(timeout);
        p.netParams.comDelay = uint32_t(delay);
    }
    // The serial settings are filled in for network ports too, and hostContext is left null here.
    p.serial = {nullptr,          uint16_t(com), 0, uint32_t(baud), uint16_t(data), uint16_t(stop), uint16_t(parity),
                int16_t(fail), uint32_t(timeout), uint32_t(delay)};
    if (k.count("device")) p.devicePath = k["device"];
    p.params = ParamList(k["params"]);
    c.ports.push_back(std::move(p));
    return true;
}

// The named port must be declared on an earlier line. Without devid= a device takes its position
// in the file, so the third device gets 3.
bool Device(std::istringstream& ls, int line, HostConfig& c, ConfigError& err) {
    DeviceSpec d;
    d.line = line;
    std::string portName;
    ls >> portName >> d.name;
    const long port = Find(c.ports, portName);
    if (port < 0) {
        err = {line, "unknown port " + portName};
        return false;
    }
    d.port = size_t(port);
    auto k = Keys(ls);
    int64_t devId = int64_t(c.devices.size() + 1);
    if (!ToInt(k, "devid", devId, false)) {
        err = {line, "bad devid"};
        return false;
    }
    d.devId = uint16_t(devId);
    d.params = ParamList(k["params"]);
    c.devices.push_back(std::move(d));
    return true;
}

bool Item(const std::string& cmd, std::istringstream& ls, int line, HostConfig& c, ConfigError& err) {
    ItemSpec it;
    it.line = line;
    std::string devName;
    ls >> devName;
    const long dev = Find(c.devices, devName);
    if (dev < 0) {
        err = {line, "unknown device " + devName};
        return false;
    }
    it.device = size_t(dev);
    auto k = Keys(ls);
    int64_t area = 0, addr = 0, grouped = 0;
    // area= and addr= are required and grouped= is optional. type= is looked up even when it is
    // absent, and then ParseType is given an empty string.
    if (!ToInt(k, "area", area, true) || !ToInt(k, "addr", addr, true) || !ToInt(k, "grouped", grouped, false) ||
        !ParseType(k["type"], it.type)) {
        err = {line, "bad " + cmd + " item"};
        return false;
    }
    it.write = cmd == "write";
    it.area = uint16_t(area);
    it.address = uint32_t(addr);
    it.grouped = grouped != 0;
    // Only writes carry a value, and it is parsed after it.type is set because ParseValue depends
    // on the type.
    if (it.write && !ParseValue(it, k["value"])) {
        err = {line, "bad value"};
        return false;
    }
    // Area 4, addr 1 and type INT16 on device PLC1 give 'read PLC1 4:1 INT16'; a numeric type not
    // in kTypes prints as '?'.
    it.printName = cmd + " " + devName + " " + std::to_string(area) + ":" + std::to_string(addr) + " " + TypeText(it.type);
    c.items.push_back(std::move(it));
    return true;
}

}  // namespace

const char* TypeText(uint16_t t) {
    for (const TypeName& n : kTypes)
        if (n.code == t) return n.name;
    return "?";
}

bool ParseConfig(std::istream& in, HostConfig& c, ConfigError& err) {
    // Starts from an empty HostConfig, so on failure c holds only what was read before the bad
    // line.
    c = HostConfig{};
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        // Everything from the first '#' is a comment; a line left blank is skipped but still
        // counted.
        if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream ls(text);
        std::string cmd;
        if (!(ls >> cmd)) continue;
        bool ok = true;
        if (cmd == "driver") {
            // The ports and nodes of the first driver are in its own records: a second one
            // would serve them with another library's code.
            if (!c.driver.empty()) {
                err = {line, "a second driver line (the first is on line " + std::to_string(c.driverLine) +
                                 "): one host serves one driver"};
                return false;
            }
            ls >> c.driver;
            if (c.driver.empty()) {
                err = {line, "driver needs a name"};
                return false;
            }
            c.driverLine = line;
        } else if (cmd == "port") {
            // Devices and items need no such check: they can only name ports and devices, and a
            // port already requires a driver line above it.
            if (c.driver.empty()) {
                err = {line, "port before driver"};
                return false;
            }
            ok = Port(ls, line, c, err);
        } else if (cmd == "device") {
            ok = Device(ls, line, c, err);
        } else if (cmd == "read" || cmd == "write") {
            ok = Item(cmd, ls, line, c, err);
        } else {
            err = {line, "unknown statement " + cmd};
            return false;
        }
        if (!ok) return false;
    }
    // A file without a driver line fails with the number of its last line.
    if (c.driver.empty()) {
        err = {line, "no driver named"};
        return false;
    }
    return true;
}

}  // namespace nd::drvhost
