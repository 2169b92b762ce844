// The runtime's reading of PrjDevice.xml and VarIO.dat, written from the runtime's side of
// these files and used to check what the editor writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "nd/ndriver.h"
#include "nd/ustring.h"

namespace rt {

struct IORecord {
    int32_t devNo = 0;
    int32_t varIndex = -1;
    int16_t area = 0;
    int16_t dataType = 0;
    uint16_t flags = 0;      // low byte the access, 0x4000 the binding disabled
    int16_t conv = 0;
    int32_t scanPeriod = 0;
    uint32_t address = 0;
    double minRaw = 0, maxRaw = 0;
    nd::UString regName;     // from the 256-byte block the record points to
};

// 0, or 13 when the file is not a table the runtime can read.
int LoadVarIO(const std::vector<uint8_t>& file, std::vector<IORecord>& out);

struct Device {
    nd::UString name;        // at most 31 characters kept
    int32_t devId = 0;
    std::vector<nd::UString> params;
};

struct Port {
    int index = 0;           // the element's index
    int kindCode = 0;        // 1 serial, 7 network, 8 OPC
    NdSerialPortParams com{};
    NdNetPortParams net{};
    nd::UString serverProgId, hostAddr;
    bool autoRetry = false;
    uint32_t retryIntervalMs = 0, maxRetryMs = 0;
    std::vector<nd::UString> params;
    nd::UString name;
    nd::UString driverFile;  // with ".dll"
    std::vector<Device> devices;
};

// The ports of the first child of the document element. False when a port has no kind
// (the runtime then stops loading); kinds other than COM, NET and OPC are skipped.
bool LoadPrjDevice(const std::string& path, std::vector<Port>& out);

// What the port tool reads of PrjDevice.xml: "DeviceMgr" by name under the document
// element, every "Port<i>" and "Device<j>" its counts promise, the serial frame's
// ComNumber and BaudRate for a "COM" port and the network frame's IpAddr and HostPort for
// any other, and each device's Name, ParamCount and, when that is not 0, Param0.
struct ToolDevice {
    nd::UString name;
    int32_t paramCount = 0;
    nd::UString address;     // Param0, shown only with parameters
};

struct ToolPort {
    bool serial = false;     // PortKind exactly "COM"
    nd::UString kind, name;
    int32_t comNumber = 0, baudRate = 0;
    nd::UString ip;
    int32_t hostPort = 0;
    std::vector<ToolDevice> devices;
};

// False with the reason when the tool could not show the file: no DeviceMgr, a count its
// elements do not back, or an integer it converts that is missing or no integer. Only a
// "NET" port must carry IpAddr and HostPort; OPC and SIM ports show an empty frame.
bool LoadPortTool(const std::string& path, std::vector<ToolPort>& out, std::string& error);

}  // namespace rt
