// A picture window driving its elements live, offscreen: a variable's change reaches only
// the elements mapped to it, the dirty area gathers what they invalidate and the paint
// draws them with their links applied.
#include <gtest/gtest.h>

#include <QImage>

#include "ViewPicWnd.h"
#include "nd/process/Script.h"

namespace rt = nd::rt;

namespace {

constexpr QRgb kBackground = 0xFFFFFFFF, kRed = 0xFFFF0000;

// An ellipse 40 x 20 at x, in red, with one link compiled from `expr`.
std::unique_ptr<rt::CNdControl> Ellipse(int x, uint16_t bit, rt::CNdLink* link, const char16_t* expr) {
    auto e = std::make_unique<rt::CNdEllipse>(x, 10, x + 40, 30);
    e->brush.colour = 0x0000FF;
    link->SetTokens(rt::CompileScript(expr));
    std::vector<std::unique_ptr<rt::CNdLink>> v;
    v.emplace_back(link);
    e->SetLinks(bit, 0, std::move(v));
    return e;
}

rt::PicTables Tables() {
    rt::PicTables t;
    t.number = 1;
    t.rect = {0, 0, 300, 60};
    t.elements.push_back(Ellipse(10, rt::LMB_Hide, new rt::CAniHide, u"0"));    // hidden by its value
    t.elements.push_back(Ellipse(70, rt::LMB_Hide, new rt::CAniHide, u"0"));
    t.elements.push_back(Ellipse(130, rt::LMB_Hide, new rt::CAniHide, u"0"));  // in no variable's list
    t.elements.push_back(Ellipse(190, rt::LMB_Blink, new rt::CAniBlink, u"1"));
    // Variable 5 feeds the first element, variable 6 the second.
    t.varMap = {{5, 1, 0}, {6, 1, 1}};
    t.varElements = {0, 1};
    return t;
}

rt::CAniHide& HideOf(rt::CViewPicWnd& w, size_t i) {
    return static_cast<rt::CAniHide&>(*w.Tables().elements[i]->links[0]);
}

TEST(LiveWindow, AVariableChangeReEvaluatesOnlyItsElements) {
    rt::CViewPicWnd w(nullptr, Tables(), {});
    w.UpdateDynamicObjects();  // as when the picture is shown: everything evaluated once
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(HideOf(w, i).GetState(), 0) << i;
    // Make the states stale, so a re-evaluation shows.
    for (size_t i = 0; i < 3; ++i) HideOf(w, i).visible = HideOf(w, i).visibleBefore = 1;

    w.InvalidateVarObjects(7);  // a variable the picture does not use
    w.RedrawDirtyObjects();
    EXPECT_TRUE(w.DirtyArea().isEmpty());

    w.InvalidateVarObjects(5);
    EXPECT_TRUE(w.DirtyArea().isEmpty()) << "nothing is evaluated before the redraw";
    w.RedrawDirtyObjects();
    EXPECT_EQ(HideOf(w, 0).GetState(), 0);
    EXPECT_EQ(HideOf(w, 1).GetState(), 1);
    EXPECT_EQ(HideOf(w, 2).GetState(), 1);
    EXPECT_TRUE(w.DirtyArea().contains(QPoint(30, 20)));
    EXPECT_FALSE(w.DirtyArea().contains(QPoint(90, 20)));
    EXPECT_FALSE(w.Tables().elements[0]->changed);

    // The paint draws the element hidden now as background, the stale one still shown.
    const QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.pixel(30, 20), kBackground);
    EXPECT_EQ(shot.pixel(90, 20), kRed);
    EXPECT_TRUE(w.DirtyArea().isEmpty()) << "a paint takes the dirty area away";
}

TEST(LiveWindow, TheTickStepsBlinkingElements) {
    rt::CViewPicWnd w(nullptr, Tables(), {});
    w.UpdateDynamicObjects();
    w.TickAnimations(400);
    EXPECT_TRUE(w.DirtyArea().isEmpty());
    w.TickAnimations(600);  // the period of 1000 ms is reached: the phase flips
    EXPECT_TRUE(w.DirtyArea().contains(QPoint(210, 20)));
    EXPECT_FALSE(w.DirtyArea().contains(QPoint(90, 20)));
    const QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.pixel(210, 20), kBackground) << "the off phase draws nothing";
}

// Elements in a part another window uncovered catch up with their links; those wholly
// inside the part that stayed covered, or outside the uncovered part, do not.
TEST(LiveWindow, AnUncoveredPartReEvaluatesTheElementsInIt) {
    const struct {
        const char* name;
        rt::RtRect region, inner;
        bool first, second, third;  // re-evaluated
    } cases[] = {
        {"first only", {0, 0, 60, 60}, {}, true, false, false},
        {"across all three", {0, 0, 300, 60}, {}, true, true, true},
        {"the second still covered", {0, 0, 300, 60}, {60, 0, 120, 60}, true, false, true},
        {"beside them", {250, 0, 300, 60}, {}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt::CViewPicWnd w(nullptr, Tables(), {});
        w.UpdateDynamicObjects();
        for (size_t i = 0; i < 3; ++i) HideOf(w, i).visible = HideOf(w, i).visibleBefore = 1;
        w.RedrawRegion(c.region, c.inner);
        const bool expected[] = {c.first, c.second, c.third};
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(HideOf(w, i).GetState(), expected[i] ? 0 : 1) << i;
        EXPECT_EQ(w.DirtyArea().contains(QPoint(30, 20)), c.first);
    }
}

}  // namespace
