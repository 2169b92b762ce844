// The compiled dictionary: golden files byte for byte, and the runtime's reading of them.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "dict_fixture.h"
#include "nd/files.h"
#include "runtime_reader.h"

using namespace nd;
using fake::DictEnv;

namespace {

// Builds 200 UTF-16 code units: 126 'a', one emoji stored as a surrogate pair (units 126 and 127),
// then 72 'b'. The kept start text is capped at 127 units, and a cut there would split the pair,
// so the reader sees only the 126 'a'.
const UString kKept2 = UString(126, u'a') + u"\U0001F600" + UString(72, u'b');

// The fixture behind golden/vardb_variety.dat (see make_golden.py).
void AddVariety(DictEnv& env) {
    // Group "A" must exist so that 炉温 keeps its group after CompileBegin. "Gone", used by Orphan,
    // is never created.
    ASSERT_TRUE(env.groups->NewGroup(nullptr, u"A"));
    DictVar* v = env.Add(u"炉温", VarKind::Real, u"A");
    v->FValue = 20.5; v->FMin = -50; v->FMax = 150; v->FSensi = 0.1;
    v->Comment = u"温度"; v->SaveVP = VP_SaveValue; v->VarGrp = 3;
    v = env.Add(u"Count", VarKind::Int);
    v->Value = -7; v->Min = -100; v->Max = 1000; v->Sensi = 2;
    // A comment id with an empty Comment. The reader must get comment id 0 back, not the old text.
    v->CommentSID = 55;   // its comment was cleared since the last compilation
    v = env.Add(u"Pump", VarKind::Disc);
    v->Value = 1; v->SaveVP = VP_SaveProps | VP_LogEvents; v->Comment = u"泵";
    v = env.Add(u"Msg", VarKind::Str);
    v->StrValue = u"hello";
    v = env.Add(u"Kept", VarKind::Str);
    // The stale CommentSID 9 and SID_Value 77 must not reach the file. The reader sees text id 0
    // and the first kept block (index 0), with the 200 'k' cut to 127.
    v->StrValue = UString(200, u'k'); v->SaveVP = VP_SaveValue; v->CommentSID = 9; v->SID_Value = 77;
    v = env.Add(u"Kept2", VarKind::Str);
    v->StrValue = kKept2; v->SaveVP = VP_SaveValue | VP_SaveProps;
    v = env.Add(u"Msg2", VarKind::Str);
    v->StrValue = u"hello"; v->SaveVP = VP_SaveProps; v->Comment = u"说明";
    // A 31-character name, with the int extremes, checks that both survive the round trip
    // unchanged.
    v = env.Add(u"abcdefghijklmnopqrstuvwxyz01234", VarKind::Int);
    v->Value = INT_MAX; v->Min = INT_MIN;
    // Names a group that does not exist. CompileBegin moves it to no group and warns with varIndex
    // 25, the last of the 26 records.
    v = env.Add(u"Orphan", VarKind::Int, u"Gone");
    v->Value = 1; v->Max = 10; v->VarGrp = 4;
}

// One golden file and whether the AddVariety fixture is added on top of the system variables.
struct Golden {
    const char* name;
    bool variety;
};
// Makes gtest print the golden file's name for a failing parameter instead of raw bytes.
void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

class VarDbDatTest : public ::testing::TestWithParam<Golden> {};

TEST_P(VarDbDatTest, CompiledFileMatchesTheGoldenBytes) {
    DictEnv env;
    env.AddSystemVars();
    if (GetParam().variety) AddVariety(env);
    ASSERT_TRUE(env.dict->CompileBegin());
    // Set after CompileBegin, which resets every RefCNT to 0 (see the settling test), and before
    // CompileEnd writes the file.
    if (GetParam().variety) env.dict->FindItem(u"Count")->RefCNT = 12345;   // counted by later steps
    const std::string rt = env.dir.File("RunTime");
    // CompileEnd writes into this folder but does not create it. A missing folder is a compile
    // error (see WriteFailuresAreCompileErrors).
    std::filesystem::create_directory(rt);
    ASSERT_TRUE(env.dict->CompileEnd(rt));
    const auto got = fake::ReadFile(rt + "/VarDB.dat");
    const auto want = fake::ReadFile(fake::Golden(GetParam().name));
    ASSERT_EQ(got.size(), want.size());
    // Comparing byte by byte reports the first differing offset instead of a bare mismatch.
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "byte " << i;
    EXPECT_TRUE(FileExists(env.dir.File("VarDB.xml")));
    EXPECT_FALSE(env.dict->IsModified());
    EXPECT_EQ(env.msgs.all.front().text, u"数据词典管理器开始编译");
    EXPECT_EQ(env.msgs.all.back().text, u"数据词典管理器编译完成");
    // Level 3 messages are errors; a correct compile has none.
    EXPECT_EQ(env.msgs.Count(3), 0);
}

// The name generator turns the parameter into the readable suffixes "Variety" and "SystemOnly".
INSTANTIATE_TEST_SUITE_P(Files, VarDbDatTest,
                         ::testing::Values(Golden{"vardb_sysonly.dat", false}, Golden{"vardb_variety.dat", true}),
                         [](const auto& i) { return i.param.variety ? "Variety" : "SystemOnly"; });

TEST(VarDbDat, SystemOnlyFileIsAHeaderAndSeventeenRecords) {
    const auto f = fake::ReadFile(fake::Golden("vardb_sysonly.dat"));
    EXPECT_EQ(f.size(), 2304u);
    rt::VarDb db;
    // 0 means the load succeeded. The text lookup can return empty because system variables carry
    // no comment ids.
    ASSERT_EQ(rt::LoadVarDb(f, db, [](uint32_t) { return UString(); }), 0);
    EXPECT_EQ(db.version, 3000);
    ASSERT_EQ(db.vars.size(), 17u);
    for (size_t i = 0; i < 17; ++i) {
        EXPECT_EQ(db.vars[i].name, fake::kSysVars[i].name);
        EXPECT_EQ(db.vars[i].kind, uint16_t(fake::kSysVars[i].kind));
        EXPECT_EQ(db.vars[i].commentId, 0u);   // system variables get no texts
    }
}

TEST(VarDbDat, RuntimeReaderReadsTheVarietyBack) {
    DictEnv env;
    env.AddSystemVars();
    AddVariety(env);
    // CompileBegin registers the comments with env.lang in the same order as when the golden was
    // made, so the file's ids resolve through env.lang.Text.
    env.dict->CompileBegin();
    const auto f = fake::ReadFile(fake::Golden("vardb_variety.dat"));
    rt::VarDb db;
    ASSERT_EQ(rt::LoadVarDb(f, db, [&](uint32_t id) { return env.lang.Text(id); }), 0);
    // 17 system variables plus the 9 from AddVariety.
    ASSERT_EQ(db.vars.size(), 26u);
    // Looks a record up by name. A missing name fails the test but returns the first record, so
    // the checks that follow still have a valid reference.
    auto var = [&](const char16_t* name) -> const rt::Var& {
        for (const auto& v : db.vars)
            if (v.name == name) return v;
        ADD_FAILURE() << ToUtf8(name);
        return db.vars[0];
    };
    const rt::Var& temp = var(u"炉温");
    EXPECT_EQ(temp.kind, 3);
    EXPECT_EQ(temp.fValue, 20.5);
    EXPECT_EQ(temp.fMin, -50.0);
    EXPECT_EQ(temp.fMax, 150.0);
    // The deadband read back is the FSensi written by the fixture.
    EXPECT_EQ(temp.fDead, 0.1);
    EXPECT_EQ(env.lang.Text(temp.commentId), u"温度");
    EXPECT_EQ(temp.keepFlags, VP_SaveValue);
    const rt::Var& count = var(u"Count");
    EXPECT_EQ(count.iValue, -7);
    EXPECT_EQ(count.iMin, -100);
    EXPECT_EQ(count.iMax, 1000);
    EXPECT_EQ(count.iDead, 2);
    EXPECT_EQ(count.commentId, 0u);       // a cleared comment has no stale text
    EXPECT_EQ(var(u"Pump").dValue, 1);
    EXPECT_EQ(var(u"Msg").startText, u"hello");
    // Without VP_SaveValue no kept block is written, so keptIndex is -1.
    EXPECT_EQ(var(u"Msg").keptIndex, -1);
    EXPECT_EQ(var(u"Kept").startText, UString(127, u'k'));
    EXPECT_EQ(var(u"Kept").textId, 0u);
    EXPECT_EQ(var(u"Kept").keptIndex, 0);
    EXPECT_EQ(var(u"Kept2").startText, UString(126, u'a'));   // cut before the pair, not inside it
    // Flag 0x01 alone keeps no block: the reader takes the text id.
    EXPECT_EQ(var(u"Msg2").startText, u"hello");
    EXPECT_EQ(var(u"Msg2").keptIndex, -1);
    EXPECT_EQ(var(u"abcdefghijklmnopqrstuvwxyz01234").iValue, INT_MAX);
    EXPECT_EQ(var(u"abcdefghijklmnopqrstuvwxyz01234").iMin, INT_MIN);
    for (size_t i = 6; i < 10; ++i) EXPECT_EQ(db.vars[i].startText, u"") << i;   // system strings
}

TEST(VarDbDat, CompileSettlesGroupsAndReportsWhatItFixed) {
    DictEnv env;
    env.AddSystemVars();
    AddVariety(env);
    // Cleared first, so IsModified below proves that CompileBegin itself changed the dictionary by
    // moving Orphan out of its group.
    env.dict->SetModified(false);
    env.dict->CompileBegin();
    ASSERT_EQ(env.msgs.Count(2), 1);
    // Entry 0 is the start message, so the single warning is entry 1.
    const TCompileMsg& w = env.msgs.all[1];
    EXPECT_EQ(w.text, u"变量组不存在，自动改为无变量组");
    EXPECT_EQ(w.category, kCompileCatDict);
    EXPECT_EQ(w.varName, u"Orphan");
    EXPECT_EQ(w.groupName, u"Gone");
    EXPECT_EQ(w.varIndex, 25);
    const DictVar* o = env.dict->FindItem(u"Orphan");
    EXPECT_EQ(o->VarGrpName, u"");
    EXPECT_EQ(o->VarGrp, 0);
    EXPECT_EQ(env.dict->FindItem(u"炉温")->VarGrpName, u"A");
    EXPECT_TRUE(env.dict->IsModified());
    for (int i = 0; i < env.dict->GetCount(); ++i) {
        EXPECT_EQ(env.dict->GetItem(i)->RefCNT, 0);
        EXPECT_EQ(env.dict->GetItem(i)->UsageCount, -1);
    }
    // Registered once each, system comments left out.
    EXPECT_EQ(env.lang.texts, (std::vector<UString>{u"温度", u"泵", u"hello", u"说明"}));
}

TEST(VarDbDat, WriteFailuresAreCompileErrors) {
    DictEnv env;
    env.AddSystemVars();
    env.dict->CompileBegin();
    // The parent folder "missing" does not exist, so VarDB.dat cannot be written.
    EXPECT_FALSE(env.dict->CompileEnd(env.dir.File("missing/RunTime")));
    ASSERT_GE(env.msgs.Count(3), 1);
    EXPECT_EQ(env.msgs.all.back().text, u"数据词典管理器编译失败");
    bool named = false;
    // At least one error message must name the file that failed.
    for (const auto& m : env.msgs.all) named |= m.level == 3 && m.text.find(u"VarDB.dat") != UString::npos;
    EXPECT_TRUE(named);
}

}  // namespace
