// Texts, buttons, images and ellipses of a running picture on the real drawing back end:
// bevels, picture states, captions, alignments, prefixes, the clipped ellipse gradient,
// copies that keep their layout, language switches and the button's press and release.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap_files.h"
#include "editor_compile.h"
#include "multilang_file.h"
#include "ink.h"
#include "nd/CNdButton.h"
#include "nd/CNdEllipse.h"
#include "nd/CNdGraphic.h"
#include "nd/CNdText.h"
#include "nd/rtpictures/BitmapMgr.h"
#include "nd/rtpictures/RtPicture.h"
#include "nd/runtime/LanguageMgr.h"

namespace rt = nd::rt;
using nd::NdRect;
using nd::draw::Bitmap;
using nd::draw::ColorRef;

namespace {

constexpr ColorRef kWhite = 0xFFFFFF;

// Records what the elements ask to repaint.
struct FakeWindow final : rt::ILiveWindow {
    // Every rectangle passed to InvalidateRect, in call order; the repaint tests check its size or
    // compare its contents after one live update or language switch.
    std::vector<NdRect> invalidated;
    // Elements the live code adds to or takes off the input list; the hide cases expect one entry
    // in exactly one of the two.
    std::vector<rt::CNdControl*> registered, unregistered;
    const rt::CLanguageMgr* lang = nullptr;
    // Returned for every CheckAccess call whatever the argument, so a test sets it false to stand
    // for a user who is denied.
    bool access = true;
    void InvalidateRect(const NdRect& r) override { invalidated.push_back(r); }
    void RegisterInputObject(rt::CNdControl* e) override { registered.push_back(e); }
    void UnregisterInputObject(rt::CNdControl* e) override { unregistered.push_back(e); }
    bool CheckAccess(int) const override { return access; }
    const rt::CLanguageMgr* Language() const override { return lang; }
};

// Largest absolute difference over the three 8-bit channels; e.g. 0x0000FF against 0x0000C0 gives
// 63, and any byte above bit 24 is not looked at.
int ChannelDiff(ColorRef a, ColorRef b) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) d = std::max(d, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return d;
}

