/*
 * Tests the recipe manager against its files on disk. Each recipe has a CSV table that the
 * engineer edits and a compiled table that the runtime reads, and the manager derives both paths
 * from the recipe name. RecpTest points a manager at the fixture's folder and dictionary and
 * defines six variables whose kinds and limits drive the value checks. AddRecipe registers a
 * recipe and writes its CSV, which Compile or ReplaceVar then reads. RuntimeRecipe decodes a
 * compiled table the way the runtime does, so a test can check values by item and variable index.
 * FakeEditor stands in for an editor that has a recipe open during a rename.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "RecordsTestKit.h"
#include "nd/alarms/RecpMgr.h"
#include "nd/bytes.h"
#include "nd/files.h"

using namespace nd;
using namespace nd::alarms;

namespace {

using Rows = std::vector<std::vector<UString>>;

// Builds a grid as wide as the longest row. In shorter rows, the cells past their end are left at
// the grid's default value.
TStrGrid Grid(const Rows& rows) {
    TStrGrid g;
    size_t w = 0;
    for (const auto& r : rows) w = std::max(w, r.size());
    g.SetSize(int(rows.size()), int(w));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) g.Cell(int(r), int(c)) = rows[r][c];
    return g;
}

bool WriteMakingDir(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return WriteWholeFile(path, bytes);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> b;
    ReadWholeFile(path, b);
    return b;
}

// Reads a fixed-width field of the given number of UTF-16 units and cuts it at the first NUL. If
// there is no NUL, find returns npos and the whole field is kept.
UString Fixed(ByteReader& r, size_t units) {
    UString s = r.Utf16(units);
    return s.substr(0, s.find(u'\0'));
}

// A compiled recipe table as the runtime reads it: variable records, then the items,
// each value at the offset the record size and the types give.
struct RuntimeRecipe {
    struct Var {
        UString Name;
        uint32_t Type;
    };
    std::vector<Var> Vars;
    // Items is the item count and RecordSize is the stored byte size of one item record. ItemsAt
    // is the offset of the first item record and is set by Read.
    int32_t Items = 0, RecordSize = 0;
    size_t ItemsAt = 0;
    std::vector<uint8_t> File;

    // Parses the header: four bytes are skipped unread, then comes a variable count, then for each
    // variable a 32-unit name and a type code, then the item count and the record size. It
    // succeeds only if no read ran past the end, the record size recomputed from the types matches
    // the stored one, and the file ends exactly after the last item.
    bool Read(std::vector<uint8_t> file) {
        File = std::move(file);
        ByteReader r(File);
        r.Skip(4);
        const int32_t n = r.I32();
        if (!r.ok() || n < 0) return false;
        Vars.clear();
        for (int32_t i = 0; i < n; ++i) {
            Var v;
            v.Name = Fixed(r, 32);
            v.Type = r.U32();
            Vars.push_back(v);
        }
        Items = r.I32();
        RecordSize = r.I32();
        ItemsAt = r.pos();
        int32_t size = 256;
        // Each record starts with a 256-byte item name, followed by each value: 256 bytes for type
        // 4, 8 for type 3 and 4 for any other type. For types {1, 2, 3, 4} that gives 256 + 4 + 4
        // + 8 + 256 = 528.
        for (const Var& v : Vars) size += v.Type == 4 ? 256 : v.Type == 3 ? 8 : 4;
        return r.ok() && size == RecordSize && File.size() == ItemsAt + size_t(Items) * size_t(RecordSize);
    }
    // Finds a value's offset by skipping the whole records before the item, then the 256-byte
    // name, then the widths of the earlier variables. With types {1, 2, 3, 4}, variable 3 of item
    // 1 sits at ItemsAt + 528 + 256 + 4 + 4 + 8.
    size_t ValueAt(int item, int var) const {
        size_t at = ItemsAt + size_t(item) * size_t(RecordSize) + 256;
        for (int i = 0; i < var; ++i) at += Vars[size_t(i)].Type == 4 ? 256 : Vars[size_t(i)].Type == 3 ? 8 : 4;
        return at;
    }
    // The item name is the first 128 UTF-16 units of its record.
    UString ItemName(int item) const {
        ByteReader r(std::span<const uint8_t>(File).subspan(ItemsAt + size_t(item) * size_t(RecordSize)));
        return Fixed(r, 128);
    }
    int32_t Int(int item, int var) const {
        int32_t v;
        std::memcpy(&v, File.data() + ValueAt(item, var), 4);
        return v;
    }
    double Real(int item, int var) const {
        double v;
        std::memcpy(&v, File.data() + ValueAt(item, var), 8);
        return v;
    }
    UString Text(int item, int var) const {
        ByteReader r(std::span<const uint8_t>(File).subspan(ValueAt(item, var)));
        return Fixed(r, 128);
    }
};

class RecpTest : public ::testing::Test, public testkit::RecordsFixture {
protected:
    // The six variables cover every kind. Speed and Temp have limits and Free has none, while the
    // upper limit of 0.1 on Ratio tests the comparison right at a bound.
    RecpTest() {
        mgr.SetFolder(Folder());
        mgr.SetDictionary(&Dict());
        AddVar(u"Run", VarKind::Disc);
        AddVar(u"Speed", VarKind::Int, 0, 100);
        AddVar(u"Free", VarKind::Int);
        AddVar(u"Temp", VarKind::Real, 10, 20);
        AddVar(u"Ratio", VarKind::Real, 0, 0.1);
        AddVar(u"Label", VarKind::Str);
    }
    // Registers the recipe with the manager and writes its CSV where the manager will look for it.
    TRecpFile* AddRecipe(const UString& name, const Rows& rows) {
        TRecpFile* r = mgr.Append(name);
        EXPECT_TRUE(TRecpMgr::WriteCsv(mgr.CsvPath(name), Grid(rows)));
        return r;
    }
    TStrGrid Csv(const UString& name) {
        TStrGrid g;
        TRecpMgr::ReadCsv(mgr.CsvPath(name), g);
        return g;
    }
    TRecpMgr mgr;
};

TEST_F(RecpTest, CompiledTablesMatchTheLayout) {
    struct Case {
        const char* Golden;
        Rows Table;
        std::vector<int> Types;
    };
    const Case cases[] = {
        {"no_vars.RCP", {{u"变量名", u"类型", u"配方项1", u"B"}}, {}},
        {"every_type.RCP",
         {{u"变量名", u"类型", u"产品A", u"产品B"},
          {u"Run", u"", u"1", u"0"},
          {u"Speed", u"", u"-12", u"2147483647"},
          {u"Temp", u"", u"0.1", u"-2.5e10"},
          {u"Label", u"", u"红色, \"大\"", u""}},
         {1, 2, 3, 4}},
        {"cut.RCP", {{u"变量名", u"类型", UString(200, u'I')}, {UString(40, u'N'), u"", UString(200, u'S')}}, {4}},
    };
    for (const Case& c : cases) {
        TStrGrid g = Grid(c.Table);
        size_t row = 0;
        // The callback hands out c.Types in call order, so the golden files match only if the
        // callback is asked once per variable row, from top to bottom.
        auto bytes = TRecpMgr::RcpBytes(g, [&](const UString&) { return c.Types[row++]; });
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, ReadBytes(std::string(ND_RECORDS_GOLDEN_DIR) + "/" + c.Golden)) << c.Golden;
    }
    TStrGrid none;
    // A grid with no rows compiles to nothing.
    EXPECT_FALSE(TRecpMgr::RcpBytes(none, [](const UString&) { return 0; }));
}

TEST_F(RecpTest, FormatProblems) {
    // CheckFormat needs at least three columns and the two fixed header texts in the first two
    // columns. Item names must not be blank and must be unique once spaces are trimmed, so " A"
    // clashes with "A". A good header gives the empty string.
    const std::pair<Rows, UString> cases[] = {
        {{{u"变量名", u"类型"}}, u"配方文件至少应当有3列"},
        {{{u"变量", u"类型", u"A"}}, u"配方文件格式错误"},
        {{{u"变量名", u"类", u"A"}}, u"配方文件格式错误"},
        {{{u"变量名", u"类型", u"A", u" A"}}, u"配方项名称重复:A"},
        {{{u"变量名", u"类型", u"", u"B"}}, u"配方项名称不可为空"},
        {{{u"变量名", u"类型", u"A", u"  "}}, u"配方项名称不可为空"},
        {{{u"变量名", u"类型", u"A", u"B"}}, u""},
    };
    for (const auto& [rows, problem] : cases) EXPECT_EQ(TRecpMgr::CheckFormat(Grid(rows)), problem) << ToUtf8(problem);
}

TEST_F(RecpTest, ValueChecks) {
    struct Case {
        const char16_t* Var;
        const char16_t* Value;
        const char16_t* Corrected;
        const char16_t* Problem;
    };
    // In these cases a value that fails is replaced by the variable's lower limit: Temp falls back
    // to 10, Speed and Ratio fall back to 0, and Run falls back to 0 for "2" or an empty value.
    const Case cases[] = {
        {u"Run", u"1", u"1", u""},          {u"Run", u"2", u"0", u"数值非法"},
        {u"Run", u"", u"0", u"数值非法"},   {u"Speed", u"150", u"0", u"数值范围错"},
        {u"Speed", u"100", u"100", u""},    {u"Speed", u"x", u"0", u"数值非法"},
        {u"Free", u"-999999", u"-999999", u""},
        {u"Temp", u"abc", u"10", u"数值非法"}, {u"Temp", u"20.5", u"10", u"数值范围错"},
        // Compared in double: the limit itself is within the limits.
        {u"Ratio", u"0.1", u"0.1", u""},    {u"Ratio", u"0.10000001", u"0", u"数值范围错"},
        {u"Label", u"", u"", u""},
    };
    for (const Case& c : cases) {
        UString v = c.Value;
        EXPECT_EQ(TRecpMgr::CheckValue(v, *Dict().FindItem(c.Var)), c.Problem) << ToUtf8(c.Var) << " " << ToUtf8(c.Value);
        EXPECT_EQ(v, c.Corrected) << ToUtf8(c.Var) << " " << ToUtf8(c.Value);
    }
}

// Run 2, Speed 150 and Temp abc each give a warning and are compiled as 0, 0 and 10. The
// 200-character label is cut to 127 characters with no warning.
TEST_F(RecpTest, CompileCorrectsTheCompiledTableOnly) {
    const Rows table = {{u"变量名", u"类型", u"A"},
                        {u"Run", u"", u"2"},
                        {u"Speed", u"", u"150"},
                        {u"Free", u"", u"777"},
                        {u"Temp", u"", u"abc"},
                        {u"Ratio", u"", u"0.1"},
                        {u"Label", u"", UString(200, u'x')}};
    AddRecipe(u"R1", table);
    EXPECT_TRUE(mgr.Compile());
    EXPECT_EQ(Messages(script::clWarning),
              (std::vector<UString>{u"数值非法,已自动修正", u"数值范围错,已自动修正", u"数值非法,已自动修正"}));
    EXPECT_EQ(Messages(script::clInfo), std::vector<UString>{u"配方编译成功"});
    RuntimeRecipe rt;
    ASSERT_TRUE(rt.Read(ReadBytes(mgr.RcpPath(u"R1"))));
    EXPECT_EQ(rt.Int(0, 0), 0);
    EXPECT_EQ(rt.Int(0, 1), 0);
    EXPECT_EQ(rt.Int(0, 2), 777);
    EXPECT_EQ(rt.Real(0, 3), 10.0);
    EXPECT_EQ(rt.Real(0, 4), 0.1);
    EXPECT_EQ(rt.Text(0, 5), UString(127, u'x'));
    // The engineer's table is as written: the corrections are only in the warnings.
    EXPECT_TRUE(Csv(u"R1") == Grid(table));
    // The fixture's Compile result is expected to list six usages, one for each variable row of
    // R1.
    EXPECT_EQ(Compile().Usages().size(), 6u);
}

// The expected errors follow the order of the list. Missing has no CSV, Unknown names a variable
// the dictionary lacks and Bad has only two columns, and then the overall failure is reported.
// Good still gets its compiled table, but Unknown gets none.
TEST_F(RecpTest, CompileFailures) {
    AddRecipe(u"Good", {{u"变量名", u"类型", u"A"}, {u"Free", u"", u"1"}});
    mgr.Append(u"Missing");
    AddRecipe(u"Unknown", {{u"变量名", u"类型", u"A"}, {u"Nope", u"", u"1"}, {u"Free", u"", u"1"}});
    AddRecipe(u"Bad", {{u"变量名", u"类型"}});
    AddRecipe(u"After", {{u"变量名", u"类型", u"A"}, {u"Free", u"", u"1"}});
    const std::vector<uint8_t> old = {1, 2, 3};
    // A stale compiled table under After shows whether the compile went on past Bad.
    ASSERT_TRUE(WriteMakingDir(mgr.RcpPath(u"After"), old));
    EXPECT_FALSE(mgr.Compile());
    EXPECT_EQ(Messages(script::clError), (std::vector<UString>{u"找不到配方文件", u"找不到变量名",
                                                                u"配方文件至少应当有3列", u"配方编译失败"}));
    EXPECT_TRUE(FileExists(mgr.RcpPath(u"Good")));
    EXPECT_FALSE(FileExists(mgr.RcpPath(u"Unknown")));
    // The step ended at the format problem: the recipe after it keeps its old table.
    EXPECT_EQ(ReadBytes(mgr.RcpPath(u"After")), old);
}

TEST_F(RecpTest, RuntimeRewritesItemsInPlace) {
    AddRecipe(u"R", {{u"变量名", u"类型", u"A", u"B"}, {u"Speed", u"", u"5", u"6"}, {u"Label", u"", u"x", u"y"}});
    ASSERT_TRUE(mgr.Compile());
    RuntimeRecipe rt;
    ASSERT_TRUE(rt.Read(ReadBytes(mgr.RcpPath(u"R"))));
    // An item's value rewritten in place, as the runtime saves a changed item.
    const int32_t v = 42;
    // Overwrites Speed of item B (item 1, variable 0) in the buffer. Reading it again must still
    // validate, because the value offsets depend only on the header.
    std::memcpy(rt.File.data() + rt.ValueAt(1, 0), &v, 4);
    RuntimeRecipe again;
    ASSERT_TRUE(again.Read(rt.File));
    EXPECT_EQ(again.Int(1, 0), 42);
    EXPECT_EQ(again.Int(0, 0), 5);
    EXPECT_EQ(again.ItemName(1), u"B");
    EXPECT_EQ(again.Text(1, 1), u"y");
}

TEST_F(RecpTest, RecipeNamesThatAreNotFileNamesAreRefusedAtLoad) {
    // Of these names only the first "Good" survives a load. The names with path parts, the drive
    // colon, the empty name and the repeated "Good" are all dropped.
    for (const char16_t* n : {u"Good", u"..\\..\\evil", u"../x", u"a/b", u"c:d", u"", u"Good"}) mgr.Append(n);
    ASSERT_TRUE(mgr.Save());
    TRecpMgr back(Folder());
    EXPECT_TRUE(back.Load());
    ASSERT_EQ(back.Items().size(), 1u);
    EXPECT_EQ(back.Items()[0]->Name, u"Good");
}

TEST_F(RecpTest, MissingListIsCreatedEmpty) {
    EXPECT_TRUE(mgr.Load());
    // Load writes an empty list file when there is none.
    EXPECT_TRUE(FileExists(mgr.ListPath()));
    EXPECT_TRUE(mgr.Items().empty());
}

// Execute returns the recipe unchanged, and IsOpenOn matches only the one open recipe.
// SaveAsRenamed writes table to the CSV path of the open recipe's current name, unless refuse is
// set.
class FakeEditor : public IRecpEditor {
public:
    TRecpFile* Execute(TRecpMgr&, TRecpFile* r) override { return r; }
    bool IsOpenOn(const TRecpFile* r) const override { return r == open; }
    bool SaveAsRenamed() override {
        if (refuse) return false;
        return TRecpMgr::WriteCsv(mgr->CsvPath(open->Name), table);
    }
    TRecpMgr* mgr = nullptr;
    const TRecpFile* open = nullptr;
    bool refuse = false;
    TStrGrid table;
};

// Each case builds its own fixture and manager holding recipe Old, its CSV and a one-byte compiled
// table. A rename that succeeds to a new name leaves no files under Old, and it leaves a compiled
// table under the new name only when no editor was open. A refused rename keeps the files of Old
// and leaves any CSV already under the target name as it was.
TEST_F(RecpTest, RenameWritesNewFilesBeforeTheOldGo) {
    const Rows table = {{u"变量名", u"类型", u"A"}, {u"Free", u"", u"1"}};
    struct Case {
        const char* What;
        const char16_t* NewName;
        bool EditorOpen, EditorRefuses, TargetExists;
        bool Renamed;
    };
    const Case cases[] = {
        {"closed", u"New", false, false, false, true},
        {"same name", u"Old", false, false, false, true},
        {"target exists", u"New", false, false, true, false},
        {"path", u"..\\New", false, false, false, false},
        {"separator", u"a/b", false, false, false, false},
        {"open, saved", u"New", true, false, false, true},
        {"open, save refused", u"New", true, true, false, false},
    };
    for (const Case& c : cases) {
        testkit::RecordsFixture f;
        TRecpMgr m(f.Folder());
        TRecpFile* r = m.Append(u"Old");
        ASSERT_TRUE(TRecpMgr::WriteCsv(m.CsvPath(u"Old"), Grid(table)));
        ASSERT_TRUE(WriteMakingDir(m.RcpPath(u"Old"), {7}));
        if (c.TargetExists) ASSERT_TRUE(WriteWholeFile(m.CsvPath(c.NewName), std::vector<uint8_t>{9}));
        FakeEditor ed;
        ed.mgr = &m;
        ed.refuse = c.EditorRefuses;
        ed.table = Grid(table);
        // The editor is registered with the manager only in the cases that open it.
        if (c.EditorOpen) ed.open = r, m.SetEditor(&ed);
        EXPECT_EQ(r->Rename(c.NewName), c.Renamed) << c.What;
        const UString expectName = c.Renamed ? UString(c.NewName) : UString(u"Old");
        EXPECT_EQ(r->Name, expectName) << c.What;
        // The table is always there under the name the recipe has.
        EXPECT_TRUE(FileExists(m.CsvPath(r->Name))) << c.What;
        if (c.Renamed && r->Name != u"Old") {
            EXPECT_FALSE(FileExists(m.CsvPath(u"Old"))) << c.What;
            EXPECT_FALSE(FileExists(m.RcpPath(u"Old"))) << c.What;
            EXPECT_EQ(FileExists(m.RcpPath(r->Name)), !c.EditorOpen) << c.What;
        }
        if (!c.Renamed) {
            EXPECT_TRUE(FileExists(m.RcpPath(u"Old"))) << c.What;
            EXPECT_EQ(FileExists(m.CsvPath(u"New")), c.TargetExists) << c.What;
            if (c.TargetExists) EXPECT_EQ(ReadBytes(m.CsvPath(u"New")), std::vector<uint8_t>{9}) << c.What;
        }
    }
}

TEST_F(RecpTest, ReplaceVarGoesOnPastRecipesWhoseValuesDoNotFit) {
    AddRecipe(u"R1", {{u"变量名", u"类型", u"A"}, {u"Speed", u"", u"5"}, {u"Free", u"", u"1"}});
    AddRecipe(u"R2", {{u"变量名", u"类型", u"A"}, {u"Speed", u"", u"abc"}});
    AddRecipe(u"R3", {{u"变量名", u"类型", u"A"}, {u"Speed", u"", u"7"}, {u"Speed", u"", u"8"}});
    AddRecipe(u"R4", {{u"变量名", u"类型", u"A"}, {u"Free", u"", u"1"}});
    // A rename: the dictionary does not know the new name yet, so its type is the old one's.
    EXPECT_EQ(mgr.ReplaceVar(u"Speed", u"Speed2"), 4);
    EXPECT_EQ(mgr.ReplaceProblems(), std::vector<UString>{u"R2"});
    EXPECT_EQ(Csv(u"R1").Cell(1, 0), u"Speed2");
    EXPECT_EQ(Csv(u"R2").Cell(1, 0), u"Speed2");
    EXPECT_EQ(Csv(u"R3").Cell(2, 0), u"Speed2");
    EXPECT_FALSE(FileExists(mgr.RcpPath(u"R4")));
    RuntimeRecipe rt;
    ASSERT_TRUE(rt.Read(ReadBytes(mgr.RcpPath(u"R3"))));
    // The second row of R3 is variable index 1. Type 2 is the code it gets from Speed's kind, and
    // its value is 8.
    EXPECT_EQ(rt.Vars[1].Name, u"Speed2");
    EXPECT_EQ(rt.Vars[1].Type, 2u);
    EXPECT_EQ(rt.Int(0, 1), 8);
    // The run is expected to leave at least one entry in Boxes.
    EXPECT_FALSE(Boxes.empty());
    EXPECT_EQ(mgr.ReplaceVar(u"Nowhere", u"X"), 0);
}

}  // namespace
