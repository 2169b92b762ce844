#include "PrjCfgModel.h"

#include "nd/appfiles.h"
#include "nd/files.h"
#include "nd/ini.h"
#include "nd/numtext.h"
#include "nd/serial.h"

namespace nd::prjcfg {

namespace {

std::string WithSeparator(std::string dir) {
    // An empty folder stays empty, so names joined to it later get no leading slash.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

int32_t IntAttr(const xml::Element& e, UStringView name) {
    // A missing or non-integer attribute reads as 0.
    return TextToInt(e.AttrOr(name, u"")).value_or(0);
}

// A count attribute that the elements present must back: at least 0 and no more than
// the children named after it.
std::optional<int> CheckedCount(const xml::Element& e, UStringView attr, const char* childPattern) {
    // A missing count reads as "0", so no children are required; PortCount="2" requires Port0 and
    // Port1, while a negative or non-numeric count fails.
    const auto n = TextToInt(e.AttrOr(attr, u"0"));
    if (!n || *n < 0) return std::nullopt;
    for (int i = 0; i < *n; ++i)
        if (!e.FirstChildUtf8((childPattern + std::to_string(i)).c_str())) return std::nullopt;
    return *n;
}

UString Q16(const std::string& s) { return FromUtf8(s); }

const UString kNotInteger = u"'%s' is not a valid integer value";

// Puts the typed text where the message has %s.
UString NotAnInteger(UStringView text) { return ReplaceAll(kNotInteger, u"%s", text); }

}  // namespace

std::string FindRuntimeProjectDir(const std::string& programDir) {
    const std::string base = WithSeparator(NormalizeSeparators(programDir));
    std::string ini = SettingsFilePath(base + "Nordalune");
    // The settings path derived from "Nordalune" is used when that file exists, else the one
    // derived from "NordaluneSim".
    if (!FileExists(ini)) ini = SettingsFilePath(base + "NordaluneSim");
    const std::string fallback = base + "Runtime/";
    const UString dir = Trim(IniFile(ini).ReadString(u"Project", u"dir", u""));
    if (dir.empty()) return fallback;
    std::string d = NormalizeSeparators(ToUtf8(dir));
    // Any trailing slash is dropped and one added back, so "/p" and "/p/" both give "/p/".
    if (!d.empty() && d.back() == '/') d.pop_back();
    d += '/';
    return FileExists(d + "Project.ndeprj") ? d : fallback;
}

bool PrjDeviceFile::Load(const std::string& path, std::string& error) {
    // Ports are cleared and the path kept before reading, so a failed load leaves no ports while
    // Path still names the file tried.
    ports_.clear();
    path_ = path;
    if (!doc_.Load(path, &error)) return false;
    const xml::Element mgr = doc_.Root() ? doc_.Root().FirstChildUtf8("DeviceMgr") : xml::Element();
    // Clears the ports already read, so a file damaged at port 3 does not leave ports 0 to 2
    // loaded.
    auto damaged = [&](const std::string& why) {
        error = path + ": the file is damaged (" + why + "); nothing was changed";
        ports_.clear();
        return false;
    };
    if (!mgr) return damaged("no DeviceMgr element");
    const auto portCount = CheckedCount(mgr, u"PortCount", "Port");
    if (!portCount) return damaged("PortCount does not match the ports present");
    for (int i = 0; i < *portCount; ++i) {
        PortItem p;
        p.el = mgr.FirstChildUtf8(("Port" + std::to_string(i)).c_str());
        p.kindText = p.el.AttrOr(u"PortKind", u"");
        // Only the exact texts COM and NET pick a kind; kindText keeps whatever was written for
        // any other.
        p.kind = p.kindText == u"COM" ? PortKind::Com : p.kindText == u"NET" ? PortKind::Net : PortKind::Other;
        p.name = p.el.AttrOr(u"Name", u"");
        p.comNumber = IntAttr(p.el, u"ComNumber");
        // Baud is read as an integer and kept as its text, so a missing or non-numeric BaudRate
        // shows as the text of 0.
        p.baud = IntToText(IntAttr(p.el, u"BaudRate"));
        p.ip = p.el.AttrOr(u"IpAddr", u"");
        p.hostPort = IntAttr(p.el, u"HostPort");
        const auto devCount = CheckedCount(p.el, u"DeviceCount", "Device");
        if (!devCount) return damaged("DeviceCount of port " + std::to_string(i) + " does not match its devices");
        for (int j = 0; j < *devCount; ++j) {
            DeviceItem d;
            d.el = p.el.FirstChildUtf8(("Device" + std::to_string(j)).c_str());
            d.name = d.el.AttrOr(u"Name", u"");
            // paramCount later decides whether Param0 is edited at all; the address is read as
            // written either way.
            d.paramCount = IntAttr(d.el, u"ParamCount");
            d.address = d.el.AttrOr(u"Param0", u"");
            p.devices.push_back(std::move(d));
        }
        ports_.push_back(std::move(p));
    }
    return true;
}

void PrjDeviceFile::Store(const PortItem& p) {
    xml::Element e = p.el;
    // Each kind writes only its own pair of attributes; ports of other kinds write nothing.
    if (p.kind == PortKind::Com) {
        e.SetAttr(u"ComNumber", IntToText(p.comNumber));
        e.SetAttr(u"BaudRate", p.baud);
    } else if (p.kind == PortKind::Net) {
        e.SetAttr(u"IpAddr", p.ip);
        e.SetAttr(u"HostPort", IntToText(p.hostPort));
    }
}

void PrjDeviceFile::Store(const DeviceItem& d) {
    xml::Element e = d.el;
    // A device without parameters never gets a Param0 added.
    if (d.paramCount > 0) e.SetAttr(u"Param0", d.address);
}

bool PrjDeviceFile::Backup(std::string& error) const {
    std::vector<uint8_t> bytes;
    // Copies the file on disk, not the edited document, so the .bak holds the file as it was
    // before this save; the write is skipped when the read fails.
    return ReadWholeFile(path_, bytes, &error) && WriteWholeFile(path_ + ".bak", bytes, &error);
}

bool PrjDeviceFile::Save(std::string& error) const { return doc_.Save(path_, &error); }

std::optional<UString> CheckComPort(UStringView portText, UStringView baudText, size_t self,
                                    const std::vector<PortItem>& ports, int32_t& number) {
    // Checks run in order and the first failure is answered: port as integer, 1 to 256, baud as
    // integer, baud range, then a clash; number is set only when all pass. With a COM port 3 at
    // index 0, checking "3" for index 1 answers occupied, while for index 0 it passes.
    const auto n = TextToInt(portText);
    if (!n) return NotAnInteger(portText);
    if (*n < 1 || *n > 256) return UString(u"串口号非法！应当是1-256之间的数字");
    const auto baud = TextToInt(baudText);
    if (!baud) return NotAnInteger(baudText);
    if (*baud < int32_t(kMinBaudRate) || *baud > int32_t(kMaxBaudRate))
        return u"波特率非法！应当是" + Q16(std::to_string(kMinBaudRate)) + u"-" + Q16(std::to_string(kMaxBaudRate)) +
               u"之间的数字";
    for (size_t i = 0; i < ports.size(); ++i)
        if (i != self && ports[i].kind == PortKind::Com && ports[i].comNumber == *n) return UString(u"串口号已被占用！");
    number = *n;
    return std::nullopt;
}

std::optional<UString> CheckNetPort(UStringView ipText, UStringView portText, size_t self,
                                    const std::vector<PortItem>& ports, int32_t& number) {
    const std::vector<UString> parts = Split(ipText, u'.');
    bool ipOk = parts.size() == 4;
    for (const UString& part : parts) {
        const auto v = TextToInt(part);
        ipOk = ipOk && v && *v >= 0 && *v <= 255;
    }
    if (!ipOk) return UString(u"IP地址非法！应当是用\".\"分隔开的4个范围在(0-255)之间的数字");
    const auto n = TextToInt(portText);
    if (!n) return NotAnInteger(portText);
    if (*n < 1 || *n > 65535) return UString(u"端口非法！应当是1-65535之间的数字");
    // A clash needs the same host port and the same IP text, compared as typed.
    for (size_t i = 0; i < ports.size(); ++i)
        if (i != self && ports[i].kind == PortKind::Net && ports[i].hostPort == *n && ports[i].ip == ipText)
            return UString(u"IP地址和端口已被占用！");
    number = *n;
    return std::nullopt;
}

std::optional<UString> CheckDeviceAddress(UStringView text) {
    // Any integer passes; no range is checked.
    if (!TextToInt(text)) return NotAnInteger(text);
    return std::nullopt;
}

}  // namespace nd::prjcfg
