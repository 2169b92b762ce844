// The live side of the element base: what an element draws, the bounds it reports and
// the areas it invalidates in its window as its links' states change.
#include <gtest/gtest.h>

#include <functional>

#include "nd/draw/surface.h"
#include "nd/rtpictures/RtPicture.h"

namespace rt = nd::rt;
using nd::NdRect;

namespace {

// Records what the element asks of its window.
struct FakeWindow : rt::ILiveWindow {
    // Each InvalidateRect call is appended in call order, and the tests compare the whole vector,
    // so both the order and the number of invalidations are checked.
    std::vector<NdRect> invalidated;
    // Counts of register and unregister calls, which the cases compare with the input-link changes
    // they cause.
    int registered = 0, unregistered = 0;
    void InvalidateRect(const NdRect& r) override { invalidated.push_back(r); }
    void RegisterInputObject(rt::CNdControl*) override { ++registered; }
    void UnregisterInputObject(rt::CNdControl*) override { ++unregistered; }
};

// Links by mask bit, placed in the array order.
void GiveLinks(rt::CNdControl& e, std::vector<std::pair<uint16_t, rt::CNdLink*>> links, uint16_t subKinds = 0) {
    // Sorting by descending bit puts the links in the order SetLinks expects: the link for the
    // highest set bit first. The LinkIndex test shows that a link's position is the number of set
    // bits above its own bit. Because of the sort, callers may list the pairs in any order.
    std::sort(links.begin(), links.end(), [](auto& a, auto& b) { return a.first > b.first; });
    uint16_t mask = 0;
    std::vector<std::unique_ptr<rt::CNdLink>> v;
    // Every bit is ORed into the mask, and each raw pointer from the helpers below becomes owned
    // by a unique_ptr here.
    for (auto& [bit, l] : links) mask |= bit, v.emplace_back(l);
    // subKinds goes through unchanged. The cases with an input link pass RTI_Num or RTI_Disc with
    // it.
    e.SetLinks(mask, subKinds, std::move(v));
}

// offsetA holds the shift before and offsetB the shift now. HShift(0, 10) moves the invalidated
// area 10 to the right, from kOld to {17, 7, 63, 33}.
rt::CAniHShift* HShift(int before, int now) {
    auto* s = new rt::CAniHShift;
    s->shift.offsetA = int16_t(before), s->shift.offsetB = int16_t(now);
    return s;
}
// visibleBefore is the earlier state and visible the current one, so Hide(1, 0) is an element that
// has just been hidden.
rt::CAniHide* Hide(int before, int now) {
    auto* h = new rt::CAniHide;
    h->visibleBefore = uint8_t(before), h->visible = uint8_t(now);
    return h;
}
// The phase defaults to 1, which the drawing test shows to be the on phase.
rt::CAniBlink* Blink(int before, int now, int phase = 1) {
    auto* b = new rt::CAniBlink;
    b->blinkingBefore = uint8_t(before), b->blinking = uint8_t(now), b->phase = uint8_t(phase);
    return b;
}
// The fill brush is given its own colour, 0x00FF00, so that it differs from both the body's red
// and the blue brush entry.
rt::CAniFill* Fill(int dir, int before, int now) {
    auto* f = new rt::CAniFill;
    f->direction = uint8_t(dir), f->amountBefore = int16_t(before), f->amount = int16_t(now);
    f->brush.colour = 0x00FF00;
    return f;
}
// Entry 1 is blue (0xFF0000, kBlue in the drawing tests) and entry 0 is left as default.
// Brushes(0, 1) therefore switches the element from its own brush to blue.
rt::CAniBrush* Brushes(int before, int now) {
    auto* b = new rt::CAniBrush;
    b->SetEntryCount(2);
    b->GetTable()[1].brush.colour = 0xFF0000;  // blue
    b->brushes.indexBefore = int16_t(before), b->brushes.index = int16_t(now);
    return b;
}
// Both entries keep their defaults. A change of index alone still counts as a pen change, which
// invalidates kOld twice.
rt::CAniPen* Pens(int before, int now) {
    auto* p = new rt::CAniPen;
    p->SetEntryCount(2);
    p->pens.indexBefore = int16_t(before), p->pens.index = int16_t(now);
    return p;
}
rt::CAniRotate* Rotate(int before, int now) {
    auto* r = new rt::CAniRotate;
    r->angleBefore = int16_t(before), r->angle = int16_t(now);
    return r;
}
rt::CAniSize* Size(int16_t anchor, int before, int now) {
    auto* s = new rt::CAniSize;
    s->anchor = anchor, s->sizeBefore = int16_t(before), s->size = int16_t(now);
    return s;
}

// Element (10,10)-(50,30) with a pen of width 0: bounds (9,9)-(51,31), grown by 2 when invalidated.
constexpr NdRect kOld{7, 7, 53, 33};

// Each case builds a fresh element and window and lists the rectangles it expects in call order.
// Where there are two, the new area comes before the old one. Fill and size grow the invalidated
// area by one pixel on the moving edge. For example, Fill(FD_Bottom, 10, 4) takes the larger
// amount, 10, and puts the top at 30 − 10 − 1 = 19. Size(SA_Left, 10, 20) gives right edges of 10
// + 20 + 1 = 31 and 10 + 10 + 1 = 21.
TEST(LiveInvalidation, EachLinkChangeInvalidatesWhatChanged) {
    const struct {
        const char* name;
        std::function<void(rt::CNdControl&)> links;
        std::vector<NdRect> expected;
        int registered, unregistered;
    } cases[] = {
        {"unchanged shift alone", [](auto& e) { GiveLinks(e, {{rt::LMB_HShift, HShift(10, 10)}}); }, {}, 0, 0},
        {"moved shift: new and old",
         [](auto& e) { GiveLinks(e, {{rt::LMB_HShift, HShift(0, 10)}}); },
         {{17, 7, 63, 33}, kOld}, 0, 0},
        {"unchanged shift beside an unchanged hide",
         [](auto& e) { GiveLinks(e, {{rt::LMB_HShift, HShift(10, 10)}, {rt::LMB_Hide, Hide(1, 1)}}); }, {}, 0, 0},
        {"hidden input element is unregistered, its old area invalidated",
         [](auto& e) { GiveLinks(e, {{rt::LMB_Hide, Hide(1, 0)}, {rt::LMB_Input, new rt::CEvtNum}}, rt::RTI_Num); },
         {kOld}, 0, 1},
        {"shown input element is registered again",
         [](auto& e) { GiveLinks(e, {{rt::LMB_Hide, Hide(0, 1)}, {rt::LMB_Input, new rt::CEvtNum}}, rt::RTI_Num); },
         {kOld}, 1, 0},
        {"hide without input registers nothing", [](auto& e) { GiveLinks(e, {{rt::LMB_Hide, Hide(1, 0)}}); }, {kOld}, 0, 0},
        {"hidden while moving: both areas",
         [](auto& e) { GiveLinks(e, {{rt::LMB_Hide, Hide(1, 0)}, {rt::LMB_HShift, HShift(0, 10)}}); },
         {{17, 7, 63, 33}, kOld}, 0, 0},
        {"blink stopping in its off phase",
         [](auto& e) { GiveLinks(e, {{rt::LMB_Blink, Blink(1, 0, 0)}}); }, {kOld, kOld}, 0, 0},
        {"blink that never blinked", [](auto& e) { GiveLinks(e, {{rt::LMB_Blink, Blink(0, 0)}}); }, {}, 0, 0},
        {"pen entry changed", [](auto& e) { GiveLinks(e, {{rt::LMB_Pen, Pens(0, 1)}}); }, {kOld, kOld}, 0, 0},
        {"brush entry changed", [](auto& e) { GiveLinks(e, {{rt::LMB_Brush, Brushes(0, 1)}}); }, {kOld}, 0, 0},
        {"brush with fill: only the filled part",
         [](auto& e) { GiveLinks(e, {{rt::LMB_Brush, Brushes(0, 1)}, {rt::LMB_Fill, Fill(rt::FD_Left, 20, 20)}}); },
         {{7, 7, 31, 33}}, 0, 0},
        {"fill grows from the bottom: the larger part",
         [](auto& e) { GiveLinks(e, {{rt::LMB_Fill, Fill(rt::FD_Bottom, 10, 4)}}); }, {{7, 19, 53, 33}}, 0, 0},
        {"fill unchanged", [](auto& e) { GiveLinks(e, {{rt::LMB_Fill, Fill(rt::FD_Left, 10, 10)}}); }, {}, 0, 0},
        {"rotate unchanged alone", [](auto& e) { GiveLinks(e, {{rt::LMB_Rotate, Rotate(90, 90)}}); }, {}, 0, 0},
        {"rotate by a half turn: the same area, a pixel wider for the rounding of the turn",
         [](auto& e) { GiveLinks(e, {{rt::LMB_Rotate, Rotate(0, 180)}}); }, {{6, 6, 54, 34}, kOld}, 0, 0},
        {"size unchanged alone", [](auto& e) { GiveLinks(e, {{rt::LMB_Size, Size(rt::SA_Left, 5, 5)}}); }, {}, 0, 0},
        {"size from the left grows",
         [](auto& e) { GiveLinks(e, {{rt::LMB_Size, Size(rt::SA_Left, 10, 20)}}); },
         {{7, 7, 31, 33}, {7, 7, 21, 33}}, 0, 0},
    };
    for (const auto& c : cases) {
        rt::CNdControl e(10, 10, 50, 30);
        c.links(e);
        FakeWindow w;
        // No device context is passed here. The tracking-frame test passes one, so that hiding can
        // also erase a frame that is drawn.
        e.InvalidateLive(w, nullptr);
        EXPECT_EQ(w.invalidated, c.expected) << c.name;
        EXPECT_EQ(w.registered, c.registered) << c.name;
        EXPECT_EQ(w.unregistered, c.unregistered) << c.name;
    }
}

// The blink phase flips only when the stepped time reaches the period: 400 ms alone does not, and
// 400 + 600 does. The flip invalidates the shifted place and then the home place. Each is the
// bounds (9, 9)-(51, 31) grown by 5: (4, 4, 56, 36) and, moved 10 to the right, (14, 4, 66, 36).
TEST(LiveBlink, APhaseFlipInvalidatesThePlacesGrownByFive) {
    rt::CNdControl e(10, 10, 50, 30);
    GiveLinks(e, {{rt::LMB_Blink, Blink(1, 1)}, {rt::LMB_HShift, HShift(0, 10)}});
    FakeWindow w;
    e.BlinkStep(w, 400);
    EXPECT_TRUE(w.invalidated.empty());
    e.BlinkStep(w, 600);
    EXPECT_EQ(w.invalidated, (std::vector<NdRect>{{14, 4, 66, 36}, {4, 4, 56, 36}}));
    auto* b = static_cast<rt::CAniBlink*>(e.FindLink(rt::LMB_Blink));
    // The phase started at 1 (Blink's default) and is 0 after the flip.
    EXPECT_EQ(b->phase, 0);
    b->blinking = 0;  // a link that stopped does not step
    e.BlinkStep(w, 5000);
    // The count is still the two rectangles from the flip, so the 5000 ms step on the stopped link
    // added nothing.
    EXPECT_EQ(w.invalidated.size(), 2u);
}

// With no links the bounds are the pen-grown rectangle. A hidden element reports an all-zero
// rectangle. A shift reports the same rectangle that the invalidation test invalidates for the
// moved area.
TEST(LiveBounds, LinksMoveResizeAndHideTheBounds) {
    const struct {
        const char* name;
        std::function<void(rt::CNdControl&)> links;
        NdRect expected;
    } cases[] = {
        {"no links: the plain bounds", [](auto&) {}, {9, 9, 51, 31}},
        {"hidden: empty", [](auto& e) { GiveLinks(e, {{rt::LMB_Hide, Hide(1, 0)}}); }, {0, 0, 0, 0}},
        {"shifted", [](auto& e) { GiveLinks(e, {{rt::LMB_HShift, HShift(0, 10)}}); }, {17, 7, 63, 33}},
        {"anchor 5, 20 wide and 10 high halves",
         [](auto& e) {
             // halfW is set after construction, so this size link carries both a width half (20)
             // and a height half (10) around the centre.
             auto* s = Size(rt::SA_Centre, 0, 10);
             s->halfW = 20;
             GiveLinks(e, {{rt::LMB_Size, s}});
         },
         {8, 8, 52, 32}},
        {"a new pen entry's width", [](auto& e) {
             auto* p = Pens(0, 1);
             // The width belongs to the newly selected entry, so the live bounds follow that pen
             // rather than the element's own pen of width 0.
             p->GetTable()[1].pen.width = 6;
             GiveLinks(e, {{rt::LMB_Pen, p}});
         },
         {1, 1, 59, 39}},
    };
    for (const auto& c : cases) {
        rt::CNdControl e(10, 10, 50, 30);
        c.links(e);
        rt::CBaseRect b;
        e.GetLiveBounds(b);
        EXPECT_EQ(b.GetRect(), c.expected) << c.name;
    }
}

// The ellipse spans (10, 10)-(50, 30), so (30, 20) is its centre. A shift of 40 moves that centre
// to (70, 20). A blink that has stopped is drawn even when its phase is off. With a fill link
// present, the brush entry does not replace the body's brush.
TEST(LiveDraw, HideBlinkShiftAndBrushDecideWhatIsPainted) {
    constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000;
    const struct {
        const char* name;
        std::function<void(rt::CNdControl&)> links;
        uint32_t atHome, shifted;  // the ellipse's centre and 40 px to the right
    } cases[] = {
        {"no links", [](auto&) {}, kRed, kWhite},
        {"visible", [](auto& e) { GiveLinks(e, {{rt::LMB_Hide, Hide(0, 1)}}); }, kRed, kWhite},
        {"hidden", [](auto& e) { GiveLinks(e, {{rt::LMB_Hide, Hide(1, 0)}}); }, kWhite, kWhite},
        {"blinking, off phase", [](auto& e) { GiveLinks(e, {{rt::LMB_Blink, Blink(1, 1, 0)}}); }, kWhite, kWhite},
        {"blinking, on phase", [](auto& e) { GiveLinks(e, {{rt::LMB_Blink, Blink(1, 1, 1)}}); }, kRed, kWhite},
        {"stopped in the off phase", [](auto& e) { GiveLinks(e, {{rt::LMB_Blink, Blink(1, 0, 0)}}); }, kRed, kWhite},
        {"shifted", [](auto& e) { GiveLinks(e, {{rt::LMB_HShift, HShift(0, 40)}}); }, kWhite, kRed},
        {"brush entry", [](auto& e) { GiveLinks(e, {{rt::LMB_Brush, Brushes(0, 1)}}); }, kBlue, kWhite},
        {"brush entry with a fill keeps the body's own brush",
         [](auto& e) { GiveLinks(e, {{rt::LMB_Brush, Brushes(0, 1)}, {rt::LMB_Fill, Fill(rt::FD_Left, 0, 0)}}); },
         kRed, kWhite},
    };
    for (const auto& c : cases) {
        rt::CNdEllipse e(10, 10, 50, 30);
        e.brush.colour = 0x0000FF;
        c.links(e);
        // The white background shows where nothing was painted.
        nd::draw::Bitmap bmp(100, 40, kWhite);
        auto dc = nd::draw::OpenDC(bmp);
        e.DrawLive(*dc);
        EXPECT_EQ(bmp.Pixel(30, 20), c.atHome) << c.name;
        EXPECT_EQ(bmp.Pixel(70, 20), c.shifted) << c.name;
        // DrawLive may move or repaint the element while drawing, but the stored rectangle and
        // brush must be the same afterwards, so one draw cannot leak into the next.
        EXPECT_EQ(e.GetRect(), (NdRect{10, 10, 50, 30})) << c.name << ": the rectangle is put back";
        EXPECT_EQ(e.brush.colour, 0x0000FF) << c.name << ": the brush is put back";
    }
}

// The group spans both children, whose centres are at x = 30 and x = 130. A shift of 40 brings the
// left child's centre to x = 70. A brush entry on the group recolours every child, and a hide on
// the group hides both.
TEST(LiveDraw, AGroupMovesAndPaintsItsChildrenAndPutsThemBack) {
    constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000;
    const struct {
        const char* name;
        std::function<void(rt::CNdControl&)> links;
        uint32_t left, right, leftShifted;  // the children's centres, and the left one's 40 px on
    } cases[] = {
        {"shown", [](auto& e) { GiveLinks(e, {{rt::LMB_Hide, Hide(0, 1)}}); }, kRed, kRed, kWhite},
        {"hidden", [](auto& e) { GiveLinks(e, {{rt::LMB_Hide, Hide(1, 0)}}); }, kWhite, kWhite, kWhite},
        {"shifted", [](auto& e) { GiveLinks(e, {{rt::LMB_HShift, HShift(0, 40)}}); }, kWhite, kWhite, kRed},
        {"brush entry for every child", [](auto& e) { GiveLinks(e, {{rt::LMB_Brush, Brushes(0, 1)}}); }, kBlue, kBlue,
         kWhite},
    };
    for (const auto& c : cases) {
        rt::CNdUnion g(10, 10, 150, 30);
        for (int x : {10, 110}) {
            auto child = std::make_unique<rt::CNdEllipse>(x, 10, x + 40, 30);
            child->brush.colour = 0x0000FF;
            g.children.push_back(std::move(child));
        }
        c.links(g);
        nd::draw::Bitmap bmp(250, 40, kWhite);
        auto dc = nd::draw::OpenDC(bmp);
        g.DrawLive(*dc);
        EXPECT_EQ(bmp.Pixel(30, 20), c.left) << c.name;
        EXPECT_EQ(bmp.Pixel(130, 20), c.right) << c.name;
        EXPECT_EQ(bmp.Pixel(70, 20), c.leftShifted) << c.name;
        EXPECT_EQ(g.GetRect(), (NdRect{10, 10, 150, 30})) << c.name;
        // The left child's rectangle must be back at (10, 10)-(50, 30) after the group has moved
        // it for drawing.
        EXPECT_EQ(g.children[0]->GetRect(), (NdRect{10, 10, 50, 30})) << c.name << ": the children are put back";
    }
}

}  // namespace

