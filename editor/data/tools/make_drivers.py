#!/usr/bin/env python3
"""Writes the parameter catalogue IDATA/PROT.INIT and the driver descriptions
Drivers/<DrvName>.xml of the installation folder (UTF-16LE with a BOM).
Run from the repository root: python3 editor/data/tools/make_drivers.py"""
import os
from xml.sax.saxutils import quoteattr

OUT = "installdata"


def attrs(d):
    return "".join(f" {k}={quoteattr(str(v))}" for k, v in d.items())


def param(ptype, name, intname, default, lo=None, hi=None, values=None):
    d = {"PType": ptype, "Name": name, "IntName": intname, "Def": default}
    if lo is not None:
        d["Min"] = lo
        d["Max"] = hi
    for i, v in enumerate(values or [], 1):
        d[f"V{i}"] = v
    return d


def lst(name, intname, default, values):
    return param("L", name, intname, default, 0, len(values) - 1, values)


def node(tag, d, children=(), indent=1):
    pad = "  " * indent
    if not children:
        return f"{pad}<{tag}{attrs(d)} />\n"
    inner = "".join(node(t, a, c, indent + 1) for t, a, c in children)
    return f"{pad}<{tag}{attrs(d)}>\n{inner}{pad}</{tag}>\n"


def write(path, body):
    text = '<?xml version="1.0" encoding="UTF-16"?>\n<XML_OBJ_STORE>\n' + body + "</XML_OBJ_STORE>\n"
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))


BAUDS = ["1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"]
PUB = [
    param("I", "超时时间(毫秒)", "TimeOut", "1000", 10, 60000),
    param("I", "失败重试次数", "FailTimes", "3", 0, 100),
    param("I", "通讯延时(毫秒)", "ComDelay", "0", 0, 10000),
    param("I", "自动恢复(0/1)", "AutoRetry", "1", 0, 1),
    param("I", "恢复间隔(分钟)", "RetryInterval", "1", 1, 1440),
    param("I", "最长恢复时间(小时)", "MaxRetryTime", "1", 0, 1000),
]
COM = [
    param("I", "串口号", "ComNumber", "1", 1, 256),
    lst("波特率", "BaudRate", "9600", BAUDS),
    param("L", "数据位", "DataBits", "8", 7, 8),
    lst("停止位", "StopBits", "1", ["1", "1.5", "2"]),
    param("E", "校验", "Parity", "无校验", 0, 2, ["无校验", "奇校验", "偶校验"]),
    lst("串口类型", "ComKind", "RS232", ["RS232", "RS485", "RS422"]),
]
NET = [
    param("I", "协议类型", "ProtocolType", "0", 0, 1),
    param("A", "IP地址", "IpAddr", "127.0.0.1"),
    param("I", "端口号", "HostPort", "502", 1, 65535),
]
OPC = [
    param("P", "OPC服务器名称", "ServerProgID", ""),
    param("S", "OPC服务器主机", "HostAddr", ""),
]


def catalogue():
    body = ""
    for sect, items in (("PubParams", PUB), ("ComParams", COM), ("NetParams", NET), ("OpcParams", OPC)):
        body += node(sect, {"Count": len(items)}, [(f"Item{i}", p, ()) for i, p in enumerate(items)])
    write(f"{OUT}/IDATA/PROT.INIT", body)


WORDS = "INT16,UINT16,INT32,UINT32,FLOAT32,BCD16,BCD32"
# Device control: address 1 switches the device off, address 2 shows it failed.
CONTROL = dict(Name="设备控制", Comment="设备控制(1 禁用, 2 通讯状态)", ID=0, DriverID=0, AddrUnit=1,
               DefAddrFormat=10, AddressList="1:2", RWType="RW", DataType="BIT")


def area(name, id_, unit, lst_, types, rw="RW", fmt=10, bitmode=0, comment=None):
    d = dict(Name=name, Comment=comment or name, ID=id_, AddrUnit=unit, DefAddrFormat=fmt, AddressList=lst_,
             RWType=rw, DataType=types)
    if bitmode:
        d["BitMode"] = 1
    return d


MODBUS = [
    area("0X", 1, 1, "1:65536", "BIT", comment="线圈"),
    area("1X", 2, 1, "1:65536", "BIT", "R", comment="离散输入"),
    area("3X", 3, 16, "1:65536", WORDS, "R", comment="输入寄存器"),
    area("4X", 4, 16, "1:65536", WORDS, comment="保持寄存器"),
    area("0X(FC15)", 5, 1, "1:65536", "BIT", comment="线圈, 多个写入"),
    area("4X(FC6)", 6, 16, "1:65536", "INT16,UINT16,BCD16", comment="保持寄存器, 单个写入"),
]
MERGE = [param("I", "合并请求(0/1)", "Merge", "1", 0, 1),
         param("I", "合并间隔", "Gap", "5", 0, 100)]
ORDER = lst("字节顺序", "ByteOrder", "3412", ["1234", "2143", "3412", "4321"])


def station(lo, hi, default):
    return param("I", "站号", "Station", str(default), lo, hi)


