// The selection chooser: clicks pick the frontmost element under the point, looking through
// hollow and pen-only elements; bands pick what lies wholly inside them.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "graphic_test_util.h"
#include "nd/CChooser.h"
#include "nd/CNdEllipse.h"
#include "nd/CNdRndRect.h"
#include "nd/CVirtualPic.h"

namespace {

// A pen-only element with a thin hit band along its diagonal, as a line has.
class DiagonalStroke : public CNdControl {
public:
    DiagonalStroke(double l, double t, double r, double b) : CNdControl(l, t, r, b) {}
    TNdControlInfo GetTypeInfo() const override { return *GetControlInfo(OT_Line); }
    std::optional<nd::draw::Region> CreateRgn() const override {
        const int l = int(Left), t = int(Top), r = int(Right), b = int(Bottom);
        const nd::NdPoint band[] = {{l, t - 3}, {r, b - 3}, {r, b + 3}, {l, t + 3}};
        return nd::draw::Region::Polygon(band, nd::draw::FillMode::Alternate);
    }
};

// Four groups of elements side by side, added back to front:
//  frame: a filled circle behind a hollow rectangle that holds it;
//  touch: a large filled rectangle behind a small filled one;
//  line:  a filled rectangle, a small filled circle and a stroke in front of both.
class ChooserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
    void SetUp() override {
        Add("circle", new CNdEllipse(50, 50, 150, 150));
        auto* frame = new CNdRndRect(0, 0, 200, 200);
        frame->Brush.BStyle = BS_Hollow;
        Add("frame", frame);

        Add("big", new CNdRndRect(300, 0, 500, 200));
        Add("small", new CNdRndRect(401, 90, 450, 110));

        Add("field", new CNdRndRect(600, 0, 800, 200));
        Add("dot", new CNdEllipse(690, 90, 711, 111));
        Add("stroke", new DiagonalStroke(620, 20, 780, 180));
    }
    void Add(const std::string& name, CNdControl* obj) {
        picture_.AppendObject(obj);
        names_[obj] = name;
    }
    std::vector<std::string> Pick(double x1, double y1, double x2, double y2) {
        CChooser chooser(x1, y1);
        chooser.SetRect(x1, y1, x2, y2);
        CVirtualPic selection;
        chooser.PickObjects(picture_, selection);
        std::vector<std::string> picked;
        for (CNdControl* obj : selection.Objects()) picked.push_back(names_[obj]);
        return picked;
    }
    CNdPicture picture_;
    std::map<const CNdControl*, std::string> names_;
};

TEST_F(ChooserTest, StartsAsADottedHollowBand) {
    CChooser c(12.5, 7);
    EXPECT_EQ(c.Left, 12.5);
    EXPECT_EQ(c.Right, 12.5);
    EXPECT_EQ(c.Bottom, 7);
    EXPECT_EQ(c.Pen.Style, PS_Dot);
    EXPECT_EQ(c.Brush.BStyle, BS_Hollow);
    CChooser plain;
    EXPECT_EQ(plain.Pen.Style, PS_Solid);
    EXPECT_EQ(plain.Brush.BStyle, BS_Solid);
    EXPECT_EQ(plain.GetTypeInfo().TypeId, OT_Rect);
}

TEST_F(ChooserTest, ClickPicksTheElementUnderThePoint) {
    struct Case {
        const char* what;
        double x, y;
        const char* picked;  // empty: nothing
    } cases[] = {
        {"on the circle inside the hollow frame", 100, 100, "circle"},
        {"inside the frame beside the circle", 20, 20, "frame"},
        {"inside the circle's box but outside the circle", 55, 55, "frame"},
        {"a front box that only touches the probe hides nothing", 400, 100, "big"},
        {"on the small rectangle", 420, 100, "small"},
        {"on the stroke", 650, 50, "stroke"},
        {"beside the stroke, inside its box", 700, 40, "field"},
        {"the stroke is looked through onto a small element inside its box", 700, 100, "dot"},
        {"on nothing", 900, 100, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> picked = Pick(c.x, c.y, c.x + 1.5, c.y - 2);
        if (*c.picked) EXPECT_EQ(picked, std::vector<std::string>{c.picked});
        else EXPECT_TRUE(picked.empty());
    }
}

TEST_F(ChooserTest, BandPicksWhatLiesWhollyInsideFrontmostFirst) {
    struct Case {
        const char* what;
        double x1, y1, x2, y2;
        std::vector<std::string> picked;
    } cases[] = {
        {"around the frame", -5, -5, 205, 205, {"frame", "circle"}},
        {"drawn from the bottom right", 205, 205, -5, -5, {"frame", "circle"}},
        {"across half of the frame", -5, -5, 100, 205, {}},
        {"around the circle alone", 40, 40, 160, 160, {"circle"}},
        {"across every group", -10, -10, 810, 210, {"stroke", "dot", "field", "small", "big", "frame", "circle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Pick(c.x1, c.y1, c.x2, c.y2), c.picked);
    }
}

TEST_F(ChooserTest, ClickSelectionCoversThePickedElement) {
    CChooser chooser(100, 100);
    CVirtualPic selection;
    chooser.PickObjects(picture_, selection);
    ASSERT_EQ(selection.GetObjectCount(), 1);
    EXPECT_EQ(selection.Left, 50);
    EXPECT_EQ(selection.Bottom, 150);
}

}  // namespace
