// Compiling pictures through the real checker and compile manager: compiled ids, display
// sizes, each link class's checker and its message, button scripts, images, security
// groups, composite elements, usage records and reference counts, and renaming.
#include <gtest/gtest.h>

#include <map>

#include "nd/CAniHide.h"
#include "nd/CAniMultiGraphicOut.h"
#include "nd/CAniTextOut.h"
#include "nd/CEvtBtn.h"
#include "nd/CEvtDisc.h"
#include "nd/CEvtNum.h"
#include "nd/CEvtShift.h"
#include "nd/CEvtText.h"
#include "nd/CNdButton.h"
#include "nd/CNdGraphic.h"
#include "nd/CNdLibItem.h"
#include "nd/CNdParamItem.h"
#include "nd/CNdPicture.h"
#include "nd/CNdRndRect.h"
#include "nd/CNdText.h"
#include "nd/CNdUnion.h"
#include "nd/GraphicClasses.h"
#include "nd/script/graphic_compile.h"
#include "test_dict.h"

namespace nd::script {
namespace {

// Makes a rectangle element with the given bounds, attaching the link when one is passed.
CNdControl* Box(double l, double t, double r, double b, CNdLink* link = nullptr) {
    auto* c = new CNdRndRect(l, t, r, b);
    if (link) c->SetLink(link);
    return c;
}

// Makes a link of class L holding the given expression.
template <class L>
L* Link(const char16_t* exp) {
    auto* l = new L;
    l->Exp = exp;
    return l;
}

// The suite registers the graphic classes once. SetUp makes images 3 and 4 the only known images,
// recording the id and display size of each accepted use, and makes 1 the only existing security
// group. services_ is built from mgr_, chk_ and dict_, which are declared above it.
class GraphicCompileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
    void SetUp() override {
        mgr_.SetDictionary(&dict_);
        services_.noteImageUse = [this](int32_t id, int32_t w, int32_t h) {
            if (!images_.count(id)) return false;
            uses_.push_back({id, w, h});
            return true;
        };
        services_.securityGroupExists = [](int32_t id) { return id == 1; };
    }
    // Every error in these tests carries this message's owner, "P1".
    CompileMessage PictureMsg(const char16_t* name = u"P1") {
        CompileMessage m;
        m.Owner = name;
        m.Text = u"画面编译完成";
        return m;
    }
    bool CompilePic(CNdPicture& pic) {
        CompileMessage m = PictureMsg();
        return pic.Compile(m);
    }
    // Returns the texts of messages at one level, by default 3, which holds the errors these tests
    // expect.
    std::vector<UString> Texts(int32_t level = 3) const {
        std::vector<UString> out;
        for (const TCompileMsg& m : mgr_.Messages())
            if (m.Level == level) out.push_back(m.Text);
        return out;
    }

