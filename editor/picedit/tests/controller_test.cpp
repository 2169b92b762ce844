// The editing controller: modes and cursors, what it publishes, the key table, the shared
// routines, and the page it paints.
#include <gtest/gtest.h>

#include <map>

#include "nd/draw/surface.h"
#include "nd/picedit/PicEd.h"
#include "nd/picedit/UndoMgr.h"
#include "pic_fixture.h"

using namespace nd::picedit;
using namespace pictest;
using nd::NdRect;
namespace draw = nd::draw;

namespace {

struct RecordingUi : IPicEdUi {
    // Installs itself as the controller's UI for its lifetime and puts the previous one back on
    // destruction.
    RecordingUi() { old = SetPicEdUi(this); }
    ~RecordingUi() override { SetPicEdUi(old); }
    void EnableAction(const char* n, bool on) override { enabled[n] = on; }
    void CheckAction(const char* n, bool on) override {
        checked[n] = on;
        // Counts the unchecks of the vertex action made while the probed flag is set. The probe
        // stays null unless a test points it at the editor's UpdatingUI.
        uncheckedWhileUpdating += std::string(n) == "actPEdVertex" && !on && updatingProbe && *updatingProbe;
    }
    bool ActionChecked(const char* n) const override {
        auto it = checked.find(n);
        return it != checked.end() && it->second;
    }
    void RunAction(const char* n) override { ran.push_back(n); }
    void SetStatus(int, const UString& t) override { status.push_back(t); }
    void SetScreenCursor(int id) override { cursors.push_back(id); }
    void ShowStyle(int32_t pen, int32_t fill, int idx) override { styles.push_back({pen, fill, idx}); }
    std::map<std::string, bool> enabled, checked;
    std::vector<std::string> ran;
    std::vector<UString> status;
    std::vector<int> cursors;
    std::vector<std::array<int, 3>> styles;
    const bool* updatingProbe = nullptr;
    int uncheckedWhileUpdating = 0;
    IPicEdUi* old;
};

TEST(Controller, ModesSetTheirCursorsAndTheSameModeChangesNothing) {
    RecordingUi ui;
    TPicEd ed;
    MyCursor().Enter();
    // -1 means the mode sets no cursor. Each mode is then set a second time, and that second call
    // must set no cursor at all.
    const std::pair<int, int> table[] = {{PMOD_IDLE, 0}, {PMOD_DRAW, crPencil}, {PMOD_DRAWING, crPencil},
                                         {PMOD_SELECT, -1}, {PMOD_SELECTING, -1}, {PMOD_MOVE, -1},
                                         {PMOD_PASET, crPaste}, {PMOD_SIZE, -1}, {PMOD_MODIFY, crPen},
                                         {PMOD_MODIFYING, crPen}, {PMOD_NOUSE, -1}};
    for (const auto& [mode, cursor] : table) {
        ui.cursors.clear();
        ed.SetEditMode(mode);
        EXPECT_EQ(ed.Mode, mode);
        if (cursor < 0) EXPECT_TRUE(ui.cursors.empty()) << mode;
        else EXPECT_EQ(ui.cursors, std::vector<int>{cursor}) << mode;
        ui.cursors.clear();
        ed.SetEditMode(mode);
        EXPECT_TRUE(ui.cursors.empty()) << mode;
    }
    MyCursor().Leave();
    EXPECT_EQ(std::u16string(PicEdModeName(PMOD_PASET)), u"PMOD_PASET");
}

TEST(Controller, TheFirstIdlePublishesAnEmptySelectionOnce) {
    RecordingUi ui;
    // The pen colour lives in the shared options, so the first published style carries 0x0000FF.
    PicEdOptions().PenColor = 0x0000FF;
    TPicEd ed;
    ed.SetEditMode(PMOD_IDLE);
    ASSERT_EQ(ui.styles.size(), 1u);
    EXPECT_EQ(ui.styles[0][0], 0x0000FF);
    EXPECT_EQ(ui.status, std::vector<UString>{u""});
    ed.SetEditMode(PMOD_DRAW);
    // Going back to idle after drawing publishes no second style, because only the first idle
    // publishes the empty selection.
    ed.SetEditMode(PMOD_IDLE);
    EXPECT_EQ(ui.styles.size(), 1u);
    // The options are shared state; resetting them keeps later tests independent.
    PicEdOptions() = TPicEdOptions{};
}

TEST(Controller, TheVertexActionIsUncheckedOutsideVertexEditing) {
    RecordingUi ui;
    TPicEd ed;
    ui.updatingProbe = &ed.UpdatingUI;
    for (int mode = PMOD_IDLE; mode <= PMOD_NOUSE; ++mode) {
        // Each pass starts in vertex mode with the action checked, so every other mode has
        // something to uncheck.
        ed.SetEditMode(PMOD_MODIFY);
        ui.checked["actPEdVertex"] = true;
        ed.SetEditMode(mode);
        const bool vertex = mode == PMOD_MODIFY || mode == PMOD_MODIFYING;
        EXPECT_EQ(ui.checked["actPEdVertex"], vertex) << mode;
    }
    // Only the two vertex modes keep the action checked. The count checks how many of the other
    // unchecks happen while UpdatingUI is set.
    EXPECT_EQ(ui.uncheckedWhileUpdating, PMOD_NOUSE - 2);
}

TEST(Controller, SnapAndThePenStyleIndexPair) {
    PicEdOptions().AlignGridSize = 10;
    // With grid 10: 14→10, 26→30, 15→10, 16→20, 5→0, -14→-10, 99→100. An exact half, such as 15,
    // goes down.
    const std::array<int, 4> snaps[] = {{14, 26, 10, 30}, {15, 16, 10, 20}, {0, 5, 0, 0}, {-14, 99, -10, 100}};
    for (const auto& s : snaps) {
        int x = s[0], y = s[1];
        SnapToGrid(x, y);
        EXPECT_EQ(x, s[2]) << s[0];
        EXPECT_EQ(y, s[3]) << s[1];
    }
    // With alignment off, the coordinates are left unchanged.
    PicEdOptions().isAlignGrid = false;
    int x = 14, y = 26;
    SnapToGrid(x, y);
    EXPECT_EQ(x, 14);
    PicEdOptions() = TPicEdOptions{};
    // index → (width, style) → index for all eleven entries.
    const std::array<int, 3> pens[] = {{0, 1, 5}, {1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 1, 3}, {5, 1, 4},
                                       {6, 2, 0}, {7, 3, 0}, {8, 4, 0}, {9, 5, 0}, {10, 6, 0}};
    for (const auto& p : pens) {
        int w = 0, st = 0;
        StyleIndexToPen(p[0], w, st);
        EXPECT_EQ(w, p[1]) << p[0];
        EXPECT_EQ(st, p[2]) << p[0];
        EXPECT_EQ(PenToStyleIndex(w, st), p[0]);
    }
    // Indices below 0 clamp to index 0's pen, and indices above 10 clamp to index 10's pen.
    const std::array<int, 3> clamps[] = {{-1, 1, 5}, {-1000, 1, 5}, {11, 6, 0}, {500, 6, 0}};
    for (const auto& c : clamps) {
        int w = -7, st = -7;
        StyleIndexToPen(c[0], w, st);
        EXPECT_EQ(w, c[1]) << c[0];
        EXPECT_EQ(st, c[2]) << c[0];
    }
    // Width 1 with an unknown style maps to index 1, and widths above 6 map to the widest entry,
    // 10.
    EXPECT_EQ(PenToStyleIndex(1, 9), 1);
    EXPECT_EQ(PenToStyleIndex(9, 0), 10);
}

struct EdPic : PicFolder {
    EdPic() {
        // Two 20×20 elements, at x 10 and x 40. The picture is loaded, its editor opened, and it
        // is made the host's active picture.
        WritePicture(File(u"P"), {{NdRect{10, 10, 30, 30}, u""}, {NdRect{40, 10, 60, 30}, u""}});
        List({u"P"});
        mgr->LoadPictures();
        pic = mgr->GetItem(0);
        pic->OpenEditor();
        host.active = pic;
    }
    TPicEd& Ed() { return *pic->Editor(); }
    TPicUI* pic;
};

TEST(Controller, EveryKeyOfTheTableReachesItsAction) {
    struct Case {
        int key;
        bool shift, ctrl, oneSelected;
        const char* action;  // nullptr: a command of the controller itself
    };
    const Case cases[] = {
        {27, false, false, false, "actPEdCancel"},   {'L', false, false, false, "actPEdLock"},
        {'M', false, false, true, "actPEdUnLibItem"}, {'M', false, false, false, "actPEdLibItem"},
        {'R', false, false, false, "actPEdRot90"},   {'R', true, false, false, "actPEdRot90Rev"},
        {'S', false, false, false, "actPEdSaveToLib"}, {'T', false, false, false, "actPEdTrans"},
        {'U', false, false, true, "actPEdUnUnion"},  {'U', false, false, false, "actPEdUnion"},
        {'X', false, false, false, "actPEdMirrorX"}, {'Y', false, false, false, "actPEdMirrorY"},
        {187, false, true, false, "actPEdSendTop"},  {187, false, false, false, "actPEdSendUp1"},
        {189, false, true, false, "actPEdSendBott"}, {189, false, false, false, "actPEdSendDown1"},
    };
    for (const Case& c : cases) {
        EdPic p;
        RecordingUi ui;
        // With one element selected, M and U reach the Un variants of their actions.
        if (c.oneSelected) p.Ed().Select(p.pic->Picture.GetObject(0), false);
        // KeyDown returns true for every key it handles.
        EXPECT_TRUE(p.Ed().KeyDown(c.key, c.shift, c.ctrl));
        EXPECT_EQ(ui.ran, std::vector<std::string>{c.action}) << c.key;
    }
    // The controller's own keys.
    EdPic p;
    RecordingUi ui;
    // Tab (9) moves the selection forward through the elements; Shift+Tab moves it back.
    p.Ed().KeyDown(9, false, false);
    EXPECT_EQ(p.Ed().FirstSelected, p.pic->Picture.GetObject(0));
    p.Ed().KeyDown(9, false, false);
    EXPECT_EQ(p.Ed().FirstSelected, p.pic->Picture.GetObject(1));
    p.Ed().KeyDown(9, true, false);
    EXPECT_EQ(p.Ed().FirstSelected, p.pic->Picture.GetObject(0));
    // The arrow keys 39 and 40 move the selected element by one pixel: Left and Top both go from
    // 10 to 11.
    p.Ed().KeyDown(39, false, false);
    EXPECT_EQ(p.pic->Picture.GetObject(0)->Left, 11);
    p.Ed().KeyDown(40, false, false);
    EXPECT_EQ(p.pic->Picture.GetObject(0)->Top, 11);
    EXPECT_EQ(p.pic->Undo()->UndoList.size(), 1u) << "nudges within a second are one step";
    // 46 deletes the selected element, leaving one.
    p.Ed().KeyDown(46, false, false);
    EXPECT_EQ(p.pic->Picture.GetObjectCount(), 1);
    // An unknown letter, and a known letter with Ctrl, return false.
    EXPECT_FALSE(p.Ed().KeyDown('Q', false, false));
    EXPECT_FALSE(p.Ed().KeyDown('X', false, true));
}

// ---- the page ----

struct Painted : EdPic {
    explicit Painted(int w, int h, int border = 0, bool elements = false) {
        // The page is w×h on a white background. The border ramp runs from black to 0x0000FF, the
        // colour the lock test calls red. The elements are removed unless asked for.
        pic->Page = NdRect{0, 0, w, h};
        pic->Prop.BkColor = 0xFFFFFF;
        pic->Prop.BorderWidth = border;
        pic->Prop.BdFromColor = 0x000000;
        pic->Prop.BdToColor = 0x0000FF;
        if (!elements) pic->Picture.DeleteAll();
        page = std::make_unique<draw::Bitmap>(w, h);
    }
    void Paint() { Ed().Paint(*page); }
    int Count(draw::ColorRef c) const {
        int n = 0;
        for (int y = 0; y < page->Height(); ++y)
            for (int x = 0; x < page->Width(); ++x) n += page->Pixel(x, y) == c;
        return n;
    }
    std::unique_ptr<draw::Bitmap> page;
};

TEST(Page, GridDotsStopShortOfTheRightAndBottomBorders) {
    PicEdOptions().GridSize = 10;
    PicEdOptions().GridType = 0;
    PicEdOptions().GridColor = 0x00FF00;
    Painted p(100, 50);
    p.Paint();
    // Dots fall on each multiple of 10 inside the page, x 0–90 and y 0–40: 10×5 = 50.
    EXPECT_EQ(p.Count(0x00FF00), 50);
    EXPECT_EQ(p.page->Pixel(90, 40), 0x00FF00u);
    EXPECT_EQ(p.page->Pixel(5, 5), 0xFFFFFFu);
    // Type 1 draws lines, so (10,7) lies on a vertical line and (7,20) on a horizontal one.
    PicEdOptions().GridType = 1;
    p.Paint();
    EXPECT_EQ(p.page->Pixel(10, 7), 0x00FF00u);
    EXPECT_EQ(p.page->Pixel(7, 20), 0x00FF00u);
    // With the grid hidden, no grid pixel is left.
    PicEdOptions().isShowGrid = false;
    p.Paint();
    EXPECT_EQ(p.Count(0x00FF00), 0);
    PicEdOptions() = TPicEdOptions{};
}

TEST(Page, FramesOfWidthOneAndOfALimitedWidth) {
    PicEdOptions().isShowGrid = false;
    {
        // A one-pixel frame is drawn entirely in the to-colour, on every edge.
        Painted p(20, 10, 1);
        p.Paint();
        EXPECT_EQ(p.page->Pixel(0, 0), 0x0000FFu);
        EXPECT_EQ(p.page->Pixel(19, 9), 0x0000FFu);
        EXPECT_EQ(p.page->Pixel(5, 5), 0xFFFFFFu);
    }
    {
        // 4 on a picture 6 pixels wide is limited to 2: columns 0 and 1 from the left ramp.
        Painted p(6, 20, 4);
        p.Paint();
        EXPECT_EQ(p.page->Pixel(0, 5), 0x000000u);
        EXPECT_EQ(p.page->Pixel(1, 5), 0x0000FFu);
        EXPECT_EQ(p.page->Pixel(2, 5), 0xFFFFFFu);
        EXPECT_EQ(p.page->Pixel(3, 5), 0xFFFFFFu);
    }
    {
        // Border 0 draws no frame, so all 20×20 = 400 pixels keep the background.
        Painted p(20, 20, 0);
        p.Paint();
        EXPECT_EQ(p.Count(0xFFFFFF), 400);
    }
    PicEdOptions() = TPicEdOptions{};
}

TEST(Page, ALockIconSitsAboveTheLeftTopCornerWithoutItsRed) {
    PicEdOptions().isShowGrid = false;
    Painted p(100, 100, 0, true);
    p.pic->Picture.DeleteAll();
    auto* e = new CNdEllipse();
    // A 1×1 white ellipse with a hollow brush leaves the white page unchanged, so every changed
    // pixel must belong to the lock icon, inside the 16×16 square from (32,32).
    e->SetRect(40, 40, 41, 41);
    e->Pen.Set(0xFFFFFF, 5, 1);
    e->Brush.SetStyle(BS_Hollow);
    e->isLock = 1;
    p.pic->Picture.AppendObject(e);
    p.Paint();
    int changed = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool in = x >= 32 && x < 48 && y >= 32 && y < 48;
            const bool diff = p.page->Pixel(x, y) != 0xFFFFFFu;
            changed += in && diff;
            outside += !in && diff;
        }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(p.Count(0x0000FF), 0) << "the icon's red is transparent";
    PicEdOptions() = TPicEdOptions{};
}

