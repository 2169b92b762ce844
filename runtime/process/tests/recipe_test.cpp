// Recipes over compiled tables written here from the table layout the editor compiles.
#include <gtest/gtest.h>

#include "nd/bytes.h"
#include "nd/files.h"
#include "nd/process/AppScriptStores.h"
#include "nd/process/Recipe.h"
#include "script_fixture.h"

namespace {

using namespace nd::rt;
using nd::UString;

struct RcpVar {
    UString name;
    // ValueSize gives each type its size in a record: 256 bytes for a string, 8 for a real, 4 for
    // the others.
    uint32_t type;  // 1 discrete, 2 integer, 3 real, 4 string
};
struct RcpItem {
    UString name;
    std::vector<double> numbers;  // per non-string variable, in order
    std::vector<UString> texts;   // per string variable, in order
};

size_t ValueSize(uint32_t type) { return type == 4 ? 256 : type == 3 ? 8 : 4; }

// Layout: the 4 bytes "RCP" with its terminator, variable count, then per variable a 64-byte
// UTF-16 name and its type, then item count and record size. Each record holds a 256-byte name and
// the values in variable order. sizeDelta offsets only the stated record size, not what is
// written.
std::vector<uint8_t> WriteRcp(const std::vector<RcpVar>& vars, const std::vector<RcpItem>& items, int32_t sizeDelta = 0) {
    nd::ByteWriter w;
    w.Bytes("RCP", 4);
    w.I32(int32_t(vars.size()));
    // Starts at 256 for the item name. With I, R, S, D this gives 256+4+8+256+4 = 528, which
    // equals kRec.
    int32_t size = 256;
    for (const RcpVar& v : vars) {
        const size_t at = w.size();
        w.Utf16(v.name, false);
        w.Zeros(64 - (w.size() - at));
        w.U32(v.type);
        size += int32_t(ValueSize(v.type));
    }
    w.I32(int32_t(items.size()));
    w.I32(size + sizeDelta);
    for (const RcpItem& it : items) {
        size_t at = w.size();
        w.Utf16(it.name, false);
        w.Zeros(256 - (w.size() - at));
        size_t n = 0, t = 0;
        for (const RcpVar& v : vars) {
            if (v.type == 4) {
                at = w.size();
                // Strings are cut to 127 units so their zero padding fits the 256 bytes.
                w.Utf16(it.texts[t++].substr(0, 127), false);
                w.Zeros(256 - (w.size() - at));
            } else if (v.type == 3) {
                w.F64(it.numbers[n++]);
            } else {
                w.I32(int32_t(it.numbers[n++]));
            }
        }
    }
    return w.take();
}

struct Recipes : rtp::ScriptDb {
    std::unique_ptr<CRecipe> rcp;
    const std::vector<RcpVar> vars{{u"I", 2}, {u"R", 3}, {u"S", 4}, {u"D", 1}};
    std::string Dir() const { return p.Dir().Path() + "/"; }
    void Write(const char* name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(nd::WriteWholeFile(Dir() + name, bytes));
    }
    std::vector<uint8_t> File(const char* name) {
        std::vector<uint8_t> b;
        EXPECT_TRUE(nd::ReadWholeFile(Dir() + name, b));
        return b;
    }
    void SetUp() override {
        rtp::ScriptDb::SetUp();
        // Log lines are sent to host, where Logged finds them.
        rcp = std::make_unique<CRecipe>(db(), Dir(), [this](const UString& t, int lv) { host.Log(t, lv); });
    }
    // 8 for magic and count, 68 per variable for four variables, 8 for item count and record size:
    // 288 bytes.
    static constexpr size_t kHead = 8 + 68 * 4 + 8;
    static constexpr size_t kRec = 256 + 4 + 8 + 256 + 4;
};

TEST_F(Recipes, ItemsLoadAndSaveTheVariablesWithTheLeastBytesWritten) {
    Write("Mix.RCP", WriteRcp(vars, {{u"Light", {1, 2.5, 1}, {u"l"}}, {u"Dark", {7, 9.25, 0}, {u"d"}}}));
    // The table name is trimmed, and both it and the item name are matched without case. The call
    // is expected to return 1 and load Dark: I 7, R 9.25, S d, D 0.
    EXPECT_EQ(rcp->LoadItem(u" mix ", u"DARK"), 1);
    EXPECT_EQ(db().GetIntAttr(I, 3), 7);
    EXPECT_EQ(db().GetRealAttr(R, 3), 9.25);
    EXPECT_EQ(db().GetStringAttr(S, 3), u"d");
    EXPECT_EQ(db().GetBoolAttr(D, 3), 0);

    const std::vector<uint8_t> before = File("Mix.RCP");
    db().SetIntValue(I, 3, 42, 0);
    db().SetStringValue(S, 3, std::u16string(127, u'x').c_str(), 0);
    EXPECT_EQ(rcp->SaveItem(u"MIX.rcp", u"light"), 0);
    const std::vector<uint8_t> after = File("Mix.RCP");
    ASSERT_EQ(after.size(), before.size());
    // The first item starts at 288. Its values run from 544 (I) to 816, the end of its 528-byte
    // record, and only those bytes may change.
    const size_t from = kHead + 256, to = kHead + kRec;  // the first item's values
    for (size_t i = 0; i < after.size(); ++i) {
        if (i < from || i >= to) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
    }
    int32_t saved;
    std::memcpy(&saved, after.data() + from, 4);
    EXPECT_EQ(saved, 42);
    EXPECT_EQ(rcp->Reads(), 1);  // one read whatever the name's case and extension

    EXPECT_EQ(rcp->LoadItem(u"Mix", u"None"), 0);
    EXPECT_TRUE(Logged("加载配方失败，配方文件\"Mix\"中无\"None\"配方项！"));
    EXPECT_EQ(rcp->SaveItem(u"Mix", u"None"), 0);
    EXPECT_TRUE(Logged("保存配方失败"));
    EXPECT_EQ(rcp->DeleteItem(u"Mix", u"None"), 0);
    EXPECT_TRUE(Logged("删除配方失败"));
}

TEST_F(Recipes, DeleteAndInsertRewriteTheItemPart) {
    const std::vector<uint8_t> one = WriteRcp(vars, {{u"Only", {1, 2, 1}, {u"o"}}});
    Write("One.rcp", one);
    EXPECT_EQ(rcp->DeleteItem(u"One", u"only"), 0);
    // A deleted last item leaves only the header. Its item count is the first of the header's last
    // eight bytes, 1 before the delete.
    std::vector<uint8_t> empty(one.begin(), one.begin() + long(kHead));
    empty[kHead - 8] = 0;  // item count 0, record size and header intact
    EXPECT_EQ(File("One.rcp"), empty);

    Write("Two.rcp", WriteRcp(vars, {{u"A", {1, 1, 1}, {u"a"}}, {u"B", {2, 2, 0}, {u"b"}}}));
    db().SetIntValue(I, 3, 5, 0);
    db().SetRealValue(R, 3, 0.5, 0);
    db().SetStringValue(S, 3, u"new", 0);
    db().SetDiscreteValue(D, 3, 1, 0);
    // The new item takes the current I 5, R 0.5, S new and D 1, and its name is trimmed.
    rcp->InsertItem(u"Two", u"  New ", u"nowhere");  // an unknown item: at the end
    const std::vector<uint8_t> expect =
        WriteRcp(vars, {{u"A", {1, 1, 1}, {u"a"}}, {u"B", {2, 2, 0}, {u"b"}}, {u"New", {5, 0.5, 1}, {u"new"}}});
    EXPECT_EQ(File("Two.rcp"), expect);
    rcp->InsertItem(u"Two", u"b", u"A");  // a name already there
    EXPECT_EQ(File("Two.rcp"), expect);
    // Inserting before a, matched as A, puts First at the front.
    rcp->InsertItem(u"Two", u"First", u"a");
    EXPECT_EQ(rcp->Head()->names, (std::vector<UString>{u"First", u"A", u"B", u"New"}));
}

TEST_F(Recipes, NamesStepAndTheDialogChooses) {
    Write("Steps.rcp", WriteRcp(vars, {{u"A", {0, 0, 0}, {u""}}, {u"B", {0, 0, 0}, {u""}}, {u"C", {0, 0, 0}, {u""}}}));
    const struct {
        bool next;
        const char16_t* from;
        const char16_t* to;
    } steps[] = {
        {true, u"", u"A"}, {true, u"a", u"B"}, {true, u"C", u"C"}, {true, u"zz", u"A"},
        {false, u"", u"C"}, {false, u"B", u"A"}, {false, u"A", u"A"},
    };
    for (const auto& s : steps) {
        UString name = s.from;
        EXPECT_EQ(s.next ? rcp->NextItemName(u"Steps", name) : rcp->PrevItemName(u"Steps", name), 1);
        EXPECT_EQ(name, s.to) << nd::ToUtf8(s.from);
    }
    std::vector<UString> shown;
    rcp->SetSelector([&](const std::vector<UString>& names, const UString&, UString& out) {
        shown = names;
        out = u"B";
        return true;
    });
    UString chosen;
    EXPECT_EQ(rcp->SelectItemName(u"Steps", chosen, u"Pick"), 1);
    EXPECT_EQ(chosen, u"B");
    // A missing table returns 0 and clears the chosen name.
    EXPECT_EQ(rcp->SelectItemName(u"Missing", chosen, u"Pick"), 0);
    EXPECT_EQ(chosen, u"");
}

TEST_F(Recipes, TablesThatCannotBeTakenAreRefused) {
    const std::vector<RcpItem> items{{u"A", {1, 2, 1}, {u"a"}}};
    Write("Good.rcp", WriteRcp(vars, items));
    Write("Size.rcp", WriteRcp(vars, items, 8));      // a record size other than the variables'
    Write("Small.rcp", WriteRcp(vars, items, -8));
    // Nope is not a dictionary variable, so the table is refused.
    Write("Unknown.rcp", WriteRcp({{u"Nope", 2}}, {{u"A", {1}, {}}}));
    std::vector<uint8_t> cut = WriteRcp(vars, items);
    cut.resize(cut.size() - 1);
    Write("Cut.rcp", cut);
    ASSERT_TRUE(nd::WriteWholeFile(p.Dir().Path() + "/../t3_outside.rcp", WriteRcp(vars, items)));
    const struct {
        const char16_t* name;
        int open;
    } cases[] = {
        {u"Good", 1}, {u"Size", 0}, {u"Small", 0}, {u"Unknown", 0}, {u"Cut", 0}, {u"Absent", 0},
        {u"../t3_outside", 0}, {u"..\\t3_outside.rcp", 0}, {u"sub/Good.rcp", 0},
    };
    for (const auto& c : cases) {
        host.logs.clear();
        EXPECT_EQ(rcp->OpenTable(c.name), c.open) << nd::ToUtf8(c.name);
        // A table that cannot be taken is logged with its name, never silently.
        EXPECT_EQ(Logged("打开配方文件失败！"), c.open == 0) << nd::ToUtf8(c.name);
    }
    EXPECT_EQ(RecipeFileName(u"/etc/passwd"), u"");
    EXPECT_EQ(RecipeFileName(u" a "), u"a.rcp");
    std::remove((p.Dir().Path() + "/../t3_outside.rcp").c_str());
}

TEST_F(Recipes, AWriteThatFailsIsLoggedWithTheTable) {
    Write("Gone.rcp", WriteRcp(vars, {{u"A", {1, 2, 1}, {u"a"}}}));
    ASSERT_EQ(rcp->OpenTable(u"Gone"), 1);
    // The test expects both SaveItem and InsertItem to log the failed write naming Gone.rcp.
    std::remove((Dir() + "Gone.rcp").c_str());  // the kept table can no longer be written
    for (const auto& save : {+[](CRecipe& r) { r.SaveItem(u"Gone", u"A"); },
                             +[](CRecipe& r) { r.InsertItem(u"Gone", u"B", u""); }}) {
        host.logs.clear();
        save(*rcp);
        EXPECT_TRUE(Logged("保存配方文件失败！Gone.rcp"));
    }
}

TEST_F(Recipes, ScriptsReachTheTablesThroughTheRuntimeHost) {
    Write("Mix.rcp", WriteRcp(vars, {{u"A", {3, 0, 0}, {u"x"}}, {u"B", {4, 0, 0}, {u"y"}}}));
    RuntimeScriptHost rh;
    rh.recipes = rcp.get();
    SetScriptEnv(&db(), &rh);
    // RecipeLoad("Mix", "B") loads I 4 and S y and returns 1 into D. Next from A then gives B,
    // which overwrites S.
    Run(u"D = RecipeLoad(\"Mix\", \"B\"); string n = \"A\"; RecipeGetNextName(\"Mix\", n); S = n;");
    EXPECT_EQ(db().GetIntAttr(I, 3), 4);
    EXPECT_EQ(db().GetBoolAttr(D, 3), 1);
    EXPECT_EQ(db().GetStringAttr(S, 3), u"B");
}

}  // namespace
