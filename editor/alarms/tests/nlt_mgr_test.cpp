// Non-linear tables: LinearTable.dat against golden files and through the runtime's
// reader, NLTable.XML readings, ids by name, editing and the compile checks.
#include <gtest/gtest.h>

#include <functional>

#include "alarm_fixture.h"
#include "nd/ObjArFactory.h"
#include "nd/alarms/NltMgr.h"
#include "nd/files.h"
#include "nd/runtime/NltMgr.h"
#include "nd/script/compile_msg.h"
#include "nd/shell/messages.h"

namespace {

using nd::UString;
using namespace nd::alarms;
using almtest::Golden;
using Pts = std::vector<TNonLinerTable::Point>;

// Builds a caller-owned table for Add, which takes it as a unique_ptr; bidir sets isBidir, and the
// compile checks then also apply a trend rule to the engineering values.
std::unique_ptr<TNonLinerTable> Table(const UString& name, Pts pts, bool bidir = false) {
    auto t = std::make_unique<TNonLinerTable>();
    t->Name = name;
    t->Points = std::move(pts);
    t->isBidir = bidir;
    return t;
}

// Edits the table it is given with a scripted change; none means cancel.
struct ScriptedNltUi : INltUi {
    // Unset, or returning false, stands for Cancel; when it returns true the changes it made to
    // the table it was given are offered to the manager.
    std::function<bool(TNonLinerTable&)> edit;
    // One entry per RefreshTree call, holding the names in the order the manager listed them.
    std::vector<std::vector<UString>> trees;
    // For null, builds a new table named 非线性表1 with the points (0,0) and (100,100); on accept it
    // is handed to the caller, and on cancel it is deleted here. For an existing table the script
    // edits it in place and the same pointer comes back.
    TNonLinerTable* EditNltTable(TNonLinerTable* t) override {
        if (!t) {
            auto* fresh = new TNonLinerTable;
            fresh->Name = u"非线性表1";
            fresh->Points = {{0, 0}, {100, 100}};
            if (edit && edit(*fresh)) return fresh;
            delete fresh;
            return nullptr;
        }
        return edit && edit(*t) ? t : nullptr;
    }
    void RefreshTree(const std::vector<const TNonLinerTable*>& list) override {
        auto& names = trees.emplace_back();
        for (auto* t : list) names.push_back(t->Name);
    }
};

struct NltEnv {
    // The manager works in a fresh temporary project folder. The app terminator is swapped for a
    // counter, so a fatal load error increments fatal instead of ending the test; the destructor
    // puts the old terminator back.
    NltEnv() {
        NltContext c;
        c.projectFolder = dir.Path();
        c.compiler = &compiler;
        c.ui = &ui;
        mgr = std::make_unique<TNltMgr>(c);
        oldTerm = nd::shell::SetAppTerminator([this](int) { ++fatal; });
    }
    ~NltEnv() { nd::shell::SetAppTerminator(oldTerm); }
    std::vector<UString> Names() const { return mgr->GetNames(); }
    // Only level-3 messages are gathered, which the compile tests treat as errors.
    std::vector<UString> Errors() const {
        std::vector<UString> out;
        for (const auto& m : compiler.Messages())
            if (m.Level == 3) out.push_back(m.Text);
        return out;
    }
    // Reports made while the env exists are counted here; the failed-save case checks this count.
    fake::Reports reports;
    fake::TempDir dir;
    nd::script::TCompileMgr compiler;
    ScriptedNltUi ui;
    std::unique_ptr<TNltMgr> mgr;
    // The number of times the manager asked the application to terminate.
    int fatal = 0;
    nd::shell::AppTerminator oldTerm;
};

TEST(LinearTableDat, GoldenFilesAndIdsByName) {
    NltEnv e;
    // With no NLTable.XML, Load succeeds and leaves the manager with no tables.
    EXPECT_TRUE(e.mgr->Load()) << "no NLTable.XML: no tables";
    ASSERT_TRUE(e.mgr->Compile(e.dir.Path()));
    std::vector<uint8_t> got;
    ASSERT_TRUE(nd::ReadWholeFile(e.dir.File("LinearTable.dat"), got));
    EXPECT_EQ(got, Golden("nlt_none.dat"));

    // Tables are added out of order and with mixed case, yet GetNames lists them
    // case-insensitively sorted as A, b, c.
    e.mgr->Add(Table(u"b", {{0, 0}, {10, 100}, {20, 150}}));
    e.mgr->Add(Table(u"A", {{0, 100}, {10, 0}}, true));
    e.mgr->Add(Table(u"c", {{1, 2}, {3, 4}}));
    EXPECT_EQ(e.Names(), (std::vector<UString>{u"A", u"b", u"c"}));
    EXPECT_EQ(e.mgr->CompiledBytes(), Golden("nlt_three.dat"));
    // b is second in that order, so its id is 101. The lookup of B shows that ids are found
    // case-insensitively.
    EXPECT_EQ(e.mgr->CompiledIdOf(u"B"), 101) << "the IO variables find their table in the same collation";
}

TEST(LinearTableDat, TheRuntimeConvertsTablesTheEditorWrote) {
    NltEnv e;
    e.mgr->Add(Table(u"rising", {{0, 0}, {10, 100}, {20, 150}}));
    e.mgr->Add(Table(u"falling", {{0, 100}, {10, 0}}, true));
    ASSERT_TRUE(e.mgr->Compile(e.dir.Path()));
    nd::rt::CNltMgr rt;
    // The runtime reader expects the folder with a trailing separator.
    rt.Load(e.dir.Path() + "/");
    ASSERT_EQ(rt.Count(), 2u);
    const int32_t rising = e.mgr->CompiledIdOf(u"rising"), falling = e.mgr->CompiledIdOf(u"falling");
    // Worked cases for rising (0,0),(10,100),(20,150): raw 5 gives 50, and raw 15 gives
    // 100+0.5·50=125. Raw -3 and raw 25 clamp to the end values 0 and 150. For falling
    // (0,100),(10,0), eng 25 is three quarters of the way from 100 to 0, so raw 7.5; eng 150 and
    // eng -5 clamp to raw 0 and raw 10.
    const struct { int32_t table; bool toEng; double in, out; } cases[] = {
        {rising, true, 5, 50}, {rising, true, 15, 125}, {rising, true, -3, 0}, {rising, true, 25, 150},
        {rising, false, 125, 15}, {falling, false, 25, 7.5}, {falling, false, 150, 0}, {falling, false, -5, 10},
    };
    for (const auto& c : cases) {
        const auto v = c.toEng ? rt.RawToEng(c.table, c.in) : rt.EngToRaw(c.table, c.in);
        ASSERT_TRUE(v.has_value()) << c.table << " " << c.in;
        EXPECT_DOUBLE_EQ(*v, c.out) << c.table << " " << c.in;
    }
}

// The default archive format is set to binary to show that Save still writes NLTable.XML as XML
// text. The old default is restored after Save.
TEST(NlTableXml, AlwaysXmlAndItsReadings) {
    const bool oldBin = nd::ObjArDefaultBin;
    nd::ObjArDefaultBin = true;
    NltEnv e;
    e.mgr->Add(Table(u"T", {{0, 1}, {2, 3}, {4, 5}}, true));
    // Find ignores case, so t reaches the table named T.
    e.mgr->Find(u"t")->Comment = u"描述";
    ASSERT_TRUE(e.mgr->Save());
    nd::ObjArDefaultBin = oldBin;
    std::vector<uint8_t> raw;
    ASSERT_TRUE(nd::ReadWholeFile(e.dir.File("NLTable.XML"), raw));
    ASSERT_FALSE(raw.empty());
    const std::string bytes(raw.begin(), raw.end());
    // The bytes of <NltMgr in UTF-16LE, each character followed by a zero byte. The length is
    // given explicitly because of the embedded zeros.
    const std::string utf16("<\0N\0l\0t\0M\0g\0r\0", 14);
    EXPECT_NE(bytes.find(utf16), std::string::npos) << "written as XML text";
    // A manager built without a context reads a given file directly.
    TNltMgr back;
    ASSERT_TRUE(back.LoadFromFile(e.dir.File("NLTable.XML")));
    const TNonLinerTable* t = back.Find(u"T");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Comment, u"描述");
    EXPECT_TRUE(t->isBidir);
    EXPECT_EQ(t->Points, (Pts{{0, 1}, {2, 3}, {4, 5}}));

