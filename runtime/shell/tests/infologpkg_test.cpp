/*
 * Checks the logger's datagram format byte for byte. BuildTextPkg output is compared with a header
 * and UTF-16 text assembled by hand, and is then decoded back with ReadPkg. ReadPkg is also fed
 * truncated, malformed and inconsistent buffers to show it takes at most what arrived. Header and
 * AppendText write every 16-bit value low byte first, and the write and read cases run as
 * parameterised suites named after each case.
 */
#include "nd/infolog/InfoLogPkg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nd::infolog::BuildTextPkg;
using nd::infolog::kHeaderSize;
using nd::infolog::PkgError;
using nd::infolog::ReadPkg;
using Bytes = std::vector<uint8_t>;

// A fixed time lets the golden header bytes hold it literally.
const nd::FILETIME kTime{0x89ABCDEF, 0x01D9F00D};

// The header laid out by hand: magic, FILETIME low and high, kind, level, sequence,
// data length, 16 source units.
Bytes Header(uint16_t kind, uint16_t level, uint16_t seq, uint16_t len, std::u16string_view source) {
    // After these twelve fixed bytes come kind, level, sequence and length, then 16 source units
    // padded with zeros, for 52 bytes in all.
    Bytes b = {0xFF, 0x09, 0xCF, 0x5D, 0xEF, 0xCD, 0xAB, 0x89, 0x0D, 0xF0, 0xD9, 0x01};
    for (uint16_t v : {kind, level, seq, len}) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
    for (size_t i = 0; i < 16; ++i) {
        const char16_t c = i < source.size() ? source[i] : 0;
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
    }
    return b;
}

void AppendText(Bytes& b, std::u16string_view t) {
    for (char16_t c : t) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
    }
}

struct WriteCase {
    const char* name;
    std::u16string text;
    std::u16string source;
    int level;
    uint16_t wantLevel;
    std::u16string wantText;  // what the data carries before its terminator
    std::u16string wantSource;
};

// Levels 7 and -1 are sent as 3, while 0, 3, 4 and 5 pass unchanged. Text is cut to 2000 units and
// source to 15 units.
const WriteCase kWrites[] = {
    {"plain", u"运行系统启动...", u"Nordalune", 3, 3, u"运行系统启动...", u"Nordalune"},
    {"level_7_sent_as_3", u"x", u"Nordalune", 7, 3, u"x", u"Nordalune"},
    {"negative_level_sent_as_3", u"x", u"", -1, 3, u"x", u""},
    {"error_level_kept", u"COM1:read fail,commu error.", u"COM1", 5, 5, u"COM1:read fail,commu error.", u"COM1"},
    {"empty_text", u"", u"", 0, 0, u"", u""},
    {"text_of_2500_cut_to_2000", std::u16string(2500, u'a'), u"s", 4, 4, std::u16string(2000, u'a'), u"s"},
    {"text_of_2000_whole", std::u16string(2000, u'b'), u"s", 4, 4, std::u16string(2000, u'b'), u"s"},
    {"source_of_20_cut_to_15", u"t", u"ABCDEFGHIJKLMNOPQRST", 3, 3, u"t", u"ABCDEFGHIJKLMNO"},
};

class Write : public ::testing::TestWithParam<WriteCase> {};

TEST_P(Write, GoldenBytes) {
    const WriteCase& c = GetParam();
    // The data length is the text plus its zero terminator in bytes, so two units give 2 * 3 = 6.
    const uint16_t len = uint16_t(2 * (c.wantText.size() + 1));
    Bytes want = Header(2, c.wantLevel, 1, len, c.wantSource);
    AppendText(want, c.wantText);
    want.push_back(0);
    want.push_back(0);
    const Bytes got = BuildTextPkg(c.text, c.source, c.level, 1, kTime);
    EXPECT_EQ(got, want);
    EXPECT_LE(got.size(), nd::infolog::kMaxTextDatagram);

    const auto rec = ReadPkg(got.data(), got.size());
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->text, c.wantText);
    EXPECT_EQ(rec->source, c.wantSource);
    EXPECT_EQ(rec->level, c.wantLevel);
    EXPECT_EQ(rec->time.dwLowDateTime, kTime.dwLowDateTime);
    EXPECT_EQ(rec->time.dwHighDateTime, kTime.dwHighDateTime);
    EXPECT_FALSE(rec->cut);
}

