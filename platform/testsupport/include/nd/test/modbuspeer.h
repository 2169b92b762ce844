// The Modbus programs other makers' code gives us to test against: a slave on libmodbus
// and one on pymodbus, and a pymodbus client. Both slaves hold station 1 with 100 objects
// of each kind from address 0: discrete input i = i % 2, input register i = 1000 + i,
// coils and holding registers 0.
#pragma once

#include <cstdint>
#include <string>

#include "nd/test/child.h"

namespace nd::test {

enum class ModbusPeerKind { Libmodbus, Pymodbus };

class ModbusPeer {
public:
    // Modbus TCP on a free port of 127.0.0.1 the slave takes itself. True once it said it
    // is ready; `error` says why not.
    bool StartTcp(ModbusPeerKind kind, std::string* error = nullptr);
    // Over the serial line `device`: "rtu", or "ascii" (pymodbus only).
    bool StartSerial(ModbusPeerKind kind, const std::string& device, const std::string& mode,
                     std::string* error = nullptr);
    uint16_t Port() const { return port_; }
    // What the slave holds: "co|di|hr|ir ADDRESS COUNT" gives the values on one line.
    std::string Get(const std::string& what);
    void Stop() { child_.Stop(); }

private:
    bool Launch(const std::vector<std::string>& argv, bool tcp, std::string* error);

    Child child_;
    uint16_t port_ = 0;
};

// The pymodbus client against a server on 127.0.0.1:port: one line a step,
// "name=comma-separated values" or "name=EXC:<exception code>".
RunResult RunPymodbusClient(uint16_t port);

}  // namespace nd::test
