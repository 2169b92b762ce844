"""Talks to the simulated PLC with pymodbus and prints one line per step:
name=comma-separated values, or name=EXC:<exception code>."""
import sys
import types

# pymodbus 3.0 imports pyserial-asyncio for its serial client even when only TCP is used.
if "serial_asyncio" not in sys.modules:
    try:
        import serial_asyncio  # noqa: F401
    except ImportError:
        stub = types.ModuleType("serial_asyncio")
        stub.create_serial_connection = None
        sys.modules["serial_asyncio"] = stub

from pymodbus.client import ModbusTcpClient  # noqa: E402


def show(name, rr, field):
    if rr.isError():
        print(f"{name}=EXC:{getattr(rr, 'exception_code', '?')}")
    elif field is None:
        print(f"{name}=ok")
    else:
        values = getattr(rr, field)
        print(f"{name}=" + ",".join(str(int(v)) for v in values))


def main():
    client = ModbusTcpClient("127.0.0.1", port=int(sys.argv[1]), timeout=5)
    if not client.connect():
        print("connect=failed")
        return 1
    print("connect=ok")
    show("fc4", client.read_input_registers(0, 10, slave=1), "registers")
    show("fc16", client.write_registers(4, [65535, 32768, 7], slave=1), None)
    show("fc3", client.read_holding_registers(4, 3, slave=1), "registers")
    show("fc6", client.write_register(65533, 4660, slave=1), None)
    show("fc3last", client.read_holding_registers(65533, 1, slave=1), "registers")
    show("fc1", client.read_coils(0, 19, slave=1), "bits")
    show("fc2", client.read_discrete_inputs(8, 9, slave=1), "bits")
    show("fc15", client.write_coils(0, [True] * 10, slave=1), None)
    show("fc5", client.write_coil(0, True, slave=1), None)
    show("fc3bad", client.read_holding_registers(65534, 2, slave=1), "registers")
    show("fc4bad", client.read_input_registers(65535, 1, slave=1), "registers")
    show("fc4far", client.read_input_registers(200, 3, slave=1), "registers")
    client.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
