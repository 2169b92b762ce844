// Number texts and the folder helpers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "nd/files.h"
#include "nd/runtime/RtHelpers.h"
#include "nd/test/tempdir.h"
#include "nd/xml.h"

namespace {

using nd::UString;
using namespace nd::rt;

// Each case pads the integer part, sign included, with zeros to `digits` places and rounds to
// `decimals` places, so 3.14159 with 2 and 3 gives 03.142 and -2.5 with 3 and 1 gives -02.5. With
// `exp` set, the mantissa keeps `decimals` places and the exponent carries a sign and three
// digits, so 0.00123 gives 1.23E-003.
TEST(Format, FixedAndExponent) {
    struct Case {
        double v;
        int digits, decimals;
        bool exp;
        const char16_t* text;
    };
    const Case cases[] = {
        {3.14159, 2, 3, false, u"03.142"}, {3.14159, 4, 0, false, u"0003"}, {-2.5, 3, 1, false, u"-02.5"},
        {0.00123, 0, 2, true, u"1.23E-003"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.v, c.digits, c.decimals, c.exp), c.text) << c.v;
}

TEST(Format, AutomaticByMagnitude) {
    struct Case {
        double v;
        const char16_t* text;
    };
    // Integral values print as whole numbers. Other values of moderate size print in fixed form
    // with trailing zeros dropped, so 12.5 stays 12.5 and 1234.5678 rounds to 1234.568. Values
    // such as 0.25, -0.5 and 2500000.5 print in exponent form with seven decimals.
    const Case cases[] = {
        {42, u"42"},
        {0.25, u"2.5000000E-001"},
        {12.5, u"12.5"},
        {1234.5678, u"1234.568"},
        {2500000.5, u"2.5000005E+006"},
        {1e-10, u"1.0000000E-010"},
        {-0.5, u"-5.0000000E-001"},
        {512.25, u"512.25"},
        // Integral values past 32 bits stay integral and exact.
        {5e9, u"5000000000"},
        {-3e9, u"-3000000000"},
        {4294967296.5, u"4.2949673E+009"},
    };
    for (const Case& c : cases) EXPECT_EQ(AutoFormatNumber(c.v), c.text) << c.v;
}

// Huge magnitudes, a width of 60 and up to 1000 decimals must all fit within kMaxNumberText
// characters, for both formatters.
TEST(Format, NeverPast63Characters) {
    for (double v : {1e300, -1e300, 1e62, 1e70, 123456789012345678901234567890.0})
        for (int d : {0, 5, 40, 1000}) {
            EXPECT_LE(FormatNumber(v, 60, d, false).size(), kMaxNumberText) << v << " " << d;
            EXPECT_LE(AutoFormatNumber(v).size(), kMaxNumberText) << v;
        }
}

TEST(FolderHelpers, FreeSpaceIsMeasuredAndFoldersAreMade) {
    nd::test::TempDir dir("rtfolder");
    // The value read for an existing temporary folder lies from 0 to 100, and a missing folder
    // reads as 0.
    const int free = GetFolderFreeSpace(dir.Path());
    EXPECT_GE(free, 0);
    EXPECT_LE(free, 100);
    EXPECT_EQ(GetFolderFreeSpace(dir.File("missing/folder")), 0);
    // /proc holds no free blocks at all: a full file system is seen as such.
    EXPECT_EQ(GetFolderFreeSpace("/proc"), 0);

    // An existing folder counts as success. A trailing separator makes every level, and
    // backslashes separate like slashes. The part after the last separator is taken as a file name
    // and is not created.
    EXPECT_TRUE(CreateFolderPath(dir.Path()));
    EXPECT_TRUE(CreateFolderPath(dir.File("a/b/c/")));
    EXPECT_TRUE(nd::FolderExists(dir.File("a/b/c")));
    EXPECT_TRUE(CreateFolderPath(dir.File("x\\y\\file.db")));
    EXPECT_TRUE(nd::FolderExists(dir.File("x/y")));
    EXPECT_FALSE(nd::FolderExists(dir.File("x/y/file.db")));
    // A level that is a plain file makes the whole path fail.
    dir.Write("plain", "x");
    EXPECT_FALSE(CreateFolderPath(dir.File("plain/sub/")));
}

TEST(FolderHelpers, RecPathKeepsTheOtherStores) {
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file
        std::vector<std::pair<const char16_t*, const char16_t*>> want;  // kind, folder after saving "data"
    };
    // Existing children keep their order, and the saved kind either replaces its own entry in
    // place or is appended last. A file that does not parse is written afresh with the saved kind
    // alone.
    const Case cases[] = {
        {"new_file", nullptr, {{u"data", u"/d"}}},
        {"keeps_alarm", "<?xml version=\"1.0\"?><Path><alarm>/a</alarm></Path>", {{u"alarm", u"/a"}, {u"data", u"/d"}}},
        {"replaces_data", "<?xml version=\"1.0\"?><Path><data>/old</data><event>/e</event></Path>",
         {{u"data", u"/d"}, {u"event", u"/e"}}},
        {"damaged_starts_anew", "<Path><alarm>", {{u"data", u"/d"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nd::test::TempDir dir("rtrecpath");
        if (c.before) dir.Write("RecPath.xml", c.before);
        // The folder is passed with its trailing slash, and RecPath.xml is created inside it.
        ASSERT_TRUE(SaveRecPath(dir.Path() + "/", u"data", u"/d"));
        nd::xml::Document doc;
        ASSERT_TRUE(doc.Load(dir.File("RecPath.xml")));
        EXPECT_EQ(doc.Root().Name(), u"Path");
        std::vector<std::pair<UString, UString>> got;
        for (const auto& e : doc.Root().Children()) got.emplace_back(e.Name(), e.Text());
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, c.want[i].first);
            EXPECT_EQ(got[i].second, c.want[i].second);
        }
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(nd::ReadWholeFile(dir.File("RecPath.xml"), bytes));
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], 0xFF);  // UTF-16LE with its mark
        EXPECT_EQ(bytes[1], 0xFE);
    }
}

TEST(ExportTargets, FirstExactNameGivesItsFolder) {
    const std::vector<OemPath> targets = {{u"USB", u"/media/usb"}, {u"usb", u"/media/other"}, {u"USB", u"/late"}};
    struct Case {
        std::vector<OemPath> targets;
        const char16_t* name;
        const char16_t* folder;
    };
    // Names match exactly, case and trailing spaces included, and the first match wins over later
    // entries of the same name. With no match, the output is set to empty.
    const Case cases[] = {
        {targets, u"USB", u"/media/usb"}, {targets, u"usb", u"/media/other"},
        {targets, u"Usb", u""},           {targets, u"USB ", u""},
        {{}, u"USB", u""},
    };
    for (const Case& c : cases) {
        // Starting from a non-empty value proves that GetOemPath overwrites the output when it
        // finds nothing.
        UString out = u"stale";
        GetOemPath(c.targets, c.name, out);
        EXPECT_EQ(out, c.folder);
    }
}

}  // namespace
