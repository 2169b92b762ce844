// The binary encoding byte for byte.
#include <gtest/gtest.h>

#include "nd/CNdObjArBin.h"
#include "nd/bytes.h"

using namespace nd;

namespace {

// Runs the callback on a fresh archive opened for writing and returns the encoded bytes from
// BuildFile, without ever calling Close.
std::vector<uint8_t> Build(const std::function<void(CNdObjArBin&)>& write) {
    CNdObjArBin a;
    a.Open(u"/dev/null/unused", true);
    write(a);
    return a.BuildFile();
}

// Writes UTF-16 with a two-byte NUL, so u"BIN_OBJ_STORE" takes 28 bytes. The 56-byte root block
// below is 24 header bytes, 28 name bytes and 4 zero bytes.
void PutText(ByteWriter& w, UStringView s) { w.Utf16(s, true); }

}  // namespace

TEST(BinaryFormat, EmptyArchiveIs80Bytes) {
    const auto file = Build([](CNdObjArBin&) {});
    ByteWriter w;
    w.U32(0xF0FFCCFF); w.U32(80); w.U32(0); w.U32(0);
    w.U32(1); w.U32(8);
    // Root block words: length 56, parent 0, own id 1, no children, no values, and a name length
    // of 13 in code units.
    w.U32(56); w.U32(0); w.U32(1); w.U32(0); w.U32(0); w.U32(13);
    PutText(w, u"BIN_OBJ_STORE");
    w.Zeros(4);
    EXPECT_EQ(file, w.data());
    EXPECT_EQ(file.size(), 80u);
}

TEST(BinaryFormat, PenWithWidthIs148Bytes) {
    const auto file = Build([](CNdObjArBin& a) {
        a.EnterNode(u"Pen");
        a.WriteInt(u"Width", 1);
        a.LeaveNode();
    });
    ByteWriter w;
    // Total 148 = 16 header bytes + 12 for the node table + 56 for the root block + 64 for the Pen
    // block.
    w.U32(0xF0FFCCFF); w.U32(148); w.U32(0); w.U32(0);
    w.U32(2); w.U32(12); w.U32(68);
    // root block at payload offset 12
    w.U32(56); w.U32(0); w.U32(1); w.U32(1); w.U32(0); w.U32(13);
    w.U32(2);
    PutText(w, u"BIN_OBJ_STORE");
    // "Pen" block at payload offset 68
    w.U32(64); w.U32(1); w.U32(2); w.U32(0); w.U32(1); w.U32(3);
    // Entry offsets count from the block start. The 24 header bytes and this 12-byte entry end at
    // 36, "Pen" with its NUL fills 36..44, "Width" fills 44..56 and the integer fills 56..60.
    w.U32(44); w.U32(56); w.I32(-1);
    PutText(w, u"Pen");
    PutText(w, u"Width");
    w.I32(1);
    w.Zeros(4);
    EXPECT_EQ(file, w.data());
}

TEST(BinaryFormat, ReadsWhatItWritesInAnyKeyOrderAndIgnoresReservedWords) {
    auto file = Build([](CNdObjArBin& a) {
        a.EnterNode(u"N");
        for (int i = 0; i < 20; ++i) a.WriteInt(u"K" + std::u16string(1, char16_t(u'a' + i)), i);
        a.WriteFloat(u"R", -0.75);
        a.WriteString(u"T", u"文本");
        a.LeaveNode();
    });
    // Bytes 8 and 12 start the two reserved header words.
    file[8] = 0x55;  // reserved words are not checked
    file[12] = 0xAA;
    CNdObjArBin r;
    ASSERT_TRUE(r.OpenBuffer(file)) << r.LastError();
    ASSERT_TRUE(r.EnterNode(u"N"));
    // Reading backwards and then forwards shows that a lookup does not depend on the order of
    // writes or of earlier reads.
    for (int i = 19; i >= 0; --i) EXPECT_EQ(r.ReadInt(u"K" + std::u16string(1, char16_t(u'a' + i)), -1), i);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(r.ReadInt(u"K" + std::u16string(1, char16_t(u'a' + i)), -1), i);
    EXPECT_EQ(r.ReadFloat(u"R", 0), -0.75);
    EXPECT_EQ(r.ReadString(u"T", u""), u"文本");
}

TEST(BinaryFormat, AValueWrittenTwiceGivesTwoEntriesAndTheFirstIsRead) {
    auto file = Build([](CNdObjArBin& a) {
        a.WriteInt(u"K", 1);
        a.WriteInt(u"K", 2);
    });
    CNdObjArBin r;
    ASSERT_TRUE(r.OpenBuffer(file));
    EXPECT_EQ(r.ReadInt(u"K", 0), 1);
    EXPECT_EQ(r.ReadInt(u"K", 0), 1) << "asked again, the same entry answers";
    // The 16 header bytes plus 8 for the count and the one offset put the root at 24, and its
    // value count sits 16 bytes into the block.
    EXPECT_EQ(LoadU32(file.data() + 16 + 8 + 16), 2u);  // the root's value count
}