// Bounds of the pixels of one colour, within `tolerance` per channel (antialiased text).
nd::draw::test::Ink InkOfColour(const Bitmap& b, ColorRef c, int tolerance = 0) {
    // Starts from an Ink with no pixels; the tests read right == -1 as no pixel of the colour
    // found.
    nd::draw::test::Ink ink;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (ChannelDiff(b.Pixel(x, y), c) <= tolerance) {
                // Grows the box to cover each matching pixel, so one stray pixel of the colour
                // widens it.
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// Draws the element at its own coordinates onto a fresh w by h bitmap of `fill`; pixels the
// element does not touch keep the fill, which the tests use as background.
Bitmap Drawn(rt::CNdControl& e, int w = 120, int h = 60, ColorRef fill = kWhite) {
    Bitmap bmp(w, h, fill);
    auto dc = nd::draw::OpenDC(bmp);
    e.Draw(*dc);
    return bmp;
}

// Sets Arial at the given size in black; this overwrites the colour, so tests that want another
// font colour set it after the call.
void UseFont(rt::CNdFont& f, int size = 14) {
    f.face = u"Arial";
    f.size = size;
    f.colour = 0;
}

// ---- button bevel ----------------------------------------------------------------------

struct BevelCase {
    const char* name;
    // ColorRef keeps red in its low byte: 0xC83264 is red 100, green 50, blue 200, the brush named
    // in the comment above the table.
    int32_t brush;
    bool down;
    ColorRef topLeft, bottomRight;  // the pens' colours
};

// Brush (100, 50, 200): light (178, 153, 228), dark (50, 25, 100); white: 255 and 127.
const BevelCase kBevels[] = {
    {"white up", 0xFFFFFF, false, 0xFFFFFF, 0x7F7F7F},
    {"white down", 0xFFFFFF, true, 0x7F7F7F, 0xFFFFFF},
    {"coloured up", 0xC83264, false, 0xE499B2, 0x641932},
    {"coloured down", 0xC83264, true, 0x641932, 0xE499B2},
};

class ButtonBevel : public ::testing::TestWithParam<BevelCase> {};

TEST_P(ButtonBevel, FortyByTwelveWithBevelFourDrawsThreeLinesPerSide) {
    const BevelCase& c = GetParam();
    // A 40 by 12 button at (10,10); its right and bottom coordinates 50 and 22 are themselves
    // painted, as the checks at column 50 and row 22 show.
    rt::CNdButton b(10, 10, 50, 22);
    b.caption.clear();
    b.bevel = 4;
    b.brush.colour = c.brush;
    // In the down cases the table swaps the pens, giving the dark colour to top and left.
    b.down = c.down ? 1 : 0;
    // A green background, so a missing line cannot pass for the white pen of the first two cases.
    const Bitmap bmp = Drawn(b, 70, 40, 0x00FF00);
    // Column x = 30 and row y = 16 cross the bevel: 3 lines on every side, the face inside.
    for (int i = 0; i < 3; ++i) {
        // For i = 0..2 the checks read rows 10, 11, 12 at the top and 22, 21, 20 at the bottom,
        // columns 10..12 on the left and 50..48 on the right; three lines for bevel 4 equals a
        // quarter of the 12-pixel height.
        EXPECT_EQ(bmp.Pixel(30, 10 + i) & 0xFFFFFF, c.topLeft) << "top line " << i;
        EXPECT_EQ(bmp.Pixel(10 + i, 16) & 0xFFFFFF, c.topLeft) << "left line " << i;
        EXPECT_EQ(bmp.Pixel(30, 22 - i) & 0xFFFFFF, c.bottomRight) << "bottom line " << i;
        EXPECT_EQ(bmp.Pixel(50 - i, 16) & 0xFFFFFF, c.bottomRight) << "right line " << i;
    }
    // One pixel past each side's third line (row 13, row 19, column 13, column 47) must already be
    // the face in the plain brush colour.
    EXPECT_EQ(bmp.Pixel(30, 13) & 0xFFFFFF, ColorRef(c.brush));
    EXPECT_EQ(bmp.Pixel(30, 19) & 0xFFFFFF, ColorRef(c.brush));
    EXPECT_EQ(bmp.Pixel(13, 16) & 0xFFFFFF, ColorRef(c.brush));
    EXPECT_EQ(bmp.Pixel(47, 16) & 0xFFFFFF, ColorRef(c.brush));
}

// gtest accepts only letters, digits and underscores in parameter names, so the spaces of each
// case name become underscores.
INSTANTIATE_TEST_SUITE_P(Pens, ButtonBevel, ::testing::ValuesIn(kBevels), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (ch == ' ') ch = '_';
    return n;
});

TEST(ButtonBevelSize, ASmallOrFlatButtonHasNoBevelLines) {
    // 40 x 3: a quarter of the height is 0.
    rt::CNdButton b(10, 10, 50, 13);
    b.caption.clear();
    b.brush.colour = 0xC83264;
    const Bitmap bmp = Drawn(b, 70, 40, 0x00FF00);
    // Row 11 lies inside the three-pixel-high button and shows the brush, not a light line.
    EXPECT_EQ(bmp.Pixel(30, 11) & 0xFFFFFF, 0xC83264u);
    // No pixel anywhere equals this brush's dark colour 0x641932, so no dark line was drawn
    // either.
    EXPECT_EQ(InkOfColour(bmp, 0x641932).right, -1);
}

// ---- picture buttons and images --------------------------------------------------------

class LibraryPictures : public ::testing::Test {
protected:
    // Solid colours of pictures 0 to 3; a case's `shown` indexes this array, and the tests expect
    // picture i to show kColours[i].
    static constexpr ColorRef kColours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
    void SetUp() override {
        std::vector<rt::test::BitmapEntry> entries;
        // Four 8 by 8 PNGs, one per colour, with i as the second field of each entry.
        for (int i = 0; i < 4; ++i) entries.push_back({2, i, 8, 8, 0, 0, rt::test::Png(8, 8, kColours[i])});
        rt::test::WriteBitmapLibrary(dir, entries);
        // The manager gets the directory with a trailing slash.
        ASSERT_TRUE(mgr.Load(dir.Path() + "/"));
        // Live drawing looks pictures up through this process-wide manager; TearDown resets it to
        // null so no later test draws through `mgr` after the fixture is gone.
        rt::SetLiveBitmaps(&mgr);
    }
    void TearDown() override { rt::SetLiveBitmaps(nullptr); }

    nd::test::TempDir dir{"rtlive"};
    rt::CBitmapMgr mgr;
};

struct PictureCase {
    const char* name;
    std::array<int32_t, 4> pictures;  // normal, armed, down, disabled
    // Copied onto the button before it is drawn.
    int enabled, armed, down;
    int shown;  // index into the colours
};

// The cases fix the order: disabled outranks down and armed, down outranks armed, and a -1 entry
// falls back to picture 0, not to a lower state's picture; "disabled without its picture" is also
// armed yet shows colour 0.
const PictureCase kPictureCases[] = {
    {"normal", {0, 1, 2, 3}, 1, 0, 0, 0},
    {"armed", {0, 1, 2, 3}, 1, 1, 0, 1},
    {"armed without its picture", {0, -1, 2, 3}, 1, 1, 0, 0},
    {"down", {0, 1, 2, 3}, 1, 1, 1, 2},
    {"down without its picture", {0, 1, -1, 3}, 1, 0, 1, 0},
    {"disabled", {0, 1, 2, 3}, 0, 0, 0, 3},
    {"disabled without its picture", {0, 1, 2, -1}, 0, 1, 0, 0},
};

TEST_F(LibraryPictures, APictureButtonShowsItsStatePictureOrFallsBackToTheNormalOne) {
    for (const PictureCase& c : kPictureCases) {
        rt::CNdButton b(10, 10, 50, 30);
        // Picture buttons in these tests are made by setting options to 1.
        b.options = 1;
        b.caption.clear();
        // Copies the four picture numbers in the order normal, armed, down, disabled.
        std::copy(c.pictures.begin(), c.pictures.end(), b.pictures);
        b.enabled = c.enabled, b.armed = c.armed, b.down = c.down;
        const Bitmap bmp = Drawn(b, 70, 40);
        // (30,20) is the centre of the button spanning (10,10) to (50,30).
        EXPECT_EQ(bmp.Pixel(30, 20) & 0xFFFFFF, kColours[c.shown]) << c.name;
        // (5,5) lies outside the button, so nothing of the picture reaches past its rectangle.
        EXPECT_EQ(bmp.Pixel(5, 5) & 0xFFFFFF, kWhite) << c.name;
    }
}

TEST_F(LibraryPictures, ADisabledPictureButtonDrawsItsCaptionInTheDisabledColour) {
    rt::CNdButton b(0, 0, 100, 40);
    b.options = 1;
    b.pictures[0] = 1;  // green
    b.enabled = 0;
    b.disabledColour = 0x808080;
    b.font.colour = 0x0000FF;
    b.caption = u"OK";
    // UseFont resets the colour to black, hence the blue is set again after it.
    UseFont(b.font);
    b.font.colour = 0x0000FF;
    const Bitmap bmp = Drawn(b, 100, 40);
    // At least one caption pixel must be exactly the grey disabled colour, and none exactly the
    // font's blue.
    EXPECT_GE(InkOfColour(bmp, 0x808080).right, 0);
    EXPECT_EQ(InkOfColour(bmp, 0x0000FF).right, -1);
}

TEST_F(LibraryPictures, AnImageDrawsItsPictureOrWithoutOneItsBrushWithoutOutline) {
    rt::CNdGraphic g(10, 10, 50, 30);
    // With a null pen, an image without a picture draws only the brush fill.
    g.pen.style = nd::draw::PS_NULL;
    g.brush.colour = 0x336699;
    g.picture = 2;
    // Picture 2 fills the centre with its colour instead of the brush.
    EXPECT_EQ(Drawn(g, 70, 40).Pixel(30, 20) & 0xFFFFFF, kColours[2]);
    g.picture = -1;
    const Bitmap plain = Drawn(g, 70, 40);
    EXPECT_EQ(plain.Pixel(10, 10) & 0xFFFFFF, 0x336699u);  // no outline at the corner
    EXPECT_EQ(plain.Pixel(30, 20) & 0xFFFFFF, 0x336699u);
    // The ink's left and top at 10 show the fill starts exactly at the image's corner.
    const auto ink = nd::draw::test::InkOf(plain);
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 10);
    g.picture = 77;  // not in the library: nothing
    // A picture number the library lacks draws nothing at all, neither picture nor brush.
    EXPECT_EQ(nd::draw::test::InkOf(Drawn(g, 70, 40)).right, -1);
}

