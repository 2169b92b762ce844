#!/usr/bin/env python3
"""Writes the golden compiled recipe tables from the table layout alone:
magic "RCP\\0", variable count, 68-byte variable records (32 UTF-16 units of name,
uint32 type), item count, record size, then per item 128 units of name and the values
(int32 for discrete and integer, double for real, 128 units for a string)."""
import struct
import os

def text(s, units):
    s = s[:units - 1]
    b = s.encode('utf-16-le')
    return b + b'\0' * (units * 2 - len(b))

SIZE = {1: 4, 2: 4, 3: 8, 4: 256}

def rcp(variables, items):
    """variables: [(name, type)], items: [(name, [values])]"""
    out = b'RCP\0' + struct.pack('<i', len(variables))
    for name, t in variables:
        out += text(name, 32) + struct.pack('<I', t)
    size = 256 + sum(SIZE[t] for _, t in variables)
    out += struct.pack('<ii', len(items), size)
    for name, values in items:
        out += text(name, 128)
        for (_, t), v in zip(variables, values):
            if t == 4:
                out += text(v, 128)
            elif t == 3:
                out += struct.pack('<d', v)
            else:
                out += struct.pack('<i', v)
    return out

CASES = {
    'no_vars.RCP': rcp([], [('配方项1', []), ('B', [])]),
    'every_type.RCP': rcp([('Run', 1), ('Speed', 2), ('Temp', 3), ('Label', 4)],
                          [('产品A', [1, -12, 0.1, '红色, "大"']), ('产品B', [0, 2147483647, -2.5e10, ''])]),
    'cut.RCP': rcp([('N' * 40, 4)], [('I' * 200, ['S' * 200])]),
}

here = os.path.dirname(os.path.abspath(__file__))
for name, data in CASES.items():
    with open(os.path.join(here, name), 'wb') as f:
        f.write(data)
