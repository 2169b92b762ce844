#!/usr/bin/env python3
"""Writes MultiLang.dat golden files from the compiled table's layout alone.

Layout (32-bit little-endian): header {string count N, file size, language count L,
used-language mask}, L block offsets from the file start; per block: block size (this
field included), N entries {id & 0xFFFFFF, text offset counted from the first entry,
length in UTF-16 units with the terminating zero}, then the texts in UTF-16LE, each
followed by a zero unit. A language's text is its translation, else the source text.
"""
import struct
import sys
from pathlib import Path

# (source text, {language number: translation})
TEXTS = [
    ("启动", {2: "Start", 3: "Démarrer"}),
    ("停止", {2: "Stop"}),
    ('Pump, "A"\r\nline 2', {3: "Pompe «A»"}),
]


def build(mask):
    langs = [n for n in range(30) if mask & (1 << n)]
    n = len(TEXTS)
    blocks = []
    for lang in langs:
        entries, texts = b"", b""
        for k, (src, tr) in enumerate(TEXTS):
            text = tr.get(lang) or src
            units = text.encode("utf-16-le") + b"\0\0"
            entries += struct.pack("<III", k + 1, n * 12 + len(texts), len(units) // 2)
            texts += units
        body = entries + texts
        blocks.append(struct.pack("<I", 4 + len(body)) + body)
    offsets, at = [], 16 + 4 * len(langs)
    for b in blocks:
        offsets.append(at)
        at += len(b)
    head = struct.pack("<IIII", n, at, len(langs), mask) + b"".join(struct.pack("<I", o) for o in offsets)
    return head + b"".join(blocks)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).parent
    (out / "multilang_2.dat").write_bytes(build(0x1 | 0x4))
    (out / "multilang_3.dat").write_bytes(build(0x1 | 0x4 | 0x8))


if __name__ == "__main__":
    main()
