// Groups, library elements and parametrised elements: derived rectangles, scaling with fonts
// and locks, hit regions, renaming through every level, ungrouping, layouts kept and restored,
// collected variables, the eight placements of a regenerated element and its capabilities.
#include <gtest/gtest.h>

#include "compiled_test_util.h"
#include "graphic_test_util.h"
#include "nd/CompiledRecord.h"
#include "nd/AspectRatio.h"
#include "nd/CAniHide.h"
#include "nd/CEvtBtn.h"
#include "nd/CEvtShift.h"
#include "nd/CNdLibItem.h"
#include "nd/CNdLine.h"
#include "nd/CNdParamItem.h"
#include "nd/CNdPicture.h"
#include "nd/CNdRndRect.h"
#include "nd/CNdText.h"
#include "nd/CNdUnion.h"
#include "nd/CVirtualPic.h"

namespace {

// Returns a raw pointer with no owner yet; each caller hands it straight to a group's Children, a
// picture or a library element.
CNdRndRect* Box(double l, double t, double r, double b) { return new CNdRndRect(l, t, r, b); }

// With exp, attaches a CAniHide link holding that expression. These link expressions are what the
// rename and variable-collection tests count, and a line built without exp carries no link.
CNdLine* Line(double x1, double y1, double x2, double y2, const char16_t* exp = nullptr) {
    auto* l = new CNdLine;
    l->SetRect(x1, y1, x2, y2);
    if (exp) {
        auto* h = new CAniHide;
        h->Exp = exp;
        l->SetLink(h);
    }
    return l;
}

// Gives the text a 14-point font in both directions, so a doubled scale shows up as 28 in
// ScalingFontsAndLocks.
CNdText* TextIn(double l, double t, double r, double b) {
    auto* x = new CNdText;
    x->SetRect(l, t, r, b);
    x->Font.fHSize = x->Font.fVSize = 14;
    return x;
}

// Builds a group that owns the given children, then calls RecalcRect so the group's rectangle is
// derived from those children.
template <class G = CNdUnion>
std::unique_ptr<G> Group(std::initializer_list<CNdControl*> children) {
    auto g = std::make_unique<G>();
    for (CNdControl* c : children) g->Children.emplace_back(c);
    g->RecalcRect();
    return g;
}

// Names are identifiers of letters and digits; each distinct one once, kind 1.
struct FakeCompile : nd::CompileServices {
    // Hands out ids 1, 2, 3 and so on, counting per test because each fixture gets a new
    // FakeCompile.
    int32_t NextObjectId() override { return ++id; }
    void AddCompileMsg(const nd::CompileMessage& m) override { msgs.push_back(m); }
    bool CheckExpression(nd::ExpCheck, nd::UStringView) override { return true; }
    void PostVarUsage(nd::UStringView, const nd::CompileMessage&) override {}
    // Splits the text at every character that is not an ASCII letter or digit. For example,
    // "Down+Up" yields Down then Up, and "A*A" yields A once, because a name already in list (from
    // this call or an earlier one) is skipped.
    void CollectExpVarNames(nd::UStringView text, std::vector<nd::VarNameType>& list) override {
        nd::UString cur;
        // Skipping an empty run stops adjacent separators from adding an empty name.
        auto flush = [&] {
            if (!cur.empty() && std::none_of(list.begin(), list.end(), [&](const auto& v) { return v.Name == cur; }))
                list.push_back({1, cur});
            cur.clear();
        };
        for (char16_t c : text) {
            if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) cur += c;
            else flush();
        }
        // The last name has no separator after it, so it is flushed here.
        flush();
    }
    // Every name reports kind 1, which is why each expected Vars entry pairs its name with 1.
    int32_t VariableKind(nd::UStringView) override { return 1; }
    bool SecurityGroupExists(int32_t) override { return true; }
    bool NoteImageUse(int32_t, int32_t, int32_t) override { return true; }
    int32_t id = 0;
    std::vector<nd::CompileMessage> msgs;
};

// Registers the graphic classes once per suite and points the compile service at this fixture's
// fake for the length of one test.
class GroupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
    void SetUp() override { nd::Services().compile = &compile; }
    // The pointer is cleared because compile is destroyed with the fixture. KeepFontSize is a
    // global that ScalingFontsAndLocks leaves set to true, so resetting it keeps later tests
    // independent of that one.
    void TearDown() override {
        nd::Services().compile = nullptr;
        KeepFontSize = false;
    }
    FakeCompile compile;
};

}  // namespace

