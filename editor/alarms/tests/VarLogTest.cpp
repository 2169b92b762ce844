/*
 * Tests the variable log manager. It keeps its records in a project file written through the
 * object archive, as binary or text, and writes a scrambled compiled file for the runtime. Each
 * record has a name, a control expression that can be disabled, a timed or on-change mode with an
 * interval, variables and dead bands. The tests cover the compiled layout, round trips, files with
 * missing keys or nodes, setting an unreadable file aside, and renaming variables in lists and
 * expressions.
 */
#include <gtest/gtest.h>

#include "RecordsTestKit.h"
#include "nd/ObjArFactory.h"
#include "nd/ScrambledDataFile.h"
#include "nd/alarms/VarLogMgr.h"
#include "nd/bytes.h"
#include "nd/files.h"

using namespace nd;
using namespace nd::alarms;

namespace {

using testkit::Payload;

// Builds a record with a fixed comment and a 30-second interval. VarNum is set to the length of
// the variable list.
std::unique_ptr<CNdLogVar> Record(UString name, int changeLog, std::vector<UString> vars, std::vector<double> bands,
                                  UString exp = {}) {
    auto r = std::make_unique<CNdLogVar>();
    r->Name = std::move(name);
    r->Comment = u"注释";
    r->isChangeLog = changeLog;
    r->LogInterval = 30;
    r->Vars = std::move(vars);
    r->DeadBands = std::move(bands);
    r->VarNum = int32_t(r->Vars.size());
    r->Ctrl.SetExpression(exp);
    return r;
}

class VarLogTest : public ::testing::Test, public testkit::RecordsFixture {
protected:
    VarLogTest() : mgr(Folder()) {}
    std::vector<uint8_t> FileBytes() {
        std::vector<uint8_t> b;
        ReadWholeFile(mgr.FilePath(), b);
        return b;
    }
    TVarLogMgr mgr;
};

// With no file, Load starts empty and writes a file whose Count is 0, without any message box.
TEST_F(VarLogTest, MissingFileOpensEmptyAndIsWritten) {
    EXPECT_TRUE(mgr.Load());
    EXPECT_TRUE(mgr.Items().empty());
    auto ar = OpenObjArForRead(FromUtf8(mgr.FilePath()), ObjArByContent);
    ASSERT_TRUE(ar);
    ar->EnterNode(u"VarLogMgr");
    EXPECT_EQ(ar->ReadInt(u"Count", -1), 0);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(VarLogTest, CompiledFileAsTheRuntimeReadsIt) {
    struct Case {
        const char* What;
        std::vector<std::unique_ptr<CNdLogVar>> Records;
        Payload Expected;
    };
    std::vector<Case> cases;
    cases.push_back({"none", {}, Payload().I32(0)});
    {
        Case c{"dead bands only on change", {}, {}};
        c.Records.push_back(Record(u"快", 1, {u"T1", u"T2"}, {0.5, 0.1}, u"Run==1"));
        c.Records.push_back(Record(u"慢", 0, {u"T1"}, {0.7}));
        c.Expected.I32(2);
        // A compiled record holds the name, the expression, the variable count, the change-log
        // flag, the interval and the variable names. The dead bands follow only for an on-change
        // record.
        c.Expected.Text(u"快").Expr(u"Run==1").I32(2).I32(1).I32(30).Text(u"T1").Text(u"T2").F64(0.5).F64(0.1);
        c.Expected.Text(u"慢").Expr(u"").I32(1).I32(0).I32(30).Text(u"T1");
        cases.push_back(std::move(c));
    }
    {
        // A disabled link compiles as no expression.
        Case c{"disabled link", {}, {}};
        c.Records.push_back(Record(u"R", 0, {}, {}, u"X>1"));
        c.Records.back()->Ctrl.Enabled = 0;
        c.Expected.I32(1).Text(u"R").Expr(u"").I32(0).I32(0).I32(30);
        cases.push_back(std::move(c));
    }
    for (Case& c : cases) {
        TVarLogMgr m(Folder());
        for (auto& r : c.Records) m.Append(std::move(r));
        const std::string path = Folder() + "VarLogs.dat";
        ASSERT_TRUE(m.WriteCompiled(path)) << c.What;
        std::vector<uint8_t> file;
        ASSERT_TRUE(ReadWholeFile(path, file));
        EncFileLoad enc(std::move(file));
        ASSERT_EQ(enc.GetState(), EncFileLoad::Ok) << c.What;
        EXPECT_EQ(enc.Payload(), c.Expected.Bytes()) << c.What;
    }
}

TEST_F(VarLogTest, ProjectFileRoundTripsInBothEncodings) {
    // Each pass sets ObjArDefaultBin only for the Save and restores it before reading back.
    for (bool bin : {true, false}) {
        const bool prev = ObjArDefaultBin;
        ObjArDefaultBin = bin;
        TVarLogMgr m(Folder());
        m.Append(Record(u"R", 0, {u"A", u"B"}, {0.1, 1e-300}, u"X>1"));
        m.Append(std::make_unique<CNdLogVar>());
        ASSERT_TRUE(m.Save());
        ObjArDefaultBin = prev;
        TVarLogMgr back(Folder());
        ASSERT_TRUE(back.ReadFile(m.FilePath()));
        ASSERT_EQ(back.Items().size(), 2u);
        const CNdLogVar& r = *back.Items()[0];
        EXPECT_EQ(r.Name, u"R");
        EXPECT_EQ(r.Comment, u"注释");
        EXPECT_EQ(r.Ctrl.GetExpression(), u"X>1");
        EXPECT_EQ(r.Vars, (std::vector<UString>{u"A", u"B"}));
        // Dead bands are kept for a timed record too, at full precision.
        EXPECT_EQ(r.DeadBands, (std::vector<double>{0.1, 1e-300}));
        EXPECT_EQ(r.LogInterval, 30);
        // A record made by the default constructor reads back with an interval of 60.
        EXPECT_EQ(back.Items()[1]->LogInterval, 60);
        EXPECT_EQ(back.PayloadBytes(), m.PayloadBytes()) << bin;
    }
}

TEST_F(VarLogTest, MissingKeysAndNodes) {
    const bool prev = ObjArDefaultBin;
    ObjArDefaultBin = false;
    {
        // A text file that claims two items but holds only Item0, and that node has only a Name.
        auto ar = CreateObjArForWrite(FromUtf8(mgr.FilePath()), ObjArByContent);
        ar->EnterNode(u"VarLogMgr");
        ar->WriteInt(u"Count", 2);
        ar->EnterNode(u"Item0");
        ar->WriteString(u"Name", u"R");
        ar->LeaveNode();
        ar->LeaveNode();
        ASSERT_TRUE(ar->Close());
    }
    ObjArDefaultBin = prev;
    ASSERT_TRUE(mgr.ReadFile(mgr.FilePath()));
    ASSERT_EQ(mgr.Items().size(), 2u);
    EXPECT_EQ(mgr.Items()[0]->LogInterval, 0);   // the key is missing
    EXPECT_EQ(mgr.Items()[1]->LogInterval, 60);  // the node is missing: a new record
    EXPECT_TRUE(mgr.Items()[1]->Name.empty());
    // The check the compile step runs refuses the timed record of 0 seconds.
    EXPECT_FALSE(mgr.Check());
    EXPECT_EQ(Messages(script::clError), std::vector<UString>{u"定时记录的记录间隔不可小于1秒"});
    mgr.Items()[0]->isChangeLog = 1;
    EXPECT_TRUE(mgr.Check());
}

TEST_F(VarLogTest, UnreadableFileIsReportedAndKeptAside) {
    const std::vector<uint8_t> junk = {'<', 'x', 0, 1, 2};
    ASSERT_TRUE(WriteWholeFile(mgr.FilePath(), junk));
    EXPECT_TRUE(mgr.Load());  // the empty list written in its place reads
    EXPECT_TRUE(mgr.Items().empty());
    EXPECT_FALSE(Boxes.empty());
    std::vector<uint8_t> aside;
    ASSERT_TRUE(ReadWholeFile(mgr.FilePath() + ".bad", aside));
    EXPECT_EQ(aside, junk);
}

TEST_F(VarLogTest, LookupsAndReplacement) {
    mgr.Append(Record(u"R1", 1, {u"TEMP1", u"P"}, {0, 0}, u"Temp1>5 && P>1"));
    mgr.Append(Record(u"R2", 0, {u"Temp1"}, {0}));
    DictVar v;
    v.Name = u"temp1";
    // IsVarLogged matches names regardless of case.
    EXPECT_TRUE(mgr.IsVarLogged(v));
    v.Name = u"Temp";
    EXPECT_FALSE(mgr.IsVarLogged(v));
    EXPECT_EQ(mgr.Find(u"R2"), mgr.Items()[1].get());
    // Find compares names with case.
    EXPECT_EQ(mgr.Find(u"r2"), nullptr);

    // Nothing to rename: nothing written.
    EXPECT_EQ(mgr.ReplaceVar(u"Nowhere", u"X"), 0);
    EXPECT_FALSE(FileExists(mgr.FilePath()));
    // The expression and the list entry of one record, each once; TEMP1 stays.
    EXPECT_EQ(mgr.ReplaceVar(u"P", u"P2"), 2);
    EXPECT_EQ(mgr.Items()[0]->Vars, (std::vector<UString>{u"TEMP1", u"P2"}));
    EXPECT_EQ(mgr.Items()[0]->Ctrl.GetExpression(), u"Temp1>5 && P2>1");
    EXPECT_TRUE(FileExists(mgr.FilePath()));
    // Temp1 matches the expression of R1 and the list entry of R2. The TEMP1 entry of R1 differs
    // in case and is not replaced.
    EXPECT_EQ(mgr.ReplaceVar(u"Temp1", u"T"), 2);
    EXPECT_EQ(mgr.Items()[0]->Vars[0], u"TEMP1");
}

}  // namespace
