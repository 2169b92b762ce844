/*
 * Reads three project files the way the runtime and the port tool do: a binary table of 64-byte IO
 * records that may point at 256-byte name blocks, and two readings of the same port XML. The
 * runtime-side XML reader, LoadPrjDevice, uses the lenient helpers Num, Text and Params, where
 * missing attributes read as 0 or empty. The port-tool reader, LoadPortTool, goes through
 * StrictInt instead, and a lambda writes the failing element path into error. Each loader clears
 * its output first. A load that stops early keeps whatever records or ports were appended before
 * the failure.
 */
#include "runtime_io_reader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "nd/bytes.h"

namespace rt {

namespace {

// Leading digits count; a missing attribute or a text without digits reads as 0.
int32_t Num(const pugi::xml_node& n, const char* key) {
    // pugixml returns an empty string for a missing attribute, so s can always be dereferenced.
    const char* s = n.attribute(key).value();
    bool neg = *s == '-';
    int64_t v = 0;
    // A leading '-' is skipped and negates the result, but '+' is not skipped, so "+5" reads as 0.
    // "12ab" reads as 12, and "-7" as -7. Accumulation stops as soon as v reaches 2^32.
    for (s += neg; *s >= '0' && *s <= '9' && v < (int64_t(1) << 32); ++s) v = v * 10 + (*s - '0');
    return int32_t(neg ? -v : v);
}

nd::UString Text(const pugi::xml_node& n, const char* key, size_t max = std::string::npos) {
    nd::UString t = nd::FromUtf8(n.attribute(key).value());
    return t.substr(0, std::min(max, t.size()));
}

std::vector<nd::UString> Params(const pugi::xml_node& n) {
    std::vector<nd::UString> out;
    // ParamCount is re-read on every pass. Missing Param<i> attributes come back empty, and a zero
    // or negative count yields no parameters.
    for (int i = 0; i < Num(n, "ParamCount"); ++i) out.push_back(Text(n, ("Param" + std::to_string(i)).c_str()));
    return out;
}

}  // namespace

// The file has a 64-byte header with the record count at offset 4, then n records of 64 bytes each
// starting at offset 64. Two records, for example, need at least 192 bytes.
int LoadVarIO(const std::vector<uint8_t>& f, std::vector<IORecord>& out) {
    out.clear();
    if (f.size() < 64) return 13;
    const int32_t n = int32_t(nd::LoadU32(f.data() + 4));
    if (n < 0 || f.size() < 64 + size_t(n) * 64) return 13;
    for (int32_t k = 0; k < n; ++k) {
        const uint8_t* r = f.data() + 64 + 64 * size_t(k);
        IORecord io;
        io.devNo = int32_t(nd::LoadU32(r));
        io.varIndex = int32_t(nd::LoadU32(r + 4));
        io.area = int16_t(nd::LoadU16(r + 8));
        io.dataType = int16_t(nd::LoadU16(r + 10));
        io.flags = nd::LoadU16(r + 12);
        io.conv = int16_t(nd::LoadU16(r + 14));
        io.scanPeriod = int32_t(nd::LoadU32(r + 16));
        io.address = nd::LoadU32(r + 20);
        // This is an absolute file offset of a name block holding up to 128 UTF-16 units; 0 means
        // the record has no name.
        const int32_t offset = int32_t(nd::LoadU32(r + 24));
        // The bounds are copied as raw 8-byte doubles, while the integer fields go through the
        // nd::Load helpers.
        std::memcpy(&io.minRaw, r + 28, 8);
        std::memcpy(&io.maxRaw, r + 36, 8);
        if (offset != 0) {
            // The whole 256-byte block must lie inside the file even when the name ends early. A
            // 1000-byte file, for example, accepts offsets up to 744.
            if (offset < 0 || size_t(offset) + 256 > f.size()) return 13;
            for (size_t i = 0; i < 128; ++i) {
                const char16_t c = char16_t(nd::LoadU16(f.data() + offset + 2 * i));
                // The name ends at the first zero unit. A block with no zero yields all 128 units.
                if (!c) break;
                io.regName += c;
            }
        }
        out.push_back(io);
    }
    return 0;
}

// Ports are read from the first child of the document element, whatever its name. A file that
// fails to load returns true with no ports.
bool LoadPrjDevice(const std::string& path, std::vector<Port>& out) {
    out.clear();
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) return true;   // a missing file: no ports
    const pugi::xml_node mgr = doc.document_element().first_child();
    // PortCount is re-read on each pass. A missing Port<i> is a null node whose attributes read
    // empty, so its empty kind returns false.
    for (int i = 0; i < Num(mgr, "PortCount"); ++i) {
        const pugi::xml_node e = mgr.child(("Port" + std::to_string(i)).c_str());
        std::string kind = e.attribute("PortKind").value();
        // Kinds are compared after upper-casing, so "net" matches NET.
        std::transform(kind.begin(), kind.end(), kind.begin(), ::toupper);
        // Ports already read stay in out.
        if (kind.empty()) return false;
        Port p;
        p.index = i;
        if (kind == "COM") {
            p.kindCode = 1;
            p.com.comNumber = uint16_t(Num(e, "ComNumber"));
            p.com.dataBits = uint16_t(Num(e, "DataBits"));
            p.com.baudRate = uint32_t(Num(e, "BaudRate"));
            const std::string stop = e.attribute("StopBits").value();
            // "2" maps to 2 and "1.5" to 1. Anything else, including "1" or a missing attribute,
            // maps to 0.
            p.com.stopBits = stop == "2" ? 2 : stop == "1.5" ? 1 : 0;
            const int parity = Num(e, "Parity");
            // A parity outside 0..2 is stored as 0.
            p.com.parity = uint16_t(parity >= 0 && parity <= 2 ? parity : 0);
            std::string ck = e.attribute("ComKind").value();
            std::transform(ck.begin(), ck.end(), ck.begin(), ::toupper);
            // RS485 maps to 1, RS422 to 2, and any other text to 0, compared after upper-casing.
            p.com.comKind = ck == "RS485" ? 1 : ck == "RS422" ? 2 : 0;
            p.com.timeOut = uint32_t(Num(e, "TimeOut"));
            p.com.failTimes = int16_t(Num(e, "FailTimes"));
            p.com.comDelay = uint32_t(Num(e, "ComDelay"));
        } else if (kind == "NET") {
            p.kindCode = 7;
            p.net.protocolType = uint32_t(Num(e, "ProtocolType"));
            const nd::UString ip = Text(e, "IpAddr", 15);
            // Only the first 15 units are copied. The rest of ipAddr keeps the zeros from the
            // member's value-initialization.
            std::copy(ip.begin(), ip.end(), p.net.ipAddr);
            p.net.hostPort = uint16_t(Num(e, "HostPort"));
            p.net.timeOut = uint32_t(Num(e, "TimeOut"));
            p.net.failTimes = int16_t(Num(e, "FailTimes"));
            p.net.comDelay = uint32_t(Num(e, "ComDelay"));
        } else if (kind == "OPC") {
            p.kindCode = 8;
            p.serverProgId = Text(e, "ServerProgID");
            p.hostAddr = Text(e, "HostAddr");
        } else {
            // The index i is still consumed, so later ports keep their element index even though
            // this one is skipped.
            continue;
        }
        p.autoRetry = Num(e, "AutoRetry") != 0;
        // Both products are unsigned 32-bit multiplications. RetryInterval 2 gives 120000, and
        // MaxRetryTime 3 gives 1080000.
        p.retryIntervalMs = uint32_t(Num(e, "RetryInterval")) * 60000u;
        p.maxRetryMs = uint32_t(Num(e, "MaxRetryTime")) * 360000u;
        p.params = Params(e);
        p.name = Text(e, "Name", 31);
        // ".dll" is appended unconditionally, so a missing DriverFile yields just ".dll".
        p.driverFile = Text(e, "DriverFile") + u".dll";
        for (int j = 0; j < Num(e, "DeviceCount"); ++j) {
            const pugi::xml_node d = e.child(("Device" + std::to_string(j)).c_str());
            // A missing Device<j> still adds a device, with an empty name, id 0 and no parameters.
            p.devices.push_back(Device{Text(d, "Name", 31), Num(d, "DevID"), Params(d)});
        }
        out.push_back(std::move(p));
    }
    return true;
}

