// A picture library written for tests: BmpIndex.dat and BmpLib.dat from entries, and
// PNG images to put in it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nd/bytes.h"
#include "nd/draw/surface.h"
#include "nd/files.h"
#include "nd/test/tempdir.h"

namespace nd::rt::test {

struct BitmapEntry {
    // Tests fill these in the order kind, id, w, h, flags, transparent, bytes, so the field order
    // is part of every brace initialiser.
    int32_t kind, id, w, h, flags = 0, transparent = 0;
    std::vector<uint8_t> bytes;  // kind != 5
};

// The PNG is encoded by way of a temporary file. A centre of 0xFFFFFFFF means a single colour;
// otherwise the middle half is painted, for example {2, 2, 6, 6} on 8 by 8. Failed expectations
// are recorded, and whatever bytes were read are still returned.
inline std::vector<uint8_t> Png(int w, int h, draw::ColorRef fill, draw::ColorRef centre = 0xFFFFFFFF) {
    nd::test::TempDir d("png");
    draw::Bitmap b(w, h, fill);
    if (centre != 0xFFFFFFFF) {
        auto dc = draw::OpenDC(b);
        dc->FillRect({w / 4, h / 4, w - w / 4, h - h / 4}, draw::Brush{draw::BS_SOLID, centre, 0});
    }
    EXPECT_TRUE(b.SavePng(d.File("x.png")));
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(d.File("x.png"), bytes));
    return bytes;
}

// `cut` shortens the index by that many bytes.
inline void WriteBitmapLibrary(nd::test::TempDir& dir, const std::vector<BitmapEntry>& entries, int cut = 0) {
    // The index is a 16-byte header: an 8-byte tag, then the entry count twice. Each entry is 76
    // bytes: 40 zero bytes and nine int32 values. The last of those is the entry's offset in
    // BmpLib.dat, the running size of the data written so far.
    ByteWriter idx, lib;
    idx.Bytes("BMIDX10", 8);
    idx.I32(int32_t(entries.size()));
    idx.I32(int32_t(entries.size()));
    for (const BitmapEntry& e : entries) {
        idx.Zeros(40);
        idx.I32(e.kind), idx.I32(e.id), idx.I32(0), idx.I32(e.w), idx.I32(e.h), idx.I32(e.flags),
            idx.I32(e.transparent), idx.I32(int32_t(e.bytes.size())), idx.I32(int32_t(lib.size()));
        lib.Bytes(e.bytes.data(), e.bytes.size());
    }
    auto bytes = idx.take();
    // Removes `cut` bytes from the end of the index, leaving a truncated last entry.
    bytes.resize(bytes.size() - size_t(cut));
    dir.Write("BmpIndex.dat", std::string(bytes.begin(), bytes.end()));
    dir.Write("BmpLib.dat", std::string(lib.data().begin(), lib.data().end()));
}

}  // namespace nd::rt::test
