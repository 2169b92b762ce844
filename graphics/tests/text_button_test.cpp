// Texts and buttons: alignment on both paths, font scaling with and without KeepFontSize and
// under a lock, the oldest stored text form, text ids under output links, bevel colours and
// line counts, state images and captions, and drawing that leaves the element as it was.
#include <gtest/gtest.h>

#include <set>

#include "graphic_test_util.h"
#include "recording_surface.h"
#include "nd/CAniMultiTextOut.h"
#include "nd/CAniNumOut.h"
#include "nd/CNdButton.h"
#include "nd/CNdText.h"

namespace {

using ndtest::Enc;
using ndtest::Quad;

// Text drawing logged with its box and flags; a measured text is 10 pixels per line.
struct TextDC : ndtest::RecordingDC {
    // With DT_CALCRECT the call only measures: the box's bottom becomes its top plus 10 pixels per
    // line and that height is returned, so a case makes the text taller than its box by raising
    // lines. Any other call logs the box, the flag bits as one decimal number and the current text
    // colour, and the cases compare these whole strings.
    int DrawText(nd::UStringView, nd::NdRect& r, unsigned flags) override {
        if (flags & nd::draw::DT_CALCRECT) {
            r.bottom = r.top + lines * 10;
            return lines * 10;
        }
        log.push_back("text " + Quad(r.left, r.top, r.right, r.bottom) + " " + std::to_string(flags) + " " +
                      std::to_string(textColor));
        return 0;
    }
    // One line by default, a 10-pixel text; the last alignment case sets 5, so its 50-pixel text
    // overflows the 40-pixel box.
    int lines = 1;
};

struct TextGraphics : ndtest::RecordingGraphics {
    // The log holds the box truncated to whole pixels, then the horizontal and vertical alignment
    // as two adjacent digits, the wrap flag, the brush colour and the font height.
    void DrawString(nd::UStringView, const nd::draw::LogFont& f, nd::draw::RectF r, const nd::draw::StringFormat& fmt,
                    const nd::draw::GBrush& b) override {
        // std::get throws std::bad_variant_access for a brush that is not solid, so every string
        // drawn in these tests must use a solid brush.
        const auto& s = std::get<nd::draw::SolidBrush>(b);
        log.push_back("string " + std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + "," +
                      std::to_string(int(r.width)) + "," + std::to_string(int(r.height)) + " " +
                      std::to_string(int(fmt.alignment)) + std::to_string(int(fmt.lineAlignment)) +
                      (fmt.noWrap ? " nowrap " : " wrap ") + ndtest::ColorText(s.color) + " " + std::to_string(f.height));
    }
    nd::draw::RectF MeasureString(nd::UStringView text, const nd::draw::LogFont&, nd::draw::RectF,
                                  const nd::draw::StringFormat&) const override {
        // Every character measures 7 pixels wide and every text 12 high, so "AB" measures 14 by
        // 12.
        return {0, 0, float(text.size() * 7), 12};
    }
};

// Colour 0x0000FF appears as 255 at the end of each logged text.
std::unique_ptr<CNdText> Text(double l, double t, double r, double b, int32_t align, int32_t valign) {
    auto x = std::make_unique<CNdText>();
    x->SetRect(l, t, r, b);
    x->Text = u"AB";
    x->TextAlign = align;
    x->VAlign = valign;
    x->Font.Color = 0x0000FF;
    return x;
}

class TextButtonTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
    // KeepFontSize is global; resetting it here stops a case that sets it from changing later
    // tests.
    void TearDown() override { KeepFontSize = false; }
};

}  // namespace

