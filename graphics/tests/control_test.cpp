/*
 * Checks the element base class: pen bounds, frame scaling, link slots, deep copies, turns and
 * mirrors of the fill style, descriptions, size handles and hit testing, and drawing through
 * recording devices. BoxControl and PathShape turn the base class into drawable shapes, so the
 * recorded logs show the order in which Draw and DrawPlus select, draw and restore. TestWindow
 * stands in for a native window and counts creation and destruction, so the window tests can
 * follow the snapshot and the shown state across scaling and drawing. DrawPlus needs
 * RegisterGraphicClasses to run first, because it installs the palette that resolves the pen
 * colour.
 */
#include <gtest/gtest.h>

#include "graphic_test_util.h"
#include "recording_surface.h"
#include "nd/CAniFill.h"
#include "nd/CAniHide.h"
#include "nd/CAniNumOut.h"
#include "nd/CAniVShift.h"
#include "nd/CEvtNum.h"
#include "nd/CNdControl.h"
#include "nd/CNdWindowControl.h"

namespace {

using ndtest::RecordingDC;
using ndtest::RecordingGraphics;

class BoxControl : public CNdControl {
public:
    using CNdControl::CNdControl;
    // Draws the integer rectangle so the recorded log shows the steps of Draw around the shape.
    void DrawShape(nd::draw::DC& dc) override { dc.Rectangle(GetIntRect()); }
};

// A window element with the alarm windows' minimum size and a live window that only
// counts what is done to it.
class TestWindow : public CNdWindowControl {
public:
    void GetMinSize(double& w, double& h) const override { w = h = 30; }
    bool SupportsNativeWindow() const override { return true; }
    // Counts creations and records that a window exists, so the tests can check that creations and
    // destructions balance.
    void CreateNativeWindow(void*) override { ++created, HasNativeWindow = 1; }
    void DestroyNativeWindow() override { ++destroyed, HasNativeWindow = 0; }
    void ShowNativeWindow(bool show) override { IsNativeShown = show ? 1 : 0; }
    // Any new capture replaces the earlier snapshot.
    void CaptureSnapshot() override { Snapshot = std::make_unique<RecordingDC>(); }
    void CopyWindowFrom(const CNdWindowControl&) override {}
    int created = 0, destroyed = 0;
};

}  // namespace

