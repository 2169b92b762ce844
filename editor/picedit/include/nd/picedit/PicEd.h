// The editing controller of one open picture: edit mode, tool, selection and its marks,
// the main window's controls kept in step with the selection, and the painting of the
// page into an image that the surface shows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "nd/CNdPicture.h"
#include "nd/CNdButton.h"
#include "nd/CNdLine.h"
#include "nd/CNdPie.h"
#include "nd/CNdPoly.h"
#include "nd/CNdRndRect.h"
#include "nd/CNdText.h"
#include "nd/CPolymark.h"
#include "nd/draw/dc.h"
#include "nd/ustring.h"

namespace nd::draw {
class Bitmap;
class Graphics;
}  // namespace nd::draw

class CNdWindowControl;
class CNdLibItem;

namespace nd::picedit {

class TPicUI;
class TPicUIMgr;
TPicUIMgr* CurPicUIMgr();

enum TPicEdMode : int {
    PMOD_NULL = 0, PMOD_IDLE = 1, PMOD_DRAW = 2, PMOD_DRAWING = 3, PMOD_SELECT = 4, PMOD_SELECTING = 5,
    PMOD_MOVE = 6, PMOD_PASET = 7, PMOD_SIZE = 8, PMOD_MODIFY = 9, PMOD_MODIFYING = 10, PMOD_NOUSE = 11,
};
const char16_t* PicEdModeName(int mode);
// The screen cursor of a mode; kKeepCursor where the mode leaves it as it is.
inline constexpr int kKeepCursor = 0x7FFF;
int ModeCursor(int mode);
inline constexpr int crPen = 32, crPencil = 33, crPaste = 34;

// The main window's actions, pickers and status bar as the controller drives them.
class IPicEdUi {
public:
    virtual ~IPicEdUi() = default;
    virtual void EnableAction(const char* /*name*/, bool /*on*/) {}
    virtual void CheckAction(const char* /*name*/, bool /*on*/) {}
    virtual bool ActionChecked(const char* /*name*/) const { return false; }
    virtual void RunAction(const char* /*name*/) {}
    virtual void SetStatus(int /*panel*/, const UString& /*text*/) {}
    virtual void SetScreenCursor(int /*id*/) {}
    // The tool palette's selection; -1 clears it.
    virtual void SelectNavLink(int /*tag*/) {}
    // The style pickers: pen colour, fill colour, pen-style index.
    virtual void ShowStyle(int32_t /*penColor*/, int32_t /*fillColor*/, int /*penStyleIndex*/) {}
    // The element property dialog of one element; true when confirmed.
    virtual bool ShowElementProps(CNdControl& /*el*/) { return false; }
    virtual void ShowPicProperties(TPicUI& /*pic*/) {}