    // "CNT" 2 without "R1": the second raw value reads as 0.0.
    {
        // The saved file is overwritten by hand with one item whose CNT is 2 but which lacks R1.
        auto ar = nd::CreateObjArForWrite(nd::FromUtf8(e.dir.File("NLTable.XML")), nd::ObjArXml);
        ar->EnterNode(u"NltMgr");
        ar->WriteInt(u"Count", 1);
        ar->EnterNode(u"Item0");
        ar->WriteString(u"Name", u"x");
        ar->WriteInt(u"CNT", 2);
        ar->WriteFloat(u"R0", 5), ar->WriteFloat(u"E0", 6), ar->WriteFloat(u"E1", 7);
        ar->LeaveNode();
        ar->LeaveNode();
        ASSERT_TRUE(ar->Close());
    }
    // Load reads the hand-written file. The missing raw value R1 becomes 0, so the points are
    // (5,6) and (0,7).
    ASSERT_TRUE(e.mgr->Load());
    EXPECT_EQ(e.mgr->Find(u"x")->Points, (Pts{{5, 6}, {0, 7}}));
}

TEST(NlTableXml, DamagedOrDuplicateRefusesTheProjectAndEditorGoesOn) {
    const char* files[] = {
        "<?xml version=\"1.0\"?><NltMgr",
    };
    // A truncated XML file must make Load fail and call the terminator exactly once.
    for (const char* f : files) {
        NltEnv e;
        e.dir.Write("NLTable.XML", f);
        EXPECT_FALSE(e.mgr->Load());
        EXPECT_EQ(e.fatal, 1);
    }
    NltEnv e;
    e.mgr->Add(Table(u"Same", {{0, 0}, {1, 1}}));
    e.mgr->Add(Table(u"Other", {{0, 0}, {1, 1}}));
    // Renaming through the pointer skips Add's checks, so Save writes two names that differ only
    // by case, and Load then refuses the file.
    e.mgr->Find(u"Other")->Name = u"SAME";   // as a hand edit would leave it
    ASSERT_TRUE(e.mgr->Save());
    EXPECT_FALSE(e.mgr->Load());
    EXPECT_EQ(e.fatal, 1);

    NltEnv bad;
    // The project folder points at a folder that does not exist, so Save fails and files exactly
    // one error report.
    bad.mgr->Context().projectFolder = bad.dir.File("missing/folder");
    EXPECT_FALSE(bad.mgr->Save());
    EXPECT_EQ(bad.reports.Count(nd::ReportKind::Error), 1u) << "a failed save is reported";
}