TEST(ImageCorners, CornerSizesAreLimitedToTheImage) {
    rt::CNdGraphic g(0, 0, 100, 40);
    struct {
        int set, width, height;
    } const cases[] = {{500, 100, 40}, {-3, 0, 0}, {30, 30, 30}};
    for (const auto& c : cases) {
        g.SetCornerWidth(c.set);
        g.SetCornerHeight(c.set);
        EXPECT_EQ(g.GetCornerWidth(), c.width) << c.set;
        EXPECT_EQ(g.GetCornerHeight(), c.height) << c.set;
    }
}

// ---- captions --------------------------------------------------------------------------

TEST(ButtonCaption, AHeldDownCaptionIsDrawnOnePixelRightAndDown) {
    // Draws a "Start" button up or held down and returns the bounds of its blue pixels; tolerance
    // 100 lets antialiased edges count.
    auto captionInk = [](int down) {
        rt::CNdButton b(0, 0, 100, 40);
        b.caption = u"Start";
        UseFont(b.font);
        // The down colour equals the font colour, so only the position differs between the two
        // drawings.
        b.font.colour = b.downColour = 0x0000FF;
        b.brush.colour = 0xC0C0C0;
        b.down = down;
        return InkOfColour(Drawn(b, 100, 40), 0x0000FF, 100);
    };
    const auto up = captionInk(0), held = captionInk(1);
    ASSERT_GE(up.right, 0);
    // Each edge of the ink box moves by exactly one pixel right and down.
    EXPECT_EQ(held.left, up.left + 1);
    EXPECT_EQ(held.top, up.top + 1);
    EXPECT_EQ(held.right, up.right + 1);
    EXPECT_EQ(held.bottom, up.bottom + 1);
    // The up caption is centred in the 100 by 40 button within 2 pixels.
    EXPECT_NEAR(up.CentreX(), 50, 2);
    EXPECT_NEAR(up.CentreY(), 20, 2);
}

TEST(ButtonCaption, TheStateChoosesTheCaptionColour) {
    struct {
        int enabled, armed, down;
        ColorRef colour;
    } const cases[] = {{1, 0, 0, 0x000011}, {1, 1, 0, 0x000022}, {1, 1, 1, 0x000033}, {0, 1, 1, 0x000044}};
    for (const auto& c : cases) {
        rt::CNdButton b(0, 0, 100, 40);
        b.caption = u"Go";
        UseFont(b.font);
        b.font.colour = 0x000011, b.armedColour = 0x000022, b.downColour = 0x000033, b.disabledColour = 0x000044;
        b.brush.colour = 0xC0C0C0;
        b.enabled = c.enabled, b.armed = c.armed, b.down = c.down;
        // std::hex only formats the colour in the failure message.
        EXPECT_GE(InkOfColour(Drawn(b, 100, 40), c.colour).right, 0) << std::hex << c.colour;
    }
}

TEST(ButtonCaption, ACaptionWiderThanTheButtonStaysFiveInsideIt) {
    rt::CNdButton b(10, 10, 50, 40);
    b.caption = u"A very long caption";
    UseFont(b.font);
    b.font.colour = 0x0000FF;
    b.brush.colour = 0xC0C0C0;
    const auto ink = InkOfColour(Drawn(b, 70, 50), 0x0000FF, 100);
    ASSERT_GE(ink.right, 0);
    // The button spans x 10 to 50; the ink must stay from column 15 through 44 although the text
    // is wider than the button.
    EXPECT_GE(ink.left, 15);
    EXPECT_LT(ink.right, 45);
}

// ---- text ------------------------------------------------------------------------------

std::unique_ptr<rt::CNdText> MakeText(const char16_t* s, int h, int v, int wrap = 0, int size = 14) {
    // Text box (10,5) to (110,55): 100 by 50 with its centre at (60,30), the numbers the placement
    // checks below rely on.
    auto t = std::make_unique<rt::CNdText>(10, 5, 110, 55);
    t->text = s;
    t->hAlign = h, t->vAlign = v, t->wordWrap = wrap;
    UseFont(t->font, size);
    return t;
}

struct Placement {
    int32_t h, v;
    char side, vert;
};

// 'l', 'c', 'r' and 't', 'c', 'b' name where the ink should land; the last entry gives hAlign 3,
// outside the three alignments, and expects left placement.
const Placement kPlacements[] = {
    {rt::CNdText::kLeft, rt::CNdText::kTop, 'l', 't'},      {rt::CNdText::kCentre, rt::CNdText::kTop, 'c', 't'},
    {rt::CNdText::kRight, rt::CNdText::kTop, 'r', 't'},     {rt::CNdText::kLeft, rt::CNdText::kMiddle, 'l', 'c'},
    {rt::CNdText::kCentre, rt::CNdText::kMiddle, 'c', 'c'}, {rt::CNdText::kRight, rt::CNdText::kMiddle, 'r', 'c'},
    {rt::CNdText::kLeft, rt::CNdText::kBottom, 'l', 'b'},   {rt::CNdText::kCentre, rt::CNdText::kBottom, 'c', 'b'},
    {3, rt::CNdText::kBottom, 'l', 'b'},
};

TEST(TextElement, EveryAlignmentPutsTheInkInItsPlace) {
    for (const Placement& p : kPlacements) {
        const auto ink = nd::draw::test::InkOf(Drawn(*MakeText(u"HMI", p.h, p.v)));
        const std::string what = std::to_string(p.h) + "/" + std::to_string(p.v);
        ASSERT_GE(ink.right, 0) << what;
        switch (p.side) {
            // Left: ink starts within 3 pixels of the box's left edge at 10 and stays in the left
            // half.
            case 'l': EXPECT_LE(ink.left, 13) << what; EXPECT_LT(ink.right, 60) << what; break;
            case 'c': EXPECT_NEAR(ink.CentreX(), 60, 2) << what; break;
            // Right: ink reaches within 4 of the right edge at 110 and stays right of the centre
            // at 60.
            case 'r': EXPECT_GE(ink.right, 106) << what; EXPECT_GT(ink.left, 60) << what; break;
        }
        switch (p.vert) {
            // Top: ink starts within 5 of the top at 5 and ends above row 30; bottom mirrors this
            // against 55.
            case 't': EXPECT_LE(ink.top, 10) << what; EXPECT_LT(ink.bottom, 30) << what; break;
            case 'c': EXPECT_NEAR(ink.CentreY(), 30, 3) << what; break;
            case 'b': EXPECT_GE(ink.bottom, 50) << what; EXPECT_GT(ink.top, 30) << what; break;
        }
    }
}