TEST_F(TextButtonTest, TextAlignmentOnBothPaths) {
    using namespace nd::draw;
    struct Case {
        const char* what;
        int32_t align, valign, wrap, lines;
        std::string gdi, plus;
    };
    // The labels give the codes: align 0 right, 1 left, 2 centre; valign 0 top, 1 bottom, 2
    // centre. On the integer path a 10-pixel text in the 40-pixel box moves down 30 for bottom
    // (0,30,100,70) and (40 − 10) / 2 = 15 for centre; with 5 lines, 50 pixels do not fit and the
    // text stays at the top. On the float path the box never moves and the digits carry the
    // alignment: right 2, left 0, centre 1; top 0, bottom 2.
    const Case cases[] = {
        {"right, top", 0, 0, 0, 1, "text 0,0,100,40 " + std::to_string(DT_NOPREFIX | DT_RIGHT) + " 255", "string 0,0,99,40 20 nowrap 255 -14"},
        {"left, bottom", 1, 1, 0, 1, "text 0,30,100,70 " + std::to_string(DT_NOPREFIX) + " 255", "string 0,0,99,40 02 nowrap 255 -14"},
        {"centre, centre, wrapped", 2, 2, 1, 1, "text 0,15,100,55 " + std::to_string(DT_NOPREFIX | DT_CENTER | DT_WORDBREAK) + " 255", "string 0,0,99,40 11 wrap 255 -14"},
        {"centre in a box shorter than the text: from the top", 2, 2, 0, 5, "text 0,0,100,40 " + std::to_string(DT_NOPREFIX | DT_CENTER) + " 255", "string 0,0,99,40 11 nowrap 255 -14"},
    };
    for (const Case& c : cases) {
        // The fractional box shows the rounding: the integer path draws 0.4, −0.4, 99.6 as 0, 0,
        // 100, while the float path logs the width 99.6 − 0.4 = 99.2 truncated to 99.
        auto t = Text(0.4, -0.4, 99.6, 40, c.align, c.valign);
        t->WordWrap = c.wrap;
        TextDC dc;
        dc.lines = c.lines;
        t->Draw(dc);
        // The integer path sets a transparent background first and then draws the text once.
        EXPECT_EQ(dc.log, (std::vector<std::string>{"transparent", c.gdi})) << c.what;
        TextGraphics g;
        t->DrawPlus(g);
        EXPECT_EQ(g.log, (std::vector<std::string>{c.plus})) << c.what;
    }
    // No text draws nothing on the float path; an empty text set on none stays none.
    CNdText none;
    none.SetText(nd::UString());
    EXPECT_FALSE(none.Text.has_value());
    TextGraphics g;
    none.DrawPlus(g);
    EXPECT_TRUE(g.log.empty());
}

TEST_F(TextButtonTest, FontScaling) {
    struct Case {
        const char* what;
        bool keep, locked;
        NdDRect to;
        double h, v;
        int32_t height;
        double right;
    };
    // From the 100 by 50 box to 200 by 150 the horizontal size scales by 2 (14 to 28) and the
    // vertical by 3 (14 to 42). With KeepFontSize both become 14; with isLock nothing changes and
    // Right stays 100. A target height of 0 is taken as 2, so the vertical size is 14 × 2 / 50 =
    // 0.56 and the height expected is 0.
    const Case cases[] = {
        {"double width, triple height", false, false, {0, 0, 200, 150}, 28, 42, 28, 200},
        {"KeepFontSize resets both sizes to the height", true, false, {0, 0, 200, 150}, 14, 14, 14, 200},
        {"a locked text keeps box and font", false, true, {0, 0, 200, 150}, 14, 14, 14, 100},
        {"a collapsed frame side counts as 2", false, false, {0, 0, 100, 0}, 14, 14.0 * 2 / 50, 0, 100},
    };
    for (const Case& c : cases) {
        KeepFontSize = c.keep;
        auto t = Text(0, 0, 100, 50, 1, 0);
        t->Font.fHSize = t->Font.fVSize = 14;
        t->isLock = c.locked;
        CNdButton b;
        b.SetRect(0, 0, 100, 50);
        b.isLock = c.locked;
        // The text and the button get the same frames and must end with the same font sizes,
        // height and right edge.
        t->ScaleRect({0, 0, 100, 50}, c.to);
        b.ScaleRect({0, 0, 100, 50}, c.to);
        for (const CNdFont* f : {&t->Font, &b.Font}) {
            EXPECT_DOUBLE_EQ(f->fHSize, c.h) << c.what;
            EXPECT_DOUBLE_EQ(f->fVSize, c.v) << c.what;
            EXPECT_EQ(f->Desc.Height, c.height) << c.what;
        }
        EXPECT_EQ(t->Right, c.right) << c.what;
        EXPECT_EQ(b.Right, c.right) << c.what;
    }
    // A collapsed source frame does not divide by zero.
    auto t = Text(0, 0, 0, 0, 1, 0);
    t->ScaleRect({0, 0, 0, 0}, {0, 0, 20, 20});
    EXPECT_DOUBLE_EQ(t->Font.fHSize, 140);
}

