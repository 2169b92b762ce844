/*
 * Starts a Modbus slave peer as a Child, with its standard error left on the test's own, and waits
 * for its first line of output. A serial slave must print "ready"; a TCP slave prints "ready
 * PORT", and the port is parsed and kept for Port(). Queries are sent as "get ..." lines on its
 * standard input and answered on one line of standard output.
 */
#include "nd/test/modbuspeer.h"

#include <cstdlib>

namespace nd::test {

namespace {

const std::string kPython = "/usr/bin/python3";

}  // namespace

bool ModbusPeer::StartTcp(ModbusPeerKind kind, std::string* error) {
    // Port 0 lets the slave bind a free port itself and print it, so no port is picked ahead of
    // time.
    if (kind == ModbusPeerKind::Libmodbus) return Launch({ND_MODBUS_SLAVE, "tcp", "0"}, true, error);
    return Launch({kPython, ND_TESTSUPPORT_PEERS "/modbus_slave.py", "0", "tcp"}, true, error);
}

bool ModbusPeer::StartSerial(ModbusPeerKind kind, const std::string& device, const std::string& mode,
                             std::string* error) {
    if (kind == ModbusPeerKind::Libmodbus) {
        if (mode != "rtu") {
            if (error) *error = "the libmodbus slave speaks RTU only";
            return false;
        }
        return Launch({ND_MODBUS_SLAVE, device}, false, error);
    }
    return Launch({kPython, ND_TESTSUPPORT_PEERS "/modbus_slave.py", device, mode}, false, error);
}

bool ModbusPeer::Launch(const std::vector<std::string>& argv, bool tcp, std::string* error) {
    port_ = 0;
    // Every failure stops the child, so no half-started peer is left running, and puts the
    // program's path in front of the message.
    auto fail = [&](const std::string& why) {
        if (error) *error = argv[0] + ": " + why;
        child_.Stop();
        return false;
    };
    ChildOptions o;
    o.argv = argv;
    o.errInherit = true;
    if (!child_.Start(o)) return fail("not started");
    // Python takes a while to load pymodbus on a busy machine; its line says it is ready.
    const auto ready = child_.ReadLine(20s);
    if (!ready) return fail("never said it was ready");
    if (!tcp) return *ready == "ready" ? true : fail("said " + *ready);
    if (ready->rfind("ready ", 0) != 0) return fail("said " + *ready);
    // 6 is the length of "ready ": "ready 5020" gives 5020. atoi gives 0 for non-digits, and the
    // range check refuses that.
    const int port = std::atoi(ready->c_str() + 6);
    if (port <= 0 || port > 65535) return fail("said " + *ready);
    port_ = uint16_t(port);
    return true;
}

std::string ModbusPeer::Get(const std::string& what) {
    child_.Send("get " + what + "\n");
    // An answer missing after 5 s becomes "(no answer)", so a comparison fails with a readable
    // value.
    return child_.ReadLine(5s).value_or("(no answer)");
}

RunResult RunPymodbusClient(uint16_t port) {
    return RunChild({kPython, ND_TESTSUPPORT_PEERS "/pymodbus_client.py", std::to_string(port)});
}

}  // namespace nd::test
