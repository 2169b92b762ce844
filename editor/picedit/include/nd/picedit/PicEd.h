// The editing controller of one open picture: edit mode, tool, selection and its marks,
// the main window's controls kept in step with the selection, and the painting of the
// page into an image that the surface shows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nd/CNdPicture.h"
#include "nd/CNdRndRect.h"
#include "nd/CPolymark.h"
#include "nd/draw/dc.h"
#include "nd/ustring.h"

namespace nd::draw {
class Bitmap;
class Graphics;
}  // namespace nd::draw

class CNdWindowControl;

namespace nd::picedit {

class TPicUI;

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
};
TPicEdOptions& PicEdOptions();
// Elements drawn on the antialiased surface instead of the integer one.
extern bool EditorUseGdiPlus;

void SnapToGrid(int& x, int& y);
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
    void ShowSelectionProperties();
    bool SelectByCID(int32_t cid);
    void ShowPicProperties();
    int ReplaceVarInSelection(const UString& oldName, const UString& newName);
    int ReplaceVarInPicture(const UString& oldName, const UString& newName);
    // The key table; false for a key it does not handle.
    bool KeyDown(int code, bool shift, bool ctrl);
    // Edit command codes of the main window: 1 cut, 2 copy, 3 paste, 4 undo, 5 redo, 6 select all.
    void EditCommand(int code);

    // Pointer input in picture coordinates. button: 1 left, 2 right.
    void MouseDown(int button, bool shift, int x, int y);
    void MouseMove(bool shift, int x, int y);
    void MouseUp(int button, bool shift, int x, int y);
    void DoubleClick(int x, int y);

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

private:
    CNdControl* HitTop(int x, int y) const;
    void AfterChange();
    bool pressed_ = false;
};

// The controller of the active picture page, none on a fixed page.
TPicEd* GetActivePicEd();
void RepaintPicEd(TPicEd* ed);
void RepaintActivePicEd();
// Set while painting by an element that must be painted once more (its image was missing).
extern bool RepaintAgain;

}  // namespace nd::picedit