TEST_F(TextButtonTest, TextTurnsKeepTheBox) {
    auto t = Text(10, 10, 50, 30, 1, 0);
    // The box keeps its 40 by 20 size instead of swapping to 20 by 40; only its centre turns, so
    // Left = 20 − 20 = 0 and Top = −30 − 10 = −40.
    t->RotateLeftAbout(0, 0);
    EXPECT_EQ(t->Right - t->Left, 40);
    EXPECT_EQ(t->Bottom - t->Top, 20);
    EXPECT_EQ(t->Left, 0);   // centre (30, 20) goes to (20, -30)
    EXPECT_EQ(t->Top, -40);
    // Mirroring about x = 0 maps the span 0..40 to −40..0.
    t->MirrorX(0);
    EXPECT_EQ(t->Left, -40);
    EXPECT_EQ(t->Right, 0);
}

TEST_F(TextButtonTest, AutoSize) {
    auto t = Text(10, 10, 60, 20, 1, 0);
    TextGraphics g;
    // With true only the height is fitted: the measured 12 plus 2 gives Bottom 10 + 14 = 24, while
    // Right stays 60.
    t->AutoSize(true, g);
    EXPECT_EQ(t->Right, 60);
    EXPECT_EQ(t->Bottom, 24);
    // With false the width is fitted: the measured 14 plus 2 gives Right 10 + 16 = 26.
    t->AutoSize(false, g);
    EXPECT_EQ(t->Right, 26);
}

TEST_F(TextButtonTest, TextIdsUnderOutputLinks) {
    struct Case {
        const char* what;
        CNdLink* link;
        int32_t sid;
        size_t registered;
    };
    // A numeric output link clears the text id to 0 and registers nothing; with no link or a
    // multi-state text link the text "AB" is registered once and the stored 77 is replaced by the
    // id it gets, 1 here.
    const Case cases[] = {
        {"no link", nullptr, 1, 1},
        {"numeric output replaces the text", new CAniNumOut, 0, 0},
        {"multi-state text keeps an id", new CAniMultiTextOut, 1, 1},
    };
    for (const Case& c : cases) {
        // Fresh services for each case, so the language call count starts from zero.
        ndtest::ScopedServices services;
        auto t = Text(0, 0, 10, 10, 1, 0);
        t->SID = 77;
        if (c.link) t->SetLink(c.link);
        t->RegisterLangTexts(u"P:");
        EXPECT_EQ(t->SID, c.sid) << c.what;
        EXPECT_EQ(services.language.calls.size(), c.registered) << c.what;
        if (c.registered) {
            EXPECT_EQ(services.language.calls[0].text, u"AB") << c.what;
        }
    }
}

TEST_F(TextButtonTest, BevelColoursAndLines) {
    struct Colours {
        int32_t face;
        uint32_t light, dark;
    };
    // Each channel of the light colour lies halfway between the face and white, rounded up, and
    // each channel of the dark colour halfway to black, rounded down: 0x00 gives 0x80 light and
    // 0x00 dark, and 0xFF gives 0xFF light and 0x7F dark.
    for (const Colours& c : {Colours{0x0000FF, 0x8080FF, 0x00007F}, Colours{0xFFFFFF, 0xFFFFFF, 0x7F7F7F},
                             Colours{0x000000, 0x808080, 0x000000}}) {
        uint32_t light, dark;
        CNdButton::BevelColours(c.face, light, dark);
        EXPECT_EQ(light, c.light) << c.face;
        EXPECT_EQ(dark, c.dark) << c.face;
    }
    struct Lines {
        double h;
        int gdi, plus;
    };
    // Tall buttons get 4 bevel lines and a 12-pixel one gets 3; at 10 pixels the integer path
    // keeps 3 while the float path drops to 2.
    for (const Lines& c : {Lines{20, 4, 4}, Lines{12, 3, 3}, Lines{10, 3, 2}, Lines{100, 4, 4}}) {
        CNdButton b;
        b.SetRect(0, 0, 100, c.h);
        EXPECT_EQ(b.BevelLines(true), c.gdi) << c.h;
        EXPECT_EQ(b.BevelLines(false), c.plus) << c.h;
    }
    // A raised face: light lines left and top, dark right and bottom; GDI's last line to B + 1.
    CNdButton b;
    b.SetRect(0, 0, 100, 8);
    b.Text.reset();
    b.Brush.BColor = 0x0000FF;
    ndtest::RecordingDC dc;
    b.Draw3DGdi(dc, false);
    // The last 19 entries are one light pen, four lines of two entries each, one dark pen, four
    // more lines and one closing pen entry: two rings for this 8-pixel face. 8421631 is 0x8080FF
    // and 127 is 0x00007F, the bevel colours of face 0x0000FF above. The inner light lines stop
    // short, at 1,7 and 99,1, where the dark lines begin.
    const std::vector<std::string> tail(dc.log.end() - 19, dc.log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"pen 1 8421631", "move 0,0", "line 0,8", "move 0,0", "line 100,0",
                                              "move 1,0", "line 1,7", "move 0,1", "line 99,1", "pen 1 127", "move 0,8",
                                              "line 100,8", "move 100,0", "line 100,9", "move 1,7", "line 100,7",
                                              "move 99,1", "line 99,9", "pen 9 9"}));
}

