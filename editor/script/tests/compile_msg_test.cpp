/*
 * Tests how compile messages are turned into text and how the compile manager stores, filters,
 * counts and saves. Two fakes stand in for the outside world. FakeOutput records each line, info
 * text, clear and keep-alive call the manager sends. FakeSettings stands in for the settings file
 * as a map keyed by section and key. A manager gets its output through SetOutput before messages
 * are added. The usage tests also give it the test dictionary, so that posted variable usages
 * raise reference counts.
 */
#include "nd/script/compile_msg.h"

#include <gtest/gtest.h>

#include <map>

#include "test_dict.h"

namespace nd::script {
namespace {

// Each line keeps a pointer to the message it was made from. The tests dereference that pointer
// after AddMsg returns, so they rely on the manager keeping the message alive. Clear empties the
// lines but leaves the infos.
struct FakeOutput final : CompileOutput {
    std::vector<std::pair<UString, const TCompileMsg*>> lines;
    std::vector<UString> infos;
    int clears = 0;
    int pumps = 0;
    void AppendLine(const UString& line, const TCompileMsg* msg) override { lines.emplace_back(line, msg); }
    void ShowInfo(const UString& text) override { infos.push_back(text); }
    void Clear() override {
        ++clears;
        lines.clear();
    }
    void KeepAlive() override { ++pumps; }
};

// ReadString returns the given default whenever the section and key pair was never written. Flush
// only counts calls, so tests can check that saving flushes exactly once.
struct FakeSettings final : CompileSettings {
    std::map<std::pair<UString, UString>, UString> values;
    int flushes = 0;
    UString ReadString(UStringView section, UStringView key, UStringView def) override {
        auto it = values.find({UString(section), UString(key)});
        return it == values.end() ? UString(def) : it->second;
    }
    void WriteString(UStringView section, UStringView key, UStringView value) override {
        values[{UString(section), UString(key)}] = UString(value);
    }
    void Flush() override { ++flushes; }
};

// Builds a message with the five given fields; Ref, Sub and any other fields keep the defaults a
// new record has.
TCompileMsg Msg(int32_t level, int32_t category, const char16_t* owner, const char16_t* detail, const char16_t* text) {
    TCompileMsg m;
    m.Level = level;
    m.Category = category;
    m.Owner = owner;
    m.Detail = detail;
    m.Text = text;
    return m;
}

// Each row gives the expected line. It starts with the tag and level name from Level, then the
// category name in parentheses, then owner and detail, each followed by ": " only when non-empty,
// then the text. Levels 3 and 4 share the [E] tag. An empty text still leaves the trailing ": "
// after the category.
TEST(CompileMsgLine, TagLevelCategoryOwnerDetailText) {
    struct Row {
        TCompileMsg msg;
        const char16_t* line;
    };
    const Row rows[] = {
        {Msg(0, 1, u"COM1", u"", u"t"), u"[D]调试信息: (设备管理器): COM1: t"},
        {Msg(1, 0, u"", u"", u"开始编译"), u"[I]提示: (工程编译器): 开始编译"},
        {Msg(2, 2, u"", u"ID=3", u"t"), u"[W]警告: (数据词典): ID=3: t"},
        {Msg(3, 9, u"脚本1", u"", u"t"), u"[E]错误: (系统脚本): 脚本1: t"},
        {Msg(4, 4, u"画面1", u"矩形", u"表达式错误"), u"[E]严重错误: (画面管理器): 画面1: 矩形: 表达式错误"},
        {Msg(5, 3, u"(IO变量)", u"", u"t"), u"[S]系统信息: (IO变量): (IO变量): t"},
        {Msg(5, 5, u"", u"", u""), u"[S]系统信息: (多语言管理器): "},
        {Msg(5, 6, u"", u"", u"t"), u"[S]系统信息: (位图管理器): t"},
        {Msg(5, 7, u"", u"", u"t"), u"[S]系统信息: (数据记录): t"},
        {Msg(5, 8, u"", u"", u"t"), u"[S]系统信息: (配方): t"},
    };
    // The failing row is printed as UTF-8, so the Chinese labels stay readable.
    for (const Row& r : rows) EXPECT_EQ(CompileMsgLine(r.msg), r.line) << ToUtf8(r.line);
}

TEST(CompileMsg, NewRecordsHaveTheirDefaults) {
    const TCompileMsg m;
    EXPECT_EQ(m.Level, 5);
    EXPECT_EQ(m.Category, 0);
    EXPECT_EQ(m.Ref, 0);
    const TVarUsageMsg u;
    EXPECT_EQ(u.Kind, 1);
    EXPECT_EQ(VarUsageKindName(5), u"系统脚本");
    EXPECT_EQ(CompileLevelName(6), u"");
    EXPECT_EQ(CompileCategoryName(-1), u"");
}

// One message of each level 0 to 5 is added. A level is shown when it is at least 3 minus iLevel,
// so iLevel 0 shows 3 to 5 and iLevel 3 shows all six. Storage and counts ignore the filter: six
// messages, two errors (levels 3 and 4) and one warning (level 2).
TEST(CompileMgr, LevelFilterShowsByILevelAndCountsAll) {
    struct Row {
        int32_t iLevel;
        std::vector<int32_t> shown;
    };
    const Row rows[] = {
        {0, {3, 4, 5}},
        {1, {2, 3, 4, 5}},
        {2, {1, 2, 3, 4, 5}},
        {3, {0, 1, 2, 3, 4, 5}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.iLevel);
        FakeOutput out;
        TCompileMgr mgr;
        mgr.SetOutput(&out);
        mgr.Options().iLevel = r.iLevel;
        for (int32_t level = 0; level <= 5; ++level) mgr.AddMsg(Msg(level, 0, u"", u"", u"t"));
        std::vector<int32_t> shown;
        for (const auto& [line, msg] : out.lines) {
            shown.push_back(msg->Level);
            EXPECT_EQ(line, CompileMsgLine(*msg));
        }
        EXPECT_EQ(shown, r.shown);
        ASSERT_EQ(out.infos.size(), r.shown.size());
        // The last info is the level 5, category 0 message, so it reads as its line with the
        // leading tag removed.
        EXPECT_EQ(out.infos.back(), u"系统信息: (工程编译器): t") << "the label shows the line without its tag";
        EXPECT_EQ(mgr.Messages().size(), 6u);
        EXPECT_EQ(mgr.ErrorCount(), 2);
        EXPECT_EQ(mgr.WarningCount(), 1);
    }
}

// The second AddMsg gets the same object after its text has changed. The first stored line still
// reads "first", so each add stores a separate copy.
TEST(CompileMgr, KeepsItsOwnCopyOfEachMessage) {
    FakeOutput out;
    TCompileMgr mgr;
    mgr.SetOutput(&out);
    TCompileMsg m = Msg(3, 4, u"画面1", u"", u"first");
    mgr.AddMsg(m);
    m.Text = u"second";
    mgr.AddMsg(m);
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_EQ(out.lines[0].second->Text, u"first");
    EXPECT_EQ(out.lines[1].second->Text, u"second");

    // Clearing also tells the output to clear once and resets the error count.
    mgr.ClearMessages();
    EXPECT_EQ(out.clears, 1);
    EXPECT_TRUE(mgr.Messages().empty());
    EXPECT_EQ(mgr.ErrorCount(), 0);
    mgr.KeepAlive();
    EXPECT_EQ(out.pumps, 1);
}

// After ResetObjectId the counter runs again from 1, whatever was handed out before.
TEST(CompileMgr, ObjectIdsStartAtOneAfterReset) {
    TCompileMgr mgr;
    mgr.NextObjectId();
    mgr.ResetObjectId();
    EXPECT_EQ(mgr.NextObjectId(), 1);
    EXPECT_EQ(mgr.NextObjectId(), 2);
}

// Missing keys give the defaults: iLevel 2, GenVarRefInfo true and MaxError 50. "0" reads as false
// and any other number as true, e.g. "5". Text that is not a number, such as "many" or an empty
// value, falls back to the default.
TEST(CompileMgr, OptionsFromAndToTheSettingsFile) {
    struct Row {
        std::map<UString, UString> keys;
        int32_t iLevel;
        bool genRef;
        int32_t maxError;
    };
    const Row rows[] = {
        {{}, 2, true, 50},
        {{{u"iLevel", u"0"}, {u"GenVarRefInfo", u"0"}, {u"MaxError", u"7"}}, 0, false, 7},
        {{{u"iLevel", u"3"}, {u"GenVarRefInfo", u"5"}}, 3, true, 50},
        {{{u"iLevel", u"many"}, {u"MaxError", u""}}, 2, true, 50},
    };
    for (const Row& r : rows) {
        FakeSettings ini;
        for (const auto& [k, v] : r.keys) ini.values[{u"Compiler", k}] = v;
        TCompileMgr mgr;
        mgr.LoadOptions(ini);
        EXPECT_EQ(mgr.Options().iLevel, r.iLevel);
        EXPECT_EQ(mgr.Options().GenVarRefInfo, r.genRef);
        EXPECT_EQ(mgr.Options().MaxError, r.maxError);
    }
    FakeSettings ini;
    FakeOutput out;
    TCompileMgr mgr;
    mgr.SetOutput(&out);
    // The options are assigned in this order: iLevel, GenVarRefInfo, MaxError, then two strings.
    mgr.Options() = {1, false, 9, u"", u""};
    mgr.AddMsg(Msg(3, 0, u"", u"", u"t"));
    // Saving writes the three keys under Compiler and flushes once. The check below shows that it
    // also leaves the manager with no messages.
    mgr.SaveOptions(ini);
    EXPECT_TRUE(mgr.Messages().empty());
    EXPECT_EQ(ini.flushes, 1);
    EXPECT_EQ(ini.ReadString(u"Compiler", u"iLevel", u""), u"1");
    EXPECT_EQ(ini.ReadString(u"Compiler", u"GenVarRefInfo", u""), u"0");
    EXPECT_EQ(ini.ReadString(u"Compiler", u"MaxError", u""), u"9");
}

// chk_ is built from dict_ and funcs_, so those two must stay declared above it; members are
// initialised in declaration order.
class UsageFixture : public ::testing::Test {
protected:
    testing::TestDict dict_;
    TRuntimeFuncMgr funcs_ = testing::TestCatalogue();
    TExpChk chk_{&dict_, &funcs_};
    TCompileMgr mgr_;
    void SetUp() override { mgr_.SetDictionary(&dict_); }
};

// For both settings of GenVarRefInfo, 12000 posts of variable 1 raise its count only up to 9999.
// Usage records are kept only while generation is on.
TEST_F(UsageFixture, RefCountStopsAt9999AndCountsWithoutRecords) {
    for (bool gen : {true, false}) {
        SCOPED_TRACE(gen);
        mgr_.ClearMessages();
        dict_.SetRefCount(1, 0);
        mgr_.Options().GenVarRefInfo = gen;
        TVarUsageMsg u;
        u.Var = 1;
        for (int i = 0; i < 12000; ++i) mgr_.PostVarUsage(u);
        EXPECT_EQ(dict_.RefCount(1), 9999);
        EXPECT_EQ(mgr_.Usages().size(), gen ? 12000u : 0u);
    }
    TVarUsageMsg none;  // no variable: stored, nothing counted
    mgr_.PostVarUsage(none);
}

// Three usages come out, for n, a and s, in order of first appearance. t is a local, $_LV is not a
// dictionary variable, and the quoted "n" is a literal. n appears twice and as n.MaxValue, yet its
// count ends at 1. Every record carries the owner, detail, Ref and Sub taken from the caller's
// location.
TEST_F(UsageFixture, ScriptUsagePostsEachDistinctVariableWithTheCallersLocation) {
    TCompileMsg where = Msg(3, 9, u"脚本1", u"控制表达式", u"");
    where.Ref = 4;
    where.Sub = 2;
    TVarUsageMsg rec;
    rec.Kind = vukSystemScript;
    rec.TakeLocation(where);
    mgr_.PostScriptVarUsage(chk_, u"long t; t = n + n.MaxValue + a + $_LV; s = \"n\";", rec);
    ASSERT_EQ(mgr_.Usages().size(), 3u);
    const int expected[] = {dict_.IndexOfName(u"n"), dict_.IndexOfName(u"a"), dict_.IndexOfName(u"s")};
    for (size_t i = 0; i < 3; ++i) {
        const TVarUsageMsg& u = mgr_.Usages()[i];
        EXPECT_EQ(u.Var, expected[i]);
        EXPECT_EQ(u.Kind, vukSystemScript);
        EXPECT_EQ(u.Owner, u"脚本1");
        EXPECT_EQ(u.Detail, u"控制表达式");
        EXPECT_EQ(u.Ref, 4);
        EXPECT_EQ(u.Sub, 2);
        EXPECT_EQ(dict_.RefCount(u.Var), 1);
    }
    // An empty script posts nothing.
    mgr_.PostScriptVarUsage(chk_, u"", rec);
    EXPECT_EQ(mgr_.Usages().size(), 3u);
}

// The first message goes nowhere because no manager is current yet. Once one is set, PostVarUsage
// and u.Post each add a record for variable 0, which is why its count is 2, and the script adds
// one for a. The global checker's dictionary and the current manager are reset, so later tests
// start without them. The last Post then adds nothing.
TEST_F(UsageFixture, FreeFunctionsPostToTheOpenProjectsManager) {
    AddCompileMsg(Msg(3, 0, u"", u"", u"nobody listens"));
    SetCurrentCompileMgr(&mgr_);
    AddCompileMsg(Msg(3, 0, u"", u"", u"t"));
    TVarUsageMsg u;
    u.Var = 0;
    PostVarUsage(u);
    u.Post();
    GlobalExpChk().SetDictionary(&dict_);
    PostScriptVarUsage(u"a = 1;", u);
    GlobalExpChk().SetDictionary(nullptr);
    SetCurrentCompileMgr(nullptr);
    u.Post();
    EXPECT_EQ(mgr_.Messages().size(), 1u);
    ASSERT_EQ(mgr_.Usages().size(), 3u);
    EXPECT_EQ(mgr_.Usages()[2].Var, dict_.IndexOfName(u"a"));
    EXPECT_EQ(dict_.RefCount(0), 2);
}

}  // namespace
}  // namespace nd::script