INSTANTIATE_TEST_SUITE_P(Pkg, Write, ::testing::ValuesIn(kWrites), [](const auto& i) { return std::string(i.param.name); });

// The 5000 units are cut to 2000, which gives 2001 * 2 = 4002 data bytes after the 52-byte header,
// 4054 in all. Bytes 18 and 19 hold that data length.
TEST(Pkg, LongestTextIs4054Bytes) {
    const Bytes b = BuildTextPkg(std::u16string(5000, u'z'), u"", 3, 9, kTime);
    EXPECT_EQ(b.size(), 4054u);
    EXPECT_EQ(b[18] | b[19] << 8, 4002);
}

struct ReadCase {
    const char* name;
    Bytes bytes;
    bool read;
    PkgError why;
    std::u16string text;
    std::u16string source;
    size_t dataBytes;
    bool cut;
};

// Returns a copy of `a` with `b` appended, to build header-plus-data cases.
Bytes With(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A buffer shorter than the header fails as TooShort, and a wrong first byte fails as BadMagic,
// while any full header decodes. A length beyond the bytes received keeps what arrived and sets
// `cut`, and a length shorter than the text limits it. An odd trailing byte stays in `data` but
// not in the text, a 16-unit source needs no terminator, and kind 1 takes `length` bytes as data
// with no text.
std::vector<ReadCase> ReadCases() {
    const Bytes hi = {'h', 0, 'i', 0, 0, 0};
    Bytes badMagic = Header(2, 3, 1, 6, u"s");
    badMagic[0] = 0;
    return {
        {"empty", {}, false, PkgError::TooShort, u"", u"", 0, false},
        {"header_less_one_byte", Bytes(51, 0), false, PkgError::TooShort, u"", u"", 0, false},
        {"wrong_magic", With(badMagic, hi), false, PkgError::BadMagic, u"", u"", 0, false},
        {"text", With(Header(2, 3, 1, 6, u"s"), hi), true, PkgError::None, u"hi", u"s", 6, false},
        {"length_beyond_what_arrived", With(Header(2, 3, 1, 4000, u"s"), hi), true, PkgError::None, u"hi", u"s", 6,
         true},
        {"text_without_terminator", With(Header(2, 3, 1, 4, u"s"), {'h', 0, 'i', 0}), true, PkgError::None, u"hi", u"s",
         4, false},
        {"odd_byte_at_the_end", With(Header(2, 3, 1, 5, u"s"), {'h', 0, 'i', 0, 'j'}), true, PkgError::None, u"hi", u"s",
         5, false},
        {"length_shorter_than_the_text", With(Header(2, 3, 1, 2, u"s"), hi), true, PkgError::None, u"h", u"s", 2,
         false},
        {"source_of_16_without_zero", With(Header(2, 3, 1, 0, u"ABCDEFGHIJKLMNOP"), {}), true, PkgError::None, u"",
         u"ABCDEFGHIJKLMNOP", 0, false},
        {"binary_kept_as_bytes", With(Header(1, 3, 1, 3, u""), {1, 2, 3, 4}), true, PkgError::None, u"", u"", 3,
         false},
        {"header_only", Header(2, 3, 1, 0, u""), true, PkgError::None, u"", u"", 0, false},
    };
}

class Read : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Read, TakesAtMostWhatArrived) {
    const ReadCase& c = GetParam();
    PkgError why = PkgError::None;
    const auto rec = ReadPkg(c.bytes.data(), c.bytes.size(), &why);
    EXPECT_EQ(why, c.why);
    ASSERT_EQ(bool(rec), c.read);
    if (!rec) return;
    EXPECT_EQ(rec->text, c.text);
    EXPECT_EQ(rec->source, c.source);
    EXPECT_EQ(rec->data.size(), c.dataBytes);
    EXPECT_EQ(rec->cut, c.cut);
}

INSTANTIATE_TEST_SUITE_P(Pkg, Read, ::testing::ValuesIn(ReadCases()),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
