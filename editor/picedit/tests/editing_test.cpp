// The controller's pointer gestures, creation by tool, vertex editing and commands on an open
// picture without windows: what each gesture leaves in the picture, and that one undo gives
// back the picture exactly and one redo the gesture's result.
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "nd/CNdAlarmWin.h"
#include "nd/CNdEventWin.h"
#include "nd/CNdLibItem.h"
#include "nd/CNdPipe.h"
#include "nd/CNdUnion.h"
#include "nd/ObjTypes.h"
#include "nd/picedit/Clipbrd.h"
#include "nd/picedit/PicEd.h"
#include "nd/picedit/UndoMgr.h"
#include "pic_fixture.h"

using namespace nd::picedit;
using nd::UString;
using pictest::PicFolder;

namespace {

// The main window as the tests play it: tool bar values, checked actions, menus and dialogs.
struct FakeUi : IPicEdUi {
    // A name that was never set reads as unchecked, and find keeps this lookup from adding an
    // entry, which operator[] would do.
    bool ActionChecked(const char* name) const override {
        auto it = checked.find(name);
        return it != checked.end() && it->second;
    }
    // Records what the editor sets so ActionChecked reads it back; tests also preset entries such
    // as "actPEdHandDraw" straight into the map.
    void CheckAction(const char* name, bool on) override { checked[name] = on; }
    TBarStyle BarStyle() const override { return bar; }
    // Keeps only the menu's name, not its position, so the right-click test can compare the whole
    // sequence of menus in order.
    void PopupMenu(const char* name, int, int) override { menus.push_back(name); }
    // Errors and warnings go into one list in call order, which is what the grouping test compares
    // against.
    void ShowError(const UString& t) override { errors.push_back(t); }
    void ShowWarning(const UString& t) override { errors.push_back(t); }
    bool CtrlDown() const override { return ctrl; }
    // Counts every properties dialog and answers it with confirm; the creation test sets confirm
    // to false and still expects exactly one dialog for the tools that ask.
    bool ShowElementProps(CNdControl&) override { return ++dialogs, confirm; }
    // Hands out the four batch values in the order of the parameters and always accepts; for
    // example batch {3, 120, 0, 0} gives wm 3 and wv 120 with the height pair left at 0.
    bool AskBatchSize(int& wm, int& wv, int& hm, int& hv) override {
        wm = batch[0], wv = batch[1], hm = batch[2], hv = batch[3];
        return true;
    }
    // Stores the library item's child count, so -1 means the library was never asked to save.
    void SaveToLibrary(const CNdLibItem& item) override { saved = item.GetChildCount(); }
    // With param false it returns no control, which is how the catalogue tool is made to build
    // nothing; otherwise a rounded rectangle spanning the given rectangle.
    CNdControl* BuildParamControl(int, const nd::NdRect& r) override {
        if (!param) return nullptr;
        auto* e = new CNdRndRect;
        e->SetRect(r.left, r.top, r.right, r.bottom);
        return e;
    }