TEST_F(TextButtonTest, ButtonStatesAndCaptions) {
    // Every image counts as present, and each drawn image id is recorded on both paths.
    struct Images : nd::ImageLibrary {
        bool BitmapExists(int32_t) override { return true; }
        void DrawLibImage(nd::draw::DC&, int32_t id, int, int, int, int, int, int) override { shown.push_back(id); }
        void DrawLibImageGdiPlus(nd::draw::Graphics&, int32_t id, int, int, int, int) override { shown.push_back(id); }
        std::vector<int32_t> shown;
    } images;
    // The fake lives on this test's stack, so the previous library is put back at the end, before
    // the pointer would dangle.
    auto old = nd::Services().images;
    nd::Services().images = &images;
    struct Case {
        const char* what;
        int32_t enabled, pressed, hover;
        int32_t image, colour;
    };
    // Normal shows PID with the caption in the pen colour 0x0000FF rather than the font colour.
    // Hover shows PID2 in Color2. Pressed falls back to PID because no pressed image id is set,
    // with the caption in Color3. Disabled shows PID4 in Color4.
    const Case cases[] = {
        {"normal", 1, 0, 0, 1, 0x0000FF},
        {"pointer over", 1, 0, 1, 2, 0x20},
        {"pressed without its image: the normal one", 1, 1, 0, 1, 0x30},
        {"disabled", 0, 0, 0, 4, 0x40},
    };
    for (const Case& c : cases) {
        CNdButton b;
        b.SetRect(0, 0, 100, 40);
        b.Style = 1;
        b.PID = 1, b.PID2 = 2, b.PID4 = 4;
        b.Pen.Color = 0x0000FF;
        b.Font.Color = 0x00FF00;
        b.Color2 = 0x20, b.Color3 = 0x30, b.Color4 = 0x40;
        b.ButtonEnabled = c.enabled, b.ButtonPressed = c.pressed, b.ButtonHover = c.hover;
        images.shown.clear();
        // Snapshot of every stored field, so the check after drawing catches any state that
        // drawing changes.
        const std::string before = ndtest::Dump(b);
        TextDC dc;
        // For the caption: the 40-pixel box shrunk to 4..36 is 32 high, and one 10-pixel line
        // leaves 22 free. Half of that is 11, so the caption runs from 15 to 15 + 32 = 47.
        b.Draw(dc);
        EXPECT_EQ(images.shown, (std::vector<int32_t>{c.image})) << c.what;
        // Caption box shrunk by min(10, 4), moved down by half of what the text leaves free.
        EXPECT_EQ(dc.log.back(), "text 4,15,96,47 " +
                                     std::to_string(nd::draw::DT_CENTER | nd::draw::DT_WORDBREAK | nd::draw::DT_NOPREFIX) +
                                     " " + std::to_string(c.colour))
            << c.what;
        EXPECT_EQ(ndtest::Dump(b), before) << c.what;
        // These Style 1 image buttons cannot be saved to the library, while the default button
        // below can.
        EXPECT_EQ(b.GetCaps()[ObjCap::CanSaveToLib], 0) << c.what;
    }
    nd::Services().images = old;

    // Too low for a caption on the float path: 7 is not taller than 2 x 4.
    CNdButton low;
    low.SetRect(0, 0, 100, 7);
    TextGraphics g;
    low.DrawPlus(g);
    EXPECT_EQ(std::count_if(g.log.begin(), g.log.end(), [](const std::string& s) { return s.rfind("string", 0) == 0; }), 0);
    CNdButton tall;
    tall.SetRect(0, 0, 100, 9);
    tall.ButtonPressed = 1;
    TextGraphics g2;
    tall.DrawPlus(g2);
    // Pressing moves the whole 100 by 9 caption box one pixel right and down; the caption is
    // centred both ways, wraps, and uses the default black font.
    EXPECT_EQ(g2.log.back(), "string 1,1,100,9 11 wrap 0 -14");
    EXPECT_EQ(tall.GetCaps()[ObjCap::CanSaveToLib], 1);

    // A copy of a button with an empty caption has none.
    CNdButton empty;
    empty.Text = nd::UString();
    CNdButton copy;
    copy.CopyButton(empty);
    // CopyButton does not turn an empty caption into an empty text; the copy has no text at all.
    EXPECT_FALSE(copy.Text.has_value());
}

