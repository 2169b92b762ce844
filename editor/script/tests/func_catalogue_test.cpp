/*
 * Tests loading the runtime's function catalogue, FUNCDEF.xml, into TRuntimeFuncMgr. The file is
 * an XML_OBJ_STORE root holding numbered GroupN elements, each holding numbered FunN elements with
 * a name, a return type, a parameter count and parameter type letters. The tests cover how type
 * letters become type words, how groups and functions are numbered, what missing or broken files
 * do, how parameter counts are clamped, and that the committed catalogue matches the built-in
 * function table.
 */
#include "nd/script/func_catalogue.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "nd/files.h"
#include "nd/report.h"
#include "nd/script/builtin_functions.h"
#include "nd/script/expchk.h"
#include "nd/script/funcdef_xml.h"
#include "nd/test/tempdir.h"
#include "test_dict.h"

namespace nd::script {
namespace {

using nd::test::TempDir;

// Collects what the loader reports.
class ReportCapture {
public:
    // The constructor swaps in a sink that records each report and keeps the previous one. The
    // destructor puts the previous sink back, so reports stop being captured once the object is
    // gone.
    ReportCapture() {
        prev_ = SetReportSink([this](ReportKind k, const UString& t) { seen.push_back({k, ToUtf8(t)}); });
    }
    ~ReportCapture() { SetReportSink(prev_); }
    std::vector<std::pair<ReportKind, std::string>> seen;

private:
    ReportSink prev_;
};

// Wraps a body in the XML declaration and the XML_OBJ_STORE root element.
std::string Catalogue(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_OBJ_STORE>" + body + "</XML_OBJ_STORE>";
}

// The letters add S=1, F=2, B=4, L=8, V=0x1000 and X=0x2000. N, lower case, spaces and '?' add
// nothing. So "FX" is 2 + 0x2000 = 0x2002, and all six letters give 0x300F.
TEST(TypeWordFromLetters, EachLetterAddsItsBit) {
    const std::pair<const char16_t*, uint32_t> rows[] = {
        {u"", 0}, {u"N", 0}, {u"S", 1}, {u"F", 2}, {u"B", 4}, {u"L", 8}, {u"SL", 9},
        {u"VS", 0x1001}, {u"FX", 0x2002}, {u"s f?", 0}, {u"SFBLVX", 0x300F},
    };
    for (const auto& [letters, word] : rows) EXPECT_EQ(TypeWordFromLetters(letters), word) << ToUtf8(letters);
}

// Functions are read by consecutive number. Fun2, with a name starting '!', and Fun3, with an
// empty name, are skipped but still counted, so Fun4 is read. In Group2 there is no Fun2, so
// AfterGap is never reached. There is no Group3, so Group4 is never read. That leaves three
// functions.
TEST(RuntimeFuncMgr, LoadsGroupsAndFunctionsInOrder) {
    TempDir dir;
    const std::string path = dir.Write("FUNCDEF.xml", Catalogue(
        "<Group1>"
        "<Fun1 Name=\"F1\" Ret=\"F\" Cnt=\"2\" P1=\"S\" P2=\"LX\" P3=\"S\"/>"
        "<Fun2 Name=\"!Hidden\" Ret=\"F\"/>"
        "<Fun3 Name=\"\" Ret=\"F\"/>"
        "<Fun4 Name=\"F4\" Ret=\"SL\"/>"
        "</Group1>"
        "<Group2><Fun1 Name=\"F5\" Cnt=\"1\" P1=\"X\"/><Fun3 Name=\"AfterGap\"/></Group2>"
        "<Group4><Fun1 Name=\"AfterGroupGap\"/></Group4>"));
    TRuntimeFuncMgr m;
    ASSERT_TRUE(m.LoadFromFile(path));
    ASSERT_EQ(m.Count(), 3);
    // Fun2 and Fun3 are skipped but still numbered, so Fun4 is read.
    EXPECT_EQ(m.Item(0).Name, u"F1");
    // Ret "F" gives 2, P2 "LX" gives 8 + 0x2000 = 0x2008, and "SL" gives 9. A missing Ret gives 0.
    EXPECT_EQ(m.Item(0).RetType, 2u);
    EXPECT_EQ(m.Item(0).ParamCount, 2);
    EXPECT_EQ(m.Item(0).ParamTypes[0], 1u);
    EXPECT_EQ(m.Item(0).ParamTypes[1], 0x2008u);
    EXPECT_EQ(m.Item(0).ParamTypes[2], 0u) << "only the first Cnt parameters are read";
    EXPECT_EQ(m.Item(1).Name, u"F4");
    EXPECT_EQ(m.Item(1).RetType, 9u);
    EXPECT_EQ(m.Item(1).ParamCount, 0);
    EXPECT_EQ(m.Item(2).Name, u"F5");
    EXPECT_EQ(m.Item(2).RetType, 0u);
    // Lookup by name matches exact case only.
    EXPECT_EQ(m.IndexOf(u"F4"), 1);
    EXPECT_EQ(m.IndexOf(u"f4"), -1);
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
}

// A missing file fails without a report. A catalogue whose first group is Group2, or that is
// empty, loads nothing but still succeeds. Malformed XML fails with exactly one report that names
// the path.
TEST(RuntimeFuncMgr, FileStates) {
    TempDir dir;
    struct Row {
        const char* what;
        std::string body;  // empty: no file
        bool ok;
        int count;
        bool fileError;
    };
    const Row rows[] = {
        {"missing file", "", false, 0, false},
        {"first group numbered 2", Catalogue("<Group2><Fun1 Name=\"A\"/></Group2>"), true, 0, false},
        {"empty archive", Catalogue(""), true, 0, false},
        {"malformed", "<XML_OBJ_STORE><Group1>", false, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = r.body.empty() ? dir.File("absent.xml") : dir.Write("f.xml", r.body);
        ReportCapture cap;
        TRuntimeFuncMgr m;
        EXPECT_EQ(m.LoadFromFile(path), r.ok);
        EXPECT_EQ(m.Count(), r.count);
        ASSERT_EQ(cap.seen.size(), r.fileError ? 1u : 0u);
        if (r.fileError) {
            EXPECT_EQ(cap.seen[0].second, "文件错误:[" + path + "]");
        }
    }
}

// A Cnt of 7 is clamped to 6 and a Cnt of -3 to 0. Each clamp reports once, so there are two
// reports, and the first is a warning.
TEST(RuntimeFuncMgr, CountOutsideTheSixSlotsIsClampedWithAWarning) {
    TempDir dir;
    const std::string path = dir.Write("FUNCDEF.xml", Catalogue(
        "<Group1>"
        "<Fun1 Name=\"Seven\" Ret=\"F\" Cnt=\"7\" P1=\"F\" P2=\"F\" P3=\"F\" P4=\"F\" P5=\"F\" P6=\"F\" P7=\"F\"/>"
        "<Fun2 Name=\"Negative\" Ret=\"F\" Cnt=\"-3\"/>"
        "</Group1>"));
    ReportCapture cap;
    TRuntimeFuncMgr m;
    ASSERT_TRUE(m.LoadFromFile(path));
    ASSERT_EQ(m.Count(), 2);
    EXPECT_EQ(m.Item(0).ParamCount, 6);
    EXPECT_EQ(m.Item(1).ParamCount, 0);
    ASSERT_EQ(cap.seen.size(), 2u);
    EXPECT_EQ(cap.seen[0].first, ReportKind::Warning);

    // The call check stops at the sixth parameter.
    testing::TestDict dict;
    TExpChk chk(&dict, &m);
    EXPECT_EQ(chk.Check(u"r = Seven(1, 2, 3, 4, 5, 6);"), 0);
    EXPECT_EQ(chk.Check(u"r = Seven(1, 2, 3, 4, 5, 6, 7);"), 215);
    EXPECT_EQ(chk.Check(u"r = Negative();"), 0);
}

std::string InstalledCatalogue() {
    // The environment of a ctest run may lack ND_SOURCE_DIR; the build knows the tree.
    const char* src = std::getenv("ND_SOURCE_DIR");
    return std::string(src ? src : ND_SCRIPT_SOURCE_ROOT) + "/installdata/IDATA/FUNCDEF.xml";
}

// The committed file is what the built-in table writes: the table is the one list.
TEST(FuncDefXml, CommittedFileIsWrittenFromTheBuiltinTable) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(InstalledCatalogue(), bytes));
    // The bytes are compared with == inside EXPECT_TRUE, so a mismatch prints only the
    // regeneration hint and not both files.
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == FuncDefXmlBytes())
        << "run nd_funcdef_gen installdata/IDATA/FUNCDEF.xml";
}