    testing::TestDict dict_;
    TRuntimeFuncMgr funcs_ = testing::TestCatalogue();
    TExpChk chk_{&dict_, &funcs_};
    TCompileMgr mgr_;
    GraphicCompileServices services_{mgr_, chk_, &dict_};
    ScopedGraphicServices installed_{services_};
    std::set<int32_t> images_{3, 4};
    struct Use {
        int32_t id, w, h;
        bool operator==(const Use&) const = default;
    };
    std::vector<Use> uses_;
};

// Ids run on across pictures: p1 takes 1 and 2, and p3 goes on from 3. A group takes one id, and
// its children are set to 0, including the one preset to 42. The element after the group gets 5.
TEST_F(GraphicCompileTest, CompiledIdsAcrossPictures) {
    CNdPicture p1, p2, p3;
    p1.AppendObject(Box(0, 0, 1, 1));
    p1.AppendObject(Box(0, 0, 1, 1));
    p3.AppendObject(Box(0, 0, 1, 1));
    auto* group = new CNdUnion;
    group->AddChild(Box(0, 0, 1, 1));
    group->AddChild(Box(0, 0, 1, 1));
    group->GetChild(1)->CID = 42;
    p3.AppendObject(group);
    p3.AppendObject(Box(0, 0, 1, 1));
    for (CNdPicture* p : {&p1, &p2, &p3}) EXPECT_TRUE(CompilePic(*p));
    EXPECT_EQ(p1.GetObject(0)->CID, 1);
    EXPECT_EQ(p1.GetObject(1)->CID, 2);
    EXPECT_EQ(p3.GetObject(0)->CID, 3);
    EXPECT_EQ(group->CID, 4);
    EXPECT_EQ(group->GetChild(0)->CID, 0);
    EXPECT_EQ(group->GetChild(1)->CID, 0);
    EXPECT_EQ(p3.GetObject(2)->CID, 5);
}

TEST_F(GraphicCompileTest, DisplaySizesReachTheImageChecks) {
    struct Case {
        double w, h;
        int32_t dw, dh;
    };
    for (const Case& c : {Case{10.5, 3.49, 11, 3}, Case{-2.5, 1, -3, 1}}) {
        uses_.clear();
        CNdGraphic g;
        g.Left = 0, g.Top = 0, g.Right = c.w, g.Bottom = c.h;
        g.PID = 3;
        CompileMessage m = PictureMsg();
        EXPECT_TRUE(g.Compile(m));
        EXPECT_EQ(uses_, (std::vector<Use>{{3, c.dw, c.dh}})) << c.w;
    }
    // An unknown image fails its element with one message.
    CNdGraphic missing;
    missing.PID = 9;
    CompileMessage m = PictureMsg();
    EXPECT_FALSE(missing.Compile(m));
    EXPECT_EQ(Texts(), (std::vector<UString>{u"找不到图片"}));
    EXPECT_EQ(mgr_.Messages().back().Category, ccPictures);
    EXPECT_EQ(mgr_.Messages().back().Owner, u"P1");
    EXPECT_EQ(mgr_.Messages().back().Detail, u"图片(X=0,Y=0)");
}

// A passing case leaves no error. A failing case leaves exactly one error, whose Slot is its
// link's slot and whose text shows the expression in parentheses; "a&b+" appears as "a&&b+". An
// empty numeric animation is skipped, but an empty text-input target is checked and fails. A shift
// link's expression is not checked at all.
TEST_F(GraphicCompileTest, EachLinkClassHasItsChecker) {
    struct Case {
        const char* what;
        std::function<CNdLink*()> link;
        bool passes;
        UString error;
    };
    const Case cases[] = {
        {"numeric animation", [] { return Link<CAniHide>(u"n+1"); }, true, u""},
        {"numeric animation, bad", [] { return Link<CAniHide>(u"a&b+"); }, false, u"语法错误(a&&b+)"},
        {"numeric animation, empty is not checked", [] { return Link<CAniHide>(u""); }, true, u""},
        {"string output", [] { return Link<CAniTextOut>(u"s+\"x\""); }, true, u""},
        {"string output, bad", [] { return Link<CAniTextOut>(u"s+"); }, false, u"语法错误(s+)"},
        {"numeric input: a target", [] { return Link<CEvtNum>(u"n"); }, true, u""},
        {"numeric input: not a target", [] { return Link<CEvtNum>(u"n+1"); }, false, u"语法错误(n+1)"},
        {"discrete input", [] { return Link<CEvtDisc>(u"b"); }, true, u""},
        {"text input", [] { return Link<CEvtText>(u"s"); }, true, u""},
        {"text input: empty target is checked", [] { return Link<CEvtText>(u""); }, false, u"语法错误()"},
        {"shift: expression unchecked", [] { return Link<CEvtShift>(u"+++"); }, true, u""},
    };
    for (const Case& c : cases) {
        mgr_.ClearMessages();
        CNdLink* link = c.link();
        const int slot = link->GetKindInfo().LinkSlot;
        CNdPicture pic;
        pic.AppendObject(Box(0, 0, 10, 10, link));
        EXPECT_EQ(CompilePic(pic), c.passes) << c.what;
        const std::vector<UString> errors = Texts();
        if (c.passes) {
            EXPECT_TRUE(errors.empty()) << c.what;
        } else {
            EXPECT_EQ(errors, (std::vector<UString>{c.error})) << c.what;
            EXPECT_EQ(mgr_.Messages().back().Slot, uint16_t(slot)) << c.what;
        }
    }
}

// The second box gets compiled id 2, which is the Ref of each usage. n appears twice but counts
// once, so two usages and counts of 1.
TEST_F(GraphicCompileTest, UsageRecordsAndReferenceCounts) {
    CNdPicture pic;
    pic.AppendObject(Box(0, 0, 1, 1));
    pic.AppendObject(Box(0, 0, 1, 1, Link<CAniHide>(u"n+r*n")));
    EXPECT_TRUE(CompilePic(pic));
    const int n = dict_.IndexOfName(u"n"), r = dict_.IndexOfName(u"r");
    EXPECT_EQ(dict_.RefCount(n), 1);
    EXPECT_EQ(dict_.RefCount(r), 1);
    ASSERT_EQ(mgr_.Usages().size(), 2u);
    for (const TVarUsageMsg& u : mgr_.Usages()) {
        EXPECT_EQ(u.Kind, vukElementLink);
        EXPECT_EQ(u.Ref, 2);
        EXPECT_EQ(u.Slot, uint16_t(LS_Hide));
        EXPECT_EQ(u.Owner, u"P1");
    }
}

// The Down script is accepted despite its surrounding spaces and posts its usage under Sub 1. The
// bad Exp script gives one error under Sub 2 and posts no usage. Press posts r under Sub 3. PID2 8
// is unknown and gives the image error, yet the button still passes.
TEST_F(GraphicCompileTest, ButtonScriptsAndImages) {
    auto* btn = new CEvtBtn;
    btn->Down.Exp = u"  n = 1;  ";
    btn->Exp = u"n = ;";
    btn->Press.Exp = u"r = 2;";
    auto* b = new CNdButton;
    b->SetLink(btn);
    b->Style = 1;
    b->PID = 3;
    b->PID2 = 8;
    CNdPicture pic;
    pic.AppendObject(b);
    EXPECT_TRUE(CompilePic(pic));  // a button always passes
    EXPECT_EQ(Texts(), (std::vector<UString>{u"抬起脚本出错", u"找不到图片"}));
    EXPECT_EQ(mgr_.Messages()[0].Sub, 2);
    std::map<uint16_t, int> subs;
    for (const TVarUsageMsg& u : mgr_.Usages()) ++subs[u.Sub];
    EXPECT_EQ(subs, (std::map<uint16_t, int>{{1, 1}, {3, 1}}));
}

// The unknown group 5 fails the compile but stays on the link. The message gives the group, the
// element name and its position (3,4).
TEST_F(GraphicCompileTest, DeletedSecurityGroupIsKeptAndReported) {
    auto* in = Link<CEvtNum>(u"n");
    in->Group = 5;
    CNdPicture pic;
    pic.AppendObject(Box(3, 4, 10, 10, in));
    EXPECT_FALSE(CompilePic(pic));
    EXPECT_EQ(in->Group, 5);
    EXPECT_EQ(Texts(), (std::vector<UString>{u"找不到安全组(5),元件:矩形(X=3,Y=4)"}));
    auto* known = Link<CEvtNum>(u"n");
    known->Group = 1;
    CNdPicture ok;
    ok.AppendObject(Box(0, 0, 1, 1, known));
    EXPECT_TRUE(CompilePic(ok));
}

TEST_F(GraphicCompileTest, CompositeElements) {
    // A text's error inside a group is reported under the group's id.
    auto* text = new CNdText;
    text->SetLink(Link<CAniHide>(u"n+"));
    auto* group = new CNdUnion;
    group->AddChild(text);
    CNdPicture pic;
    pic.AppendObject(group);
    EXPECT_FALSE(CompilePic(pic));
    EXPECT_EQ(Texts(), (std::vector<UString>{u"语法错误(n+)"}));
    EXPECT_EQ(mgr_.Messages().back().Ref, group->CID);
    EXPECT_EQ(mgr_.Messages().back().Detail, u"复合元件(X=0,Y=0)");

    // A library element takes its own id even inside a group; bad bindings skip its children.
    struct Case {
        const char* what;
        nd::VarNameType binding;
        std::vector<UString> errors;
    };
    const Case cases[] = {
        {"good binding", {1, u"n"}, {u"语法错误(s+)"}},
        {"unknown variable", {1, u"nope"}, {u"找不到变量:nope"}},
        {"string variable bound as a number", {1, u"s"}, {u"变量类型不正确:s"}},
        {"number bound as a string", {4, u"n"}, {u"变量类型不正确:n"}},
    };
    // With a good binding, the child's own error is reported. An unknown variable, or a kind that
    // does not match the variable's type, reports only the binding error and skips the children.
    // The library item always takes the id right after its group.
    for (const Case& c : cases) {
        mgr_.ClearMessages();
        auto* item = new CNdLibItem;
        item->Children.emplace_back(Box(0, 0, 1, 1, Link<CAniHide>(u"s+")));
        item->Vars = {c.binding};
        auto* outer = new CNdUnion;
        outer->AddChild(item);
        CNdPicture lib;
        lib.AppendObject(outer);
        EXPECT_FALSE(CompilePic(lib)) << c.what;
        EXPECT_EQ(Texts(), c.errors) << c.what;
        EXPECT_EQ(item->CID, outer->CID + 1) << c.what;
    }

    // Parametrised elements need their definition.
    mgr_.ClearMessages();
    CNdPicture params;
    params.AppendObject(new CNdParamUnion);
    params.AppendObject(new CNdParamItem);
    EXPECT_FALSE(CompilePic(params));
    EXPECT_EQ(Texts(), (std::vector<UString>(2, u"找不到参数化元件配置")));
}

// The unknown image 7 gives one error, but the check goes on. Images 3 and 4 are still noted with
// the element's 20 by 10 size.
TEST_F(GraphicCompileTest, MultiImageOutputChecksEveryImage) {
    auto* multi = new CAniMultiGraphicOut;
    multi->Exp = u"n";
    multi->Entries = {{0, 3}, {1, 7}, {2, 4}};
    CNdPicture pic;
    pic.AppendObject(Box(0, 0, 20, 10, multi));
    EXPECT_FALSE(CompilePic(pic));
    EXPECT_EQ(Texts(), (std::vector<UString>{u"找不到图片"}));
    EXPECT_EQ(uses_, (std::vector<Use>{{3, 20, 10}, {4, 20, 10}}));
}

// Renaming changes n as a whole name and before ".Name", but leaves nn alone. CollectExpVarNames
// appends only names not already listed: r is kept once, and n then b follow in order of
// appearance.
TEST_F(GraphicCompileTest, RenameGoesThroughTheScriptChecker) {
    CNdPicture pic;
    pic.AppendObject(Box(0, 0, 1, 1, Link<CAniHide>(u"n+nn+n.Name")));
    EXPECT_EQ(pic.ReplaceVarName(u"n", u"m"), 1);
    EXPECT_EQ(pic.GetObject(0)->GetLink(LS_Hide)->Exp, u"m+nn+m.Name");
    std::vector<nd::VarNameType> vars{{1, u"r"}};
    services_.CollectExpVarNames(u"r+n+b", vars);
    ASSERT_EQ(vars.size(), 3u);
    EXPECT_EQ(vars[1].Name, u"n");
    EXPECT_EQ(vars[2].Name, u"b");
}

}  // namespace
}  // namespace nd::script