namespace {

// Each pixel of a is read from b at the same place, so b must be at least as large as a. Here b is
// always a copy of the same screen.
bool SamePixels(const nd::draw::Bitmap& a, const nd::draw::Bitmap& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

}  // namespace

// The tracking frame is drawn around the pressed element in NOT-XOR: the release, or the
// element hidden while pressed, takes it away and leaves every pixel as it was.
TEST(TrackingFrame, PressDrawsItAndReleaseOrHidingTakesItAway) {
    const struct {
        const char* name;
        bool input;
        bool hideWhilePressed;  // else released
    } cases[] = {{"released", true, false}, {"hidden while pressed", true, true}, {"no input link", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt::CNdRndRect e(10, 10, 50, 30);
        // Hide(1, 1) keeps the element visible, so pressing it can draw the frame.
        std::vector<std::pair<uint16_t, rt::CNdLink*>> links{{rt::LMB_Hide, Hide(1, 1)}};
        // The input link has the lowest bit, so it is the last link, which lets GetLastLink find
        // it after the press.
        if (c.input) links.emplace_back(rt::LMB_Input, new rt::CEvtDisc);
        GiveLinks(e, links, c.input ? rt::RTI_Disc : 0);
        nd::draw::Bitmap screen(80, 50, 0x00C0C0C0);
        auto dc = nd::draw::OpenDC(screen);
        e.DrawLive(*dc);
        // Snapshot of the screen before the press, used to check that the frame has been fully
        // taken away afterwards.
        const nd::draw::Bitmap before = screen;
        FakeWindow wnd;
        // TrackRect is read through the class rather than an object, and the press sets it to the
        // element's live bounds.
        e.Press(wnd, *dc, 0);
        auto* input = dynamic_cast<rt::CNdEvent*>(e.GetLastLink());
        // Without an input link the press draws nothing and leaves TrackRect empty.
        if (!c.input) {
            EXPECT_TRUE(SamePixels(screen, before));
            EXPECT_EQ(rt::CNdControl::TrackRect(), NdRect{});
            continue;
        }
        ASSERT_NE(input, nullptr);
        EXPECT_TRUE(input->pressed);
        rt::CBaseRect live;
        e.GetLiveBounds(live);
        EXPECT_EQ(rt::CNdControl::TrackRect(), live.GetRect());
        EXPECT_FALSE(SamePixels(screen, before));
        if (c.hideWhilePressed) {
            auto* hide = static_cast<rt::CAniHide*>(e.FindLink(rt::LMB_Hide));
            // The element changes from visible to hidden while still pressed. InvalidateLive is
            // given the device context so it can erase the frame, and it unregisters the input
            // element once.
            hide->visibleBefore = 1, hide->visible = 0;
            e.InvalidateLive(wnd, dc.get());
            EXPECT_EQ(wnd.unregistered, 1);
        } else {
            e.Release(*dc, &wnd);
            EXPECT_EQ(rt::CNdControl::TrackRect(), NdRect{});
        }
        EXPECT_FALSE(input->pressed);
        // The frame is drawn twice in NOT-XOR, which restores each pixel, so the screen matches
        // the snapshot.
        EXPECT_TRUE(SamePixels(screen, before));
    }
}
