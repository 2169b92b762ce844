/*
 * Tests the shell's project-name rules against FakeProject, which registers itself as all four
 * name sources for its lifetime and keeps its names in one set per item kind. Covered are the
 * display name of each kind code, the syntax errors GetNameError reports and the order in which
 * GetPrjNameKind asks the sources. Also covered are the dialogs and codes of CheckPrjName, the
 * digit-run counting of IncNameNumber and the first free name MakeUniqueName picks.
 */
#include "nd/shell/names.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "nd/ui/dialoghook.h"

namespace {

using nd::UString;
using nd::UStringView;
using nd::ui::DialogHook;
namespace sh = nd::shell;

// One project's names, kind by kind, answering for all four neighbours.
class FakeProject : public sh::IPictureNames, public sh::IDataNames, public sh::IUserDataNames,
                    public sh::IScriptNames {
 public:
    FakeProject() { sh::SetNameSources({this, this, this, this}); }
    // Clearing the sources on destruction means no later test is left with a pointer to a dead
    // project.
    ~FakeProject() override { sh::SetNameSources({}); }
    void Add(int kind, UString name) { names_[kind].insert(std::move(name)); }

    int ObjNameExists(UStringView n) const override { return Has(sh::kItemElement, n) ? 9 : 0; }
    bool PictureExists(UStringView n) const override { return Has(sh::kItemPicture, n); }
    // Records each name it is asked about, so CheckPrjName's test can show which names reached the
    // element check.
    int CheckObjNameUnique(UStringView n) override {
        checkedElements.emplace_back(n);
        return ObjNameExists(n);
    }
    // Hits return index 0 for var groups and users, so callers must compare with -1 rather than
    // test for nonzero.
    int AlarmGroupIndexOf(UStringView n) const override { return Has(sh::kItemAlarmGroup, n) ? 1 : -1; }
    int VarGroupIndexOf(UStringView n) const override { return Has(sh::kItemVarGroup, n) ? 0 : -1; }
    bool DictVariableExists(UStringView n) const override { return Has(sh::kItemDictVariable, n); }
    int FindGroupId(UStringView n) const override { return Has(sh::kItemSecurityGroup, n) ? 1 : -1; }
    int FindUserId(UStringView n) const override { return Has(sh::kItemUser, n) ? 0 : -1; }
    bool DataRecordExists(UStringView n) const override { return Has(sh::kItemDataRecord, n); }
    bool RecipeExists(UStringView n) const override { return Has(sh::kItemRecipe, n); }
    bool NonLinearTableExists(UStringView n) const override { return Has(sh::kItemNonLinearTable, n); }
    bool AppScriptExists(UStringView n) const override { return Has(sh::kItemSystemScript, n); }

    std::vector<UString> checkedElements;

 private:
    // Lookup is an exact set match, so case matters: "tom" is free while "Tom" is a user.
    bool Has(int kind, UStringView n) const {
        auto it = names_.find(kind);
        return it != names_.end() && it->second.count(UString(n)) > 0;
    }
    std::map<int, std::set<UString>> names_;
};

// Codes from 0x8001 to 0x800F that are checked have names; the neighbours 0x8000 and 0x8010, and
// 0, give an empty string.
TEST(ItemKinds, DisplayNames) {
    EXPECT_EQ(sh::ItemKindName(0x8000), u"");
    EXPECT_EQ(sh::ItemKindName(0x8001), u"画面");
    EXPECT_EQ(sh::ItemKindName(0x800A), u"用户或安全组");
    EXPECT_EQ(sh::ItemKindName(0x800F), u"元件");
    EXPECT_EQ(sh::ItemKindName(0x8010), u"");
    EXPECT_EQ(sh::ItemKindName(0), u"");
}

struct NameErrorCase {
    const char16_t* name;
    const char16_t* error;
};

class NameErrors : public ::testing::TestWithParam<NameErrorCase> {};

TEST_P(NameErrors, Form) { EXPECT_EQ(sh::GetNameError(GetParam().name), GetParam().error); }

// An empty expected error means the name is accepted. Surrounding spaces are trimmed before the
// checks, so "   " counts as empty. Control and separator characters are named by their U+ code
// instead of themselves.
INSTANTIATE_TEST_SUITE_P(Names, NameErrors, ::testing::Values(
    NameErrorCase{u"  Tank1  ", u""},
    NameErrorCase{u"Tank_1\\a", u""},
    NameErrorCase{u"画面1", u""},
    NameErrorCase{u"", u"名称不可为空！"},
    NameErrorCase{u"   ", u"名称不可为空！"},
    NameErrorCase{u"Tank 1", u"名称不可含有特殊字符\" \""},
    NameErrorCase{u"1Tank", u"名称不可用数字开头！"},
    NameErrorCase{u"Tank，1", u"名称不可含有特殊字符\"，\""},
    NameErrorCase{u"a.b-c", u"名称不可含有特殊字符\".\""},  // the first forbidden one is named
    NameErrorCase{u"Pump%d", u"名称不可含有特殊字符\"%\""},
    NameErrorCase{u"泵【1】", u"名称不可含有特殊字符\"【\""},
    NameErrorCase{u"Tank\t1", u"名称不可含有特殊字符\"U+0009\""},
    NameErrorCase{u"Tank\n", u"名称不可含有特殊字符\"U+000A\""},
    NameErrorCase{u"\rTank", u"名称不可含有特殊字符\"U+000D\""},
    NameErrorCase{u"Ta\u007Fnk", u"名称不可含有特殊字符\"U+007F\""},
    NameErrorCase{u"Ta\u2028nk", u"名称不可含有特殊字符\"U+2028\""},
    NameErrorCase{u"Ta\u2029nk", u"名称不可含有特殊字符\"U+2029\""}));

// "Main" is both a picture and a var group and comes back as picture 0x8001, so pictures are asked
// first; an empty name gives -1 and an unknown one 0.
TEST(PrjNameKind, LookupOrderDecides) {
    FakeProject prj;
    const struct { int kind; const char16_t* name; } items[] = {
        {sh::kItemElement, u"Btn1"},       {sh::kItemAlarmGroup, u"AG"},     {sh::kItemPicture, u"Main"},
        {sh::kItemVarGroup, u"Main"},      {sh::kItemVarGroup, u"VG"},       {sh::kItemDictVariable, u"Level"},
        {sh::kItemSecurityGroup, u"Ops"},  {sh::kItemUser, u"Tom"},          {sh::kItemDataRecord, u"Log1"},
        {sh::kItemRecipe, u"R1"},          {sh::kItemNonLinearTable, u"T1"}, {sh::kItemSystemScript, u"S1"},
    };
    for (const auto& i : items) prj.Add(i.kind, i.name);
    const struct { const char16_t* name; int kind; } cases[] = {
        {u"", -1},           {u"Free", 0},        {u"Btn1", 0x800F}, {u"AG", 0x8008}, {u"Main", 0x8001},
        {u"VG", 0x8004},     {u"Level", 0x800E},  {u"Ops", 0x800D},  {u"Tom", 0x800C}, {u"Log1", 0x8006},
        {u"R1", 0x8003},     {u"T1", 0x8005},     {u"S1", 0x8002},   {u"tom", 0},  // names are exact
    };
    for (const auto& c : cases) EXPECT_EQ(sh::GetPrjNameKind(c.name), c.kind) << nd::ToUtf8(c.name);
}

TEST(PrjNameKind, NoProjectMeansEveryNameIsFree) {
    sh::SetNameSources({});
    EXPECT_EQ(sh::GetPrjNameKind(u"Main"), 0);
    EXPECT_EQ(sh::MakeUniqueName(u"画面"), u"画面");
}

// A clash shows a warning and returns the kind code, and a syntax error shows that error and
// returns 1. An element clash returns 0x800F without a dialog, so two queued answers cover all
// four calls.
TEST(CheckPrjName, MessagesAndResults) {
    FakeProject prj;
    prj.Add(sh::kItemUser, u"Tom");
    prj.Add(sh::kItemElement, u"Btn1");
    DialogHook hook;
    hook.Answer(DialogHook::Click(u"确定"));
    hook.Answer(DialogHook::Click(u"确定"));
    EXPECT_EQ(sh::CheckPrjName(u"Tom"), 0x800C);
    EXPECT_EQ(sh::CheckPrjName(u"1x"), 1);
    EXPECT_EQ(sh::CheckPrjName(u"Btn1"), 0x800F);  // the picture editor shows its own message
    EXPECT_EQ(sh::CheckPrjName(u"Fresh"), 0);
    ASSERT_EQ(hook.Shown().size(), 2u);
    EXPECT_EQ(hook.Shown()[0].caption, u"警告");
    EXPECT_EQ(hook.Shown()[0].text, u"已有一个用户名称为\"Tom\",不可重名！");
    EXPECT_EQ(hook.Shown()[1].text, u"名称不可用数字开头！");
    EXPECT_EQ(prj.checkedElements, std::vector<UString>{u"Btn1"});
}

// Only the last digit run is counted and written back without leading zeros, so "a1b2" becomes
// "a1b3" and "pic007" becomes "pic8". A name with no digits gets 1 appended, and runs past 32 bits
// still count.
TEST(IncNameNumber, Series) {
    const struct { const char16_t* in; const char16_t* out; } cases[] = {
        {u"画面", u"画面1"},     {u"Pump9", u"Pump10"},  {u"a9b", u"a10b"},    {u"pic007", u"pic8"},
        {u"x0", u"x1"},          {u"x000", u"x1"},       {u"", u"1"},          {u"12ab", u"13ab"},
        {u"a1b2", u"a1b3"},      {u"99", u"100"},
        {u"Tag4294967295", u"Tag4294967296"},             // past 32 bits: counted as text
        {u"T99999999999999999999", u"T100000000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(sh::IncNameNumber(c.in), c.out) << nd::ToUtf8(c.in);
}

// Trace: 画面, 画面1 and 画面2 are pictures and 画面3 is a var group, so the series runs past all of them
// to 画面4; a free base name is returned as is.
TEST(MakeUniqueName, FirstFreeNameOfTheSeries) {
    FakeProject prj;
    for (const char16_t* n : {u"画面", u"画面1", u"画面2"}) prj.Add(sh::kItemPicture, n);
    prj.Add(sh::kItemVarGroup, u"画面3");  // every kind counts
    EXPECT_EQ(sh::MakeUniqueName(u"画面"), u"画面4");
    EXPECT_EQ(sh::MakeUniqueName(u"报警组"), u"报警组");
}

}  // namespace