TEST(TextElement, OnlyAnAlignmentOutsideTheThreeTakesTheAmpersandAsAPrefix) {
    // Draws at the top with the given horizontal alignment, so only alignment and string differ
    // between compared bitmaps.
    auto pixels = [](const char16_t* s, int h) {
        return Drawn(*MakeText(s, h, rt::CNdText::kTop));
    };
    // Exact equality of every pixel value, nothing masked.
    auto same = [](const Bitmap& a, const Bitmap& b) {
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
        return true;
    };
    // With alignment 3 a single ampersand is dropped and "&&" draws as one "&"; with kLeft the
    // ampersand is drawn, so the third pair must differ.
    EXPECT_TRUE(same(pixels(u"A&B", 3), pixels(u"AB", rt::CNdText::kLeft)));
    EXPECT_TRUE(same(pixels(u"A&&B", 3), pixels(u"A&B", rt::CNdText::kLeft)));
    EXPECT_FALSE(same(pixels(u"A&B", rt::CNdText::kLeft), pixels(u"AB", rt::CNdText::kLeft)));
}

TEST(TextElement, ABottomAlignedTextTallerThanItsBoxStartsAtTheTop) {
    // Wrapped into three lines of a 40-pixel font: far taller than the 50-pixel box.
    const auto b = nd::draw::test::InkOf(Drawn(*MakeText(u"one two three", rt::CNdText::kLeft, rt::CNdText::kBottom, 1, 40)));
    const auto t = nd::draw::test::InkOf(Drawn(*MakeText(u"one two three", rt::CNdText::kLeft, rt::CNdText::kTop, 1, 40)));
    ASSERT_GE(t.right, 0);
    // The bottom-aligned text starts on the same row as the top-aligned one rather than rising
    // above the box.
    EXPECT_EQ(b.top, t.top);
    EXPECT_EQ(b.bottom, t.bottom);
    // A wrapped text that fits moves down.
    EXPECT_GE(nd::draw::test::InkOf(Drawn(*MakeText(u"one two", rt::CNdText::kLeft, rt::CNdText::kBottom, 1))).bottom, 50);
}

TEST(TextElement, NothingIsDrawnWithoutATextAndSetTextWithNoneKeepsIt) {
    auto tp = MakeText(u"", rt::CNdText::kLeft, rt::CNdText::kTop);
    rt::CNdText& t = *tp;
    // An empty text draws no pixel.
    EXPECT_EQ(nd::draw::test::InkOf(Drawn(t)).right, -1);
    // A null pointer leaves the empty text as it is.
    t.SetText(nullptr);
    EXPECT_EQ(t.text, u"");
    const nd::UString hello = u"Hello";
    t.font.changed = 0;
    // A non-null text replaces the text and sets font.changed.
    t.SetText(&hello);
    EXPECT_EQ(t.text, u"Hello");
    EXPECT_EQ(t.font.changed, 1);
    t.font.changed = 0;
    // A null pointer changes neither the text nor the flag.
    t.SetText(nullptr);
    EXPECT_EQ(t.text, u"Hello");
    EXPECT_EQ(t.font.changed, 0);
}

TEST(TextElement, MeasuringSetsTheRectangleToOneLineOfText) {
    auto tp = MakeText(u"Level", rt::CNdText::kLeft, rt::CNdText::kTop);
    rt::CNdText& t = *tp;
    Bitmap bmp(10, 10);
    auto dc = nd::draw::OpenDC(bmp);
    FakeWindow wnd;
    // UpdateSize measures the text and resizes the element; the test then measures "Level" with
    // the same font on the same DC for the expected size.
    t.UpdateSize(wnd, *dc);
    dc->SelectFont(t.font.CreateGdiFont());
    const nd::draw::Size s = dc->GetTextExtent(u"Level");
    // Left and top stay at (10,5); right and bottom become left and top plus the measured width
    // and height.
    EXPECT_EQ(t.GetRect(), (NdRect{10, 5, 10 + s.cx, 5 + s.cy}));
    EXPECT_EQ(t.font.changed, 0);
    // Exactly one repaint, of the new rectangle.
    ASSERT_EQ(wnd.invalidated.size(), 1u);
    EXPECT_EQ(wnd.invalidated[0], t.GetRect());
}

// A group moved by its links redraws copies of its children: the copies keep the layout.
TEST(TextElement, CopiesKeepVerticalAlignmentWordWrapAndTextId) {
    auto tp = MakeText(u"Pump", rt::CNdText::kCentre, rt::CNdText::kBottom, 1);
    rt::CNdText& t = *tp;
    // Checked below to reach every copy unchanged.
    t.textId = 0x1000007;
    rt::CNdUnion group;
    // The clone is a new element owned by the group's children vector.
    group.children.emplace_back(t.Clone());
    // Cloning the group must copy its child together with the child's layout fields.
    std::unique_ptr<rt::CNdControl> groupCopy(group.Clone());
    rt::CNdText shape;
    shape.CopyShapeFrom(t);
    // The three copies: the group's child, the child of the group's copy, and the shape copy.
    const rt::CNdText* copies[] = {
        static_cast<const rt::CNdText*>(group.children[0].get()),
        static_cast<const rt::CNdText*>(static_cast<rt::CNdUnion&>(*groupCopy).children[0].get()), &shape};
    for (const rt::CNdText* c : copies) {
        EXPECT_EQ(c->text, u"Pump");
        EXPECT_EQ(c->hAlign, rt::CNdText::kCentre);
        EXPECT_EQ(c->vAlign, rt::CNdText::kBottom);
        EXPECT_EQ(c->wordWrap, 1);
        EXPECT_EQ(c->textId, 0x1000007);
        EXPECT_EQ(c->font.face, u"Arial");
    }
}

// ---- language switch -------------------------------------------------------------------

class LanguageSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        const auto file = rt::test::MultiLang(0b101, 12);  // languages 0 and 2
        // The language manager reads this file from the project directory set next.
        dir.Write("MultiLang.Dat", std::string(file.begin(), file.end()));
        lang.SetProjectDir(dir.Path() + "/");
        // SelectLanguage returns 0 on success; every test starts in language 0.
        ASSERT_EQ(lang.SelectLanguage(0), 0);
        // Elements reach the language manager through the fake window's Language().
        wnd.lang = &lang;
    }
    // Switches to language 2 and applies it to `e`.
    void Switch(rt::CNdControl& e) {
        ASSERT_EQ(lang.SelectLanguage(2), 0);
        // The element fetches its texts again for the selected language and repaints through
        // `wnd`.
        e.ApplyLanguage(wnd);
    }
    static NdRect Live(const rt::CNdControl& e) {
        rt::CBaseRect b;
        // The rectangle the element covers when drawn live; a language switch must repaint exactly
        // this.
        e.GetLiveBounds(b);
        return b.GetRect();
    }
    nd::test::TempDir dir{"rtlang"};
    rt::CLanguageMgr lang;
    FakeWindow wnd;
};