    std::map<std::string, bool> checked;
    // Default tool bar values; the creation test sets PenStyleIndex to 0 before drawing.
    TBarStyle bar;
    std::vector<std::string> menus;
    std::vector<UString> errors;
    // The defaults mean Ctrl is up, dialogs are accepted and the catalogue builds an element
    // unless a test says otherwise.
    bool ctrl = false, confirm = true, param = true;
    int dialogs = 0, saved = -1;
    int batch[4] = {0, 0, 0, 0};
};

// Fake clock read by the editor through SetPicEdClock. It is shared by every fixture and never
// reset, so tests rely only on how far they move it: the nudge test adds 100 between nudges and
// 1001 to start a new step.
int64_t g_now = 100000;

// Builds one project folder holding the named pictures, each loaded and opened in an editor, and
// makes the first one the picture under test. It also swaps in the fake UI and clock and resets
// the global editor options.
struct Pic : PicFolder {
    explicit Pic(std::vector<UString> names = {u"P"}) {
        // Every picture is written empty and listed before LoadPictures runs, because loading
        // works from the list.
        for (const UString& n : names) WritePicture(File(n), {});
        List(names);
        mgr->LoadPictures();
        // Every picture gets an editor, not only the first, so the tests that span two pictures
        // can call the second one's Editor().
        for (int i = 0; i < mgr->GetCount(); ++i) mgr->GetItem(i)->OpenEditor();
        pic = mgr->GetItem(0);
        // The previous UI and clock are kept so the destructor can put them back; both are
        // process-wide.
        oldUi = SetPicEdUi(&ui);
        oldClock = SetPicEdClock([] { return g_now; });
        // The options are global, so they are reset here and in the destructor to stop a test's
        // isAlignGrid or isKeepRatio from reaching the next test; grid snapping is off so drags
        // move by the exact pointer delta.
        PicEdOptions() = TPicEdOptions{};
        PicEdOptions().isAlignGrid = false;
        // The move cases are measured against this 640 by 480 page: for example, a 50 wide
        // rectangle pulled to x 1000 ends with its left edge at 636.
        pic->Page = nd::NdRect{0, 0, 640, 480};
    }
    // Restores the clock, then the UI, then the options; the PicFolder destructor runs after this
    // one and releases the manager.
    ~Pic() {
        SetPicEdClock(oldClock);
        SetPicEdUi(oldUi);
        PicEdOptions() = TPicEdOptions{};
    }
    TPicEd& Ed() const { return *pic->Editor(); }
    CNdPicture& Picture() const { return pic->Picture; }
    int Count() const { return Picture().GetObjectCount(); }
    CNdControl* At(int i) const { return Picture().GetObject(i); }
    template <class T = CNdRndRect>
    T* Add(double l, double t, double r, double b, bool hollow = false) {
        auto* e = new T;
        e->SetRect(l, t, r, b);
        if (hollow) e->Brush.SetStyle(BS_Hollow);
        Picture().AppendObject(e);
        return e;
    }
    // Press, one move to the integer midpoint, a move to the end, then release, all with the same
    // shift state; for example 120 to 137 passes through 128.
    void Drag(int x0, int y0, int x1, int y1, int shift = 0) {
        Ed().MouseDown(mbLeft, shift, x0, y0);
        Ed().MouseMove(shift, (x0 + x1) / 2, (y0 + y1) / 2);
        Ed().MouseMove(shift, x1, y1);
        Ed().MouseUp(mbLeft, shift, x1, y1);
    }
    // Press and release at the same point with no move in between.
    void Click(int x, int y, int shift = 0, int button = mbLeft) {
        Ed().MouseDown(button, shift, x, y);
        Ed().MouseUp(button, shift, x, y);
    }
    // The picture as its file would hold it.
    std::string Bytes() const {
        // Every call overwrites the same state.xml in the folder, so the bytes compared are always
        // those of the latest export.
        const std::string f = (dir / "state.xml").string();
        // A failed export marks the test as failed but does not stop it; the string then holds
        // whatever the file contains.
        EXPECT_TRUE(pic->ExportXml(f));
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Number of undo steps recorded for the first picture.
    size_t Steps() const { return pic->Undo()->UndoList.size(); }
    TPicUI* pic = nullptr;
    FakeUi ui;
    IPicEdUi* oldUi = nullptr;
    PicEdClock oldClock;
};

// Runs a gesture that must make exactly one undo step, then checks that undo restores the
// picture byte for byte and redo the gesture's result.
void ExpectOneStep(Pic& p, const std::function<void()>& gesture, const char* what) {
    // Takes the snapshot and the step count before running the gesture. ASSERT_EQ returns only
    // from this helper, so the calling test goes on to its own checks even when the count is
    // wrong.
    SCOPED_TRACE(what);
    const std::string before = p.Bytes();
    const size_t steps = p.Steps();
    gesture();
    const std::string after = p.Bytes();
    ASSERT_EQ(p.Steps(), steps + 1);
    EXPECT_NE(after, before);
    // A single undo must give back the exact bytes of the first snapshot, and a single redo the
    // bytes taken right after the gesture.
    p.pic->Undo()->Undo();
    EXPECT_EQ(p.Bytes(), before);
    p.pic->Undo()->Redo();
    EXPECT_EQ(p.Bytes(), after);
}

nd::NdRect R(const CNdControl* e) { return e->GetIntRect(); }

// The left edges in drawing order: undo replaces the elements, so the tests name them by place.
std::vector<int> Lefts(const Pic& p) {
    std::vector<int> v;
    for (int i = 0; i < p.Count(); ++i) v.push_back(R(p.At(i)).left);
    return v;
}

// ---- picking ----

TEST(Pointer, ClicksPassThroughHollowShapesAndBandsPickOnlyWhatTheyEnclose) {
    Pic p;
    // A hollow frame from 100 to 300 with a filled ellipse from 150 to 250 appended after it, so
    // the ellipse is drawn on top.
    CNdRndRect* frame = p.Add(100, 100, 300, 300, true);
    auto* inner = p.Add<CNdEllipse>(150, 150, 250, 250);
    struct Case {
        const char* what;
        int x0, y0, x1, y1;
        std::vector<CNdControl*> picked;
    };
    // A zero-length drag acts as a click. A band picks only what it fully encloses: crossing both
    // picks nothing, and enclosing both is expected to list the ellipse before the frame.
    const Case cases[] = {
        {"a click on the filled ellipse inside", 200, 200, 200, 200, {inner}},
        {"a click on the frame's outline", 100, 200, 100, 200, {frame}},
        {"a band crossing both", 90, 90, 200, 200, {}},
        {"a band around both", 90, 90, 310, 310, {inner, frame}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cancel clears the previous case's selection so each case starts from idle.
        p.Ed().Cancel();
        p.Drag(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(p.Ed().Selected(), c.picked);
        EXPECT_EQ(p.Ed().Mode, c.picked.empty() ? PMOD_IDLE : PMOD_SELECT);
    }
    // Ctrl adds and removes; removing the last goes back to idle.
    p.Ed().Cancel();
    // With Ctrl held, each click toggles the element under the pointer in or out of the selection;
    // taking out the last one returns the editor to idle.
    p.Click(200, 200);
    p.Click(100, 200, ssCtrl);
    EXPECT_EQ(p.Ed().Selected().size(), 2u);
    p.Click(100, 200, ssCtrl);
    p.Click(200, 200, ssCtrl);
    EXPECT_TRUE(p.Ed().Selected().empty());
    EXPECT_EQ(p.Ed().Mode, PMOD_IDLE);
}

TEST(Pointer, RightClicksShowTheMenuOfWhatLiesUnderThem) {
    Pic p;
    p.Add(100, 100, 150, 150);
    p.Add(200, 100, 250, 150);
    // Expected menus in order: a right click on the one selected rectangle gives the single menu,
    // empty page gives the picture menu, inside a two-element band selection gives the multi menu,
    // and empty page after Cancel gives the picture menu again.
    p.Click(120, 120);
    p.Click(120, 120, 0, mbRight);
    p.Click(500, 400, 0, mbRight);
    p.Drag(90, 90, 260, 160);
    p.Click(220, 120, 0, mbRight);
    p.Ed().Cancel();
    p.Click(500, 400, 0, mbRight);
    EXPECT_EQ(p.ui.menus, (std::vector<std::string>{"popPicEditSingle", "popPicEditPic", "popPicEditMulti", "popPicEditPic"}));
    EXPECT_EQ(p.Ed().Mode, PMOD_IDLE);
}

// ---- moving and resizing ----

TEST(Pointer, MovesFollowThePointerAndStayOnThePage) {
    struct Case {
        const char* what;
        bool snap;
        int toX, toY;
        nd::NdRect expected;
    };
    // Every drag goes from (120, 120). The first case moves by (17, 1), taking 100 to 117 and 100
    // to 101; with a grid of 5 the same drag snaps to 115 and 100.
    const Case cases[] = {
        {"by the pointer's delta", false, 137, 121, {117, 101, 167, 151}},
        {"snapped to a grid of 5", true, 137, 121, {115, 100, 165, 150}},
        {"beyond the right edge", false, 1000, 120, {636, 100, 686, 150}},
        {"beyond the left edge", false, -500, 120, {-48, 100, 2, 150}},
        {"beyond the bottom", false, 120, 900, {100, 476, 150, 526}},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case, because every case moves the rectangle and records its
        // own step.
        Pic p;
        CNdRndRect* r = p.Add(100, 100, 150, 150);
        // The click selects the rectangle first, so the drag that follows moves it instead of
        // drawing a band.
        p.Click(120, 120);
        PicEdOptions().isAlignGrid = c.snap;
        ExpectOneStep(p, [&] { p.Drag(120, 120, c.toX, c.toY); }, c.what);
        EXPECT_EQ(R(p.At(0)), c.expected) << c.what;
        (void)r;
    }
    // Clicking an element that is already selected records no step and keeps it in select mode.
    Pic p;
    p.Add(100, 100, 150, 150);
    p.Click(120, 120);
    p.Click(120, 120);
    EXPECT_EQ(p.Steps(), 0u);
    EXPECT_EQ(p.Ed().Mode, PMOD_SELECT);
}

TEST(Pointer, ResizeByEachHandleKeepingRatioWhereAsked) {
    struct Case {
        const char* what;
        int handle, dx, dy;
        bool keep;
        nd::NdRect expected;
    };
    // Handles are numbered clockwise from the top-left corner: 1 moves left and top, 2 top, 3 top
    // and right, 4 right, 5 right and bottom, 6 bottom, 7 left and bottom, 8 left. With the ratio
    // kept, the 100 by 50 rectangle widened to 200 becomes 100 tall and narrowed to 50 becomes 25
    // tall; at zero width the right edge stays 2 past the left.
    const Case cases[] = {
        {"1", 1, 10, 10, false, {110, 110, 200, 150}}, {"2", 2, 10, 10, false, {100, 110, 200, 150}},
        {"3", 3, 10, 10, false, {100, 110, 210, 150}}, {"4", 4, 10, 10, false, {100, 100, 210, 150}},
        {"5", 5, 10, 10, false, {100, 100, 210, 160}}, {"6", 6, 10, 10, false, {100, 100, 200, 160}},
        {"7", 7, 10, 10, false, {110, 100, 200, 160}}, {"8", 8, 10, 10, false, {110, 100, 200, 150}},
        {"wider keeping the ratio", 4, 100, 0, true, {100, 100, 300, 200}},
        {"narrower keeping the ratio", 4, -50, 0, true, {100, 100, 150, 125}},
        {"dragged to zero width", 4, -100, 0, false, {100, 100, 102, 150}},
    };
    for (const Case& c : cases) {
        Pic p;
        p.Add(100, 100, 200, 150);
        p.Click(150, 125);
        PicEdOptions().isKeepRatio = c.keep;
        // The handle positions come from the editor after selection, and the case number is
        // 1-based while GetPoint is 0-based.
        const nd::NdPoint h = p.Ed().SizeMarks.GetPoint(c.handle - 1);
        ExpectOneStep(p, [&] { p.Drag(h.x, h.y, h.x + c.dx, h.y + c.dy); }, c.what);
        EXPECT_EQ(R(p.At(0)), c.expected) << c.what;
    }
    // A line is never kept at a ratio; a locked member of a selection keeps its rectangle.
    Pic p;
    // The line runs from (100, 100) to (200, 150); handle index 3, the right handle, is pulled 100
    // to the right with the ratio on, and its height must stay 50.
    auto* line = p.Add<CNdLine>(0, 0, 0, 0);
    line->SetStartPoint({100, 100});
    line->SetEndPoint({200, 150});
    p.Click(150, 125);
    PicEdOptions().isKeepRatio = true;
    ASSERT_EQ(p.Ed().Selected().size(), 1u);
    nd::NdPoint h = p.Ed().SizeMarks.GetPoint(3);
    p.Drag(h.x, h.y, h.x + 100, h.y);
    EXPECT_EQ(R(line).bottom - R(line).top, 50);
    Pic q;
    CNdRndRect* locked = q.Add(10, 10, 50, 50);
    locked->isLock = 1;
    CNdRndRect* free = q.Add(60, 10, 100, 50);
    // The band from (0, 0) to (120, 60) encloses both rectangles, the locked one included; handle
    // index 4 is then pulled 40 down and to the right.
    q.Drag(0, 0, 120, 60);
    ASSERT_EQ(q.Ed().Selected().size(), 2u);
    h = q.Ed().SizeMarks.GetPoint(4);
    q.Drag(h.x, h.y, h.x + 40, h.y + 40);
    EXPECT_EQ(R(locked), (nd::NdRect{10, 10, 50, 50}));
    EXPECT_NE(R(free), (nd::NdRect{60, 10, 100, 50}));
}

// ---- creation ----

TEST(Creation, EveryDragToolBuildsItsElementWithItsPenRule) {
    struct Case {
        int tool;
        int32_t type;
        int penStyle;  // with the picker at index 0 (no pen)
        int mode;      // afterwards
        bool dialog;
    };
    // With the pen picker at index 0, lines, text, buttons and images keep a solid pen and the
    // rest get a null one. The plain shape tools stay in draw mode afterwards; the others switch
    // to select mode and open one properties dialog.
    const Case cases[] = {
        {1, OT_Line, PS_Solid, PMOD_DRAW, false},         {2, OT_Ellipse, PS_Null, PMOD_DRAW, false},
        {5, OT_Rect, PS_Null, PMOD_DRAW, false},          {8, OT_Text, PS_Solid, PMOD_SELECT, true},
        {9, OT_Button, PS_Solid, PMOD_SELECT, true},      {10, OT_Image, PS_Solid, PMOD_SELECT, true},
        {11, OT_HisAlarmWin, PS_Null, PMOD_SELECT, true}, {12, OT_RealAlarmWin, PS_Null, PMOD_SELECT, true},
        {13, OT_EventWin, PS_Null, PMOD_SELECT, true},    {14, OT_RealTrend, PS_Null, PMOD_SELECT, true},
        {15, OT_HisTrend, PS_Null, PMOD_SELECT, true},    {19, OT_Rect, PS_Null, PMOD_SELECT, true},
        {24, OT_Rect, PS_Null, PMOD_SELECT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        Pic p;
        p.ui.bar.PenStyleIndex = 0;
        p.ui.confirm = false;
        // Case 24 stands for the catalogue tool, 100, which FakeUi answers with a rounded
        // rectangle.
        p.Ed().SetTool(c.tool == 24 ? 100 : c.tool);
        // Right to left: the rectangle comes out normalised.
        int mode = 0;
        // The mode is read inside the gesture, because the undo and redo done by ExpectOneStep may
        // change it.
        ExpectOneStep(p, [&] { p.Drag(300, 250, 100, 100), mode = p.Ed().Mode; }, "drawn");
        ASSERT_EQ(p.Count(), 1);
        const CNdControl* e = p.At(0);
        EXPECT_EQ(e->GetTypeInfo().TypeId, c.type);
        // Lines and text are left out of the rectangle check; the next test covers how lines store
        // their end points.
        if (c.type != OT_Line && c.type != OT_Text) {
            EXPECT_EQ(R(e), (nd::NdRect{100, 100, 300, 250}));
        }
        // The pen is checked only for elements whose caps include a pen.
        if (e->GetCaps()[ObjCap::hasPen] && c.type != OT_Text) {
            EXPECT_EQ(e->Pen.GetStyle(), c.penStyle);
        }
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(p.ui.dialogs, c.dialog ? 1 : 0);
    }
}

TEST(Creation, LinesKeepTheirDirectionAndClicksCreateNothing) {
    Pic p;
    p.Ed().SetTool(1);
    // A drag from (300, 100) to (100, 150) keeps that direction: the start is where the press was,
    // not the top-left corner.
    p.Drag(300, 100, 100, 150);
    ASSERT_EQ(p.Count(), 1);
    auto* line = static_cast<CNdLine*>(p.At(0));
    EXPECT_EQ(line->GetStartPoint(), (NdDPoint{300, 100}));
    EXPECT_EQ(line->GetEndPoint(), (NdDPoint{100, 150}));
    // The tool stays for the next element; a click drops it and creates nothing.
    EXPECT_EQ(p.Ed().Mode, PMOD_DRAW);
    p.Ed().SetTool(5);
    // A click with a drag tool drops the tool and leaves the picture unchanged.
    p.Click(50, 50);
    EXPECT_EQ(p.Count(), 1);
    EXPECT_EQ(p.Ed().Mode, PMOD_IDLE);
    // The catalogue building nothing adds nothing.
    p.ui.param = false;
    p.Ed().SetTool(100);
    p.Drag(10, 10, 60, 60);
    EXPECT_EQ(p.Count(), 1);
}

TEST(Creation, WindowElementsGetUniqueNamesAndNumbers) {
    Pic p;
    // Tools 11 and 12 share one name sequence, numbered 1 and 2, while tool 13 starts its own at
    // 1; every number is non-zero and distinct.
    for (int tool : {11, 12, 13}) {
        p.Ed().SetTool(tool);
        p.Drag(10, 10, 200, 150);
    }
    ASSERT_EQ(p.Count(), 3);
    EXPECT_EQ(*p.At(0)->GetName(), u"报警窗口1");
    EXPECT_EQ(*p.At(1)->GetName(), u"报警窗口2");
    EXPECT_EQ(*p.At(2)->GetName(), u"事件窗口1");
    const uint16_t a = static_cast<CNdAlarmWin*>(p.At(0))->WinID, b = static_cast<CNdAlarmWin*>(p.At(1))->WinID;
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    // A number still in use in a picture is never given again.
    auto* held = p.Add<CNdAlarmWin>(0, 0, 50, 50);
    held->WinID = uint16_t(b + 1);
    p.Ed().SetTool(11);
    p.Drag(10, 200, 200, 350);
    EXPECT_NE(static_cast<CNdAlarmWin*>(p.At(4))->WinID, held->WinID);
}

TEST(Creation, WindowNumbersSkipOnlyTheNumbersLiveElementsHold) {
    // The next two numbers are held, one in each picture: the element drawn after them gets
    // exactly the third. A number taken from anything but the counter (such as the element's
    // address) lands there once in 65536.
    Pic p({u"P", u"Q"});
    p.Ed().SetTool(11);
    p.Drag(10, 10, 200, 150);
    const uint16_t first = static_cast<CNdAlarmWin*>(p.At(0))->WinID;
    // Keeps F + 4 below the 16-bit limit so the expected numbers cannot wrap.
    ASSERT_LT(first, 0xFFF0);
    auto* here = p.Add<CNdAlarmWin>(0, 0, 50, 50);
    here->WinID = uint16_t(first + 1);
    auto* there = new CNdEventWin;
    there->SetRect(0, 0, 50, 50);
    there->WinID = uint16_t(first + 2);
    p.mgr->GetItem(1)->Picture.AppendObject(there);
    p.Ed().SetTool(13);
    p.Drag(10, 200, 200, 350);
    ASSERT_EQ(p.Count(), 3);
    EXPECT_EQ(static_cast<CNdEventWin*>(p.At(2))->WinID, first + 3);
    // A pasted window is numbered as a new one.
    p.Ed().Select(p.At(0), false);
    p.Ed().CopySelection();
    p.Ed().Paste();
    // After Paste, the press places the pasted elements on the page.
    p.Ed().MouseDown(mbLeft, 0, 300, 300);
    ASSERT_EQ(p.Count(), 4);
    EXPECT_EQ(static_cast<CNdAlarmWin*>(p.At(3))->WinID, first + 4);
    // The clipboard is shared by every test, so it is emptied here.
    MyClipbrd().Clear();
}

TEST(Creation, MultiPointShapesFinishOnDoubleClick) {
    struct Case {
        const char* what;
        int tool;
        std::vector<nd::NdPoint> clicks;  // the first is the press, then one click each
        int points;                        // 0: discarded
        int32_t type;
    };
    // The first entry is the press and each later one a click. A polygon of two points is
    // discarded without a step, while a polyline of two points is kept. A click back on the
    // polygon's first point closes it without adding a point, so four clicks give three points.
    const Case cases[] = {
        {"a polygon of two points", 7, {{10, 10}, {100, 10}}, 0, 0},
        {"a polyline of two points", 6, {{10, 10}, {100, 10}}, 2, OT_Polyline},
        {"a polygon closing on its first point", 7, {{10, 10}, {100, 10}, {100, 100}, {10, 10}}, 3, OT_Polygon},
        {"a closed curve", 17, {{10, 10}, {100, 10}, {100, 100}}, 3, OT_ClosedCurve},
        {"a pipe", 18, {{10, 10}, {100, 10}, {100, 100}}, 3, OT_Pipe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pic p;
        p.Ed().SetTool(c.tool);
        for (size_t i = 0; i < c.clicks.size(); ++i) {
            const nd::NdPoint pt = c.clicks[i];
            // The pointer moves to each point before it is clicked, as a real pointer would.
            if (i > 0) p.Ed().MouseMove(0, pt.x, pt.y);
            if (c.tool == 18 && i == 1) {
                // After the pipe's first point, the shape in progress must already carry the
                // pipe's pen colour and width.
                auto* drawing = dynamic_cast<CNdPoly*>(p.Ed().Drawing.get());
                ASSERT_TRUE(drawing);
                EXPECT_EQ(drawing->Pen.GetColor(), 0x909090);
                EXPECT_EQ(drawing->Pen.GetWidth(), 3);
            }
            // Every point but the last is an ordinary click; the last goes through the press,
            // release, double-click and release sequence below.
            if (i + 1 < c.clicks.size()) p.Click(pt.x, pt.y);
        }
        const nd::NdPoint last = c.clicks.back();
        p.Ed().MouseDown(mbLeft, 0, last.x, last.y);
        p.Ed().MouseUp(mbLeft, 0, last.x, last.y);
        p.Ed().DoubleClick(last.x, last.y);
        p.Ed().MouseUp(mbLeft, 0, last.x, last.y);
        EXPECT_EQ(p.Ed().Mode, PMOD_IDLE);
        if (c.points == 0) {
            EXPECT_EQ(p.Count(), 0);
            EXPECT_EQ(p.Steps(), 0u);
            continue;
        }
        ASSERT_EQ(p.Count(), 1);
        EXPECT_EQ(p.At(0)->GetTypeInfo().TypeId, c.type);
        EXPECT_EQ(static_cast<CNdPoly*>(p.At(0))->GetPointCount(), c.points);
        EXPECT_EQ(p.Steps(), 1u);
    }
}

TEST(Creation, FreeHandTicksArmAPointAndArcsTakeADragAndTwoClicks) {
    Pic p;
    // The checked hand-draw action turns the polyline tool into freehand drawing.
    p.ui.checked["actPEdHandDraw"] = true;
    p.Ed().SetTool(6);
    p.Click(10, 10);
    auto* poly = dynamic_cast<CNdPoly*>(p.Ed().Drawing.get());
    ASSERT_TRUE(poly);
    p.Ed().MouseMove(0, 50, 10);
    // Ticks only arm the next point; the move after them sets it down.
    p.Ed().OnHandDrawTimer();
    p.Ed().OnHandDrawTimer();
    EXPECT_EQ(poly->GetPointCount(), 2);
    p.Ed().MouseMove(0, 50, 60);
    EXPECT_EQ(poly->GetPointCount(), 3);
    p.Ed().DoubleClick(50, 60);
    EXPECT_EQ(p.Count(), 1);

    Pic q;
    q.Ed().SetTool(3);
    // The first drag gives the ellipse's bounds, 100..300 by 100..200, and leaves PieStep at 1
    // while the angle points are still to come.
    q.Drag(100, 100, 300, 200);
    EXPECT_EQ(q.Ed().PieStep, 1);
    q.Ed().MouseMove(0, 400, 150);
    q.Click(400, 150);
    q.Ed().MouseMove(0, 200, 400);
    q.Click(200, 400);
    ASSERT_EQ(q.Count(), 1);
    const auto* arc = static_cast<CNdPie*>(q.At(0));
    EXPECT_EQ(arc->GetTypeInfo().TypeId, OT_Arc);
    // The first angle point lies on the ellipse towards (400, 150): its right end.
    EXPECT_NEAR(arc->StartPoint.x, 300, 1);
    EXPECT_NEAR(arc->StartPoint.y, 150, 1);
    // A first drag one pixel wide is dropped.
    q.Ed().SetTool(4);
    // A drag only one pixel wide is dropped: no element is added and the editor returns to idle.
    q.Drag(10, 10, 11, 80);
    EXPECT_EQ(q.Ed().Mode, PMOD_IDLE);
    EXPECT_EQ(q.Count(), 1);
}

TEST(Creation, FinishedArcsAndSectorsKeepWholePixelAnglePoints) {
    // Rays towards these points meet the 100..300 x 100..200 ellipse between pixels.
    struct Case {
        int tool;
        nd::NdPoint first, second;
    };
    // Each case is a tool with its two angle clicks, arc for tool 3 and sector for tool 4.
    const Case cases[] = {{3, {400, 400}, {0, 0}}, {4, {260, 0}, {130, 330}}, {4, {333, 170}, {95, 180}}};
    for (const Case& c : cases) {
        Pic p;
        p.Ed().SetTool(c.tool);
        p.Drag(100, 100, 300, 200);
        p.Ed().MouseMove(0, c.first.x, c.first.y);
        // The live start point is read while the shape is still being drawn, before the click
        // commits it.
        const NdDPoint onEllipse = static_cast<CNdPie*>(p.Ed().FirstSelected)->StartPoint;
        // Makes sure the case really meets the ellipse between pixels, so the rounding checks
        // below test something.
        ASSERT_NE(onEllipse.x, std::floor(onEllipse.x)) << c.tool;
        p.Click(c.first.x, c.first.y);
        p.Ed().MouseMove(0, c.second.x, c.second.y);
        p.Click(c.second.x, c.second.y);
        ASSERT_EQ(p.Count(), 1) << c.tool;
        const auto* pie = static_cast<CNdPie*>(p.At(0));
        for (const NdDPoint& pt : {pie->StartPoint, pie->EndPoint}) {
            EXPECT_EQ(pt.x, std::round(pt.x)) << c.tool;
            EXPECT_EQ(pt.y, std::round(pt.y)) << c.tool;
        }
        // The committed start point is the rounded live one, not some other point near it.
        EXPECT_EQ(pie->StartPoint.x, std::round(onEllipse.x)) << c.tool;
        EXPECT_EQ(pie->StartPoint.y, std::round(onEllipse.y)) << c.tool;
    }
}

// ---- vertex editing ----

struct VertexPic : Pic {
    template <class T>
    T* Start(T* el) {
        Ed().Select(el, false);
        ui.checked["actPEdVertex"] = true;
        Ed().ToggleVertexEdit();
        return el;
    }
    void DragVertex(int i, int x, int y) {
        // Drags from the vertex mark at index i to (x, y).
        const nd::NdPoint v = Ed().VertexMarks.GetPoint(i);
        Drag(v.x, v.y, x, y);
    }
};

TEST(Vertex, DragsAndKeysMoveOnePointAndUndoAtOnce) {
    VertexPic p;
    auto* poly = new CNdPoly;
    for (NdDPoint pt : {NdDPoint{10, 10}, NdDPoint{100, 10}, NdDPoint{100, 100}}) poly->AddPoint(pt);
    poly->isLine = 0;
    // The rectangle is recalculated from the added points before the polygon goes into the
    // picture.
    poly->RecalcRect();
    p.Picture().AppendObject(poly);
    // The snapshot is taken before vertex editing starts; a single undo at the end must return to
    // it.
    const std::string before = p.Bytes();
    p.Start(poly);
    EXPECT_EQ(p.Ed().Mode, PMOD_MODIFY);
    p.DragVertex(0, 30, 40);
    EXPECT_EQ(poly->Points[0], (NdDPoint{30, 40}));
    EXPECT_EQ(poly->Points[1], (NdDPoint{100, 10}));
    p.DragVertex(0, 20, 20);
    // Five key presses move the point from x 20 to 45, that is 5 each, and together with both
    // vertex drags they form a single undo step.
    for (int i = 0; i < 5; ++i) p.Ed().KeyDown(39, false, true);
    EXPECT_EQ(poly->Points[0], (NdDPoint{45, 20}));
    EXPECT_EQ(p.Steps(), 1u);
    // A right click leaves vertex editing with the element still selected.
    p.Click(500, 400, 0, mbRight);
    EXPECT_EQ(p.Ed().Mode, PMOD_SELECT);
    EXPECT_EQ(p.Ed().Selected().size(), 1u);
    p.pic->Undo()->Undo();
    EXPECT_EQ(p.Bytes(), before);

    VertexPic q;
    auto* arc = q.Add<CNdPie>(100, 100, 300, 200);
    arc->isArc = 1;
    // Dragging the arc's start point to (500, 150) must leave it on the ellipse, at its right end
    // near (300, 150).
    arc->SetAngles(90, 0);
    q.Start(arc);
    q.DragVertex(0, 500, 150);
    EXPECT_NEAR(arc->StartPoint.x, 300, 1);
    EXPECT_NEAR(arc->StartPoint.y, 150, 1);
}

TEST(Vertex, ChangesAfterASaveMarkThePictureModified) {
    VertexPic p;
    auto* line = p.Add<CNdLine>(0, 0, 0, 0);
    line->SetStartPoint({10, 10});
    line->SetEndPoint({100, 100});
    p.Start(line);
    // Saving clears the modified flag, so the vertex drag afterwards is the only thing that can
    // set it again.
    ASSERT_TRUE(p.pic->SaveIfModified());
    EXPECT_FALSE(p.pic->IsModified());
    p.DragVertex(1, 150, 120);
    EXPECT_EQ(line->GetEndPoint(), (NdDPoint{150, 120}));
    EXPECT_TRUE(p.pic->IsModified());
}

// ---- commands ----

TEST(Commands, EdgeCases) {
    struct Case {
        const char* what;
        std::function<void(Pic&)> run;
    };
    const Case cases[] = {
        {"up one jumps over what it overlaps, with Ctrl one place",
         [](Pic& p) {
             // The selected square at 0 sits under a square at 100 that does not overlap it and
             // then one at 5 that does. One step up moves it past both to the top, with Ctrl only
             // one place, and the element already on top records no step.
             p.Ed().Select(p.Add(0, 0, 10, 10), false);
             p.Add(100, 100, 110, 110);
             p.Add(5, 5, 15, 15);
             ExpectOneStep(p, [&] { p.Ed().SendUp1(); }, "up");
             EXPECT_EQ(Lefts(p), (std::vector<int>{100, 5, 0}));
             p.Ed().Select(p.At(0), false);
             p.ui.ctrl = true;
             p.Ed().SendUp1();
             EXPECT_EQ(Lefts(p), (std::vector<int>{5, 100, 0}));
             p.Ed().Select(p.At(2), false);
             const size_t steps = p.Steps();
             p.Ed().SendUp1();
             EXPECT_EQ(p.Steps(), steps);
         }},
        {"left alignment keeps the left element",
         [](Pic& p) {
             p.Add(10, 10, 50, 50);
             p.Add(100, 60, 120, 80);
             p.Ed().SelectAll();
             // Alignment code 0 lines every selected element up on the leftmost left edge, 10
             // here.
             ExpectOneStep(p, [&] { p.Ed().Align(0); }, "align");
             EXPECT_EQ(R(p.At(0)).left, 10);
             EXPECT_EQ(R(p.At(1)).left, 10);
         }},
        {"distribution refused when the elements are wider than their span",
         [](Pic& p) {
             // Three 100 wide rectangles span only 0 to 140, less than their 300 of total width,
             // so the spacing is refused without a step.
             p.Add(0, 0, 100, 10);
             p.Add(20, 0, 120, 10);
             p.Add(40, 0, 140, 10);
             p.Ed().SelectAll();
             p.Ed().SpaceHEqually();
             EXPECT_EQ(p.Steps(), 0u);
             EXPECT_EQ(R(p.At(1)).left, 20);
         }},
        {"grouping refusals",
         [](Pic& p) {
             auto* item = p.Add<CNdLibItem>(0, 0, 10, 10);
             p.Add(20, 0, 30, 10);
             p.Ed().SelectAll();
             // Both refusals are expected in order, the union first and the library item second,
             // with no element or step added.
             p.Ed().MakeUnion();
             p.Ed().SelectAll();
             p.Ed().MakeLibItem();
             EXPECT_EQ(p.ui.errors, (std::vector<UString>{u"复合元件里面不可以包含组合模块", u"组合模块里面不可以嵌套组合模块"}));
             EXPECT_EQ(p.Count(), 2);
             EXPECT_EQ(p.Steps(), 0u);
             (void)item;
         }},
        {"a group of the second and fourth of five sits where the fourth was; ungrouped in place",
         [](Pic& p) {
             // Lefts 0, 20, 40, 60 and 80; grouping the ones at 20 and 60 puts the union at index
             // 2, and ungrouping puts the members back at that place in their own order.
             std::vector<CNdControl*> e;
             for (int i = 0; i < 5; ++i) e.push_back(p.Add(i * 20, 0, i * 20 + 10, 10));
             p.Ed().Select(e[1], false);
             p.Ed().Select(e[3], true);
             ExpectOneStep(p, [&] {
                 p.Ed().MakeUnion();
                 EXPECT_EQ(p.Ed().Selected(), std::vector<CNdControl*>{p.At(2)});
             }, "group");
             ASSERT_EQ(p.Count(), 4);
             EXPECT_EQ(p.At(2)->GetTypeInfo().TypeId, OT_Union);
             p.Ed().Select(p.At(2), false);
             ExpectOneStep(p, [&] {
                 p.Ed().BreakUnion();
                 EXPECT_EQ(p.Ed().Selected().size(), 2u);
             }, "ungroup");
             EXPECT_EQ(Lefts(p), (std::vector<int>{0, 40, 20, 60, 80}));
         }},
        {"saving to the library leaves the rectangle and two steps",
         [](Pic& p) {
             p.Add(10, 10, 50, 50);
             p.Ed().SelectAll();
             p.Ed().SaveToLib();
             EXPECT_EQ(p.ui.saved, 1);
             ASSERT_EQ(p.Count(), 1);
             EXPECT_EQ(p.At(0)->GetTypeInfo().TypeId, OT_Rect);
             // Saving to the library records two undo steps and leaves the rectangle itself in the
             // picture.
             EXPECT_EQ(p.Steps(), 2u);
         }},
        {"a locked element goes alone, not with others",
         [](Pic& p) {
             CNdControl* locked = p.Add(0, 0, 10, 10);
             locked->isLock = 1;
             p.Add(20, 0, 30, 10);
             // Select all takes in the locked element too, but deleting removes only the other
             // one; selected by itself, the locked one is deleted.
             p.Ed().SelectAll();
             p.Ed().DeleteSelection();
             EXPECT_EQ(p.Picture().Objects(), std::vector<CNdControl*>{locked});
             p.Ed().Select(locked, false);
             p.Ed().DeleteSelection();
             EXPECT_EQ(p.Count(), 0);
         }},
        {"a held arrow is one step, a pause of over a second another",
         [](Pic& p) {
             p.Add(0, 0, 10, 10);
             p.Ed().SelectAll();
             // Nudges 100 apart merge into one step; after a pause of 1001 the next nudge starts a
             // second step. Six nudges in direction 4 move the left edge from 0 to 6.
             for (int i = 0; i < 5; ++i) p.Ed().Nudge(4), g_now += 100;
             EXPECT_EQ(p.Steps(), 1u);
             g_now += 1001;
             p.Ed().Nudge(4);
             EXPECT_EQ(p.Steps(), 2u);
             EXPECT_EQ(R(p.At(0)).left, 6);
         }},
        {"batch sizes",
         [](Pic& p) {
             p.Add(0, 0, 50, 30);
             p.Add(100, 0, 180, 40);
             p.Ed().SelectAll();
             // Rule 1 in the first pair sets every width to the smallest, 50. Rule 3 with value
             // 120 then sets both widths to 120, and with the height pair at 0 the heights stay as
             // they are.
             p.ui.batch[0] = 1;
             ExpectOneStep(p, [&] { p.Ed().BatchSize(); }, "smallest width");
             EXPECT_EQ(R(p.At(1)), (nd::NdRect{100, 0, 150, 40}));
             p.ui.batch[0] = 3, p.ui.batch[1] = 120;
             p.Ed().SelectAll();
             p.Ed().BatchSize();
             EXPECT_EQ(R(p.At(0)), (nd::NdRect{0, 0, 120, 30}));
             EXPECT_EQ(R(p.At(1)), (nd::NdRect{100, 0, 220, 40}));
         }},
        {"smallest width of elements wider than 9999",
         [](Pic& p) {
             // Widths of 12000 and 10500 with heights 30 and 40: both end at the smallest width,
             // 10500, and the smallest height, 30.
             p.Add(0, 0, 12000, 30);
             p.Add(0, 40, 10500, 80);
             p.Ed().SelectAll();
             p.ui.batch[0] = 1;
             p.ui.batch[2] = 1;
             p.Ed().BatchSize();
             EXPECT_EQ(R(p.At(0)), (nd::NdRect{0, 0, 10500, 30}));
             EXPECT_EQ(R(p.At(1)), (nd::NdRect{0, 40, 10500, 70}));
         }},
        {"code 12 sets the underline bit",
         [](Pic& p) {
             p.Add<CNdText>(0, 0, 100, 20);
             p.Ed().SelectAll();
             // Code 12 with value 1 must leave the font style at 8, and code 1 sets the font
             // colour to the value given.
             ExpectOneStep(p, [&] { p.Ed().SetSelectionAttr(12, 1); }, "underline");
             EXPECT_EQ(static_cast<CNdText*>(p.At(0))->Font.Desc.Style, 8);
             p.Ed().SelectAll();
             p.Ed().SetSelectionAttr(1, 0x0000FF);
             EXPECT_EQ(static_cast<CNdText*>(p.At(0))->Font.GetColor(), 0x0000FF);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case, so each one starts with an empty picture and no steps.
        Pic p;
        c.run(p);
    }
}

TEST(Commands, NudgesRecordAStepAfterAnotherEditorsNudgeAndAfterASave) {
    Pic p({u"A", u"B"});
    TPicUI* b = p.mgr->GetItem(1);
    CNdControl* inA = p.Add(0, 0, 10, 10);
    auto* inB = new CNdRndRect;
    inB->SetRect(0, 0, 10, 10);
    b->Picture.AppendObject(inB);
    p.Ed().Select(inA, false);
    b->Editor()->Select(inB, false);
    // Both nudges happen at the same fake time; the second picture's nudge must still get its own
    // step instead of being merged with the first editor's.
    p.Ed().Nudge(4);
    b->Editor()->Nudge(4);
    EXPECT_EQ(b->Undo()->UndoList.size(), 1u);
    // After the save, a nudge in the first picture must mark it as modified again.
    ASSERT_TRUE(p.pic->SaveIfModified());
    p.Ed().Nudge(4);
    EXPECT_TRUE(p.pic->IsModified());
}

TEST(Commands, CutAndPasteBetweenPicturesGiveEveryNameItsOwn) {
    Pic p({u"A", u"B"});
    TPicUI* b = p.mgr->GetItem(1);
    p.Add(0, 0, 10, 10)->SetName(UString(u"X"));
    p.Add(20, 0, 30, 10)->SetName(UString(u"X1"));
    p.Ed().SelectAll();
    p.Ed().CopySelection();
    // Pasted into the second picture, the copies must get names that differ from each other and
    // from X and X1, and the press at (100, 100) puts the first one's left edge there.
    b->Editor()->Paste();
    b->Editor()->MouseDown(mbLeft, 0, 100, 100);
    ASSERT_EQ(b->Picture.GetObjectCount(), 2);
    const UString n0 = *b->Picture.GetObject(0)->GetName(), n1 = *b->Picture.GetObject(1)->GetName();
    EXPECT_NE(n0, n1);
    for (const UString& n : {n0, n1}) EXPECT_TRUE(n != u"X" && n != u"X1") << nd::ToUtf8(n);
    EXPECT_EQ(R(b->Picture.GetObject(0)).left, 100);
    // Cut takes them out of the source.
    p.Ed().SelectAll();
    p.Ed().CutSelection();
    EXPECT_EQ(p.Count(), 0);
    EXPECT_FALSE(MyClipbrd().IsEmpty());
    // Cut must fill the shared clipboard, which is emptied here for the tests that follow.
    MyClipbrd().Clear();
}

}  // namespace