TEST(Page, MarksDrawnTwiceRestoreEveryPixel) {
    Painted p(120, 80, 2, true);
    // All elements are selected so that DrawMarks has marks to draw.
    p.Ed().SelectAll();
    p.Paint();
    const draw::Bitmap before = *p.page;
    {
        auto dc = draw::OpenDC(*p.page);
        p.Ed().DrawMarks(*dc);
        // The marks are drawn in NOT-XOR, so drawing them twice must restore every pixel.
        p.Ed().DrawMarks(*dc);
    }
    int diff = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) diff += p.page->Pixel(x, y) != before.Pixel(x, y);
    EXPECT_EQ(diff, 0);
    // And once they do show.
    {
        auto dc = draw::OpenDC(*p.page);
        p.Ed().DrawMarks(*dc);
    }
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) diff += p.page->Pixel(x, y) != before.Pixel(x, y);
    EXPECT_GT(diff, 0);
}

TEST(Page, TheAntialiasedPathDrawsTheElementsToo) {
    PicEdOptions().isShowGrid = false;
    for (bool smooth : {false, true}) {
        // The global switch picks the antialiased path. Both paths must fill the first ellipse,
        // which spans 10–30, red at (20,20).
        EditorUseGdiPlus = smooth;
        Painted p(80, 40, 0, true);
        auto* e = dynamic_cast<CNdEllipse*>(p.pic->Picture.GetObject(0));
        ASSERT_NE(e, nullptr);
        e->Brush.SetColor(0x0000FF);
        e->Brush.SetStyle(BS_Solid);
        p.Paint();
        EXPECT_EQ(p.page->Pixel(20, 20), 0x0000FFu) << smooth;
    }
    // The switch is global, so it is reset for later tests.
    EditorUseGdiPlus = false;
    PicEdOptions() = TPicEdOptions{};
}

}  // namespace