FX = [
    area("X", 1, 1, "0:255", "BIT", "R", 8, comment="输入继电器(八进制)"),
    area("Y", 2, 1, "0:255", "BIT", fmt=8, comment="输出继电器(八进制)"),
    area("M", 3, 1, "0:7999", "BIT", comment="辅助继电器"),
    area("S", 4, 1, "0:999", "BIT", comment="状态"),
    area("T", 5, 1, "0:255", "BIT", comment="定时器触点"),
    area("C", 6, 1, "0:255", "BIT", comment="计数器触点"),
    area("D", 7, 16, "0:7999", WORDS, comment="数据寄存器"),
    area("TN", 8, 16, "0:255", "INT16,UINT16,BCD16", comment="定时器当前值"),
    area("CN", 9, 16, "0:199", "INT16,UINT16,BCD16", comment="计数器当前值"),
    area("CN32", 10, 16, "200:255", "INT32,UINT32,BCD32", comment="32位计数器当前值"),
]
HOST = [
    area("IR.", 1, 16, "0:4095", "BIT", bitmode=1, comment="IR/SR 位"),
    area("HR.", 2, 16, "0:1599", "BIT", bitmode=1, comment="HR 位"),
    area("LR.", 3, 16, "0:1023", "BIT", bitmode=1, comment="LR 位"),
    area("AR.", 4, 16, "0:447", "BIT", bitmode=1, comment="AR 位"),
    area("IR", 5, 16, "0:255", WORDS, comment="IR/SR 字"),
    area("HR", 6, 16, "0:99", WORDS, comment="HR 字"),
    area("LR", 7, 16, "0:63", WORDS, comment="LR 字"),
    area("AR", 8, 16, "0:27", WORDS, comment="AR 字"),
    area("TC", 9, 16, "0:511", "INT16,UINT16,BCD16", comment="定时器/计数器当前值"),
    area("DM", 10, 16, "0:6655", WORDS, comment="DM 字"),
]
BYTES = "INT8,UINT8,INT16,UINT16,INT32,UINT32,FLOAT32"
PPI = [
    area("VB", 1, 8, "0:10239", BYTES, comment="V 存储区"),
    area("V.", 2, 8, "0:81919", "BIT", bitmode=1, comment="V 位"),
    area("MB", 3, 8, "0:31", BYTES, comment="M 存储区"),
    area("M.", 4, 8, "0:255", "BIT", bitmode=1, comment="M 位"),
    area("IB", 5, 8, "0:15", BYTES, "R", comment="输入映像区"),
    area("I.", 6, 8, "0:127", "BIT", "R", bitmode=1, comment="输入位"),
    area("QB", 7, 8, "0:15", BYTES, comment="输出映像区"),
    area("Q.", 8, 8, "0:127", "BIT", bitmode=1, comment="输出位"),
    area("SMB", 9, 8, "0:549", BYTES, comment="特殊存储区"),
]


def protocol(file, head, ranges, prot_params, dev_params, redef=None):
    ranges = [CONTROL] + ranges
    d = dict(head)
    d.update(RangeCount=len(ranges), ProtocolParamCount=len(prot_params), DeviceParamCount=len(dev_params))
    ch = [(f"Range{i}", r, ()) for i, r in enumerate(ranges)]
    ch += [(f"ProtocolParam{i}", p, ()) for i, p in enumerate(prot_params)]
    ch += [(f"DeviceParam{i}", p, ()) for i, p in enumerate(dev_params)]
    for block, params in (redef or {}).items():
        ch.append((block, {}, [(p["IntName"], p, ()) for p in params]))
    write(f"{OUT}/Drivers/{file}.xml", node("Protocol", d, ch))


def head(kind, name, drv, comment, catalog="Modbus", file=None, multi=0):
    return dict(PortKind=kind, Catalog=catalog, Provider="Nordalune", Name=name, Comment=comment, DrvName=drv,
                DrvFile=file or drv, Ver=1, MultiDeviceCheck=multi)


def main():
    catalogue()
    block = param("I", "块大小", "BlockSize", "32", 1, 125)
    protocol("RtuBus", head("COM", "Modbus RTU", "RtuBus", "Modbus RTU 主站"), MODBUS,
             MERGE + [block, ORDER], [station(1, 247, 1)])
    protocol("AsciiBus", head("COM", "Modbus ASCII", "AsciiBus", "Modbus ASCII 主站"), MODBUS,
             MERGE + [block, ORDER], [station(1, 247, 1)])
    protocol("TcpBus", head("NET", "Modbus TCP", "TcpBus", "Modbus TCP 客户端"), MODBUS,
             MERGE + [block, ORDER], [param("I", "单元标识", "Station", "1", 0, 255)])
    protocol("FxBus", head("COM", "三菱 FX 计算机链接", "FxBus", "FX 专用协议格式1", "Mitsubishi"), FX,
             MERGE + [param("I", "块大小", "BlockSize", "32", 1, 64)], [station(0, 15, 0)])
    protocol("HostBus", head("COM", "欧姆龙 Host Link", "HostBus", "Host Link C 模式", "Omron"), HOST,
             MERGE + [param("I", "块大小", "BlockSize", "28", 1, 30)], [station(0, 31, 0)])
    protocol("PpiBus", head("COM", "西门子 S7-200 PPI", "PpiBus", "PPI 主站", "Siemens"), PPI, [],
             [station(1, 126, 2)],
             {"ReDefSysComParam": [lst("波特率", "BaudRate", "9600", ["9600", "19200"])]})
    protocol("VodAVO", head("NET", "VodAVO 模拟设备", "VodAVO", "模拟 PLC NdVodAVOd", "Simulation", "TcpBus", 1),
             [r for r in MODBUS if r["ID"] in (3, 4, 6)], MERGE + [block, ORDER], [station(0, 255, 1)],
             {"ReDefSysNetParam": [param("A", "IP地址", "IpAddr", "127.0.0.1"),
                                   param("I", "端口号", "HostPort", "1210", 1, 65535)]})
    protocol("OPC", head("OPC", "OPC 客户端", "OPC", "OPC DA 客户端", "OPC", "OpcBus"), [
        dict(Name="OPC项", ID=1, UseRegAddr=0, UseRegName=1, RWType="RW", DataType="ANY")], [],
             [param("I", "更新周期(毫秒)", "Rate", "1000", 0, 60000)])


main()