TEST_F(LanguageSwitch, TextsButtonsAndOutputsFetchTheirTextsAgainAndRepaint) {
    // Attaches one output link; the output kind goes in the high byte of the sub-kinds, as the
    // other tests' RTO_... << 8 does.
    auto withOutput = [](rt::CNdControl& e, std::unique_ptr<rt::CNdLink> link, uint8_t kind) {
        std::vector<std::unique_ptr<rt::CNdLink>> links;
        links.push_back(std::move(link));
        e.SetLinks(rt::LMB_Output, uint16_t(kind << 8), std::move(links));
    };
    auto text = MakeText(u"old", rt::CNdText::kLeft, rt::CNdText::kTop);
    text->textId = 7;
    rt::CNdButton button(0, 0, 80, 30);
    button.captionId = 8;
    auto multi = MakeText(u"live", rt::CNdText::kLeft, rt::CNdText::kTop);
    multi->textId = 7;
    auto m = std::make_unique<rt::CAniMultiTextOut>();
    m->texts.table.resize(2);
    // Two entries with ids 11 and 12, whose texts the switch must fetch again.
    m->texts.table[0].textId = 11, m->texts.table[1].textId = 12;
    withOutput(*multi, std::move(m), rt::RTO_MultiText);
    auto disc = MakeText(u"live", rt::CNdText::kLeft, rt::CNdText::kTop);
    auto d = std::make_unique<rt::CAniDiscOut>();
    // Ids of the discrete output's on and off texts.
    d->texts.onId = 3, d->texts.offId = 4;
    withOutput(*disc, std::move(d), rt::RTO_Disc);

    struct Case {
        const char* name;
        rt::CNdControl* element;
        std::function<std::vector<nd::UString>()> texts;
        std::vector<nd::UString> expected;
    } const cases[] = {
        {"text", text.get(), [&] { return std::vector<nd::UString>{text->text}; }, {u"L2-7"}},
        {"button", &button, [&] { return std::vector<nd::UString>{button.caption}; }, {u"L2-8"}},
        {"multi-text output",
         multi.get(),
         [&] {
             const auto& t = static_cast<rt::CAniMultiTextOut&>(*multi->links[0]).texts.table;
             return std::vector<nd::UString>{t[0].text, t[1].text, multi->text};
         },
         {u"L2-11", u"L2-12", u"live"}},  // the output decides what is shown
        {"discrete output",
         disc.get(),
         [&] {
             const auto& t = static_cast<rt::CAniDiscOut&>(*disc->links[0]).texts;
             return std::vector<nd::UString>{t.on, t.off};
         },
         {u"L2-3", u"L2-4"}},
    };
    // Each case starts again from language 0 with no recorded repaints, so the switch to 2 is a
    // change for every element and the one expected repaint is its own.
    for (const Case& c : cases) {
        ASSERT_EQ(lang.SelectLanguage(0), 0);
        wnd.invalidated.clear();
        Switch(*c.element);
        // Ids 7 and 8 and the outputs' ids all yield their language-2 strings; the multi-text
        // element's own text stays "live".
        EXPECT_EQ(c.texts(), c.expected) << c.name;
        EXPECT_EQ(wnd.invalidated, (std::vector<NdRect>{Live(*c.element)})) << c.name;
    }
}

// ---- live drawing and repainting ------------------------------------------------------

template <class... L>
void Link(rt::CNdControl& e, uint16_t mask, uint16_t subKinds, std::unique_ptr<L>... links) {
    // The fold expression moves each unique_ptr into the vector in argument order.
    std::vector<std::unique_ptr<rt::CNdLink>> v;
    (v.push_back(std::move(links)), ...);
    // SetLinks returns 0 when it takes the mask, sub-kinds and links; ASSERT ends the calling test
    // otherwise.
    ASSERT_EQ(e.SetLinks(mask, subKinds, std::move(v)), 0);
}

TEST(TextLive, ATextInAMovedGroupKeepsItsAlignmentAndWrapFromDrawingToDrawing) {
    // Expected: the text drawn plainly 10 pixels to the right.
    auto moved = MakeText(u"one two", rt::CNdText::kRight, rt::CNdText::kBottom, 1);
    // The reference is the same text moved 10 right by Offset and drawn with no links.
    moved->Offset(10, 0);
    const Bitmap expected = Drawn(*moved, 140, 60);
    // The group's rectangle equals the text's box, so the child sits where MakeText put it.
    rt::CNdUnion group(10, 5, 110, 55);
    group.children.emplace_back(MakeText(u"one two", rt::CNdText::kRight, rt::CNdText::kBottom, 1).release());
    auto shift = std::make_unique<rt::CAniHShift>();
    // Both offsets 10, the same move the reference got from Offset.
    shift->shift.offsetA = shift->shift.offsetB = 10;
    Link(group, rt::LMB_HShift, 0, std::move(shift));
    // Three drawings in a row: a shift applied again on each drawing, or a layout lost after the
    // first, would make a later drawing differ from the reference.
    for (int drawing = 0; drawing < 3; ++drawing) {
        Bitmap bmp(140, 60, kWhite);
        auto dc = nd::draw::OpenDC(bmp);
        group.DrawLive(*dc);
        int differ = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 140; ++x) differ += bmp.Pixel(x, y) != expected.Pixel(x, y);
        EXPECT_EQ(differ, 0) << "drawing " << drawing;
    }
}