    // What the style and text tool bars show for new elements.
    struct TBarStyle {
        int32_t PenColor = 0, FillColor = 0xFFFFFF, GrdColor = 0;
        int GrdStyle = 0;        // the fill style: 0 none, 2 * type - 1, or 2 * type reversed
        int PenStyleIndex = 1;   // the pen-style picker
        UString FontName;        // empty: the default face
        int FontSize = 16;
        bool Bold = false, Italic = false, Strike = false, Underline = false;
        bool AlignMiddle = false, AlignRight = false;
    };
    virtual TBarStyle BarStyle() const { return {}; }
    // The text tool bar shows a text or button element (font, size, style bits, alignment, text).
    virtual void ShowText(const CNdControl& /*el*/) {}
    // Pops a context menu ("popPicEditSingle", "popPicEditMulti", "popPicEditPic") at a
    // point of the paint box.
    virtual void PopupMenu(const char* /*name*/, int /*x*/, int /*y*/) {}
    virtual void ShowError(const UString& /*text*/) {}
    virtual void ShowWarning(const UString& /*text*/) {}
    virtual bool CtrlDown() const { return false; }
    // The batch-size dialog: modes 0 unchanged, 1 smallest, 2 largest, 3 the value; false
    // when cancelled.
    virtual bool AskBatchSize(int& /*wMode*/, int& /*wValue*/, int& /*hMode*/, int& /*hValue*/) { return false; }
    // The graphic-object library takes a library item ("存入图库").
    virtual void SaveToLibrary(const CNdLibItem& /*item*/) {}
    // The parametrised-control catalogue builds control `index` on the rectangle; none when
    // it cannot.
    virtual CNdControl* BuildParamControl(int /*index*/, const NdRect& /*r*/) { return nullptr; }
    // Fits a text element's box to its text as the surface measures it.
    virtual void FitText(CNdText& /*t*/, bool /*keepWidth*/) {}
};
IPicEdUi& PicEdUi();
IPicEdUi* SetPicEdUi(IPicEdUi* ui);

// The editor's wanted cursor, applied while the pointer is over the surface.
class TmyCursor {
public:
    TmyCursor();
    ~TmyCursor();
    void SetCursor(int c);
    void Enter();
    void Leave();
    void Reset();
    int16_t Cursor = 0;
    int16_t Saved = 0;
    bool Inside = false;
    int16_t Screen = 0;  // the cursor last given to the screen
};
TmyCursor& MyCursor();

// Drawing options the environment options feed.
struct TPicEdOptions {
    bool isShowGrid = true;
    int32_t GridSize = 10;
    int32_t GridType = 0;
    int32_t GridColor = 0;
    bool isAlignGrid = true;
    int32_t AlignGridSize = 5;
    int32_t PenColor = 0;
    int32_t FillColor = 0xFFFFFF;
    int32_t PenStyle = 1;
    bool isKeepRatio = false;
};
TPicEdOptions& PicEdOptions();
// Elements drawn on the antialiased surface instead of the integer one.
extern bool EditorUseGdiPlus;

void SnapToGrid(int& x, int& y);
// Milliseconds of a steady clock; tests put a fake one in.
using PicEdClock = std::function<int64_t()>;
PicEdClock SetPicEdClock(PicEdClock clock);
int64_t PicEdNowMs();
// The pointer's shift state bits.
enum : int { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
// Pointer buttons as the surface passes them.
enum : int { mbLeft = 1, mbRight = 2, mbMiddle = 3 };
int PenToStyleIndex(int width, int style);
void StyleIndexToPen(int index, int& width, int& style);

void DrawEditGrid(draw::DC& dc, int width, int height);
void DrawPageFrame(draw::DC& dc, int top, int left, int right, int bottom, int n, int32_t colourA, int32_t colourB);

class TPicEd {
public:
    TPicEd();
    ~TPicEd();
    TPicEd(const TPicEd&) = delete;
    TPicEd& operator=(const TPicEd&) = delete;

    void SetOwner(TPicUI* owner) { Owner = owner; }
    CNdPicture* Picture() const;

    void SetEditMode(int mode);
    void UpdateSelectionUI(int count);
    void SetupSelectionMarks();
    void Cancel();
    void DeactivateWinObject();
    // A palette tag: -1 the select item, below 100 a type id, from 100 a parametrised control.
    void SetTool(int tag);

    void ExcludeLocked();
    int DropLocked();
    void LoadToolbarStyle();
    void ApplyNewElementStyle(CNdControl& el);
    void UpdateStyleUI(const CNdControl& el);

    // Selection.
    void ClearSelection();
    void Select(CNdControl* el, bool add);
    void SelectAll();
    void SelectNext(bool backwards);
    bool IsSelected(const CNdControl* el) const;
    const std::vector<CNdControl*>& Selected() const { return Selection; }

    // Commands.
    void PushUndoSnapshot();
    void CopySelection();
    void CutSelection();
    void Paste();
    void DeleteSelection();
    void Nudge(int direction);
    void SendToTop();
    void SendToBottom();
    void SendUp1();
    void SendDown1();
    // edge: 0 left, 1 centre, 2 right, 3 top, 4 middle, 5 bottom.
    void Align(int edge);
    void SpaceHEqually() { Space(true); }
    void SpaceVEqually() { Space(false); }
    void MirrorX();
    void MirrorY();
    void Rotate90();
    void Rotate90Rev();
    void MakeUnion();
    void BreakUnion();
    bool MakeLibItem();
    void BreakLibItem();
    void SaveToLib();
    void ToggleLock();
    void BatchSize();
    void SetSelectionAttr(int code, int value);
    UString AttrText;
    void ShowSelectionProperties();
    bool SelectByCID(int32_t cid);
    void ShowPicProperties();
    int ReplaceVarInSelection(const UString& oldName, const UString& newName);
    int ReplaceVarInPicture(const UString& oldName, const UString& newName);
    // The key table; false for a key it does not handle.
    bool KeyDown(int code, bool shift, bool ctrl);
    // Edit command codes of the main window: 1 cut, 2 copy, 3 paste, 4 undo, 5 redo, 6 select all.
    void EditCommand(int code);

