// MultiLang.Dat as the runtime reads it: the block of a language by its mask, texts by
// number, every kind of damage, and a language that becomes current only once loaded.
#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "multilang_file.h"
#include "nd/runtime/LanguageMgr.h"
#include "nd/test/tempdir.h"

namespace {

using nd::UString;
using namespace nd::rt;

using nd::rt::test::Writer;
using nd::rt::test::MultiLang;

// Writes the bytes into a fresh temporary folder under the chosen name and points a new manager
// there, so each case starts with no language current and nothing read.
struct Folder {
    nd::test::TempDir dir{"rtlang"};
    CLanguageMgr mgr;
    explicit Folder(const std::vector<uint8_t>& file, const char* name = "MultiLang.Dat") {
        dir.Write(name, std::string(file.begin(), file.end()));
        mgr.SetProjectDir(dir.Path() + "/");
    }
};

// Code lookup ignores case, while IsLangCode takes only the exact spelling; the numbers end at 29,
// so 30 has no code.
TEST(Languages, CodesAndNumbers) {
    EXPECT_EQ(CLanguageMgr::GetLangNumber(u"en"), 2);
    EXPECT_EQ(CLanguageMgr::GetLangNumber(u"EN"), 2);
    EXPECT_EQ(CLanguageMgr::GetLangNumber(u"u7"), 29);
    EXPECT_EQ(CLanguageMgr::GetLangNumber(u"XX"), kNoLanguage);
    EXPECT_TRUE(CLanguageMgr::IsLangCode(u"CHS"));
    EXPECT_FALSE(CLanguageMgr::IsLangCode(u"chs"));
    EXPECT_EQ(CLanguageMgr::GetLangCode(30), nullptr);
}

TEST(Languages, TheMaskPicksTheBlock) {
    struct Case {
        uint32_t mask;
        int select;
        int readsLanguage;  // whose texts are then current; -1: none
    };
    // Mask 0b10101 holds blocks for languages 0, 2 and 4 in that order, so selecting 4 reads the
    // third block. Selecting 3, whose bit is clear, still succeeds but leaves no texts.
    const Case cases[] = {{0b10101, 4, 4}, {0b10101, 2, 2}, {0b10101, 0, 0}, {0b10101, 3, -1},
                          {1u << 29 | 1u, 29, 29}, {0b1, 1, -1}};
    for (const Case& c : cases) {
        Folder f(MultiLang(c.mask, 3), "multilang.dat");  // spelled as the editor may spell it
        // Selection returns 0 and makes the number current whether or not the file has a block for
        // it.
        EXPECT_EQ(f.mgr.SelectLanguage(c.select), 0);
        EXPECT_EQ(f.mgr.Current(), c.select);
        const UString want = c.readsLanguage < 0 ? u"" : nd::FromUtf8("L" + std::to_string(c.readsLanguage) + "-2");
        EXPECT_EQ(f.mgr.GetText(2), want) << c.mask << " " << c.select;
    }
}

TEST(Languages, TextNumbers) {
    Folder f(MultiLang(0b100, 4));
    ASSERT_EQ(f.mgr.SelectLanguage(2), 0);
    struct Case {
        uint32_t n;
        const char16_t* text;
    };
    // The top byte of a text number is ignored, so 0x7F000003 reads text 3. 0x00FFFFFF keeps its
    // low 24 bits and names no text, and 0 and 5 lie outside texts 1 to 4.
    const Case cases[] = {{0, u""}, {1, u"L2-1"}, {4, u"L2-4"}, {5, u""}, {0x7F000003, u"L2-3"},
                          {0xFF000001, u"L2-1"}, {0x00FFFFFF, u""}};
    for (const Case& c : cases) EXPECT_EQ(f.mgr.GetText(c.n), c.text) << c.n;
}

TEST(Languages, ReselectingTheCurrentOneDoesNotReadAgain) {
    Folder f(MultiLang(0b101, 2));
    EXPECT_EQ(f.mgr.SelectLanguage(2), 0);
    EXPECT_EQ(f.mgr.SelectLanguage(2), 0);
    // Selecting the current language again returns 0 without reading the file a second time.
    EXPECT_EQ(f.mgr.FileReads(), 1);
    // Number 30, which has no code, is accepted with 0 and causes no read either.
    EXPECT_EQ(f.mgr.SelectLanguage(30), 0);
    EXPECT_EQ(f.mgr.FileReads(), 1);
}

// Damage at each place the reader depends on.
TEST(Languages, DamagedFiles) {
    const std::vector<uint8_t> good = MultiLang(0b11, 3);
    // The header is four words, so the block table starts at byte 16 and the second block's offset
    // sits at byte 20. Its low two bytes are enough for a file this small.
    const size_t block1 = good[20] | good[21] << 8;  // offset of the second block
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int result;         // of selecting language 1
        const char16_t* text2;  // text 2 afterwards
    };
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    // A block's length word is followed by 12-byte entries (number, offset, length), so block1 + 4
    // + 12 is the entry of text 2. Damage to the header, the table or a block's length fails the
    // whole selection with kResFileFormat. Damage inside one entry only empties that text.
    const Case cases[] = {
        {"short_header", cut(10), kResFileFormat, u""},
        {"count_past_table", with(8, 1000), kResFileFormat, u""},
        {"block_offset_past_end", with(20, 1u << 30), kResFileFormat, u""},
        {"block_length_past_end", with(block1, 1u << 30), kResFileFormat, u""},
        {"block_length_below_its_word", with(block1, 2), kResFileFormat, u""},
        {"mask_beyond_table", with(12, 0b111), 0, u"L1-2"},
        {"entry_offset_past_block", with(block1 + 4 + 12 + 4, 1u << 20), 0, u""},
        {"entry_length_past_block", with(block1 + 4 + 12 + 8, 1u << 20), 0, u""},
        {"entry_length_zero", with(block1 + 4 + 12 + 8, 0), 0, u""},
        {"file_cut_inside_block", cut(good.size() - 3), kResFileFormat, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder f(c.file);
        EXPECT_EQ(f.mgr.SelectLanguage(1), c.result);
        EXPECT_EQ(f.mgr.GetText(2), c.text2);
        // A text outside a damaged entry is still read.
        if (c.result == 0 && std::string(c.name).rfind("entry", 0) == 0) {
            // Text 1's entry comes before the damaged one and must still read.
            EXPECT_EQ(f.mgr.GetText(1), u"L1-1");
        }
    }
}

TEST(Languages, AFailedSelectionCanBeRepeated) {
    std::vector<uint8_t> good = MultiLang(0b11, 2);
    std::vector<uint8_t> bad = good;
    bad.resize(bad.size() - 3);
    nd::test::TempDir dir("rtlang");
    dir.Write("MultiLang.Dat", std::string(bad.begin(), bad.end()));
    CLanguageMgr mgr;
    mgr.SetProjectDir(dir.Path() + "/");
    // A failed read leaves no language current, so the retry is not skipped as a reselection and
    // reads the file again.
    EXPECT_EQ(mgr.SelectLanguage(1), kResFileFormat);
    EXPECT_EQ(mgr.Current(), kNoLanguage);
    dir.Write("MultiLang.Dat", std::string(good.begin(), good.end()));
    EXPECT_EQ(mgr.SelectLanguage(1), 0);
    EXPECT_EQ(mgr.Current(), 1);
    EXPECT_EQ(mgr.GetText(1), u"L1-1");
}

TEST(Languages, NoFileKeepsTextsAndSelects) {
    nd::test::TempDir dir("rtlang");
    CLanguageMgr mgr;
    mgr.SetProjectDir(dir.Path() + "/");
    // Without MultiLang.Dat, selection still succeeds and sets the language, but every text is
    // empty.
    EXPECT_EQ(mgr.SelectLanguage(2), 0);
    EXPECT_EQ(mgr.Current(), 2);
    EXPECT_EQ(mgr.GetText(1), u"");
}

TEST(Languages, DateFormatsByCode) {
    nd::test::TempDir dir("rtlang");
    dir.Write("project.ndeprj",
              "<?xml version=\"1.0\"?><Project><PrjOpt/><LangDateFmt>"
              "<Lang0 Name=\"EN\" LongDate=\"dddd, MMMM d, yyyy\" ShortDate=\"M/d/yyyy\" LongTime=\"HH:mm:ss\" "
              "ShortTime=\"HH:mm\"/><Lang1 Name=\"ZZ\" LongDate=\"x\"/>"
              "<Lang2 Name=\"fr\" LongDate=\"" + std::string(80, 'd') + "\"/></LangDateFmt></Project>");
    CLanguageMgr mgr;
    mgr.SetProjectDir(dir.Path() + "/");
    mgr.LoadDateFormats();
    EXPECT_EQ(mgr.GetDateTimeFormat(fmtLongDate), u"");  // no language current yet
    ASSERT_EQ(mgr.SelectLanguage(2), 0);
    // The fields follow SYSTEMTIME order: year, month, weekday, day, hour, minute, second,
    // milliseconds.
    const nd::SYSTEMTIME st{2026, 3, 6, 14, 9, 5, 7, 0};
    struct Case {
        int code;
        const char16_t* text;
    };
    // As the cases show, 0x20 is the long date, 0x10 the short date, 0x02 the long time and 0x01
    // the short time. A date part is always followed by a space.
    const Case cases[] = {{0x21, u"Saturday, March 14, 2026 09:05"}, {0x20, u"Saturday, March 14, 2026 "},
                          {0x10, u"3/14/2026 "}, {0x02, u"09:05:07"}};
    for (const Case& c : cases) {
        nd::UString out;
        mgr.FormatSystemTime(out, st, c.code);
        EXPECT_EQ(out, c.text) << c.code;
    }
    // Language 2 has all four pictures set, yet 4 still gives an empty text.
    EXPECT_EQ(mgr.GetDateTimeFormat(4), u"");
    ASSERT_EQ(mgr.SelectLanguage(3), 0);
    // Language 3 takes the fr entry, and its 80-unit picture is kept as 63 units.
    EXPECT_EQ(mgr.GetDateTimeFormat(fmtLongDate).size(), 63u);
}

// The frame's wrappers replace the text with one part; the combined form keeps a time-only
// code appending; an over-long result stops at the formatter's 128 units.
TEST(Languages, DateAndTimeTexts) {
    std::string longPicture;  // 60 units that name a Wednesday in September 135 characters long
    for (int i = 0; i < 7; ++i) longPicture += "ddddMMMM";
    longPicture += "dddd";
    nd::test::TempDir dir("rtlang");
    dir.Write("project.ndeprj",
              "<?xml version=\"1.0\"?><Project><PrjOpt/><LangDateFmt>"
              "<Lang0 Name=\"EN\" LongDate=\"dddd, MMMM d, yyyy\" ShortDate=\"M/d/yyyy\" LongTime=\"HH:mm:ss\" "
              "ShortTime=\"HH:mm\"/><Lang1 Name=\"DE\" LongDate=\"" + longPicture + "\"/></LangDateFmt></Project>");
    CLanguageMgr mgr;
    mgr.SetProjectDir(dir.Path() + "/");
    mgr.LoadDateFormats();
    const nd::SYSTEMTIME st{2026, 3, 3, 18, 9, 5, 7, 0};
    const double ole = *nd::SystemTimeToDateTime(st);
    enum Fn { Time, Date, Ole };
    struct Case {
        int lang;
        Fn fn;
        double ole;
        int code;
        const char16_t* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each wrapper writes only its own part, replacing the text, and leaves "keep" when the code
    // has no such part. FormatOleDateTime with a time-only code appends instead. Adding 0.5 days
    // moves 09:05 to 21:05 on the same date, and NaN leaves the text alone.
    const Case cases[] = {
        {2, Time, 0, 0x02, u"09:05:07"},
        {2, Time, 0, 0x21, u"09:05"},
        {2, Time, 0, 0x20, u"keep"},
        {2, Date, 0, 0x21, u"Wednesday, March 18, 2026"},
        {2, Date, 0, 0x10, u"3/18/2026"},
        {2, Date, 0, 0x02, u"keep"},
        {2, Ole, ole, 0x21, u"Wednesday, March 18, 2026 09:05"},
        {2, Ole, ole, 0x01, u"keep09:05"},
        {2, Ole, ole + 0.5, 0x10, u"3/18/2026 "},
        {2, Ole, nan, 0x21, u"keep"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(mgr.SelectLanguage(c.lang), 0);
        nd::UString out = u"keep";
        if (c.fn == Time) mgr.FormatTimeText(out, st, c.code);
        if (c.fn == Date) mgr.FormatDateText(out, st, c.code);
        if (c.fn == Ole) mgr.FormatOleDateTime(out, c.ole, c.code);
        EXPECT_EQ(out, c.text) << c.code;
    }
    ASSERT_EQ(mgr.SelectLanguage(4), 0);
    nd::UString out;
    // Each ddddMMMM pair expands to 18 characters for this date.
    mgr.FormatDateText(out, {2026, 9, 3, 16, 0, 0, 0, 0}, fmtLongDate);
    EXPECT_EQ(out.size(), 128u);
    EXPECT_EQ(out.substr(0, 18), u"WednesdaySeptember");
}

}  // namespace
