// NdDrvHost's configuration reader over any text: it either refuses with a line of the text
// or gives records whose references all hold.
#include <sstream>
#include <string>

#include "../config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    nd::drvhost::HostConfig c;
    nd::drvhost::ConfigError err;
    if (!nd::drvhost::ParseConfig(in, c, err)) {
        if (err.line < 0 || err.what.empty()) __builtin_trap();
        return 0;
    }
    if (c.driver.empty() || c.driverLine < 1) __builtin_trap();
    for (const auto& p : c.ports)
        if (p.line <= c.driverLine || p.serial.comNumber < 1 || p.serial.comNumber > 255) __builtin_trap();
    for (const auto& d : c.devices)
        if (d.port >= c.ports.size() || c.ports[d.port].line >= d.line) __builtin_trap();
    for (const auto& it : c.items)
        if (it.device >= c.devices.size() || c.devices[it.device].line >= it.line) __builtin_trap();
    return 0;
}
