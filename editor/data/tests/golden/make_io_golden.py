#!/usr/bin/python3
# Builds the expected PrjDevice.xml and VarIO.dat of the device and IO variable tests from
# their layouts alone, without the editor's writers: run it in this folder after a
# deliberate change of a fixture, and commit the output.
import struct

# ---- PrjDevice.xml: an XML object archive, UTF-16LE with a BOM --------------------------


def esc(v):
    out = str(v)
    for a, b in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ('"', "&quot;"),
                 ("\r", "&#13;"), ("\n", "&#10;"), ("\t", "&#9;")):
        out = out.replace(a, b)
    return out


def element(tag, keys, children=(), indent=1):
    pad = "  " * indent
    head = pad + "<" + tag + "".join(f' {k}="{esc(v)}"' for k, v in keys)
    if not children:
        return head + " />\n"
    inner = "".join(element(t, k, c, indent + 1) for t, k, c in children)
    return head + ">\n" + inner + pad + "</" + tag + ">\n"


def archive(node):
    text = '<?xml version="1.0" encoding="UTF-16"?>\n<XML_OBJ_STORE>\n' + element(*node) + "</XML_OBJ_STORE>\n"
    return b"\xff\xfe" + text.encode("utf-16-le")


def positional(values):
    return [("ParamCount", len(values))] + [(f"Param{i}", v) for i, v in enumerate(values)]


def device(name, dev_id, comment, params):
    return [("Name", name), ("DevID", dev_id), ("Comment", comment)] + positional(params)


# A port: kind, name, DriverName, DriverFile, devices, then its PortParams, PubParams
# (both named, in definition order) and ProtocolParams (positional). Type "E" values are
# written as Min + their position.
def port(kind, name, drv, drv_file, devices, port_values, pub_values, protocol_values):
    keys = [("PortKind", kind), ("Name", name), ("DriverName", drv), ("DriverFile", drv_file),
            ("DeviceCount", len(devices))]
    keys += port_values + pub_values + positional(protocol_values)
    return keys, [(f"Device{i}", d, ()) for i, d in enumerate(devices)]


def device_mgr(ports):
    return ("DeviceMgr", [("PortCount", len(ports))], [(f"Port{i}", k, c) for i, (k, c) in enumerate(ports)])


PUB_DEFAULTS = [("TimeOut", 1000), ("FailTimes", 3), ("ComDelay", 0), ("AutoRetry", 1), ("RetryInterval", 1),
                ("MaxRetryTime", 1)]


def com(number, baud, parity, kind="RS232"):
    return [("ComNumber", number), ("BaudRate", baud), ("DataBits", 8), ("StopBits", 1), ("Parity", parity),
            ("ComKind", kind)]


MODBUS_PROTOCOL_DEFAULTS = [1, 5, 32, 3412]   # Merge, Gap, BlockSize, ByteOrder

# One PpiBus port, even parity, one device.
ppi = port("COM", "端口A", "PpiBus", "PpiBus", [device("S7", 1, "line", [2])], com(1, 9600, 2), PUB_DEFAULTS, [])
open("PrjDevice_one.xml", "wb").write(archive(device_mgr([ppi])))

# Three ports of three kinds: DevIDs count on across ports; a comment of two lines; the OPC
# driver's file differs from its name; VodAVO runs on TcpBus.
rtu = port("COM", "端口A", "RtuBus", "RtuBus",
           [device("泵站", 1, "一号\n二号", [17]), device("Second", 2, "", [1])],
           com(3, 19200, 1, "RS485"), PUB_DEFAULTS, MODBUS_PROTOCOL_DEFAULTS)
opc = port("OPC", "端口B", "OPC", "OpcBus", [device("O1", 3, "", [1000])],
           [("ServerProgID", "Vu.Sim"), ("HostAddr", "")], PUB_DEFAULTS, [])
sim = port("NET", "端口C", "VodAVO", "TcpBus", [device("Sim", 4, "", [1])],
           [("ProtocolType", 0), ("IpAddr", "127.0.0.1"), ("HostPort", 1210)], PUB_DEFAULTS,
           MODBUS_PROTOCOL_DEFAULTS)
open("PrjDevice_ports.xml", "wb").write(archive(device_mgr([rtu, opc, sim])))

# ---- VarIO.dat ---------------------------------------------------------------------------


def io_record(dev, var, driver_id, dtype, rw, conv, freq, addr, name_offset, min_raw=0.0, max_raw=0.0):
    r = struct.pack("<iihhHhiIidd", dev, var, driver_id, dtype, rw, conv, freq, addr, name_offset, min_raw, max_raw)
    r += b"\0" * 20
    assert len(r) == 64
    return r


def name_block(text):
    units = text.encode("utf-16-le")[:127 * 2]
    return units + b"\0" * (256 - len(units))


def var_io(records, blocks):
    return struct.pack("<iii", 3000, len(records), len(blocks)) + b"\0" * 52 + b"".join(records) + \
        b"".join(blocks)


open("VarIO_empty.dat", "wb").write(var_io([], []))

# Devices P1, P2, O1 are 1, 2, 3; variables v1, v2, v3 are 0, 1, 2; the tables are a, b, c.
# An OPC item with a name of 200 units; a holding register with every flag (0xE000), the
# third table (102) and a linear range; a read-only OPC item whose table is gone (0).
mixed = [
    io_record(3, 1, 1, 4, 0, 0, 1000, 0, 64 + 3 * 64),
    io_record(2, 0, 4, 4, 0xE000, 102, 250, 40, 0, 1.5, -2.0),
    io_record(3, 2, 1, 4, 1, 0, 1000, 0, 64 + 3 * 64 + 256),
]
open("VarIO_mixed.dat", "wb").write(var_io(mixed, [name_block("R" * 200), name_block("Tag.2")]))

# A description without DrvFile and without a parameter catalogue: its DrvName names the
# driver file.
bare = port("COM", "端口A", "Drv", "Drv", [device("D", 1, "", [1])], [], [], [])
open("PrjDevice_nofile.xml", "wb").write(archive(device_mgr([bare])))