TEST(TextLive, TheOutputTextIsShownAndAPenEntryColoursIt) {
    auto t = MakeText(u"", rt::CNdText::kLeft, rt::CNdText::kTop);
    auto pens = std::make_unique<rt::CAniPen>();
    pens->pens.table.resize(1);
    pens->pens.table[0].pen.colour = 0x0000FF;
    // Entry 0, blue, is the current pen entry.
    pens->pens.index = 0;
    auto out = std::make_unique<rt::CAniNumOut>();
    out->text = u"42.5";
    // Pen and numeric output are linked in one call, the output kind shifted into the high byte.
    Link(*t, rt::LMB_Pen | rt::LMB_Output, rt::RTO_Num << 8, std::move(pens), std::move(out));
    Bitmap bmp(120, 60, kWhite);
    auto dc = nd::draw::OpenDC(bmp);
    t->DrawLive(*dc);
    // Drawing live copies the output's text into the element's text.
    EXPECT_EQ(t->text, u"42.5");
    // Tolerance 100 lets antialiased blue text count.
    EXPECT_GE(InkOfColour(bmp, 0x0000FF, 100).right, 0);
    EXPECT_EQ(t->font.colour, 0);  // the pen's colour is for this drawing only
}

// One repaint case: setUp links a text showing "1", then InvalidateLive runs once on a fresh
// window.
struct TextRepaint {
    const char* name;
    std::function<void(rt::CNdText&)> setUp;
    size_t areas;      // invalidated
    bool registered;   // as an input element
    bool unregistered;
};

const TextRepaint kTextRepaints[] = {
    {"numeric output changed",
     [](rt::CNdText& t) {
         auto out = std::make_unique<rt::CAniNumOut>();
         out->text = u"2";
         // "2" differs from the shown "1"; the case expects two rectangles repainted.
         Link(t, rt::LMB_Output, rt::RTO_Num << 8, std::move(out));
     },
     2, false, false},
    {"numeric output unchanged",
     [](rt::CNdText& t) {
         auto out = std::make_unique<rt::CAniNumOut>();
         // The output holds the text already shown, so nothing is repainted.
         out->text = t.text;
         Link(t, rt::LMB_Output, rt::RTO_Num << 8, std::move(out));
     },
     0, false, false},
    {"output on a text shown without one",
     [](rt::CNdText& t) {
         // With the text cleared the case expects no repaint even though the output holds "x".
         t.text.clear();
         auto out = std::make_unique<rt::CAniTextOut>();
         out->text = u"x";
         Link(t, rt::LMB_Output, rt::RTO_Text << 8, std::move(out));
     },
     0, false, false},
    {"multi-text entry changed",
     [](rt::CNdText& t) {
         auto out = std::make_unique<rt::CAniMultiTextOut>();
         out->texts.table.resize(2);
         // The index moved from entry 0 to 1, which the case expects to repaint two areas.
         out->texts.index = 1, out->texts.indexBefore = 0;
         Link(t, rt::LMB_Output, rt::RTO_MultiText << 8, std::move(out));
     },
     2, false, false},
    {"shift unchanged",
     [](rt::CNdText& t) {
         auto h = std::make_unique<rt::CAniHShift>();
         auto v = std::make_unique<rt::CAniVShift>();
         // Both horizontal offsets 10 and a default vertical shift: the case counts this as no
         // change.
         h->shift.offsetA = h->shift.offsetB = 10;
         Link(t, rt::LMB_HShift | rt::LMB_VShift, 0, std::move(h), std::move(v));
     },
     0, false, false},
    {"hidden with input",
     [](rt::CNdText& t) {
         auto h = std::make_unique<rt::CAniHide>();
         // Visible went from 1 to 0: one repaint and the element leaves the input list; the next
         // case is the reverse and joins it.
         h->visible = 0, h->visibleBefore = 1;
         Link(t, rt::LMB_Hide | rt::LMB_Input, rt::RTI_Btn, std::move(h), std::make_unique<rt::CEvtBtn>());
     },
     1, false, true},
    {"shown again with input",
     [](rt::CNdText& t) {
         auto h = std::make_unique<rt::CAniHide>();
         h->visible = 1, h->visibleBefore = 0;
         Link(t, rt::LMB_Hide | rt::LMB_Input, rt::RTI_Btn, std::move(h), std::make_unique<rt::CEvtBtn>());
     },
     1, true, false},
    {"blinking stopped",
     [](rt::CNdText& t) {
         auto b = std::make_unique<rt::CAniBlink>();
         // Blinking stopped with phase 0: one repaint.
         b->blinking = 0, b->blinkingBefore = 1, b->phase = 0;
         Link(t, rt::LMB_Blink, 0, std::move(b));
     },
     1, false, false},
};

TEST(TextLive, WhatChangedIsRepainted) {
    for (const TextRepaint& c : kTextRepaints) {
        auto t = MakeText(u"1", rt::CNdText::kLeft, rt::CNdText::kTop);
        c.setUp(*t);
        FakeWindow wnd;
        // Each case uses its own window, so the counts belong to that case alone.
        t->InvalidateLive(wnd, nullptr);
        EXPECT_EQ(wnd.invalidated.size(), c.areas) << c.name;
        EXPECT_EQ(wnd.registered.size(), c.registered ? 1u : 0u) << c.name;
        EXPECT_EQ(wnd.unregistered.size(), c.unregistered ? 1u : 0u) << c.name;
    }
}

TEST(ButtonLive, TheEnableLinkAndTheUsersAccessDecideWhetherTheButtonIsEnabled) {
    struct {
        uint8_t enabled, before;
        bool access;
        int32_t result;
        size_t areas;
    } const cases[] = {{1, 0, true, 1, 0}, {1, 0, false, 0, 2}, {0, 1, true, 0, 2}, {1, 1, false, 1, 0}};
    for (const auto& c : cases) {
        rt::CNdButton b(0, 0, 80, 30);
        auto en = std::make_unique<rt::CAniEnable>();
        en->enabled = c.enabled, en->enabledBefore = c.before;
        auto input = std::make_unique<rt::CEvtBtn>();
        // FakeWindow's CheckAccess ignores its argument, so only `access` decides.
        input->group = 5;
        Link(b, rt::LMB_Enable | rt::LMB_Input, rt::RTI_Btn, std::move(en), std::move(input));
        FakeWindow wnd;
        wnd.access = c.access;
        b.InvalidateLive(wnd, nullptr);
        EXPECT_EQ(b.enabled, c.result) << int(c.enabled) << int(c.before) << c.access;
        EXPECT_EQ(wnd.invalidated.size(), c.areas) << int(c.enabled) << int(c.before) << c.access;
    }
}

