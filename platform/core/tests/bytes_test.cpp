/*
 * Checks that ByteWriter and ByteReader round-trip values in little-endian order. It also checks
 * that a failed read leaves the reader failed and that an oversized or out-of-range request is
 * refused.
 */
#include <gtest/gtest.h>

#include "nd/bytes.h"

using namespace nd;

TEST(Bytes, WriteThenReadLittleEndian) {
    ByteWriter w;
    w.U8(1); w.I16(-2); w.U32(0xF0FFCCFF); w.I64(-3); w.F64(2.5); w.Utf16(u"ab", true);
    // Bytes 3–6 are the U32, after one U8 byte and two I16 bytes, stored lowest byte first.
    const std::vector<uint8_t> head(w.data().begin() + 3, w.data().begin() + 7);
    EXPECT_EQ(head, (std::vector<uint8_t>{0xFF, 0xCC, 0xFF, 0xF0}));
    ByteReader r(w.data());
    EXPECT_EQ(r.U8(), 1);
    EXPECT_EQ(r.I16(), -2);
    EXPECT_EQ(r.U32(), 0xF0FFCCFFu);
    EXPECT_EQ(r.I64(), -3);
    EXPECT_EQ(r.F64(), 2.5);
    // Reading three units returns "ab" plus a zero unit, so the write with true added a terminator
    // unit.
    EXPECT_EQ(r.Utf16(3), UString(u"ab\0", 3));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(Bytes, ReadsPastTheEndFailAndStayFailed) {
    const uint8_t d[3] = {1, 2, 3};
    ByteReader r(d, 3);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.ok());
    // A failed read does not move the position.
    EXPECT_EQ(r.pos(), 0u);
    EXPECT_EQ(r.U8(), 0);  // stays failed
    ByteReader s(d, 3);
    EXPECT_TRUE(s.Utf16(0).empty());
    EXPECT_TRUE(s.Utf16(SIZE_MAX / 2).empty());  // a huge count is refused, not allocated
    EXPECT_FALSE(s.ok());
    ByteReader t(d, 3);
    EXPECT_FALSE(t.Seek(4));
    EXPECT_FALSE(t.ok());
}