TEST(Control, PenBounds) {
    struct Case { int width; NdDRect rect, bounds; };
    // The margin is (width - 1) / 2: width 5 gives 2 (10 to 8), width 1 gives 0, width 2 gives
    // 0.5, and width 0 gives -0.5, which moves each edge half a unit inward.
    const Case cases[] = {
        {5, {10, 10, 20, 20}, {8, 8, 22, 22}},
        {1, {10, 10, 20, 20}, {10, 10, 20, 20}},
        {2, {20, 20, 10, 10}, {9.5, 9.5, 20.5, 20.5}},  // stored reversed: bounds normalised
        {0, {0, 0, 10, 10}, {0.5, 0.5, 9.5, 9.5}},
    };
    for (const auto& c : cases) {
        CNdControl ctl(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        ctl.Pen.Width = c.width;
        const NdDRect b = ctl.GetPenBoundsD();
        EXPECT_EQ(b.left, c.bounds.left) << c.width;
        EXPECT_EQ(b.top, c.bounds.top);
        EXPECT_EQ(b.right, c.bounds.right);
        EXPECT_EQ(b.bottom, c.bounds.bottom);
    }
}

TEST(Control, ScaleRect) {
    struct Case { NdDRect from, to, rect, expected; int lock; };
    // With x scaled by 200/100 and y by 200/50, 10..20 becomes 20..40 and 40..80. The mirrored
    // frame has width -2, which counts as 2, so 0..100 maps to 100..102. A locked control is left
    // unchanged.
    const Case cases[] = {
        {{0, 0, 100, 50}, {0, 0, 200, 200}, {10, 10, 20, 20}, {20, 40, 40, 80}, 0},
        {{0, 0, 100, 50}, {0, 0, 200, 200}, {10, 10, 20, 20}, {10, 10, 20, 20}, 1},
        // a frame side below 2 counts as 2
        {{0, 0, 1, 10}, {0, 0, 4, 10}, {0, 0, 1, 10}, {0, 0, 2, 10}, 0},
        {{10, 10, 10, 10}, {0, 0, 0, 0}, {10, 10, 12, 12}, {0, 0, 2, 2}, 0},
        // no normalising: a mirrored frame leaves the rectangle reversed
        {{0, 0, 100, 100}, {100, 0, 98, 100}, {0, 0, 100, 100}, {100, 0, 102, 100}, 0},
    };
    for (const auto& c : cases) {
        CNdControl ctl(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        ctl.isLock = c.lock;
        ctl.ScaleRect(c.from, c.to);
        EXPECT_DOUBLE_EQ(ctl.Left, c.expected.left);
        EXPECT_DOUBLE_EQ(ctl.Top, c.expected.top);
        EXPECT_DOUBLE_EQ(ctl.Right, c.expected.right);
        EXPECT_DOUBLE_EQ(ctl.Bottom, c.expected.bottom);
    }
}

TEST(Control, LinkSlots) {
    CNdControl ctl;
    auto* fill = new CAniFill;
    EXPECT_TRUE(ctl.SetLink(fill));
    EXPECT_EQ(ctl.GetLink(LS_Fill), fill);
    // Setting the same pointer again keeps it and does not delete it.
    EXPECT_TRUE(ctl.SetLink(fill));  // the same link again changes nothing
    EXPECT_EQ(ctl.GetLink(LS_Fill), fill);
    auto* fill2 = new CAniFill;
    EXPECT_TRUE(ctl.SetLink(fill2));  // the old one is deleted (the sanitizer sees a leak otherwise)
    EXPECT_EQ(ctl.GetLink(LS_Fill), fill2);
    // Links of the base classes fit no slot and are refused.
    EXPECT_FALSE(ctl.SetLink(new CNdLink));  // base classes name no slot
    EXPECT_FALSE(ctl.SetLink(new CNdEvent));
    EXPECT_EQ(ctl.GetLinkCount(), 1);

    EXPECT_EQ(ctl.GetInputKind(), 0);
    EXPECT_EQ(ctl.GetOutputKind(), 0);
    ctl.SetLink(new CAniNumOut);
    ctl.SetLink(new CEvtNum);
    EXPECT_EQ(ctl.GetOutputKind(), 4);
    EXPECT_EQ(ctl.GetInputKind(), 3);
    EXPECT_EQ(InputKindOf(fill2), 0);
    EXPECT_EQ(OutputKindOf(nullptr), 0);

    auto* hide = new CAniHide;
    hide->Enabled = 0;
    ctl.SetLink(hide);
    // Fill, number output, number input and hide make four links; the disabled hide is not counted
    // as enabled.
    EXPECT_EQ(ctl.GetLinkCount(), 4);
    EXPECT_EQ(ctl.GetEnabledLinkCount(), 3);

    // A null link empties the input slot, dropping the count to 3. Deleting the fill slot leaves
    // 2, and slot 99 is ignored.
    ctl.SetLink(nullptr);  // empties the input slot
    EXPECT_EQ(ctl.GetInputLink(), nullptr);
    ctl.DeleteLink(LS_Fill);
    ctl.DeleteLink(99);
    EXPECT_EQ(ctl.GetLinkCount(), 2);
}

TEST(Control, CopyFromDeepCopiesLinksAndName) {
    ndtest::ScopedServices services;
    CNdControl a(1, 2, 3, 4);
    a.Pen = CNdPen(PS_Dot, 3, 0x102030);
    a.Brush.FStyle = 4;
    a.SetName(u"Tank1");
    a.CID = 7;
    a.isLock = 1;
    auto* shift = new CAniVShift;
    shift->Exp = u"Level";
    a.SetLink(shift);
    std::unique_ptr<CNdControl> b(a.Clone());
    EXPECT_EQ(ndtest::Dump(*b), ndtest::Dump(a));
    ASSERT_NE(b->GetLink(LS_VShift), nullptr);
    // The clone holds its own copy of the link, so renaming the variable in the source leaves the
    // clone's expression alone.
    EXPECT_NE(b->GetLink(LS_VShift), shift);
    EXPECT_EQ(a.ReplaceVarName(u"Level", u"L2"), 1);
    EXPECT_EQ(b->GetLink(LS_VShift)->Exp, u"Level");

    // A null source changes nothing. A null brush makes the brush hollow, while a null pen keeps
    // the current pen.
    b->CopyFrom(static_cast<const CNdControl*>(nullptr));
    EXPECT_EQ(b->CID, 7);
    b->SetBrush(nullptr);
    EXPECT_EQ(b->Brush.BStyle, uint32_t(BS_Hollow));
    b->SetPen(nullptr);
    EXPECT_EQ(b->Pen.Width, 3);
}

TEST(Control, TurnsAndMirrorsTurnTheFillStyle) {
    struct Case { int32_t style; void (*op)(CNdControl&); int32_t expected; };
    // Style 1 turns right to 5, left to 6, and mirrors horizontally to 2, while a vertical mirror
    // keeps it. Style 5 mirrors vertically to 6, and style 0 stays 0.
    const Case cases[] = {
        {1, [](CNdControl& c) { c.RotateRight(); }, 5},
        {1, [](CNdControl& c) { c.RotateLeft(); }, 6},
        {1, [](CNdControl& c) { c.FlipHorizontal(); }, 2},
        {1, [](CNdControl& c) { c.FlipVertical(); }, 1},
        {5, [](CNdControl& c) { c.FlipVertical(); }, 6},
        {0, [](CNdControl& c) { c.RotateRight(); }, 0},
    };
    for (const auto& c : cases) {
        CNdControl ctl(0, 0, 10, 20);
        ctl.Brush.FStyle = c.style;
        c.op(ctl);
        EXPECT_EQ(ctl.Brush.FStyle, c.expected) << c.style;
    }
}

TEST(Control, Description) {
    struct Case { double left, top; const char16_t* name; const char16_t* text; };
    const Case cases[] = {
        {10, 20, u"Tank1", u":控件父类_Tank1(X=10,Y=20)"},
        {3.5, 7.2, nullptr, u":控件父类(X=4,Y=7)"},
        {-2.5, -0.4, u"", u":控件父类(X=-3,Y=0)"},
    };
    for (const auto& c : cases) {
        CNdControl ctl(c.left, c.top, c.left + 5, c.top + 5);
        if (c.name) ctl.SetName(nd::UString(c.name));
        EXPECT_EQ(ctl.GetDescription(), c.text);
    }
}

TEST(Control, SizeHandlesAndHitTest) {
    CNdControl ctl(10, 10, 21, 31);
    // A width-3 pen widens each side by 1.
    ctl.Pen.Width = 3;  // bounds 9, 9, 22, 32
    std::vector<nd::NdPoint> h;
    ctl.AddSizeHandles(h);
    // Clockwise from the top-left corner with midpoints between them; the middle values are
    // truncated, (9 + 22) / 2 giving 15 and (9 + 32) / 2 giving 20.
    const std::vector<nd::NdPoint> expected = {{9, 9}, {15, 9}, {22, 9}, {22, 20}, {22, 32}, {15, 32}, {9, 32}, {9, 20}};
    EXPECT_EQ(h, expected);
    struct Hit { int x, y; bool in; };
    // The hit test uses the pen bounds, includes the left and top edges, and excludes the right
    // and bottom ones.
    for (const Hit& c : {Hit{9, 9, true}, Hit{21, 31, true}, Hit{22, 20, false}, Hit{8, 20, false}})
        EXPECT_EQ(ctl.PtInRect(c.x, c.y), c.in) << c.x << "," << c.y;
}

TEST(Control, DrawSelectsBrushThenPenAndRestoresThem) {
    BoxControl box(1, 2, 3, 4);
    box.Pen = CNdPen(PS_Solid, 2, 0x01000002);
    box.Brush = CNdBrush(0x000010, BS_Solid, 0);
    RecordingDC dc;
    box.Draw(dc);
    // The brush is selected first, then the pen, whose stored colour 0x01000002 reaches the device
    // resolved as 0x4080FF. The last two entries restore both, and Pen.Color keeps the stored
    // value.
    const std::vector<std::string> expected = {"brush 0 16", "pen 2 " + std::to_string(0x4080FF), "transparent",
                                               "rect 1,2,3,4", "brush 0 9", "pen 9 9"};
    EXPECT_EQ(dc.log, expected);
    EXPECT_EQ(box.Pen.Color, 0x01000002);
}

TEST(WindowControl, ScalingKeepsTheMinimumSizeAndRebuildsTheSnapshot) {
    TestWindow w;
    w.SetRect(100, 100, 200, 200);
    EXPECT_EQ(w.GetTypeInfo().TypeId, OT_WindowControl);
    // Scaling by a tenth would give 10..20, so the 30-unit minimum pushes the right and bottom
    // edges to 40.
    w.ScaleRect({0, 0, 100, 100}, {0, 0, 10, 10});
    EXPECT_DOUBLE_EQ(w.Left, 10);
    EXPECT_DOUBLE_EQ(w.Right, 40);
    EXPECT_DOUBLE_EQ(w.Bottom, 40);
    EXPECT_NE(w.Snapshot, nullptr);
    EXPECT_EQ(w.HasNativeWindow, 0);
    CBaseRect b;
    w.GetPenBounds(b);
    EXPECT_EQ(b.Left, 10);  // no pen margin

    RecordingDC dc;
    w.Draw(dc);
    // With the native window hidden, the snapshot is copied at the 30 by 30 size.
    EXPECT_EQ(dc.log, std::vector<std::string>{"blt 10,10,30,30"});
    w.SetNativeShown(true);
    EXPECT_TRUE(w.IsNativeShownNow());
    dc.log.clear();
    w.Draw(dc);
    // While the native window is shown, only a frame is drawn where it sits.
    EXPECT_EQ(dc.log, (std::vector<std::string>{"pen 6 0", "rect 10,10,40,40", "pen 9 9"}));
    w.SetNativeShown(false);
    EXPECT_FALSE(w.IsNativeShownNow());
    EXPECT_EQ(w.HasNativeWindow, 0);
    EXPECT_NE(w.Snapshot, nullptr);

    TestWindow fresh;
    // Reset before the draw so the flag reflects only this draw of a control that has no snapshot
    // yet.
    CNdWindowControl::SnapshotCreated = false;
    dc.log.clear();
    fresh.Draw(dc);
    EXPECT_TRUE(CNdWindowControl::SnapshotCreated);
    // That draw captures a snapshot and logs nothing, and any native window it opens is closed
    // again.
    EXPECT_TRUE(dc.log.empty());
    EXPECT_NE(fresh.Snapshot, nullptr);
    EXPECT_EQ(fresh.created, fresh.destroyed);
}

namespace {

// An element with an outline path and the type record of a given id.
class PathShape : public BoxControl {
public:
    PathShape(int type, bool hasPath) : BoxControl(0, 0, 10, 10), type_(type), hasPath_(hasPath) {}
    // Reports the type record of the given id, which decides whether DrawPlus fills and how it
    // joins the outline.
    TNdControlInfo GetTypeInfo() const override { return *GetControlInfo(type_); }
    std::unique_ptr<nd::draw::Path> GetPath() const override {
        return hasPath_ ? std::make_unique<nd::draw::Path>() : nullptr;
    }

private:
    int type_;
    bool hasPath_;
};

}  // namespace

TEST(Control, DrawPlusFillsAndOutlinesByCapabilities) {
    RegisterGraphicClasses();  // installs the palette the pen colour names
    struct Case {
        const char* what;
        int type;
        bool path;
        uint32_t brushStyle;
        int32_t penStyle;
        std::vector<std::string> log;
    };
    // The outline entry holds the resolved colour, the width 2, and then a value that follows the
    // pen style (0 for solid, 1 for dash).
    const std::string outline = "outline " + std::to_string(0x4080FF) + " 2 ";
    // A hollow brush draws no fill and a null pen no outline. Lines get no fill even with a solid
    // brush, a polygon joins round, and no path means nothing is drawn. The fill uses the brush
    // colour 0x0000FF, not FromColor.
    const Case cases[] = {
        {"rectangle", OT_Rect, true, BS_Solid, PS_Dash, {"fill 255", outline + "1"}},
        {"hollow rectangle", OT_Rect, true, BS_Hollow, PS_Solid, {outline + "0"}},
        {"no outline", OT_Rect, true, BS_Solid, PS_Null, {"fill 255"}},
        {"polygon joins round", OT_Polygon, true, BS_Solid, PS_Solid, {"fill 255", outline + "0 round"}},
        {"line has no fill", OT_Line, true, BS_Solid, PS_Solid, {outline + "0"}},
        {"no path", OT_Rect, false, BS_Solid, PS_Solid, {}},
    };
    for (const auto& c : cases) {
        PathShape shape(c.type, c.path);
        shape.Brush = CNdBrush(0x0000FF, c.brushStyle, 0);
        shape.Brush.FromColor = 0x00FF00;
        shape.Pen = CNdPen(c.penStyle, 2, 0x01000002);
        RecordingGraphics g;
        shape.DrawPlus(g);
        EXPECT_EQ(g.log, c.log) << c.what;
        EXPECT_EQ(shape.Brush.FromColor, 0x00FF00) << c.what;  // drawing stores nothing
    }
    TestWindow w;
    w.SetRect(0, 0, 40, 40);
    RecordingGraphics g;
    w.DrawPlus(g);  // window elements draw through the device context
    // A window element only releases the graphics, with no fill or outline.
    EXPECT_EQ(g.log, std::vector<std::string>{"release"});
}
