#!/usr/bin/env python3
"""Writes the golden Alarm.dat and LinearTable.dat files from their record layouts.

Alarm.dat: four i32 (total, real, integer, discrete), then one 256-byte record per
definition in ascending code-unit order of the name. LinearTable.dat: i32 table count,
then per table i32 id (100 + position), i32 point count, i32 0, and f64 pairs.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def head(name, typ, flag, group, pri):
    units = name.encode("utf-16-le")
    return units + b"\0" * (64 - len(units)) + struct.pack("<HHhH", typ, flag, group, pri)


def disc(name, flag, group, pri, sids):
    rec = head(name, 1, flag, group, pri) + struct.pack("<4i", *sids)
    return rec + b"\0" * (256 - len(rec))


def num(name, typ, flag, group, pri, reals, roc_unit, delay, sids):
    # reals: vLoLo vLo vHi vHiHi vDead vDevTarget DevL DevH vDevDead vROC
    # sids: SIDLL SIDL SIDH SIDHH SIDROC SIDDevLo SIDDevHi
    rec = head(name, typ, flag, group, pri) + struct.pack("<10d", *reals) + struct.pack("<2i", roc_unit, delay)
    rec += struct.pack("<7i", *sids)
    return rec + b"\0" * (256 - len(rec))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


write("alarm_none.dat", struct.pack("<4i", 0, 0, 0, 0))
records = [
    disc("A2", 0x0001, 0, 5, (7, 0, 0, 0)),
    num("a3", 2, 0x0008 | 0x0020 | 0x1000, 0, 2, (10, 0, 90, 0, 0, 0, 0, 0, 0, 0), 0, 5, (3, 0, 4, 0, 0, 0, 0)),
    num("b1", 3, 0x0040 | 0x2000 | 0x0080, 2, 999, (0, 0, 0, 75.5, 0.5, 0, 0, 0, 0, 10), 1, 0, (0, 0, 0, 1, 2, 0, 0)),
]
write("alarm_three.dat", struct.pack("<4i", 3, 1, 1, 1) + b"".join(records))


def table(i, points):
    out = struct.pack("<3i", 100 + i, len(points), 0)
    for raw, eng in points:
        out += struct.pack("<2d", raw, eng)
    return out


write("nlt_none.dat", struct.pack("<i", 0))
tables = [[(0, 100), (10, 0)], [(0, 0), (10, 100), (20, 150)], [(1, 2), (3, 4)]]   # "A", "b", "c"
write("nlt_three.dat", struct.pack("<i", 3) + b"".join(table(i, t) for i, t in enumerate(tables)))