// One child keeps its fractional rectangle, but the two-child group's edges come out whole: 0.5,
// 1.5, 40.9 and 20.75 give 0, 1, 40 and 20. Offset moves the children themselves: 30.5 + 3.5 = 34
// and 1.5 + 2 = 3.5.
TEST_F(GroupTest, RectangleFollowsTheChildren) {
    auto one = Group({Box(0.5, 1.5, 10.25, 20.75)});
    EXPECT_EQ(one->Left, 0.5);
    EXPECT_EQ(one->Bottom, 20.75);
    auto two = Group({Box(0.5, 1.5, 10.25, 20.75), Box(30.5, 2, 40.9, 5)});
    EXPECT_EQ(two->Left, 0);
    EXPECT_EQ(two->Top, 1);
    EXPECT_EQ(two->Right, 40);
    EXPECT_EQ(two->Bottom, 20);
    two->Offset(3.5, 2);
    EXPECT_EQ(two->GetChild(1)->Left, 34);
    EXPECT_EQ(two->GetChild(0)->Top, 3.5);
}

// Doubling 0..100 by 0..50 to 0..200 by 0..100 takes the text's right edge to 200 and its 14-point
// font to 28, unless the group is locked. In both cases ScaleRect leaves the global KeepFontSize
// set.
TEST_F(GroupTest, ScalingFontsAndLocks) {
    struct Case {
        const char* what;
        bool locked;
        double right, fontH;
    };
    for (const Case& c : {Case{"texts in a group scale their fonts under KeepFontSize", false, 200, 28},
                          Case{"a locked group changes nothing, children included", true, 100, 14}}) {
        KeepFontSize = true;
        auto g = Group({TextIn(0, 0, 100, 50)});
        g->isLock = c.locked;
        g->ScaleRect({0, 0, 100, 50}, {0, 0, 200, 100});
        EXPECT_EQ(g->GetChild(0)->Right, c.right) << c.what;
        EXPECT_EQ(static_cast<CNdText*>(g->GetChild(0))->Font.fHSize, c.fontH) << c.what;
        EXPECT_TRUE(KeepFontSize) << c.what;
    }
    // ScaleToTarget maps the group's 0..30 extent onto 0..60, so the second box's right edge moves
    // from 30 to 60.
    auto g = Group({Box(0, 0, 10, 10), Box(20, 20, 30, 30)});
    EXPECT_TRUE(g->ScaleToTarget({0, 0, 60, 60}));
    EXPECT_EQ(g->GetChild(1)->Right, 60);
}

// The loop adds kMaxChildren + 1 children, one past the limit, so the binary write throws
// PictureLimitError. After one child is removed, the same write succeeds.
TEST_F(GroupTest, PastTheFormatThePictureIsRefused) {
    CNdUnion big;
    for (size_t i = 0; i <= CNdUnion::kMaxChildren; ++i) big.AddChild(new CNdControl);
    EXPECT_THROW(ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&big); }), nd::PictureLimitError);
    big.Children.pop_back();
    EXPECT_NO_THROW(ndtest::Stored([&](CArchive& ar) { ar.WriteObject(&big); }));
}

// The hit test follows the children: (5, 5) lies in the first box, while (30, 5) falls in the gap
// between the boxes even though it is inside the group's rectangle.
TEST_F(GroupTest, HitsOnlyWhereChildrenAre) {
    auto g = Group({Box(0, 0, 10, 10), Box(50, 0, 60, 10)});
    EXPECT_TRUE(g->PtInRect(5, 5));
    EXPECT_FALSE(g->PtInRect(30, 5));
    // A child without a region makes the whole rectangle count.
    auto dot = Group({Box(0, 0, 10, 10), Line(50, 5, 50, 5)});
    EXPECT_TRUE(dot->PtInRect(30, 5));
}