    // Pointer input in picture coordinates; button mbLeft, mbRight or mbMiddle, shift the
    // ssShift/ssAlt/ssCtrl bits.
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void DoubleClick(int x, int y);
    bool ShowContextMenu(int x, int y, int phase);
    // event 3 move, 1 release.
    void ResizeTrack(int x, int y, int event);

    // Creation by tool; event 2 press, 3 move, 1 release, 4 finish (double click).
    void CreateByTool(int x, int y, int event);
    void PolyDraw(int x, int y, int event);
    void PieDraw(int x, int y, int event);
    void OnHandDrawTimer();

    // Vertex editing.
    void ToggleVertexEdit();
    void VertexEdit(int x, int y, int event);

    // Paints the whole page into the image (its size is the surface's).
    void Paint(draw::Bitmap& page);
    // The marks of the selection in NOT-XOR: drawn twice they vanish.
    void DrawMarks(draw::DC& dc);
    void DrawLockIcons(draw::DC& dc);

    int DragHandle = 0;
    uint32_t ToolType = 0;
    int32_t ParamIndex = -1;
    bool UpdatingUI = false;
    CNdWindowControl* LiveWindow = nullptr;
    int Mode = PMOD_NULL;
    TPicUI* Owner = nullptr;
    CNdControl* FirstSelected = nullptr;
    std::vector<CNdControl*> Selection;
    int SelCount = -1;
    CPolymark SizeMarks, MultiMarks, VertexMarks;
    int CurVertex = 0;
    int StartX = 0, StartY = 0, LastX = 0, LastY = 0;
    std::unique_ptr<CNdControl> Drawing;
    CNdRndRect Band;
    std::unique_ptr<CNdPicture> PastePreview;
    bool BandShown = false;
    int PieStep = 0;
    int NewPenStyle = 0;
    int NewFillStyle = 0;
    CNdControl ProtoShape;
    CNdText ProtoText;
    CNdButton ProtoButton;
    bool KeyVertex = false;
    bool PointPending = false;
    // Ctrl as the key that runs a command had it.
    bool CtrlHeld = false;
    // The time of this editor's last nudge.
    int64_t LastNudgeMs = 0;

private:
    void AfterChange();
    void Space(bool horizontal);
    void StepOrder(bool up);
    // A mirror (one axis) or a quarter turn (both) about the selection's centre.
    void TurnAboutCentre(void (CNdControl::*turn)(double, double), bool useX, bool useY);
    template <class Group>
    void Ungroup(int32_t type);
    // The selection as a group (its rectangle the members' union).
    void FillGroup(CNdPicture& group) const;
    void Overlay(const std::function<void(draw::DC&)>& draw);
    bool AtSavedPos() const;
    void SelectOnly(CNdControl* el);
    void RebuildVertexMarks(const CNdControl& shape);
    void DrawVertexWork(draw::DC& dc);
    void TakeWorkGeometry();
    void PutWorkGeometry();
    void FinishNewElement(CNdControl* el);
    void NewWindowNumber(CNdControl& el);
    void NameNewElement(CNdControl& el, const char16_t* first);
    // The rubber shape of a two-point tool, and the arc or sector being drawn.
    std::unique_ptr<CNdControl> rubber_;
    std::unique_ptr<CNdPie> pie_;
    // Vertex editing's work shapes; workKind_ 1 line, 2 polyline, 3 pie.
    CNdLine workLine_;
    CNdPoly workPoly_;
    CNdPie workPie_;
    int workKind_ = 0;
};

// Fits a text element's box to its text; keepWidth leaves the width.
void FitTextToContent(CNdText& t, bool keepWidth);
// The window numbers given to new alarm and event windows never repeat among the live
// elements of the pictures listed (the open project's by default).
uint16_t NextWindowNumber(const TPicUIMgr* pictures = CurPicUIMgr());

// The controller of the active picture page, none on a fixed page.
TPicEd* GetActivePicEd();
void RepaintPicEd(TPicEd* ed);
void RepaintActivePicEd();
// The cursor of a size handle as the handle test gives it (0 to 10).
int HandleCursor(int hit);
// Set while painting by an element that must be painted once more (its image was missing).
extern bool RepaintAgain;

}  // namespace nd::picedit
