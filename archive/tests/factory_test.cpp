// Opening archives by mode and by content, the ".XBIN" twin, conversion, and the
// saved XML checked by an outside reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "nd/CNdObjArBin.h"
#include "nd/CNdObjArXML.h"
#include "nd/ObjArFactory.h"
#include "nd/process.h"
#include "nd/report.h"
#include "nd/test/child.h"
#include "nd/test/tempdir.h"

using namespace nd;
namespace fs = std::filesystem;

namespace {

// Routes every report into shown_ for the length of a test and restores the previous sink
// afterwards, so tests can count the messages the factory shows.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = SetReportSink([this](ReportKind, const UString& t) { shown_.push_back(t); });
    }
    void TearDown() override { SetReportSink(old_); }
    UString P(const char* name) const { return FromUtf8(dir_ + "/" + name); }
    // Writes a Var node holding an integer and a text through the factory writer for the given
    // mode, then closes it before any read.
    void Write(const UString& path, int mode, int value) {
        auto w = CreateObjArForWrite(path, mode);
        w->EnterNode(u"Var");
        w->WriteInt(u"Value", value);
        w->WriteString(u"Name", u"温度");
        w->LeaveNode();
        w->Close();
    }
    // Returns -1 when Var or Value is missing.
    static int ReadValue(CNdObjAr& r) {
        r.EnterNode(u"Var");
        const int v = r.ReadInt(u"Value", -1);
        r.LeaveNode();
        return v;
    }
    // Must stay declared before dir_: members initialize in declaration order, and dir_ is taken
    // from this directory's path.
    nd::test::TempDir tmp_{"nd_factory"};
    std::string dir_ = tmp_.Path();
    std::vector<UString> shown_;
    ReportSink old_;
};

TEST_F(FactoryTest, ModeZeroChoosesByContent) {
    Write(P("VarDB.xml"), ObjArBin, 11);  // a binary archive behind an .xml name
    // The file is opened under a name that differs from the written one only in case, and is still
    // found. The binary content, not the .xml extension, picks the reader.
    auto r = OpenObjArForRead(P("vardb.XML"), ObjArByContent);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(dynamic_cast<CNdObjArBin*>(r.get()), nullptr);
    EXPECT_EQ(ReadValue(*r), 11);
    Write(P("Real.xml"), ObjArXml, 12);
    r = OpenObjArForRead(P("Real.xml"), ObjArByContent);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(dynamic_cast<CNdObjArXML*>(r.get()), nullptr);
    EXPECT_EQ(ReadValue(*r), 12);
    EXPECT_TRUE(shown_.empty());
    // A missing file in mode 0 is read as XML and fails with the message.
    EXPECT_EQ(OpenObjArForRead(P("Absent.xml"), ObjArByContent), nullptr);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], u"文件错误:[" + P("Absent.xml") + u"]");
}

TEST_F(FactoryTest, WritingModeZeroFollowsTheDefaultSwitch) {
    // ObjArDefaultBin is global and stays true after this test.
    ObjArDefaultBin = false;
    Write(P("a.dat"), ObjArByContent, 1);
    ObjArDefaultBin = true;
    Write(P("b.dat"), ObjArByContent, 2);
    EXPECT_NE(dynamic_cast<CNdObjArXML*>(OpenObjArForRead(P("a.dat"), ObjArByContent).get()), nullptr);
    EXPECT_NE(dynamic_cast<CNdObjArBin*>(OpenObjArForRead(P("b.dat"), ObjArByContent).get()), nullptr);
    // An unrecognised mode such as 7 gives an XML writer.
    EXPECT_NE(dynamic_cast<CNdObjArXML*>(CreateObjArForWrite(P("c.dat"), 7).get()), nullptr);
}

TEST_F(FactoryTest, TwinsAndMissingFilesAreSilent) {
    // With neither file present, the XML, binary and 3 modes all return null without reporting.
    EXPECT_EQ(OpenObjArForRead(P("Data.xml"), ObjArXml), nullptr);
    EXPECT_EQ(OpenObjArForRead(P("Data.xml"), ObjArBin), nullptr);
    EXPECT_EQ(OpenObjArForRead(P("Data.xml"), 3), nullptr);
    EXPECT_TRUE(shown_.empty());
    Write(P("Data.XBIN"), ObjArBin, 5);
    // Only the .XBIN twin exists, so the open in XML mode reads it.
    auto r = OpenObjArForRead(P("Data.xml"), ObjArXml);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadValue(*r), 5);
    // Once Data.xml exists, it is read instead of the twin.
    Write(P("Data.xml"), ObjArXml, 6);  // the XML file wins once it exists
    r = OpenObjArForRead(P("Data.xml"), ObjArXml);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ReadValue(*r), 6);
}