// The count is of expressions changed, not of occurrences. A+1 in the nested group, A*A, and the
// group's own A make 3, while B is untouched. For the library element, the nested line and its own
// link make 2, and Vars afterwards holds only Z.
TEST_F(GroupTest, RenameReachesEveryLevel) {
    // ScopedServices installs FakeScript, whose whole-identifier replacement carries out every
    // rename below.
    ndtest::ScopedServices services;
    auto inner = Group({Line(0, 0, 1, 1, u"A+1"), Line(0, 0, 2, 2, u"B")});
    auto g = Group({Line(0, 0, 3, 3, u"A*A"), inner.release()});
    auto* own = new CAniHide;
    own->Exp = u"A";
    g->SetLink(own);
    EXPECT_EQ(g->ReplaceVarName(u"A", u"Z"), 3);
    EXPECT_EQ(own->Exp, u"Z");

    auto item = std::make_unique<CNdLibItem>();
    item->Children.emplace_back(Group({Line(0, 0, 1, 1, u"A")}).release());
    auto* itemLink = new CAniHide;
    itemLink->Exp = u"A";
    item->SetLink(itemLink);
    EXPECT_EQ(item->ReplaceVarName(u"A", u"Z"), 2);
    EXPECT_EQ(itemLink->Exp, u"Z");
    EXPECT_EQ(item->Vars, (std::vector<nd::VarNameType>{{1, u"Z"}}));
}