TEST(ButtonLive, AHiddenButtonIsNoLongerHeldAndDrawsNothing) {
    rt::CNdButton b(0, 0, 80, 30);
    // The button starts armed and held down.
    b.armed = 1, b.down = 1;
    auto h = std::make_unique<rt::CAniHide>();
    h->visible = 0, h->visibleBefore = 1;
    Link(b, rt::LMB_Hide | rt::LMB_Input, rt::RTI_Btn, std::move(h), std::make_unique<rt::CEvtBtn>());
    FakeWindow wnd;
    b.InvalidateLive(wnd, nullptr);
    // Hiding clears both flags, so a hidden button is not left held.
    EXPECT_EQ(b.armed, 0);
    EXPECT_EQ(b.down, 0);
    EXPECT_EQ(wnd.unregistered.size(), 1u);
    Bitmap bmp(90, 40, kWhite);
    auto dc = nd::draw::OpenDC(bmp);
    b.DrawLive(*dc);
    // DrawLive on the hidden button leaves the bitmap untouched.
    EXPECT_EQ(nd::draw::test::InkOf(bmp).right, -1);
}

TEST_F(LibraryPictures, AMultiGraphicOutputShowsItsEntryForTheDrawingAndRepaintsOnAChange) {
    rt::CNdGraphic g(10, 10, 50, 30);
    g.picture = 0;
    auto out = std::make_unique<rt::CAniMultiGraphicOut>();
    out->pictures.table.resize(2);
    // The output's table holds pictures 2 and 3; the element's own picture 0 is only its value
    // outside the output.
    out->pictures.table[0].picture = 2, out->pictures.table[1].picture = 3;
    out->pictures.index = 1, out->pictures.indexBefore = 0;
    Link(g, rt::LMB_Output, rt::RTO_MultiGraphic << 8, std::move(out));
    Bitmap bmp(70, 40, kWhite);
    auto dc = nd::draw::OpenDC(bmp);
    // Live drawing shows entry 1, picture 3, while g.picture keeps 0.
    g.DrawLive(*dc);
    EXPECT_EQ(bmp.Pixel(30, 20) & 0xFFFFFF, kColours[3]);
    EXPECT_EQ(g.picture, 0);
    FakeWindow wnd;
    // Index 1 against indexBefore 0 is a change and gives two repaints.
    g.InvalidateLive(wnd, nullptr);
    rt::CBaseRect bounds;
    g.GetBounds(bounds);
    EXPECT_EQ(wnd.invalidated, (std::vector<NdRect>{bounds.GetRect(), bounds.GetRect()}));  // not grown
}

// ---- press and release -----------------------------------------------------------------

TEST(ButtonInput, PressArmsAndRepaintsReleaseClearsAndRepaintsOnlyWithAWindow) {
    rt::CNdButton b(10, 20, 90, 50);
    FakeWindow wnd;
    Bitmap bmp(100, 60, kWhite);
    auto dc = nd::draw::OpenDC(bmp);
    // Press sets armed and repaints exactly the button's rectangle.
    b.Press(wnd, *dc, 0);
    EXPECT_EQ(b.armed, 1);
    EXPECT_EQ(wnd.invalidated, (std::vector<NdRect>{{10, 20, 90, 50}}));
    b.down = 1;
    struct {
        bool withWindow;
        size_t repaints;
    } const cases[] = {{true, 2}, {false, 2}};
    for (const auto& c : cases) {
        b.armed = 1, b.down = 1;
        b.Release(*dc, c.withWindow ? &wnd : nullptr);
        EXPECT_EQ(b.armed, 0);
        EXPECT_EQ(b.down, 0);
        EXPECT_EQ(wnd.invalidated.size(), c.repaints);
    }
    rt::CBaseRect live;
    b.GetLiveBounds(live);
    // The repaint from Release covers the live bounds.
    EXPECT_EQ(wnd.invalidated[1], live.GetRect());
}

TEST(ButtonCopy, ACopyTakesTheStateButNotTheArming) {
    rt::CNdButton b(0, 0, 40, 20);
    // The spare values are read back through GetSpareA and GetSpareB.
    b.spare[0] = 5, b.spare[1] = 6, b.bevel = 2, b.options = 1, b.enabled = 0, b.down = 1, b.armed = 1;
    b.caption = u"Run";
    b.captionId = 9;
    b.pictures[2] = 4;
    std::unique_ptr<rt::CNdControl> c(b.Clone());
    const auto& copy = static_cast<const rt::CNdButton&>(*c);
    EXPECT_EQ(copy.GetSpareA(), 5);
    EXPECT_EQ(copy.GetSpareB(), 6);
    EXPECT_EQ(copy.bevel, 2);
    EXPECT_EQ(copy.options, 1);
    EXPECT_EQ(copy.enabled, 0);
    EXPECT_EQ(copy.down, 1);
    // Arming is not copied: the copy starts unarmed though the source is armed, while down and
    // enabled are copied.
    EXPECT_EQ(copy.armed, 0);
    EXPECT_EQ(copy.caption, u"Run");
    EXPECT_EQ(copy.captionId, 9);
    EXPECT_EQ(copy.pictures[2], 4);
}

// ---- ellipse ---------------------------------------------------------------------------