class TextStorageTest : public ::testing::TestWithParam<Enc> {
protected:
    static void SetUpTestSuite() { RegisterGraphicClasses(); }
    // Writes one node "O" holding the class name and the case's keys in this run's encoding, reads
    // it back and loads it as a graphic object derived from CNdControl. The returned pointer owns
    // the loaded object.
    std::unique_ptr<CNdLoadStoreAble> Load(const std::function<void(nd::CNdObjAr&)>& body, const char16_t* cls) {
        auto r = ndtest::OpenArchive(GetParam(), ndtest::WriteArchive(GetParam(), [&](nd::CNdObjAr& a) {
                                         a.EnterNode(u"O");
                                         a.WriteClassName(cls);
                                         body(a);
                                         a.LeaveNode();
                                     }));
        return std::unique_ptr<CNdLoadStoreAble>(nd::LoadGraphicObject(*r, u"O", RUNTIME_CLASS(CNdControl)));
    }
};

TEST_P(TextStorageTest, OldFormsAndMissingKeys) {
    struct Case {
        const char* what;
        std::function<void(nd::CNdObjAr&)> body;
        int32_t height;
    };
    // With LinkType present the font height comes from TxPen's Height, or 16 when the pen has
    // none, and the face is replaced too; without LinkType the default 14 stays and the face is
    // not checked.
    const Case cases[] = {
        {"LinkType with a pen height", [](nd::CNdObjAr& a) {
             a.WriteInt(u"LinkType", 0);
             a.EnterNode(u"TxPen");
             a.WriteInt(u"Height", 22);
             a.LeaveNode();
         }, 22},
        {"LinkType, pen without a height", [](nd::CNdObjAr& a) {
             a.WriteInt(u"LinkType", 0);
             a.EnterNode(u"TxPen");
             a.LeaveNode();
         }, 16},
        {"neither: the font stays", [](nd::CNdObjAr&) {}, 14},
    };
    for (const Case& c : cases) {
        auto obj = Load(c.body, u"CNdText");
        auto* t = dynamic_cast<CNdText*>(obj.get());
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(t->Font.Desc.Height, c.height) << c.what;
        if (c.height != 14) {
            EXPECT_EQ(t->Font.Desc.Face(), nd::UStringView(u"宋体")) << c.what;
        }
        // No Text key was written, so no case ends with a text.
        EXPECT_FALSE(t->Text.has_value()) << c.what;
    }
    // A button stored without a border width or images gets a new button's values.
    auto obj = Load([](nd::CNdObjAr& a) { a.WriteString(u"Text", u"Go"); }, u"CNdButton");
    auto* b = dynamic_cast<CNdButton*>(obj.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->BorderWidth, CNdButton().BorderWidth);
    EXPECT_EQ(b->PID4, -1);
    EXPECT_EQ(b->Text, nd::UString(u"Go"));
}

// Every storage test runs once with the binary archive and once with the XML archive, and each run
// is named after its encoding.
INSTANTIATE_TEST_SUITE_P(Encodings, TextStorageTest, ::testing::Values(Enc::Bin, Enc::Xml),
                         [](const auto& info) { return std::string(ndtest::EncName(info.param)); });