// The seven boxes take indices 0 to 6. Ungrouping at 5 puts the three children at 5, 6 and 7 in
// their group order, empties the group, and selects them in that same order.
TEST_F(GroupTest, UngroupAtIndexFive) {
    CNdPicture pic;
    for (int i = 0; i < 7; ++i) pic.AppendObject(Box(i, i, i + 1, i + 1));
    auto g = Group({Box(100, 0, 110, 10), Box(120, 0, 130, 10), Box(140, 0, 150, 10)});
    std::vector<CNdControl*> kids;
    for (auto& c : g->Children) kids.push_back(c.get());
    CVirtualPic sel;
    g->Ungroup(5, pic, sel);
    EXPECT_EQ(g->GetChildCount(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pic.GetObject(5 + i), kids[size_t(i)]) << i;
    EXPECT_EQ(sel.Objects(), kids);

    // Grouping takes the selection (topmost first) back in drawing order.
    CVirtualPic again;
    // Filling in reverse puts kids[2] first. GroupSelection takes the three out of the picture (10
    // back to 7) and empties the selection, and kids[0] ends up as child 0.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) again.AppendObject(*it);
    again.RecalcRect();
    CNdUnion regroup;
    regroup.GroupSelection(pic, again);
    EXPECT_EQ(pic.GetObjectCount(), 7);
    ASSERT_EQ(regroup.GetChildCount(), 3);
    EXPECT_EQ(regroup.GetChild(0), kids[0]);
    EXPECT_EQ(again.GetObjectCount(), 0);
}

// Expected values for a box with a text are a pen but neither a brush nor link rotation. A picture
// holding only a line still reports a brush.
TEST_F(GroupTest, CapabilitiesCombine) {
    auto g = Group({Box(0, 0, 1, 1), TextIn(0, 0, 1, 1)});
    EXPECT_EQ(g->GetCaps()[ObjCap::LinkRotate], 0);
    EXPECT_EQ(g->GetCaps()[ObjCap::hasPen], 1);
    EXPECT_EQ(g->GetCaps()[ObjCap::hasBrush], 0);
    CNdPicture sel;
    sel.AppendObject(Line(0, 0, 1, 1));
    EXPECT_EQ(sel.GetCaps()[ObjCap::hasBrush], 1);
    sel.DeleteAll();
}

// Appended topmost first, the selection is stored reversed: the group added last becomes child 0
// and the first line becomes child 2. Geometry counts 1 for the line, 1 for the box and 2 for the
// group's children, 4 in all. Vars gets X from the only line with a link.
TEST_F(GroupTest, LibraryLayoutIsKeptAndRestored) {
    CNdPicture sel;  // topmost first
    sel.AppendObject(Line(10, 10, 30, 10, u"X"));
    sel.AppendObject(Box(40, 40, 60, 60));
    sel.AppendObject(Group({Line(0, 0, 5, 5), Line(5, 0, 0, 5)}).release());
    CNdLibItem item;
    item.BuildFromSelection(sel);
    ASSERT_EQ(item.GetChildCount(), 3);
    EXPECT_NE(dynamic_cast<CNdUnion*>(item.GetChild(0)), nullptr);
    EXPECT_NE(dynamic_cast<CNdLine*>(item.GetChild(2)), nullptr);
    EXPECT_EQ(item.Geometry.size(), 4u);  // the group saved one entry per child
    EXPECT_EQ(item.Vars, (std::vector<nd::VarNameType>{{1, u"X"}}));

    const std::string first = ndtest::Dump(*item.GetChild(1));
    item.Offset(100, 50);
    // Offsetting and then stretching to 500 by 300 moves everything, so the checks after
    // ResetLayout show the saved layout coming back with its corner at the origin.
    item.ScaleRect({item.Left, item.Top, item.Right, item.Bottom}, {0, 0, 500, 300});
    item.ResetLayout();
    EXPECT_EQ(item.Left, 0);
    EXPECT_EQ(item.Top, 0);
    // The box stood 40 right and 40 below the layout's top-left corner (0, 0).
    EXPECT_EQ(item.GetChild(1)->Left, 40);
    EXPECT_EQ(item.GetChild(1)->Right - item.GetChild(1)->Left, 20);

    // Fewer saved entries than children: nothing is restored, with a warning.
    item.Geometry.resize(2);
    // Comparing dumps before and after shows the refused reset changes no stored key;
    // CaptureReports collects the single warning.
    const std::string before = ndtest::Dump(item);
    ndtest::CaptureReports reports;
    item.ResetLayout();
    EXPECT_EQ(ndtest::Dump(item), before);
    EXPECT_EQ(reports.warnings.size(), 1u);
    sel.DeleteAll();
    (void)first;
}

TEST_F(GroupTest, BuildFromPictureAndFromLibItem) {
    CNdPicture pic;
    pic.AppendObject(Box(10, 10, 110, 30));
    pic.AppendObject(Line(0, 0, 20, 300, u"Y"));
    CNdLibItem item;
    item.BuildFromPicture(pic);
    EXPECT_DOUBLE_EQ(item.Right - item.Left, 64);
    EXPECT_DOUBLE_EQ(item.Bottom - item.Top, 64);
    EXPECT_EQ(item.Left, 0);

    // A library element holding a group of two lines becomes a group of two link-less lines
    // in its saved layout at the origin.
    CNdPicture two;
    // Both lines carry links, so the checks below can show that BuildFromLibItem drops them.
    two.AppendObject(Group({Line(10, 10, 20, 20, u"A"), Line(20, 10, 10, 20, u"B")}).release());
    CNdLibItem lib;
    lib.BuildFromSelection(two);
    lib.SetName(u"阀");
    // The offset of 300 shows the plain group is placed from the saved layout at the origin, not
    // from the element's current position. The name set here is copied across.
    lib.Offset(300, 300);
    CNdUnion plain;
    plain.BuildFromLibItem(lib);
    ASSERT_EQ(plain.GetChildCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(dynamic_cast<CNdLine*>(plain.GetChild(i)), nullptr);
        EXPECT_EQ(plain.GetChild(i)->GetLinkCount(), 0);
    }
    EXPECT_EQ(plain.Left, 0);
    EXPECT_EQ(plain.Top, 0);
    EXPECT_EQ(plain.GetName(), nd::UString(u"阀"));
    pic.DeleteAll();
    two.DeleteAll();
}

// Up is listed once even though two expressions hold it, because FakeCompile skips names already
// collected. The CEvtShift's Ignored never appears, and Deep is reached through two levels of
// nested groups.
TEST_F(GroupTest, CollectedVariables) {
    auto* btn = new CEvtBtn;
    btn->Exp = u"Up";
    btn->Down.Exp = u"Down+Up";
    btn->Press.Exp = u"Hold";
    auto* shift = new CEvtShift;
    shift->Exp = u"Ignored";
    auto* a = Line(0, 0, 1, 1);
    a->SetLink(btn);
    auto* b = Line(0, 0, 1, 1);
    b->SetLink(shift);
    CNdLibItem item;
    item.Children.emplace_back(a);
    item.Children.emplace_back(b);
    item.Children.emplace_back(Group({Group({Line(0, 0, 1, 1, u"Deep")}).release()}).release());
    item.CollectVariables();
    EXPECT_EQ(item.Vars, (std::vector<nd::VarNameType>{{1, u"Down"}, {1, u"Up"}, {1, u"Hold"}, {1, u"Deep"}}));

    // Locked or empty library elements do not scale.
    CNdLibItem empty;
    // With no children, the element keeps its 0..10 rectangle when asked to scale to 50.
    empty.SetRect(0, 0, 10, 10);
    empty.ScaleRect({0, 0, 10, 10}, {0, 0, 50, 50});
    EXPECT_EQ(empty.Right, 10);
    // A locked element scales nothing, which the identical dump shows.
    item.isLock = 1;
    const std::string before = ndtest::Dump(item);
    item.ScaleRect({0, 0, 1, 1}, {0, 0, 50, 50});
    EXPECT_EQ(ndtest::Dump(item), before);
}

TEST(AspectRatioTest, GrowShrinkKeep) {
    struct Case {
        const char* what;
        NdDRect old, in, out;
    };
    // Against a 100 by 50 reference (2:1), a width of 200 gives a height of 100, and a width of 50
    // gives a height of 25. An unchanged width of 100 with a height of 80 gives a width of 160. A
    // 0 by 0 reference is taken as 1:1, so 20 by 10 becomes 20 by 20. Left and top never move.
    const Case cases[] = {
        {"wider: grows the height", {0, 0, 100, 50}, {10, 10, 210, 60}, {10, 10, 210, 110}},
        {"narrower: shrinks the width", {0, 0, 100, 50}, {10, 10, 60, 110}, {10, 10, 60, 35}},
        {"as wide, taller: grows the width", {0, 0, 100, 50}, {0, 0, 100, 80}, {0, 0, 160, 80}},
        {"same size: unchanged", {0, 0, 100, 50}, {5, 5, 105, 55}, {5, 5, 105, 55}},
        {"zero-sized reference counts as 1 x 1", {0, 0, 0, 0}, {0, 0, 20, 10}, {0, 0, 20, 20}},
    };
    for (const Case& c : cases) {
        NdDRect r = c.in;
        KeepAspectRatio(c.old, r);
        EXPECT_DOUBLE_EQ(r.left, c.out.left) << c.what;
        EXPECT_DOUBLE_EQ(r.top, c.out.top) << c.what;
        EXPECT_DOUBLE_EQ(r.right, c.out.right) << c.what;
        EXPECT_DOUBLE_EQ(r.bottom, c.out.bottom) << c.what;
    }
}

namespace {

// Turns off hasPen and LinkSize and turns on every other capability. The three parameter types
// line up with the three values Make assigns.
struct FakeConfig : nd::TParamConfig {
    nd::UString IntName() const override { return u"Valve"; }
    bool KeepAspectRatio() const override { return keepRatio; }
    std::vector<nd::UString> ParamTypes() const override { return {u"V", u"S", u"B"}; }
    int32_t Cap(int i) const override { return i == ObjCap::hasPen || i == ObjCap::LinkSize ? 0 : 1; }
    bool keepRatio = false;
};

// Generates one diagonal from the top-left corner, so turns and mirrors show.
struct FakeCatalogue : nd::ParamControlCatalogue {
    // Only the name Valve resolves; it is also the name IntName reports.
    const nd::TParamConfig* FindConfig(nd::UStringView name) override { return name == u"Valve" ? &config : nullptr; }
    template <class E>
    int Build(E& e) {
        upright.push_back({e.Left, e.Top, e.Right, e.Bottom});
        std::vector<std::unique_ptr<CNdControl>> kids;
        kids.emplace_back(Line(e.Left, e.Top, e.Right, e.Bottom));
        e.SetChildren(std::move(kids));
        return 7;
    }
    int BuildParamItem(CNdParamItem& item) override { return Build(item); }
    int BuildParamUnion(CNdParamUnion& group) override { return Build(group); }
    FakeConfig config;
    std::vector<NdDRect> upright;
};

// Installs the parameter catalogue after the base set-up and removes it before the base tear-down,
// so the compile fake is in place whenever the catalogue is.
class ParamTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        nd::Services().params = &catalogue;
    }
    void TearDown() override {
        nd::Services().params = nullptr;
        GroupTest::TearDown();
    }
    // Each element starts 40 by 20 at the origin with values A, A, B. It is regenerated once, so
    // it already holds the generated line.
    template <class E>
    std::unique_ptr<E> Make() {
        auto e = std::make_unique<E>();
        e->SetRect(0, 0, 40, 20);
        e->Param.Data.Config = &catalogue.config;
        e->Param.Data.Values = {u"A", u"A", u"B"};
        e->Regenerate();
        return e;
    }
    FakeCatalogue catalogue;
};

}  // namespace