TEST(EllipseGradient, TheGradientStaysInsideTheEllipseAndTheOutlineIsDrawnOverIt) {
    rt::CNdEllipse e(10, 10, 110, 70);
    // The pen whose outline the test expects to find in black.
    e.pen = rt::CNdPen(0, 1, 0x000000);
    e.brush.FStyle = 1;  // red at the left to blue at the right
    // With red in the low byte, 0x0000FF is red and 0xFF0000 blue.
    e.brush.FromColor = 0x0000FF, e.brush.ToColor = 0xFF0000;
    // A green background: green in the checked pixels would mean the background showed through or
    // mixed in.
    const Bitmap bmp = Drawn(e, 120, 80, 0x00FF00);
    // Outside the ellipse, inside its rectangle: the background stays.
    EXPECT_EQ(bmp.Pixel(12, 12) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(bmp.Pixel(107, 67) & 0xFFFFFF, 0x00FF00u);
    // Inside: red near the left, blue near the right, mixed in the middle, never green.
    const ColorRef l = bmp.Pixel(15, 40), r = bmp.Pixel(104, 40), m = bmp.Pixel(60, 40);
    // The red byte dominates at the left, the blue byte (bits 16 to 23) at the right, and both
    // exceed 80 in the middle.
    EXPECT_GT(l & 0xFF, 200u);
    EXPECT_GT((r >> 16) & 0xFF, 200u);
    EXPECT_GT(m & 0xFF, 80u);
    EXPECT_GT((m >> 16) & 0xFF, 80u);
    // The green byte stays under 40 at all three points.
    for (ColorRef c : {l, r, m}) EXPECT_LT((c >> 8) & 0xFF, 40u);
    // The outline, in black, on the ellipse's edge.
    EXPECT_EQ(bmp.Pixel(60, 10) & 0xFFFFFF, 0u);
    // Without a fill style, the plain brush.
    e.brush.FStyle = 0;
    e.brush.colour = 0x123456;
    // FStyle 0 ignores the gradient colours and fills with brush.colour.
    EXPECT_EQ(Drawn(e, 120, 80, 0x00FF00).Pixel(60, 40) & 0xFFFFFF, 0x123456u);
}

// ---- drawing contract ------------------------------------------------------------------

// The editor's element drawn by its model and the same element compiled, read and drawn
// live by the runtime agree within 48 per channel on all but 1 % of the pixels. Texts come
// by id from the language table, which this compile has none of: the runtime's copy gets the
// editor's text. Named differences: an image without a picture is a placeholder in the
// editor (outline and cross in its pen), which the runtime does not draw, so the editor's
// pen pixels are left out; a button's caption is centred by its measured extent in the
// runtime and by the text box in the editor (a pixel at most).
struct ContractCase {
    const char* name;
    // Builds a new editor element for the case.
    std::function<::CNdControl*()> make;
    nd::UString text;              // given to the runtime's copy
    ColorRef editorOnly = 0xFFFFFFFF;  // pixels of this colour in the editor's drawing are not compared
};

template <class T>
T* Placed(T* e, int l, int t, int r, int b) {
    // Gives the editor element its rectangle, pen and brush and returns it, so builders can wrap a
    // new-expression.
    e->SetRect(l, t, r, b);
    e->Pen.Set(0x202080, 0, 1);
    e->Brush.Set(0x40C0A0, 0, 0);
    return e;
}

// Font description of the given height in Arial.
FontDesc ArialDesc(int height) {
    FontDesc d;
    d.Height = height;
    d.SetFace(u"Arial");
    return d;
}

::CNdText* EditorText(int32_t align, int32_t valign, int32_t wrap) {
    // A text over (30,20) to (270,180) reading "Tank level high", the string its runtime copy is
    // given.
    auto* t = Placed(new ::CNdText, 30, 20, 270, 180);
    t->Text = u"Tank level high";
    t->TextAlign = align, t->VAlign = valign, t->WordWrap = wrap;
    t->Font.SetDesc(ArialDesc(20), 0x802000);
    return t;
}

::CNdButton* EditorButton() {
    auto* b = Placed(new ::CNdButton, 40, 40, 240, 120);
    // The button replaces the brush and pen colour set by Placed.
    b->Brush.Set(0xC0A080, 0, 0);
    b->Pen.Color = 0x000080;
    b->Text = u"Start";
    b->Font.SetDesc(ArialDesc(18), 0);
    return b;
}

// Texts and the button pass the editor's text for the runtime's copy; the image case leaves out
// black, the colour of its pen.
const ContractCase kContract[] = {
    {"text left top", [] { return EditorText(::CNdText::kAlignLeft, ::CNdText::kVAlignTop, 0); }, u"Tank level high"},
    {"text centred in the middle", [] { return EditorText(::CNdText::kAlignCentre, ::CNdText::kVAlignCentre, 0); },
     u"Tank level high"},
    {"text right bottom wrapped", [] { return EditorText(::CNdText::kAlignRight, ::CNdText::kVAlignBottom, 1); },
     u"Tank level high"},
    {"button", [] { return EditorButton(); }, u"Start"},
    {"image without a picture",
     [] {
         auto* g = Placed(new ::CNdGraphic, 50, 40, 250, 160);
         g->Pen.Set(0x000000, 0, 1);
         return g;
     },
     u"", 0x000000},
    {"ellipse", [] { return Placed(new ::CNdEllipse, 30, 20, 270, 180); }, u""},
    {"ellipse with a gradient",
     [] {
         auto* e = Placed(new ::CNdEllipse, 30, 20, 270, 180);
         e->Brush.SetGradient(1, 0x0000FF, 0xFF8000);
         return e;
     },
     u""},
};

class DrawingContract : public ::testing::TestWithParam<ContractCase> {};

TEST_P(DrawingContract, TheRuntimeDrawsWhatTheEditorDraws) {
    const ContractCase& c = GetParam();
    // A 300 by 200 canvas; 1 % of it is 600 pixels.
    constexpr int kW = 300, kH = 200;
    ::CNdControl* element = c.make();
    Bitmap editor(kW, kH, kWhite), runtime(kW, kH, kWhite);
    {
        auto dc = nd::draw::OpenDC(editor);
        element->Draw(*dc);
    }
    // Compiles the element and reads it back as a runtime picture, which must hold just one
    // element.
    auto doc = rt::test::RoundTrip(element);
    ASSERT_EQ(doc->picture.Count(), 1u);
    rt::CNdControl& e = *doc->picture.GetAt(0);
    // Only text and button elements take the case's text; others stay as read.
    if (auto* t = dynamic_cast<rt::CNdText*>(&e)) t->text = c.text;
    if (auto* b = dynamic_cast<rt::CNdButton*>(&e)) b->caption = c.text;
    {
        auto dc = nd::draw::OpenDC(runtime);
        e.DrawLive(*dc);
    }
    // compared counts pixels not left out, drawn counts editor pixels that are not white,
    // differing counts pixels more than 48 apart in a channel.
    int compared = 0, differing = 0, drawn = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const ColorRef a = editor.Pixel(x, y) & 0xFFFFFF, b = runtime.Pixel(x, y) & 0xFFFFFF;
            // With the default editorOnly of 0xFFFFFFFF no masked pixel can match, so nothing is
            // left out.
            if (a == c.editorOnly) continue;
            ++compared;
            drawn += a != kWhite;
            differing += ChannelDiff(a, b) > 48;
        }
    // The editor must have drawn over 100 pixels, so two empty drawings cannot pass.
    EXPECT_GT(drawn, 100) << c.name;
    // With nothing left out, 60,000 compared pixels allow at most 600 differing.
    EXPECT_LE(differing, compared / 100) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Elements, DrawingContract, ::testing::ValuesIn(kContract), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (ch == ' ') ch = '_';
    return n;
});

}  // namespace

int main(int argc, char** argv) {
    // Loads the font map from the build's binary directory.
    nd::draw::UseFontMap(ND_BIN_DIR);
    // Uses the offscreen platform unless one is set, so the tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's font and text handling needs a QGuiApplication; this one lives for all the tests.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