namespace {

// A decimal integer that fits 32 bits, as the tool's conversion takes it.
bool StrictInt(const pugi::xml_node& n, const char* key, int32_t& v) {
    // Accepts an optional sign followed by at least one digit and nothing else. A missing
    // attribute, surrounding spaces, or a lone sign all fail.
    const pugi::xml_attribute a = n.attribute(key);
    const std::string s = a.value();
    if (!a || s.empty()) return false;
    size_t at = s[0] == '-' || s[0] == '+';
    if (at == s.size()) return false;
    int64_t x = 0;
    for (; at < s.size(); ++at) {
        if (s[at] < '0' || s[at] > '9') return false;
        x = x * 10 + (s[at] - '0');
        // Bounding the magnitude at 2^31 lets "-2147483648" through. "2147483648" also passes this
        // loop and is rejected by the check below.
        if (x > int64_t(1) << 31) return false;
    }
    x = s[0] == '-' ? -x : x;
    if (x > INT32_MAX) return false;
    v = int32_t(x);
    return true;
}

}  // namespace

// DeviceMgr must be found by name directly under the document element. Every error message names
// the element path where reading stopped.
bool LoadPortTool(const std::string& path, std::vector<ToolPort>& out, std::string& error) {
    out.clear();
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) return error = "not an XML file", false;
    const pugi::xml_node mgr = doc.document_element().child("DeviceMgr");
    if (!mgr) return error = "no DeviceMgr", false;
    // Builds messages such as "Port2: BaudRate is no integer".
    auto number = [&](const pugi::xml_node& n, const char* key, int32_t& v, const std::string& where) {
        if (StrictInt(n, key, v)) return true;
        error = where + ": " + key + " is no integer";
        return false;
    };
    int32_t ports = 0;
    if (!number(mgr, "PortCount", ports, "DeviceMgr")) return false;
    for (int32_t i = 0; i < ports; ++i) {
        const std::string where = "Port" + std::to_string(i);
        const pugi::xml_node e = mgr.child(where.c_str());
        // Every Port<i> that PortCount promises must exist.
        if (!e) return error = where + " missing", false;
        ToolPort p;
        p.kind = Text(e, "PortKind");
        // The comparison is exact, so "com" is not treated as serial.
        p.serial = p.kind == u"COM";
        p.name = Text(e, "Name");
        if (p.serial) {
            if (!number(e, "ComNumber", p.comNumber, where) || !number(e, "BaudRate", p.baudRate, where)) return false;
        } else if (p.kind == u"NET") {
            p.ip = Text(e, "IpAddr");
            // IpAddr is read before its presence is checked. Only its absence fails; an empty
            // value passes.
            if (!e.attribute("IpAddr")) return error = where + ": IpAddr missing", false;
            if (!number(e, "HostPort", p.hostPort, where)) return false;
        }
        int32_t devices = 0;
        if (!number(e, "DeviceCount", devices, where)) return false;
        for (int32_t j = 0; j < devices; ++j) {
            const std::string dw = where + "/Device" + std::to_string(j);
            const pugi::xml_node d = e.child(("Device" + std::to_string(j)).c_str());
            if (!d) return error = dw + " missing", false;
            ToolDevice td;
            td.name = Text(d, "Name");
            if (!number(d, "ParamCount", td.paramCount, dw)) return false;
            // Param0 is read for any non-zero count, including a negative one.
            if (td.paramCount != 0) td.address = Text(d, "Param0");
            p.devices.push_back(std::move(td));
        }
        out.push_back(std::move(p));
    }
    return true;
}

}  // namespace rt