// Two left turns give 2, and one right turn from 0 gives 3, so turns count modulo 4. MirrorX adds
// 2 only at even angles (0 to 2, while 1 stays 1), MirrorY only at odd ones (1 to 3, while 2 stays
// 2), and both set isMirror.
TEST_F(ParamTest, OrientationBookkeeping) {
    auto e = Make<CNdParamItem>();
    e->RotateLeft();
    e->RotateLeft();
    EXPECT_EQ(e->Param.RotAngle, 2);
    auto r = Make<CNdParamUnion>();
    r->RotateRight();
    EXPECT_EQ(r->Param.RotAngle, 3);
    struct Case {
        int32_t angle;
        bool x;
        int32_t angleAfter;
    };
    for (const Case& c : {Case{1, true, 1}, Case{0, true, 2}, Case{1, false, 3}, Case{2, false, 2}}) {
        auto p = Make<CNdParamItem>();
        p->Param.RotAngle = c.angle;
        if (c.x) p->MirrorX(0);
        else p->MirrorY(0);
        EXPECT_EQ(p->Param.RotAngle, c.angleAfter) << c.angle << c.x;
        EXPECT_EQ(p->Param.isMirror, 1) << c.angle << c.x;
    }
}

// Covers 4 turns times 2 flips. In each case the generator must see the upright 40 by 20 element,
// and the regenerated line must store exactly as the turned or mirrored one did, with angle and
// mirror flag unchanged.
TEST_F(ParamTest, EightPlacementsRegenerateUpright) {
    for (int turns = 0; turns < 4; ++turns)
        for (bool flip : {false, true}) {
            auto e = Make<CNdParamUnion>();
            for (int i = 0; i < turns; ++i) e->RotateLeft();
            if (flip) e->FlipHorizontal();
            const std::string placed = ndtest::Dump(*e->GetChild(0));
            const int32_t angle = e->Param.RotAngle, mirror = e->Param.isMirror;
            catalogue.upright.clear();
            EXPECT_EQ(e->Regenerate(), 7);
            ASSERT_EQ(catalogue.upright.size(), 1u);
            // The generator saw the upright element, and the new child is turned back like the old.
            EXPECT_DOUBLE_EQ(catalogue.upright[0].right - catalogue.upright[0].left, 40) << turns << flip;
            EXPECT_DOUBLE_EQ(catalogue.upright[0].bottom - catalogue.upright[0].top, 20) << turns << flip;
            EXPECT_EQ(ndtest::Dump(*e->GetChild(0)), placed) << turns << flip;
            EXPECT_EQ(e->Param.RotAngle, angle);
            EXPECT_EQ(e->Param.isMirror, mirror);
        }
}

