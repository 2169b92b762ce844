/*
 * The picture editor's controller, together with the routines it shares with the rest of the
 * editor: a swappable UI hook with a fallback object, one cursor for the whole program, an
 * optional clock, grid snapping, the mapping between pen width/style and a style index, and the
 * drawing of the grid and the page frame. TPicEd reaches its picture only through Owner. Changes
 * to the selection go through SetEditMode and UpdateSelectionUI, which push action states, styles
 * and the status line to the UI. SetEditMode does nothing when the mode is unchanged, so callers
 * that need the marks rebuilt first set Mode to PMOD_NULL. Paint stacks the background, grid,
 * frame, picture, the shape being drawn, the marks and the lock icons onto the page bitmap, in
 * that order.
 */
#include "nd/picedit/PicEd.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "nd/CNdWindowControl.h"
#include "nd/ObjTypes.h"
#include "nd/draw/surface.h"
#include "nd/numtext.h"
#include "nd/picedit/Clipbrd.h"
#include "nd/picedit/PicUI.h"
#include "nd/picedit/UndoMgr.h"

namespace nd::picedit {

// When set, Paint draws the picture through an antialiased graphics object instead of the plain
// DC.
bool EditorUseGdiPlus = false;
// RepaintPicEd clears this before it repaints and checks it afterwards; anything that sets it
// during a repaint gets exactly one more repaint.
bool RepaintAgain = false;

namespace {

// The fallback that PicEdUi returns while no UI is installed, so callers never need a null check.
IPicEdUi g_noUi;
IPicEdUi* g_ui = nullptr;

// Read by mode number in PicEdModeName, so a name's position in this table is its mode value.
constexpr const char16_t* kModeNames[] = {u"NULL",         u"PMOD_IDLE",  u"PMOD_DRAW",  u"PMOD_DRAWING",
                                          u"PMOD_SELECT",  u"PMOD_SELECTING", u"PMOD_MOVE", u"PMOD_PASET",
                                          u"PMOD_SIZE",    u"PMOD_MODIFY", u"PMOD_MODIFYING", u"PMOD_NOUSE"};

// A null element gives type 0.
int32_t TypeOf(const CNdControl* el) { return el ? el->GetTypeInfo().TypeId : 0; }

// The element types whose points can be edited one at a time; this decides whether actPEdVertex is
// enabled for a single selection.
bool VertexEditable(int32_t type) {
    switch (type) {
        case OT_Line: case OT_Arc: case OT_Sector: case OT_Polyline: case OT_Polygon: case OT_Curve:
        case OT_ClosedCurve: case OT_Pipe: return true;
        default: return false;
    }
}

// Returns the union of the elements' pen bounds; an empty list gives a default-constructed
// rectangle.
CBaseRect PenBounds(const std::vector<CNdControl*>& els) {
    CBaseRect r;
    bool first = true;
    for (CNdControl* el : els) {
        CBaseRect b;
        el->GetPenBounds(b);
        if (first) r = b, first = false;
        else CBaseRect::Union(r, b, r);
    }
    return r;
}

// Holds the override installed by SetPicEdClock; while it is empty, PicEdNowMs reads steady_clock.
PicEdClock& Clock() {
    static PicEdClock c;
    return c;
}

// The lock picture: a padlock on pure red, which is left out when it is drawn.
const draw::Bitmap& LockIcon() {
    // Built once, on first use. The shackle is an ellipse drawn with a hollow brush, and the body
    // and keyhole are filled with no pen. DrawLockIcons skips every pixel still equal to the
    // background colour 0x0000FF.
    static const draw::Bitmap icon = [] {
        draw::Bitmap b(16, 16, 0x0000FF);
        auto dc = draw::OpenDC(b);
        dc->SelectPen(draw::Pen{draw::PS_SOLID, 2, 0x404040});
        dc->SelectBrush(draw::NullBrush());
        dc->Ellipse(4, 1, 12, 10);
        dc->SelectPen(draw::NullPen());
        dc->FillRect(NdRect{2, 7, 14, 15}, draw::Brush{draw::BS_SOLID, 0x00C0E0, 0});
        dc->FillRect(NdRect{7, 9, 9, 13}, draw::Brush{draw::BS_SOLID, 0x202020, 0});
        return b;
    }();
    return icon;
}

}  // namespace

// Any value outside 0..PMOD_NOUSE gives an empty string instead of reading outside the table.
const char16_t* PicEdModeName(int mode) { return mode >= 0 && mode <= PMOD_NOUSE ? kModeNames[mode] : u""; }

// kKeepCursor tells SetEditMode to leave the current cursor alone; every mode not listed here,
// such as select or move, gets it.
int ModeCursor(int mode) {
    switch (mode) {
        case PMOD_IDLE: return 0;
        case PMOD_DRAW: case PMOD_DRAWING: return crPencil;
        case PMOD_PASET: return crPaste;
        case PMOD_MODIFY: case PMOD_MODIFYING: return crPen;
        default: return kKeepCursor;
    }
}

IPicEdUi& PicEdUi() { return g_ui ? *g_ui : g_noUi; }
// Returns the previous UI so the caller can put it back later; passing null brings back the
// fallback.
IPicEdUi* SetPicEdUi(IPicEdUi* ui) {
    IPicEdUi* old = g_ui;
    g_ui = ui;
    return old;
}

// ---- cursor ----

TmyCursor::TmyCursor() { PicEdUi().SetScreenCursor(0); }
// The screen cursor is set back to 0 when the single instance is destroyed.
TmyCursor::~TmyCursor() { PicEdUi().SetScreenCursor(0); }

// The shape is always remembered, but it reaches the screen only while the pointer is inside
// (Inside set by Enter, cleared by Leave).
void TmyCursor::SetCursor(int c) {
    Cursor = int16_t(c);
    if (Inside) Screen = Cursor, PicEdUi().SetScreenCursor(c);
}
// Saved keeps whatever was on screen before entering; Enter then shows the remembered shape at
// once.
void TmyCursor::Enter() {
    Saved = Screen;
    Inside = true;
    Screen = Cursor;
    PicEdUi().SetScreenCursor(Cursor);
}
void TmyCursor::Leave() {
    Screen = 0;
    Inside = false;
    PicEdUi().SetScreenCursor(0);
}
// Only clears the stored values; whatever is on screen stays as it is.
void TmyCursor::Reset() {
    Cursor = 0;
    Saved = 0;
}

TmyCursor& MyCursor() {
    static TmyCursor c;
    return c;
}

TPicEdOptions& PicEdOptions() {
    static TPicEdOptions o;
    return o;
}

// ---- shared routines ----

PicEdClock SetPicEdClock(PicEdClock clock) {
    // Swaps in the new clock and hands back the old one so the caller can restore it; an empty
    // clock means steady_clock is used again.
    PicEdClock old = std::move(Clock());
    Clock() = std::move(clock);
    return old;
}

// Milliseconds from the installed clock if there is one, else from steady_clock; only differences
// between two readings matter, as in Nudge.
int64_t PicEdNowMs() {
    if (Clock()) return Clock()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Rounds each coordinate to the nearest multiple of the grid size, and an exact half rounds down.
// With g=10, 15 gives 10*1+0=10 and 16 gives 20. It does nothing while snapping is off or the size
// is not positive.
void SnapToGrid(int& x, int& y) {
    const TPicEdOptions& o = PicEdOptions();
    if (!o.isAlignGrid || o.AlignGridSize <= 0) return;
    const int g = o.AlignGridSize;
    auto snap = [g](int v) { return g * (v / g) + ((v % g) > g / 2 ? g : 0); };
    x = snap(x), y = snap(y);
}

int PenToStyleIndex(int width, int style) {
    if (width == 1) {
        if (style >= 0 && style <= 4) return style + 1;
        return style == 5 ? 0 : 1;
    }
    if (width > 6) return 10;
    return std::clamp(width + 4, 0, 10);
}

// The inverse of PenToStyleIndex on 0..10: index 7 gives width 3, style 0, and index 0 gives width
// 1, style 5.
void StyleIndexToPen(int index, int& width, int& style) {
    static constexpr int kWidth[] = {1, 1, 1, 1, 1, 1, 2, 3, 4, 5, 6};
    static constexpr int kStyle[] = {5, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0};
    // Both ends: a negative index would read before the tables.
    index = std::clamp(index, 0, 10);
    width = kWidth[index];
    style = kStyle[index];
}

// A non-zero GridType draws full lines every GridSize pixels; zero draws single dots at the
// crossings.
void DrawEditGrid(draw::DC& dc, int width, int height) {
    const TPicEdOptions& o = PicEdOptions();
    if (!o.isShowGrid || o.GridSize <= 0) return;
    const int s = o.GridSize;
    const draw::ColorRef c = draw::ColorRef(o.GridColor);
    if (o.GridType != 0) {
        const draw::Pen old = dc.SelectPen(draw::Pen{draw::PS_SOLID, 1, c});
        // MoveTo returns the previous pen position, which is restored at the end so the DC's
        // current point is unchanged for later drawing.
        const NdPoint at = dc.MoveTo(0, 0);
        for (int x = 0; x < width; x += s) dc.MoveTo(x, 0), dc.LineTo(x, height);
        for (int y = 0; y < height; y += s) dc.MoveTo(0, y), dc.LineTo(width, y);
        dc.MoveTo(at.x, at.y);
        dc.SelectPen(old);
        return;
    }
    for (int y = 0; y < height; y += s)
        for (int x = 0; x < width; x += s) dc.SetPixel(x, y, c);
}

// n is the border width. For 1, the frame is a single rectangle in colourB. For more, it is n
// one-pixel rings whose colours step from colourA to colourB.
void DrawPageFrame(draw::DC& dc, int top, int left, int right, int bottom, int n, int32_t colourA, int32_t colourB) {
    if (n < 1) return;
    if (n == 1) {
        const draw::Pen oldPen = dc.SelectPen(draw::Pen{draw::PS_SOLID, 1, draw::ColorRef(colourB)});
        const draw::Brush oldBrush = dc.SelectBrush(draw::NullBrush());
        dc.Rectangle(left, top, right, bottom);
        dc.SelectBrush(oldBrush);
        dc.SelectPen(oldPen);
        return;
    }
    // Caps the ring count so the rings cannot cross: a frame 21 pixels wide allows at most 10.
    n = std::min(n, (right - left - 1) / 2);
    const draw::Pen oldPen = dc.SelectPen(draw::Pen{});
    auto channel = [](int32_t c, int shift) { return (c >> shift) & 0xFF; };
    for (int i = 0; i < n; ++i) {
        int32_t colour = 0;
        for (int shift : {0, 8, 16}) {
            const int a = channel(colourA, shift), b = channel(colourB, shift);
            // Linear interpolation per colour channel, rounded and clamped. With n=3, a=0 and
            // b=200, rings 0, 1 and 2 get 0, 100 and 200.
            const double v = n > 1 ? a + double(b - a) * i / (n - 1) : a;
            colour |= int32_t(std::clamp(int(std::floor(v + 0.5)), 0, 255)) << shift;
        }
        dc.SelectPen(draw::Pen{draw::PS_SOLID, 1, draw::ColorRef(colour)});
        // Ring i's top and left edges sit i pixels in from the outside, so colourA is on the outer
        // edge there.
        dc.MoveTo(left + i, top + i), dc.LineTo(right - i - 1, top + i);
        dc.MoveTo(left + i, top + i), dc.LineTo(left + i, bottom - i - 1);
        // The right and bottom edges run the other way: with right=100 and n=3, ring 0 is at x=97
        // and ring 2 at x=99. ColourA therefore lies inside and colourB outside on those sides,
        // which gives a bevel.
        const int t = right + i - n, u = bottom + i - n;
        dc.MoveTo(t, u), dc.LineTo(t, top + n - i - 2);
        dc.MoveTo(t, u), dc.LineTo(left + n - i - 2, u);
    }
    dc.SelectPen(oldPen);
}

// ---- controller ----

TPicEd::TPicEd() : PastePreview(std::make_unique<CNdPicture>()) {
    // Default look for new buttons drawn with the button tool.
    ProtoButton.Text = UString(u"Button");
    ProtoButton.Color2 = ProtoButton.Color3 = CNdButton::kWindowText;
    ProtoButton.Color4 = CNdButton::kGrayText;
    // The rubber band around a selection: dash-dot grey with a hollow brush; SetupSelectionMarks
    // sizes it.
    Band.Pen.Set(0x808080, draw::PS_DASHDOT, 1);
    Band.Brush.SetStyle(BS_Hollow);
    // Handles on the band are solid, each element's own handles in a multiple selection are
    // squares, and vertex points are circles.
    SizeMarks.SetMarkerType(nullptr, CPolymark::MT_Solid);
    MultiMarks.SetMarkerType(nullptr, CPolymark::MT_Square);
    VertexMarks.SetMarkerType(nullptr, CPolymark::MT_Circle);
}

TPicEd::~TPicEd() {
    Selection.clear();
    // The shared cursor is reset only if this editor is the active one, so closing a background
    // editor leaves the active cursor alone.
    if (GetActivePicEd() == this) MyCursor().Reset();
}

// Null while there is no Owner; every caller checks it.
CNdPicture* TPicEd::Picture() const { return Owner ? &Owner->Picture : nullptr; }

// Returning early on an unchanged mode is why Select, SelectAll and others set Mode to PMOD_NULL
// before asking for PMOD_SELECT.
void TPicEd::SetEditMode(int mode) {
    if (mode == Mode) return;
    IPicEdUi& ui = PicEdUi();
    // Hand drawing is offered only when entering draw mode with the polyline or polygon tool.
    if (mode == PMOD_DRAW) ui.EnableAction("actPEdHandDraw", ToolType == OT_Polyline || ToolType == OT_Polygon);
    if (ui.ActionChecked("actPEdVertex") && mode != PMOD_MODIFY && mode != PMOD_MODIFYING) {
        // UpdatingUI marks changes this code makes to action states itself; ToggleLock, for one,
        // returns at once while it is set.
        UpdatingUI = true;
        ui.CheckAction("actPEdVertex", false);
        UpdatingUI = false;
    }
    // Going idle or starting to draw drops the selection's UI state, but only if something was
    // shown.
    if ((mode == PMOD_IDLE || mode == PMOD_DRAW) && SelCount != 0) UpdateSelectionUI(0);
    if (mode == PMOD_SELECT) SetupSelectionMarks();
    // The cursor changes before Mode does; kKeepCursor leaves it as it was.
    if (const int c = ModeCursor(mode); c != kKeepCursor) MyCursor().SetCursor(c);
    Mode = mode;
}

// Sets the action states and the status line for a selection of count elements. No selection shows
// the default styles. One element shows its type, centre and corners and enables actions by its
// own caps. More than one enables each action only if every selected element has the cap.
void TPicEd::UpdateSelectionUI(int count) {
    IPicEdUi& ui = PicEdUi();
    SelCount = count;
    ui.EnableAction("actPEdVertex", false);
    UpdatingUI = true;
    // Any live native window is hidden before the UI is refilled for the new selection.
    DeactivateWinObject();
    ui.EnableAction("actPEdLock", true);
    if (count == 0) {
        const TPicEdOptions& o = PicEdOptions();
        ui.ShowStyle(o.PenColor, o.FillColor, o.PenStyle);
        ui.CheckAction("actPEdLock", false);
        ui.CheckAction("actPEdTrans", false);
        ui.SetStatus(1, u"");
        FirstSelected = nullptr;
        ui.EnableAction("actPEdHandDraw", true);
    } else if (count == 1 && !Selection.empty()) {
        FirstSelected = Selection.front();
        const int32_t type = TypeOf(FirstSelected);
        // The tool follows the selected element's type, so its style controls apply to that type.
        ToolType = uint32_t(type);
        UpdateStyleUI(*FirstSelected);
        const double l = FirstSelected->Left, t = FirstSelected->Top, r = FirstSelected->Right, b = FirstSelected->Bottom;
        // Coordinates are shown rounded to whole pixels, for example 10.5 becomes 11.
        auto rnd = [](double v) { return int(std::lround(v)); };
        ui.SetStatus(1, CrtFormat(u"选中元件类型[%s],中心坐标(%d,%d),左上(%d,%d),右下(%d,%d)",
                                  GetTypeNameById(type).c_str(), rnd((l + r) / 2), rnd((t + b) / 2), rnd(l), rnd(t),
                                  rnd(r), rnd(b)));
        ui.EnableAction("actPEdVertex", VertexEditable(type));
        for (const char* a : {"actPEdSendTop", "actPEdSendBott", "actPEdSendUp1", "actPEdSendDown1"})
            ui.EnableAction(a, true);
        ui.EnableAction("actPEdHandDraw", type == OT_Polyline || type == OT_Polygon);
        ui.EnableAction("actPEdLibItem", false);
        ui.EnableAction("actPEdUnion", false);
        ui.EnableAction("actPEdUnUnion", type == OT_Union);
        ui.EnableAction("actPEdUnLibItem", type == OT_LibItem);
        const ObjCaps caps = FirstSelected->GetCaps();
        ui.EnableAction("actPEdRot90", caps[ObjCap::CanRotate] != 0);
        ui.EnableAction("actPEdRot90Rev", caps[ObjCap::CanRotate] != 0);
        ui.EnableAction("actPEdMirrorX", caps[ObjCap::CanMirror] != 0);
        ui.EnableAction("actPEdMirrorY", caps[ObjCap::CanMirror] != 0);
        ui.EnableAction("actPEdSaveToLib", caps[ObjCap::CanSaveToLib] != 0);
    } else {
        FirstSelected = nullptr;
        // The status line shows only the number of selected elements.
        ui.SetStatus(1, u"选中" + FromUtf8(std::to_string(count)) + u"个元件");
        ui.EnableAction("actPEdUnUnion", false);
        ui.EnableAction("actPEdUnLibItem", false);
        ui.EnableAction("actPEdVertex", false);
        // Each flag starts true and is ANDed with every element's cap, so a single element without
        // a cap disables that action.
        bool rotate = true, mirror = true, lib = true, group = true;
        for (CNdControl* el : Selection) {
            const ObjCaps c = el->GetCaps();
            rotate = rotate && c[ObjCap::CanRotate];
            mirror = mirror && c[ObjCap::CanMirror];
            lib = lib && c[ObjCap::CanMakeLibItem];
            group = group && c[ObjCap::CanGroup];
        }
        ui.EnableAction("actPEdRot90", rotate);
        ui.EnableAction("actPEdRot90Rev", rotate);
        ui.EnableAction("actPEdMirrorX", mirror);
        ui.EnableAction("actPEdMirrorY", mirror);
        ui.EnableAction("actPEdLibItem", lib);
        ui.EnableAction("actPEdUnion", group);
    }
    UpdatingUI = false;
}

// Saves and restores UpdatingUI instead of clearing it, because UpdateSelectionUI calls this while
// the flag is already set.
void TPicEd::UpdateStyleUI(const CNdControl& el) {
    IPicEdUi& ui = PicEdUi();
    const bool was = UpdatingUI;
    UpdatingUI = true;
    // The pen's width and style are shown as one index through PenToStyleIndex.
    ui.ShowStyle(el.Pen.GetColor(), el.Brush.GetColor(), PenToStyleIndex(el.Pen.GetWidth(), el.Pen.GetStyle()));
    ui.CheckAction("actPEdLock", el.isLock != 0);
    ui.CheckAction("actPEdTrans", el.Brush.GetStyle() == BS_Hollow);
    const int32_t type = TypeOf(&el);
    if (type == OT_Text || type == OT_Button) ui.ShowText(el);
    UpdatingUI = was;
}

// Rebuilds the handles. A single element gets only the band's handles, while a multiple selection
// also collects every element's own handles in MultiMarks. The band spans the union of the pen
// bounds.
void TPicEd::SetupSelectionMarks() {
    SizeMarks.Clear();
    MultiMarks.Clear();
    if (Selection.empty()) return;
    if (Selection.size() == 1) {
        FirstSelected = Selection.front();
        ToolType = uint32_t(TypeOf(FirstSelected));
    } else {
        for (CNdControl* el : Selection) {
            std::vector<NdPoint> h;
            el->AddSizeHandles(h);
            MultiMarks.AddPoints(h);
        }
        FirstSelected = nullptr;
        ToolType = 0;
    }
    const CBaseRect r = PenBounds(Selection);
    Band.SetRect(r.Left, r.Top, r.Right, r.Bottom);
    std::vector<NdPoint> h;
    Band.AddSizeHandles(h);
    SizeMarks.AddPoints(h);
}

// The cursor is reset on every call; the rest is skipped when there is nothing to cancel (idle, no
// tool, no selection).
void TPicEd::Cancel() {
    MyCursor().Reset();
    if (Mode == PMOD_IDLE && ToolType == 0 && Selection.empty()) return;
    Selection.clear();
    // UpdateSelectionUI sets SelCount to 0 first, so the SetEditMode(PMOD_IDLE) below does not
    // refresh the UI a second time.
    UpdateSelectionUI(0);
    BandShown = false;
    SetEditMode(PMOD_IDLE);
    ToolType = 0;
    SizeMarks.Clear();
    MultiMarks.Clear();
    // Anything drawn but unfinished, the rubber band state and the sector state are dropped, and
    // the sector step count starts over.
    Drawing.reset();
    rubber_.reset();
    pie_.reset();
    PointPending = false;
    DeactivateWinObject();
    PieStep = 0;
    PicEdUi().SelectNavLink(-1);
}

void TPicEd::DeactivateWinObject() {
    if (!LiveWindow) return;
    LiveWindow->SetNativeShown(false);
    LiveWindow = nullptr;
}

// Tags of 100 and above choose tool type 24 with a parameter index, so 103 gives ParamIndex 3. A
// negative tag only cancels.
void TPicEd::SetTool(int tag) {
    Cancel();
    if (tag < 0) return;
    if (tag >= 100) ToolType = 24, ParamIndex = tag - 100;
    else ToolType = uint32_t(tag), ParamIndex = -1;
    SetEditMode(PMOD_DRAW);
}

// ---- selection ----

void TPicEd::ClearSelection() {
    // With Selection empty, SetupSelectionMarks simply clears the marks.
    Selection.clear();
    SetupSelectionMarks();
    UpdateSelectionUI(0);
    SetEditMode(PMOD_IDLE);
}

bool TPicEd::IsSelected(const CNdControl* el) const {
    return std::find(Selection.begin(), Selection.end(), el) != Selection.end();
}

// Without add, the element replaces the selection; an element already selected is not added twice.
void TPicEd::Select(CNdControl* el, bool add) {
    if (!el) return;
    if (!add) Selection.clear();
    if (!IsSelected(el)) Selection.push_back(el);
    Mode = Mode == PMOD_SELECT ? PMOD_NULL : Mode;  // rebuild the marks even when already selecting
    SetEditMode(PMOD_SELECT);
    UpdateSelectionUI(int(Selection.size()));
}

// The selection becomes the picture's whole list, in drawing order.
void TPicEd::SelectAll() {
    CNdPicture* pic = Picture();
    if (!pic || pic->GetObjectCount() == 0) return;
    Selection = pic->Objects();
    Mode = PMOD_NULL;
    SetEditMode(PMOD_SELECT);
    UpdateSelectionUI(int(Selection.size()));
}

// Tab order follows the picture's drawing order and wraps. With n=5, forward from index 4 goes to
// 0. With nothing selected, forward starts at n-1 and lands on 0, and backward starts at 0 and
// lands on 4.
void TPicEd::SelectNext(bool backwards) {
    CNdPicture* pic = Picture();
    if (!pic || pic->GetObjectCount() == 0) return;
    const int n = pic->GetObjectCount();
    int i = FirstSelected ? pic->IndexOf(FirstSelected) : -1;
    if (i < 0) i = backwards ? 0 : n - 1;
    i = backwards ? (i + n - 1) % n : (i + 1) % n;
    Select(pic->GetObject(i), false);
}

// ---- commands ----

void TPicEd::PushUndoSnapshot() {
    // Records the whole picture as it is now, before the caller changes it; nothing is recorded
    // when there is no undo manager.
    if (!Owner || !Owner->Undo()) return;
    Owner->Undo()->Push(std::make_unique<TUndoChangeAll>(Owner->Picture));
}

// Marks are rebuilt only in select mode, since the other modes draw other marks or none.
void TPicEd::AfterChange() {
    if (Mode == PMOD_SELECT) SetupSelectionMarks();
    RepaintPicEd(this);
}

void TPicEd::CopySelection() {
    if (!Picture() || Selection.empty()) return;
    MyClipbrd().Copy(*Picture(), Selection);
}

// Copies first; DeleteSelection then leaves out locked elements, so these end up on the clipboard
// but stay in the picture.
void TPicEd::CutSelection() {
    if (Selection.empty()) return;
    CopySelection();
    DeleteSelection();
}

// The first element with that CID is selected and its properties dialog opens; false if there is
// none.
bool TPicEd::SelectByCID(int32_t cid) {
    CNdPicture* pic = Picture();
    if (!pic) return false;
    for (CNdControl* el : pic->Objects())
        if (el && el->CID == cid) {
            Select(el, false);
            ShowSelectionProperties();
            return true;
        }
    return false;
}

void TPicEd::ShowPicProperties() {
    if (Owner) PicEdUi().ShowPicProperties(*Owner);
}

// Returns the total number of replacements over all selected elements.
int TPicEd::ReplaceVarInSelection(const UString& oldName, const UString& newName) {
    int n = 0;
    for (CNdControl* el : Selection) n += el->ReplaceVarName(oldName, newName);
    return n;
}

int TPicEd::ReplaceVarInPicture(const UString& oldName, const UString& newName) {
    return Owner ? Owner->ReplaceVarName(oldName, newName) : 0;
}

// CtrlHeld is true only while this call runs; the Release guard clears it on every return path.
// Nudge and StepOrder read it to know whether Ctrl was part of the key press.
bool TPicEd::KeyDown(int code, bool shift, bool ctrl) {
    CtrlHeld = ctrl;
    struct Release {
        bool& held;
        ~Release() { held = false; }
    } release{CtrlHeld};
    IPicEdUi& ui = PicEdUi();
    const bool one = Selection.size() == 1;
    switch (code) {
        // Virtual key codes: 9 Tab, 27 Esc, 32 Space, 37 to 40 the arrows left, up, right and
        // down, 46 Delete, and 187 and 189 the '=' and '-' keys.
        case 9: SelectNext(shift); return true;
        case 27: ui.RunAction("actPEdCancel"); return true;
        case 32: if (one) ShowSelectionProperties(); return true;
        // Nudge takes 1 for up, 2 for down, 3 for left and 4 for right.
        case 37: Nudge(3); return true;
        case 38: Nudge(1); return true;
        case 39: Nudge(4); return true;
        case 40: Nudge(2); return true;
        case 46: DeleteSelection(); return true;
        case 187: ui.RunAction(ctrl ? "actPEdSendTop" : "actPEdSendUp1"); return true;
        case 189: ui.RunAction(ctrl ? "actPEdSendBott" : "actPEdSendDown1"); return true;
        default: break;
    }
    // Letter shortcuts apply only without Ctrl; returning false leaves Ctrl combinations to the
    // caller.
    if (ctrl) return false;
    switch (code) {
        case 'L': ui.RunAction("actPEdLock"); return true;
        // With exactly one element selected, M and U take a library item or a union apart;
        // otherwise they build one from the selection.
        case 'M': ui.RunAction(one ? "actPEdUnLibItem" : "actPEdLibItem"); return true;
        case 'R': ui.RunAction(shift ? "actPEdRot90Rev" : "actPEdRot90"); return true;
        case 'S': ui.RunAction("actPEdSaveToLib"); return true;
        case 'T': ui.RunAction("actPEdTrans"); return true;
        case 'U': ui.RunAction(one ? "actPEdUnUnion" : "actPEdUnion"); return true;
        case 'X': ui.RunAction("actPEdMirrorX"); return true;
        case 'Y': ui.RunAction("actPEdMirrorY"); return true;
        default: return false;
    }
}

// Codes 1 to 6 are cut, copy, paste, undo, redo and select all; undo and redo need an undo
// manager.
void TPicEd::EditCommand(int code) {
    TUndoMgr* undo = Owner ? Owner->Undo() : nullptr;
    switch (code) {
        case 1: CutSelection(); break;
        case 2: CopySelection(); break;
        case 3: Paste(); break;
        case 4: if (undo) undo->Undo(); break;
        case 5: if (undo) undo->Redo(); break;
        case 6: SelectAll(); break;
        default: break;
    }
}

// ---- painting ----

void TPicEd::DrawMarks(draw::DC& dc) {
    // NOT-XOR raster mode keeps the marks visible on any background. The previous mode is restored
    // at the end, falling back to plain copy if 0 came back.
    const int old = dc.SetROP2(draw::R2_NOTXORPEN);
    if (Mode == PMOD_MODIFY) {
        VertexMarks.Draw(dc);
    } else if (!SizeMarks.IsEmpty()) {
        CNdRndRect outline;
        outline.Pen.Set(Band.Pen.GetColor(), Band.Pen.GetStyle(), Band.Pen.GetWidth());
        outline.Brush.SetStyle(BS_Hollow);
        // The outline sits 3 pixels outside the band so it does not cover the handles' edges.
        outline.SetRect(Band.Left - 3, Band.Top - 3, Band.Right + 3, Band.Bottom + 3);
        outline.Draw(dc);
        SizeMarks.Draw(dc);
        if (!MultiMarks.IsEmpty()) MultiMarks.Draw(dc);
    }
    dc.SetROP2(old ? old : draw::R2_COPYPEN);
}

// Each locked element gets the 16×16 icon centred on its top-left corner, hence the offset of 8.
void TPicEd::DrawLockIcons(draw::DC& dc) {
    CNdPicture* pic = Picture();
    if (!pic) return;
    const draw::Bitmap& icon = LockIcon();
    for (CNdControl* el : pic->Objects()) {
        if (!el || !el->isLock) continue;
        const int x0 = int(std::lround(el->Left)) - 8, y0 = int(std::lround(el->Top)) - 8;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (const draw::ColorRef c = icon.Pixel(x, y); c != 0x0000FF) dc.SetPixel(x0 + x, y0 + y, c);
    }
}

// The first DC is closed at the end of the block before a graphics object opens on the same
// bitmap; a new DC then draws the overlays above the picture.
void TPicEd::Paint(draw::Bitmap& page) {
    if (!Owner) return;
    // Only the low 24 bits of the background colour are used.
    page.Fill(draw::ColorRef(Owner->Prop.BkColor) & 0xFFFFFF);
    const NdRect& r = Owner->Page;
    const int w = r.right - r.left, h = r.bottom - r.top;
    {
        auto dc = draw::OpenDC(page);
        DrawEditGrid(*dc, page.Width(), page.Height());
        // The frame covers the page's width and height measured from the bitmap's origin.
        DrawPageFrame(*dc, 0, 0, w, h, Owner->Prop.BorderWidth, Owner->Prop.BdFromColor, Owner->Prop.BdToColor);
        if (!EditorUseGdiPlus) Owner->Picture.Draw(*dc);
    }
    if (EditorUseGdiPlus) {
        auto g = draw::OpenGraphics(page);
        g->SetAntialias(true);
        Owner->Picture.DrawPlus(*g);
    }
    auto dc = draw::OpenDC(page);
    if (Drawing) Drawing->Draw(*dc);
    DrawMarks(*dc);
    DrawLockIcons(*dc);
}

// Null when no picture is active.
TPicEd* GetActivePicEd() {
    TPicUI* p = PicHost().ActivePicture();
    return p ? p->Editor() : nullptr;
}

// Does nothing unless the editor has an owner with an editor page.
void RepaintPicEd(TPicEd* ed) {
    if (!ed || !ed->Owner || !ed->Owner->EditorPage()) return;
    RepaintAgain = false;
    ed->Owner->EditorPage()->Repaint();
    if (RepaintAgain) {
        RepaintAgain = false;
        ed->Owner->EditorPage()->Repaint();
    }
}

void RepaintActivePicEd() { RepaintPicEd(GetActivePicEd()); }

}  // namespace nd::picedit