struct EditCase {
    const char* what;
    std::function<bool(TNonLinerTable&)> edit;
    std::vector<UString> names;
    bool ok;
};

// Each case starts from the tables b, c, d and edits b. The expected names give the order after
// the edit; ok is what Edit returns.
TEST(NltEditing, RenamesMoveIdsAndAClashKeepsTheTable) {
    const EditCase cases[] = {
        {"rename moves the table and the ids between", [](TNonLinerTable& t) { t.Name = u"z"; return true; },
         {u"c", u"d", u"z"}, true},
        {"a name equal to another's but for case keeps the table",
         [](TNonLinerTable& t) { t.Name = u"C", t.Points = {{7, 7}, {8, 8}}; return true; },
         {u"b", u"c", u"d"}, false},
        {"a case-only rename of itself", [](TNonLinerTable& t) { t.Name = u"B"; return true; }, {u"B", u"c", u"d"}, true},
        {"cancel", [](TNonLinerTable&) { return false; }, {u"b", u"c", u"d"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NltEnv e;
        for (const char16_t* n : {u"b", u"c", u"d"}) e.mgr->Add(Table(n, {{0, 0}, {1, 1}}));
        // Ids follow the sorted position. When b is renamed to z, c moves from second to first, so
        // its id drops by one.
        const int32_t before = e.mgr->CompiledIdOf(u"c");
        e.ui.edit = c.edit;
        EXPECT_EQ(e.mgr->Edit(u"b"), c.ok);
        EXPECT_EQ(e.Names(), c.names);
        if (std::string(c.what).rfind("rename moves", 0) == 0) {
            EXPECT_EQ(e.mgr->CompiledIdOf(u"c"), before - 1);
        }
        // A refused or cancelled edit leaves b with its original points.
        if (!c.ok) {
            EXPECT_EQ(e.mgr->Find(u"b")->Points, (Pts{{0, 0}, {1, 1}}));
        }
        TNltMgr saved;
        // An edit that succeeded has also saved NLTable.XML, and reading that file back gives the
        // same names.
        if (c.ok) {
            ASSERT_TRUE(saved.LoadFromFile(e.dir.File("NLTable.XML")));
            EXPECT_EQ(saved.GetNames(), c.names);
        }
    }
}

// The accepting script keeps the default table from New. A second New produces the same name, so
// it is refused and the count stays at 1.
TEST(NltEditing, NewAndDeleteSave) {
    NltEnv e;
    e.ui.edit = [](TNonLinerTable&) { return true; };
    ASSERT_TRUE(e.mgr->New());
    EXPECT_EQ(e.Names(), std::vector<UString>{u"非线性表1"});
    EXPECT_FALSE(e.mgr->New()) << "the same name twice";
    EXPECT_EQ(e.mgr->Count(), 1);
    EXPECT_FALSE(e.mgr->Delete(u"absent"));
    ASSERT_TRUE(e.mgr->Delete(u"非线性表1"));
    // Delete saves: the file, read with the format detected from its content, holds Count 0, and
    // the last tree refresh lists nothing.
    auto ar = nd::OpenObjArForRead(nd::FromUtf8(e.dir.File("NLTable.XML")), nd::ObjArByContent);
    ASSERT_TRUE(ar && ar->EnterNode(u"NltMgr"));
    EXPECT_EQ(ar->ReadInt(u"Count", -1), 0);
    EXPECT_EQ(e.ui.trees.back(), std::vector<UString>{});
}

TEST(NltCompile, TheEditorsChecksAsCompileErrors) {
    Pts big;
    // i runs from 0 through kNltMaxPoints inclusive, so big has one point more than the limit.
    for (int i = 0; i <= kNltMaxPoints; ++i) big.push_back({double(i), double(i)});
    // A two-way table needs its engineering values to move one way only, and equal ends count as a
    // turn. A one-way table may turn, and a two-way table may fall.
    const struct { const char* what; Pts pts; bool bidir; const char16_t* error; } cases[] = {
        {"no points", {}, false, kMsgNltTooFew},
        {"one point", {{1, 1}}, false, kMsgNltTooFew},
        {"raw values out of order", {{0, 0}, {5, 1}, {3, 2}}, false, kMsgNltRawOrder},
        {"equal raw values", {{0, 0}, {20, 1}, {20, 2}}, false, kMsgNltRawRepeat},
        {"two-way with a turning trend", {{0, 0}, {50, 10}, {100, 5}}, true, kMsgNltTrend},
        {"two-way with equal ends", {{0, 5}, {50, 10}, {100, 5}}, true, kMsgNltTrend},
        {"one-way with a turning trend", {{0, 0}, {50, 10}, {100, 5}}, false, nullptr},
        {"two-way falling", {{0, 10}, {50, 5}, {100, 0}}, true, nullptr},
        {"above 10000 points", big, false, kMsgNltTooMany},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NltEnv e;
        e.mgr->Add(Table(u"T", c.pts, c.bidir));
        const bool ok = e.mgr->Compile(e.dir.Path());
        EXPECT_EQ(ok, c.error == nullptr);
        // LinearTable.dat exists exactly when the compile succeeded.
        EXPECT_EQ(nd::FileExists(e.dir.File("LinearTable.dat")), ok);
        if (c.error) {
            // Each failure gives exactly two errors: the specific message, compared by prefix
            // because its text may carry more, then the general 非线性表编译失败.
            ASSERT_EQ(e.Errors().size(), 2u);
            EXPECT_EQ(e.Errors()[0].substr(0, UString(c.error).size()), c.error);
            EXPECT_EQ(e.Errors()[1], u"非线性表编译失败");
        }
    }
}

}  // namespace