TEST_F(FactoryTest, DamagedFilesReportOnce) {
    // The Var element is never closed, so this is malformed XML.
    std::ofstream(dir_ + "/bad.xml") << "<XML_OBJ_STORE><Var Value=\"1\"></XML_OBJ_STORE>";
    EXPECT_EQ(OpenObjArForRead(P("bad.xml"), ObjArXml), nullptr);
    // The magic 0xF0FFCCFF in little-endian order, followed by a length of 32 that the 8-byte file
    // cannot meet.
    std::ofstream(dir_ + "/bad.bin", std::ios::binary) << std::string("\xFF\xCC\xFF\xF0\x20\0\0\0", 8);
    EXPECT_EQ(OpenObjArForRead(P("bad.bin"), ObjArByContent), nullptr);
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0], u"文件错误:[" + P("bad.xml") + u"]");
    EXPECT_EQ(shown_[1], u"文件错误:[" + P("bad.bin") + u"]");
}

// The converted archive keeps each value as text, so ReadString on an integer gives its decimal
// digits and ReadInt parses them back.
TEST_F(FactoryTest, ConversionKeepsEveryValueAsText) {
    {
        auto w = CreateObjArForWrite(P("Src.xml"), ObjArXml);
        w->WriteInt(u"Top", -5);
        w->EnterNode(u"Var");
        w->WriteInt(u"Value", 7);
        w->WriteFloat(u"Real", 2.5);
        w->EnterNode(u"Child");
        w->WriteString(u"Text", u"第一\r\n第二");
        w->LeaveNode();
        w->LeaveNode();
        w->Close();
    }
    ASSERT_TRUE(ConvertObjArXmlToBin(P("Src.xml"), P("Out.bin")));
    CNdObjArBin r;
    ASSERT_TRUE(r.Open(P("Out.bin"), false));
    EXPECT_EQ(r.ReadString(u"Top", u""), u"-5");
    EXPECT_EQ(r.ReadInt(u"Top", 0), -5);
    ASSERT_TRUE(r.EnterNode(u"Var"));
    EXPECT_EQ(r.ReadInt(u"Value", 0), 7);
    EXPECT_EQ(r.ReadString(u"Value", u""), u"7");
    EXPECT_EQ(r.ReadFloat(u"Real", 0), 2.5);
    ASSERT_TRUE(r.EnterNode(u"Child"));
    EXPECT_EQ(r.ReadString(u"Text", u""), u"第一\r\n第二");
    // A missing source and an unwritable target both return false, and neither one reports.
    EXPECT_FALSE(ConvertObjArXmlToBin(P("Missing.xml"), P("Out2.bin")));
    EXPECT_FALSE(ConvertObjArXmlToBin(P("Src.xml"), P("NoDir/Out.bin")));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(FactoryTest, SavedXmlIsWellFormedUtf16ForXmllint) {
    {
        auto w = CreateObjArForWrite(P("Prj.xml"), ObjArXml);
        w->EnterNode(u"Basic");
        w->WriteString(u"Title", u"锅炉 \"1\" <A&B>");
        w->WriteString(u"Lines", u"a\r\nb");
        w->WriteInt(u"Width", 1024);
        w->LeaveNode();
        w->Close();
    }
    std::ifstream in(dir_ + "/Prj.xml", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the UTF-16 little-endian byte order mark.
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
    // Runs xmllint on the file, falling back to /usr/bin/xmllint when it is not found, and returns
    // stdout and stderr together minus one trailing newline.
    auto xpath = [&](const char* expr) {
        const nd::test::RunResult r = nd::test::RunChild(
            {nd::FindProgram("xmllint").value_or("/usr/bin/xmllint"), "--noout", "--xpath", expr, dir_ + "/Prj.xml"});
        std::string out = r.out + r.err;
        EXPECT_EQ(r.status, 0) << out;
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    };
    EXPECT_EQ(xpath("string(/XML_OBJ_STORE/Basic/@Width)"), "1024");
    EXPECT_EQ(xpath("string(/XML_OBJ_STORE/Basic/@Title)"), "锅炉 \"1\" <A&B>");
    // A length of 4 for "a\r\nb" means CR and LF both survive XML attribute normalization, which
    // literal line breaks in an attribute would not.
    EXPECT_EQ(xpath("string-length(/XML_OBJ_STORE/Basic/@Lines)"), "4");
}

}  // namespace
