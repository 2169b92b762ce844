// A libmodbus client context owned by a test.
#pragma once

#include <modbus/modbus.h>

#include <memory>

namespace nd::vodavo::test {

struct ModbusDeleter {
    void operator()(modbus_t* m) const {
        modbus_close(m);
        modbus_free(m);
    }
};
using ModbusPtr = std::unique_ptr<modbus_t, ModbusDeleter>;

}  // namespace nd::vodavo::test