// Item i must match table row i in its name, its return type (worked out from the same letters)
// and its parameter count. FindBuiltinFunction must return the same index i, so both lists share
// one order.
TEST(FuncDefXml, LoadsAsTheRuntimesFunctionsInRowOrder) {
    TRuntimeFuncMgr m;
    ASSERT_TRUE(m.LoadFromFile(InstalledCatalogue()));
    const auto table = BuiltinFunctionTable();
    ASSERT_EQ(size_t(m.Count()), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const TFunPropItem& it = m.Item(int(i));
        EXPECT_EQ(it.Name, table[i].name);
        EXPECT_EQ(it.RetType, TypeWordFromLetters(FromUtf8(table[i].ret))) << ToUtf8(it.Name);
        EXPECT_EQ(it.ParamCount, table[i].paramCount) << ToUtf8(it.Name);
        EXPECT_EQ(FindBuiltinFunction(it.Name.data(), it.Name.size()), int(i));
        // A function that declares a result gives a value of that kind to the editor too.
        if (table[i].declaredType != 0 && table[i].declaredType != 2) {
            EXPECT_EQ(it.RetType, uint32_t(table[i].declaredType)) << ToUtf8(it.Name);
        }
    }
    // Builtin lookup is case-sensitive as well.
    EXPECT_EQ(FindBuiltinFunction(u"abs", 3), -1);
}

}  // namespace
}  // namespace nd::script
