// MultiLang.Dat written for tests: one block per language of the mask; text i of
// language L is "L<L>-<i>".
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "nd/ustring.h"

namespace nd::rt::test {

// Appends or overwrites 32-bit words, low byte first.
struct Writer {
    std::vector<uint8_t> b;
    void U32(uint32_t v) {
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
    }
    void Patch(size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
    }
};

// Writes a 16-byte header (text count, file size, block count, mask), then a table of block
// offsets in bit order. After that comes one block per set bit from 0 to 29: a length word, a
// 12-byte entry per text, and the NUL-terminated UTF-16LE texts.
inline std::vector<uint8_t> MultiLang(uint32_t mask, int texts) {
    Writer w;
    const int count = std::popcount(mask);
    w.U32(uint32_t(texts));
    w.U32(0);
    w.U32(uint32_t(count));
    w.U32(mask);
    const size_t table = w.b.size();
    for (int k = 0; k < count; ++k) w.U32(0);
    int k = 0;
    for (int lang = 0; lang < 30; ++lang) {
        if (!(mask & (1u << lang))) continue;
        const size_t at = w.b.size();
        w.Patch(table + size_t(k++) * 4, uint32_t(at));
        w.U32(0);
        std::vector<nd::UString> t;
        for (int i = 1; i <= texts; ++i)
            t.push_back(nd::FromUtf8("L" + std::to_string(lang) + "-" + std::to_string(i)));
        // Offsets count from just after the length word, so with 3 texts the first text starts at
        // 36.
        uint32_t off = uint32_t(texts) * 12;
        for (int i = 0; i < texts; ++i) {
            w.U32(uint32_t(i + 1));
            w.U32(off);
            w.U32(uint32_t(t[size_t(i)].size() + 1));
            // "L1-1" is 5 units with its terminator, so the next text starts 10 bytes later.
            off += uint32_t(t[size_t(i)].size() + 1) * 2;
        }
        for (const nd::UString& s : t) {
            for (char16_t u : s) w.b.push_back(uint8_t(u)), w.b.push_back(uint8_t(u >> 8));
            w.b.push_back(0), w.b.push_back(0);
        }
        // The block length includes its own length word.
        w.Patch(at, uint32_t(w.b.size() - at));
    }
    w.Patch(4, uint32_t(w.b.size()));
    return w.b;
}

}  // namespace nd::rt::test
