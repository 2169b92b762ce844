// The reference tree's texts, nesting and totals, and where each jump leads.
#include <gtest/gtest.h>

#include "nd/script/run/var_ref_tree.h"

namespace nd::script {
namespace {

// Builds a usage record for variable var of the given kind, naming its owner, detail and Ref. Sub
// and Slot keep their defaults, and UsageKinds sets them afterwards.
TVarUsageMsg Use(int32_t var, int32_t kind, UString owner = {}, UString detail = {}, int32_t ref = 0) {
    TVarUsageMsg u;
    u.Var = var;
    u.Kind = kind;
    u.Owner = std::move(owner);
    u.Detail = std::move(detail);
    u.Ref = ref;
    return u;
}

// Maps node ids to the texts of their nodes, in the order given. Ids index straight into Nodes(),
// as Roots() and children do.
std::vector<UString> Texts(const TVarRefTree& t, const std::vector<int32_t>& ids) {
    std::vector<UString> out;
    for (int32_t id : ids) out.push_back(t.Nodes()[size_t(id)].text);
    return out;
}

// Builds a small project and checks the root order, the group nesting, the variable marks and
// counts, the usage children and the per-variable totals.
TEST(VarRefTree, MarksTotalsAndNesting) {
    // One group holds a subgroup and the other is empty. The empty group still shows as a root.
    const std::vector<VarRefGroup> groups{{u"泵站", {{u"一号泵", {}}}}, {u"空组", {}}};
    const std::vector<VarRefVar> vars{
        {7, u"压力", u"一号泵", true, true},
        {3, u"温度", u"泵站", false, false},
        {9, u"孤立", u"没有这个组", false, true},
    };
    // The use of variable 42 matches no listed variable, and no node in the checks below carries
    // it. The last use has no owner, so its text has only kind and detail.
    const std::deque<TVarUsageMsg> uses{
        Use(7, vukElementLink, u"主画面", u"文本1"), Use(7, vukSystemScript, u"启动脚本"), Use(42, vukRecipe, u"无主"),
        Use(7, vukRecipe, {}, u"配方项"),
    };
    TVarRefTree t;
    t.Build(groups, vars, uses);
    // Groups come first, in the given order. The variable whose group name matches no group
    // follows as a root. Its last flag adds "(报警)".
    EXPECT_EQ(Texts(t, t.Roots()), (std::vector<UString>{u"泵站", u"空组", u"孤立(报警)(1次)"}));
    const VarRefNode& station = t.Nodes()[size_t(t.Roots()[0])];
    // Inside a group, subgroups come before the variables placed directly in it.
    EXPECT_EQ(Texts(t, station.children), (std::vector<UString>{u"一号泵", u"温度"}));
    const VarRefNode& pump = t.Nodes()[size_t(station.children[0])];
    ASSERT_EQ(pump.children.size(), 1u);
    const VarRefNode& pressure = t.Nodes()[size_t(pump.children[0])];
    // With both flags set, the marks read "(IO)(报警)". The count shows 5 although the variable has
    // only three usage children, so the count is not the number of children.
    EXPECT_EQ(pressure.text, u"压力(IO)(报警)(5次)");
    EXPECT_EQ(pressure.image, kVarNodeImage);
    // Each usage text is the kind name, then owner and detail joined by ": ". An empty owner is
    // left out along with its separator.
    EXPECT_EQ(Texts(t, pressure.children),
              (std::vector<UString>{VarUsageKindName(vukElementLink) + u": 主画面: 文本1",
                                    VarUsageKindName(vukSystemScript) + u": 启动脚本",
                                    VarUsageKindName(vukRecipe) + u": 配方项"}));
    // A usage child's row is its position under the variable, and its parent is the variable
    // node's id.
    for (size_t i = 0; i < pressure.children.size(); ++i) {
        const VarRefNode& u = t.Nodes()[size_t(pressure.children[i])];
        EXPECT_EQ(u.image, kUsageNodeImage);
        EXPECT_EQ(u.row, int32_t(i));
        EXPECT_EQ(u.parent, pump.children[0]);
    }
    // The tree keeps its own records: the compile manager's list may go.
    ASSERT_NE(t.Nodes()[size_t(pressure.children[1])].usage, nullptr);
    EXPECT_NE(t.Nodes()[size_t(pressure.children[1])].usage, &uses[1]);
    EXPECT_EQ(t.Nodes()[size_t(pressure.children[1])].usage->Owner, u"启动脚本");
    // One total per variable, in the order of vars: 5, 0 and 1.
    EXPECT_EQ(t.Totals(), (std::vector<int32_t>{5, 0, 1}));
}

// Checks that the number shown is capped while the children are not, and that a rebuild from
// nothing empties the tree.
TEST(VarRefTree, TotalIsCappedAndEmptyInputGivesEmptyTree) {
    std::deque<TVarUsageMsg> uses(12000, Use(0, vukElement, u"p"));
    TVarRefTree t;
    t.Build({}, {{0, u"v", u"", true, false}}, uses);
    ASSERT_EQ(t.Roots().size(), 1u);
    // A variable with no group becomes a root. Its 12000 uses are shown as 9999 in the text, and
    // 9999 in Totals too.
    EXPECT_EQ(t.Nodes()[size_t(t.Roots()[0])].text, u"v(IO)(9999次)");
    EXPECT_EQ(t.Nodes()[size_t(t.Roots()[0])].children.size(), 12000u);
    EXPECT_EQ(t.Totals(), std::vector<int32_t>{9999});
    // Build replaces the earlier tree rather than adding to it.
    t.Build({}, {}, {});
    EXPECT_TRUE(t.Empty());
    EXPECT_TRUE(t.Roots().empty());
}

// Records each jump as text.
class Recording final : public VarRefJumps {
public:
    // One text per jump call, in call order.
    std::vector<std::string> calls;
    void JumpToPicture(const UString& p, int32_t r, uint16_t s, uint16_t sl) override {
        Add("picture " + ToUtf8(p) + " " + std::to_string(r) + " " + std::to_string(s) + " " + std::to_string(sl));
    }
    void JumpToIOVar(int32_t i) override { Add("io " + std::to_string(i)); }
    void JumpToScript(int32_t i, int32_t k) override { Add("script " + std::to_string(i) + " " + std::to_string(k)); }
    void JumpToDevice(int32_t r, int32_t s) override { Add("device " + std::to_string(r) + " " + std::to_string(s)); }
    void OpenRecipe(const UString& n) override { Add("recipe " + ToUtf8(n)); }
    void OpenVarLog(const UString& n) override { Add("varlog " + ToUtf8(n)); }

private:
    void Add(std::string s) { calls.push_back(std::move(s)); }
};

// Every category gets the same message, with Owner "P", Ref 1, Sub 2 and Slot 3. The expected
// texts show which of these fields each jump passes on; a null message makes no call.
TEST(VarRefJumps, MessageCategories) {
    const struct {
        int32_t category;
        const char* want;  // "" for no jump
    } cases[] = {
        {ccCompiler, ""}, {ccDevices, "device 1 2"}, {ccDictionary, ""}, {ccIoVars, "io 1"}, {ccPictures, "picture P 1 2 3"},
        {ccLanguages, ""}, {ccBitmaps, ""}, {ccDataRecords, ""}, {ccRecipes, ""}, {ccSystemScripts, "script 1 2"},
    };
    for (const auto& c : cases) {
        TCompileMsg m;
        m.Category = c.category;
        m.Owner = u"P";
        m.Ref = 1, m.Sub = 2, m.Slot = 3;
        Recording r;
        JumpToMsgSource(&m, r);
        // An empty want means the message must produce no call at all.
        EXPECT_EQ(r.calls, *c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{}) << c.category;
    }
    Recording none;
    JumpToMsgSource(nullptr, none);
    EXPECT_TRUE(none.calls.empty());
}

// Each usage kind gets Owner "P", Ref 4, Sub 5 and Slot 6. All three picture-related kinds lead to
// the same picture jump, and the raw kind 7 is expected to make no call.
TEST(VarRefJumps, UsageKinds) {
    const struct {
        int32_t kind;
        const char* want;
    } cases[] = {
        {vukErrorType, ""}, {vukElementLink, "picture P 4 5 6"}, {vukElement, "picture P 4 5 6"},
        {vukPictureScript, "picture P 4 5 6"}, {vukRecipe, "recipe P"}, {vukSystemScript, "script 4 5"},
        {vukDataRecord, "varlog P"}, {7, ""},
    };
    for (const auto& c : cases) {
        TVarUsageMsg u = Use(0, c.kind, u"P", {}, 4);
        u.Sub = 5, u.Slot = 6;
        Recording r;
        JumpToVarUsage(&u, r);
        EXPECT_EQ(r.calls, *c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{}) << c.kind;
    }
}

}  // namespace
}  // namespace nd::script
