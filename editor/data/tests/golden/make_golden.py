#!/usr/bin/python3
# Builds the expected compiled files of the data tests from the layout alone, without
# the editor's writer: run it after a deliberate change of a fixture and commit the output.
import struct

SYS = [("$Year", 2), ("$Month", 2), ("$Day", 2), ("$Hour", 2), ("$Minute", 2), ("$Second", 2),
       ("$Date", 4), ("$Time", 4), ("$User", 4), ("$Language", 4), ("$DataRecord", 1),
       ("$AlarmRecord", 1), ("$SysScript", 1), ("$AlarmCheck", 1), ("$NewAlarm", 1),
       ("$RunSeconds", 2), ("$Tick", 2)]


def name_units(s):
    b = s.encode("utf-16-le")
    assert len(b) <= 62
    return b + b"\0" * (64 - len(b))


def record(kind, name, comment_sid=0, ref=0, grp=0, vp=0, value=None):
    r = struct.pack("<hH", ref, kind) + name_units(name) + struct.pack("<ihH", comment_sid, grp, vp)
    if kind == 1:
        area = struct.pack("<h", value)
    elif kind == 2:
        area = struct.pack("<iiii", *value)
    elif kind == 3:
        area = struct.pack("<dddd", *value)
    elif kind == 4:
        area = struct.pack("<ii", *value)
    else:
        area = b""
    area += b"\0" * (32 - len(area))
    r += area + b"\0" * 20
    assert len(r) == 128
    return r


def block(text_units):
    b = text_units.encode("utf-16-le", "surrogatepass")
    assert len(b) <= 254
    return b + b"\0" * (256 - len(b))


def sys_records():
    out = []
    for name, kind in SYS:
        if kind == 4:
            out.append(record(kind, name, grp=1, value=(0, -1)))
        elif kind == 1:
            out.append(record(kind, name, grp=1, value=0))
        else:
            out.append(record(kind, name, grp=1, value=(0, 0, 0, 0)))
    return out


def dat(records, blocks):
    head = struct.pack("<III", 3000, len(records), len(blocks)) + b"\0" * 116
    return head + b"".join(records) + b"".join(blocks)


open("vardb_sysonly.dat", "wb").write(dat(sys_records(), []))

emoji = "\ud83d\ude00"
kept2 = "a" * 126 + emoji + "b" * 72
recs = sys_records() + [
    record(3, "炉温", comment_sid=1, grp=3, vp=2, value=(20.5, -50.0, 150.0, 0.1)),
    record(2, "Count", ref=9999, value=(-7, -100, 1000, 2)),
    record(1, "Pump", comment_sid=2, vp=5, value=1),
    record(4, "Msg", value=(3, -1)),
    record(4, "Kept", vp=2, value=(0, 0)),
    record(4, "Kept2", vp=3, value=(0, 1)),
    record(4, "Msg2", comment_sid=4, vp=1, value=(3, -1)),
    record(2, "abcdefghijklmnopqrstuvwxyz01234", value=(2147483647, -2147483648, 0, 0)),
    record(2, "Orphan", value=(1, 0, 10, 0)),
]
blocks = [block("k" * 127), block("a" * 126)]
open("vardb_variety.dat", "wb").write(dat(recs, blocks))


def text_file(lines):
    return b"\xff\xfe" + "".join(l + "\r\n" for l in lines).encode("utf-16-le")


open("VarGroup.Dat", "wb").write(text_file(["", "系统变量组", "A", " B"]))
alm = ["", "全厂", " 锅炉", "  一号炉", " 水泵", "办公"]
open("AlmGroup.Dat", "wb").write(text_file(alm))
open("AlmGroup_empty.dat", "wb").write(text_file([""]))
