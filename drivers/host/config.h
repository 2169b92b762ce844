// NdDrvHost's configuration file: one statement a line, read into plain records before any
// driver is loaded, so that a bad file is refused with its line and nothing half-built.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "nd/ndriver.h"
#include "nd/ustring.h"

namespace nd::drvhost {

struct PortSpec {
    int line = 0;
    std::string name;
    std::vector<UString> params;
    NdSerialPortParams serial{};  // hostContext is left for the host to set
    bool net = false;             // a network port: netParams go to NdOpenPort
    NdNetPortParams netParams{};
    std::string devicePath;  // device=: the path of COM n, empty for the default
};

struct DeviceSpec {
    int line = 0;
    std::string name;
    size_t port = 0;  // index into HostConfig::ports
    uint16_t devId = 0;
    std::vector<UString> params;
};

struct ItemSpec {
    int line = 0;
    bool write = false;
    size_t device = 0;  // index into HostConfig::devices
    uint16_t area = 0;
    uint32_t address = 0;
    uint16_t type = 0;
    bool grouped = false;
    uint64_t value = 0;     // a write's value in the device form (not for STRING)
    UString text;           // a STRING write's value
    std::string printName;  // how the node is printed: "read PLC1 4:1 INT16"
};

struct HostConfig {
    std::string driver;
    int driverLine = 0;
    std::vector<PortSpec> ports;
    std::vector<DeviceSpec> devices;
    std::vector<ItemSpec> items;
};

struct ConfigError {
    int line = 0;
    std::string what;
};

// Reads the whole file; false with the first fault in err (a second driver line among them:
// one host serves one driver library).
bool ParseConfig(std::istream& in, HostConfig& out, ConfigError& err);

// The name of a data type code as the configuration writes it ("?" for none).
const char* TypeText(uint16_t type);

}  // namespace nd::drvhost
