#include "nd/ini.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "nd/codepage.h"
#include "nd/test/tempdir.h"
#include "nd/files.h"

namespace fs = std::filesystem;

namespace {

class IniTest : public ::testing::Test {
 protected:
    nd::test::TempDir tmp_{"nd_ini"};
    fs::path dir_ = tmp_.Path();
    std::string File(const std::string& name) const { return (dir_ / name).string(); }
    void WriteBytes(const std::string& name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
};

TEST_F(IniTest, MissingFileReadsAsEmpty) {
    nd::IniFile ini(File("none.ini"));
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_EQ(ini.ReadString(u"Sys", u"Key", u"dflt"), u"dflt");
    EXPECT_EQ(ini.ReadInteger(u"Sys", u"Key", 42), 42);
    EXPECT_FALSE(ini.SectionExists(u"Sys"));
}

TEST_F(IniTest, SectionsAndKeysIgnoreCaseAndFirstMatchWins) {
    nd::IniFile ini(File("a.ini"));
    ini.LoadFromText(u"[Skin]\r\nName = Blue \r\nname=Red\r\n[SKIN]\r\nName=Green\r\n[Sim]\r\nPort=\"502\"\r\n");
    EXPECT_EQ(ini.ReadString(u"skin", u"NAME", u""), u"Blue");
    EXPECT_EQ(ini.ReadInteger(u"SIM", u"port", 0), 502);  // quotes around a value are dropped
    EXPECT_EQ(ini.ReadSections(), (std::vector<nd::UString>{u"Skin", u"Sim"}));
    EXPECT_EQ(ini.ReadSection(u"skin"), (std::vector<nd::UString>{u"Name", u"name"}));
}

TEST_F(IniTest, NumbersAndFlagsReadWithDefaults) {
    nd::IniFile ini(File("n.ini"));
    ini.LoadFromText(u"[S]\nHex=0x1F\nBad=12a\nF=2.5\nOn=1\nOff=0\nNeg=-7\n");
    EXPECT_EQ(ini.ReadInteger(u"S", u"Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger(u"S", u"Bad", -1), -1);
    EXPECT_EQ(ini.ReadInteger(u"S", u"Neg", 0), -7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(u"S", u"F", 0), 2.5);
    EXPECT_TRUE(ini.ReadBool(u"S", u"On", false));
    EXPECT_FALSE(ini.ReadBool(u"S", u"Off", true));
    EXPECT_TRUE(ini.ReadBool(u"S", u"Missing", true));
}

TEST_F(IniTest, WritesKeepOrderAndCommentsAndGoToDiskAsUtf16) {
    const std::string path = File("w.ini");
    WriteBytes("w.ini", "; comment\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    {
        nd::IniFile ini(path);
        ASSERT_TRUE(ini.WriteString(u"a", u"X", u"10"));   // replaced in place, spelling kept
        ASSERT_TRUE(ini.WriteString(u"A", u"z", u"画面"));  // appended after the last key
        ASSERT_TRUE(ini.WriteInteger(u"New", u"n", 5));
        ASSERT_TRUE(ini.DeleteKey(u"b", u"Y"));
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(nd::ReadWholeFile(path, bytes));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    EXPECT_EQ(nd::DecodeText(bytes), u"; comment\r\n[A]\r\nx=10\r\nz=画面\r\n\r\n[B]\r\n[New]\r\nn=5\r\n");
    nd::IniFile again(path);
    EXPECT_EQ(again.ReadString(u"A", u"Z", u""), u"画面");
    ASSERT_TRUE(again.EraseSection(u"a"));
    EXPECT_FALSE(nd::IniFile(path).SectionExists(u"A"));
}

TEST_F(IniTest, ReadsUtf8WithBomAndGbk) {
    WriteBytes("u8.ini", "\xEF\xBB\xBF[Sys]\nName=\xE7\x94\xBB\xE9\x9D\xA2\n");
    WriteBytes("gbk.ini", "[Sys]\nName=" + nd::UToAnsi(u"画面") + "\n");
    EXPECT_EQ(nd::IniFile(File("u8.ini")).ReadString(u"Sys", u"Name", u""), u"画面");
    EXPECT_EQ(nd::IniFile(File("gbk.ini")).ReadString(u"Sys", u"Name", u""), u"画面");
}

TEST_F(IniTest, FileNameResolvedIgnoringCase) {
    WriteBytes("Editor.INI", "[Sys]\nA=1\n");
    nd::IniFile ini(File("editor.ini"));
    EXPECT_EQ(ini.ReadInteger(u"Sys", u"A", 0), 1);
    ASSERT_TRUE(ini.WriteInteger(u"Sys", u"A", 2));
    EXPECT_FALSE(fs::exists(File("editor.ini")));  // the existing file was written
    EXPECT_EQ(nd::IniFile(File("Editor.INI")).ReadInteger(u"Sys", u"A", 0), 2);
}

TEST_F(IniTest, WritesThatWouldBreakTheFileAreRefused) {
    const std::string path = File("safe.ini");
    nd::IniFile ini(path);
    const struct { const char16_t *section, *key, *value; } bad[] = {
        {u"S", u"k", u"v\r\n[Evil]\r\nx=1"}, {u"S", u"[Evil]", u"1"}, {u"S", u"a=b", u"1"},
        {u"S", u";c", u"1"},                   {u"S]x", u"k", u"1"},   {u"S\n", u"k", u"1"},
        {u"S", u"  ", u"1"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(ini.WriteString(b.section, b.key, b.value)) << nd::ToUtf8(b.key);
        EXPECT_FALSE(ini.LastError().empty());
    }
    EXPECT_TRUE(ini.ReadSections().empty());
    EXPECT_TRUE(ini.WriteString(u"S", u"k", u"a=b;[c]"));  // inside a value these are plain text
    EXPECT_EQ(nd::IniFile(path).ReadString(u"S", u"k", u""), u"a=b;[c]");
}

TEST_F(IniTest, WriteFailureIsReported) {
    nd::IniFile ini(File("no/such/folder/x.ini"));
    EXPECT_FALSE(ini.WriteString(u"S", u"k", u"v"));
    EXPECT_FALSE(ini.LastError().empty());
}

}  // namespace