// Pen and LinkSize take the configuration's zeros and CanRotate its ones. An element with no
// configuration falls back to the static capabilities of its type.
TEST_F(ParamTest, CapabilitiesFromTheDefinition) {
    auto item = Make<CNdParamItem>();
    const ObjCaps ic = item->GetCaps();
    EXPECT_EQ(ic[ObjCap::hasPen], 0);
    EXPECT_EQ(ic[ObjCap::CanRotate], 1);
    EXPECT_EQ(ic[ObjCap::LinkSize], 0);  // rule 4 leaves the link flags as recorded
    auto group = Make<CNdParamUnion>();
    const ObjCaps gc = group->GetCaps();
    EXPECT_EQ(gc[ObjCap::hasPen], 0);
    EXPECT_EQ(gc[ObjCap::LinkSize], 0);
    EXPECT_EQ(gc[ObjCap::LinkFill], 1);
    CNdParamUnion unbound;
    EXPECT_EQ(unbound.GetCaps(), GetStaticCaps(OT_ParamUnion));
}

// Only the first value, of type V, is renamed; the second A has type S. For the group, the value
// of type B counts as a variable. One rename causes exactly one regeneration, and a name that
// appears nowhere returns 0.
TEST_F(ParamTest, RenameChangesVariableValuesAndRegenerates) {
    ndtest::ScopedServices services;
    auto item = Make<CNdParamItem>();
    catalogue.upright.clear();
    EXPECT_EQ(item->ReplaceVarName(u"A", u"Z"), 1);  // the "S" value is not a variable
    EXPECT_EQ(item->Param.Data.Values, (std::vector<nd::UString>{u"Z", u"A", u"B"}));
    EXPECT_EQ(catalogue.upright.size(), 1u);
    auto group = Make<CNdParamUnion>();
    EXPECT_EQ(group->ReplaceVarName(u"B", u"Q"), 1);
    EXPECT_EQ(group->Param.Data.Values[2], u"Q");
    EXPECT_EQ(item->ReplaceVarName(u"none", u"Z"), 0);

    // Resizing sets the rectangle directly, kept to the definition's proportions when asked.
    catalogue.config.keepRatio = true;
    // Asked for 80 by 80, the 2:1 definition wins: the height of 80 is kept and the width becomes
    // 160.
    item->ScaleTo({0, 0, 80, 80});
    EXPECT_EQ(item->Right, 160);
    EXPECT_EQ(item->Bottom, 80);
}
