// The controller's pointer side: picking, the band, Ctrl, moving, resizing, placing a paste,
// the context menus; creation by tool; vertex editing.
#include <algorithm>
#include <cmath>

#include "nd/AspectRatio.h"
#include "nd/CChooser.h"
#include "nd/CNdAlarmWin.h"
#include "nd/CNdCurve.h"
#include "nd/CNdEllipse.h"
#include "nd/CNdEventWin.h"
#include "nd/CNdGraphic.h"
#include "nd/CNdPipe.h"
#include "nd/CNdTrend.h"
#include "nd/CNdWindowControl.h"
#include "nd/CVirtualPic.h"
#include "nd/ObjTypes.h"
#include "nd/numtext.h"
#include "nd/picedit/PicEd.h"
#include "nd/picedit/PicUI.h"
#include "nd/picedit/UndoMgr.h"
#include "nd/shell/names.h"

namespace nd::picedit {

namespace {

// Yields 0 for a null element instead of dereferencing it, so callers can compare the type without
// a separate null check.
int32_t TypeOf(const CNdControl* el) { return el ? el->GetTypeInfo().TypeId : 0; }

// Tools whose shapes are built point by point through PolyDraw; a pipe is drawn as a poly and
// turned into a CNdPipe only when it is finished.
bool IsMultiPointTool(uint32_t t) {
    return t == OT_Polyline || t == OT_Polygon || t == OT_Curve || t == OT_ClosedCurve || t == OT_Pipe;
}
// Arc and sector tools go through PieDraw's sequence: drag the ellipse, then place the start
// point, then the end point.
bool IsPieTool(uint32_t t) { return t == OT_Arc || t == OT_Sector; }
// A finished shape from these tools gets isLine = 0 and is discarded if it has fewer than three
// points.
bool IsClosedTool(uint32_t t) { return t == OT_Polygon || t == OT_ClosedCurve; }

// Element types whose geometry VertexEdit can change through TakeWorkGeometry: lines, pies and
// every multi-point type.
bool IsVertexType(int32_t t) {
    return t == OT_Line || IsPieTool(uint32_t(t)) || IsMultiPointTool(uint32_t(t));
}

// Under R2_NOTXORPEN, drawing the same shape twice restores the pixels, so each preview is drawn
// once to show it and once more to erase it. The old mode is restored afterwards, with R2_COPYPEN
// used when SetROP2 returned 0.
void DrawShapeXor(draw::DC& dc, CNdControl& el) {
    const int old = dc.SetROP2(draw::R2_NOTXORPEN);
    el.Draw(dc);
    dc.SetROP2(old ? old : draw::R2_COPYPEN);
}

// Converts the integer-edged rect into the double rect that KeepAspectRatio and ScaleRect take.
NdDRect RectOf(const CBaseRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// Rounds each coordinate half away from zero, e.g. (2.5, -1.5) becomes (3, -2).
NdDPoint RoundPoint(NdDPoint p) { return {double(RoundHalfAway(p.x)), double(RoundHalfAway(p.y))}; }

}  // namespace

// Maps a SizeMarks.HitTest result to a cursor id. Opposite handles share one id: 1 and 5 (top-left
// and bottom-right in ResizeTrack's numbering), 2 and 6, 3 and 7, 4 and 8. 9 gets its own id, and
// a miss or any other value gives 0.
int HandleCursor(int hit) {
    switch (hit) {
        case 1: case 5: return -8;
        case 2: case 6: return -7;
        case 3: case 7: return -6;
        case 4: case 8: return -9;
        case 9: return -22;
        default: return 0;
    }
}

// Hands the drawing callback to the editor page's XorDraw; it does nothing when there is no owner
// or no editor page.
void TPicEd::Overlay(const std::function<void(draw::DC&)>& draw) {
    if (Owner && Owner->EditorPage()) Owner->EditorPage()->XorDraw(draw);
}

// True only when the undo list's length equals SavedPos, meaning no snapshot has been pushed since
// that position. It is false when there is no owner or no undo manager.
bool TPicEd::AtSavedPos() const {
    const TUndoMgr* u = Owner ? Owner->Undo() : nullptr;
    return u && int32_t(u->UndoList.size()) == u->SavedPos;
}

// Drops to PMOD_IDLE first, then replaces the whole selection with el and rebuilds the marks
// before entering PMOD_SELECT.
void TPicEd::SelectOnly(CNdControl* el) {
    SetEditMode(PMOD_IDLE);
    Selection.assign(1, el);
    UpdateSelectionUI(1);
    SetupSelectionMarks();
    SetEditMode(PMOD_SELECT);
}

// Removes every element with a nonzero isLock from the selection in place. It returns the
// remaining count, ready to pass to UpdateSelectionUI.
int TPicEd::DropLocked() {
    std::erase_if(Selection, [](const CNdControl* el) { return el->isLock != 0; });
    return int(Selection.size());
}

// Acts only on a selection of two or more in select mode, so a single locked element stays
// selected. Marks are rebuilt and the editor repainted only when something was actually dropped.
void TPicEd::ExcludeLocked() {
    if (Selection.size() <= 1 || Mode != PMOD_SELECT) return;
    const size_t before = Selection.size();
    UpdateSelectionUI(DropLocked());
    if (Selection.size() != before) {
        SetupSelectionMarks();
        RepaintPicEd(this);
    }
}

// ---- pointer ----

void TPicEd::MouseDown(int button, int shift, int x, int y) {
    // Right-button presses are ignored here; right clicks are handled on release, through
    // ShowContextMenu.
    if (!Owner || !Owner->IsEditorOpen() || button == mbRight) return;
    CNdPicture* pic = Picture();
    switch (Mode) {
        case PMOD_IDLE:
            // From idle, a press starts a band selection at the raw, unsnapped point.
            StartX = LastX = x, StartY = LastY = y;
            BandShown = false;
            SetEditMode(PMOD_SELECTING);
            break;
        case PMOD_DRAW:
            // Only the left button starts creation; event 2 means a press.
            if (button == mbLeft) CreateByTool(x, y, 2);
            break;
        case PMOD_DRAWING:
            // While a shape is being drawn, a further press adds a vertex, but only for
            // multi-point tools; the other tools finish on release.
            SnapToGrid(x, y);
            if (IsMultiPointTool(ToolType)) PolyDraw(x, y, 2);
            break;
        case PMOD_SELECT: {
            if (button != mbLeft) break;
            // Ctrl-click toggles the first object the chooser picks at the point: it is added if
            // absent and removed if already selected.
            if (shift & ssCtrl) {
                CVirtualPic hits;
                CChooser(x, y).PickObjects(*pic, hits);
                if (hits.GetObjectCount() == 0) break;
                CNdControl* hit = hits.GetObject(0);
                if (IsSelected(hit)) std::erase(Selection, hit);
                else Selection.push_back(hit);
                UpdateSelectionUI(int(Selection.size()));
                // Toggling off the last element leaves nothing selected, so the whole selection
                // state is cancelled rather than getting marks rebuilt.
                if (Selection.empty()) Cancel();
                else SetupSelectionMarks();
                RepaintPicEd(this);
                break;
            }
            BandShown = false;
            // The hit result is 0 when no mark is under the point, 9 or more for the body, which
            // starts a move, and 1..8 for a resize handle.
            const int h = SizeMarks.HitTest(NdPoint{x, y});
            int sx = x, sy = y;
            SnapToGrid(sx, sy);
            StartX = LastX = sx, StartY = LastY = sy;
            if (h == 0) {
                // A band selection starts from the raw point, overriding the snapped start set
                // just above, as the idle case does.
                StartX = LastX = x, StartY = LastY = y;
                Mode = PMOD_SELECTING;
            } else if (h >= 9) {
                Mode = PMOD_MOVE;
            } else {
                DragHandle = h;
                Mode = PMOD_SIZE;
            }
            break;
        }
        case PMOD_PASET: {
            if (button == mbRight) break;
            // Places the paste. The undo snapshot is taken before anything is appended, so undo
            // restores the picture without the pasted objects. Each preview object is cloned,
            // offset by the click point, given a fresh window number and appended, and the clones
            // become the new selection.
            Mode = PMOD_SELECT;
            PushUndoSnapshot();
            Selection.clear();
            for (CNdControl* el : PastePreview->Objects()) {
                CNdControl* c = el->Clone();
                c->Offset(x, y);
                NewWindowNumber(*c);
                Selection.push_back(c);
                pic->AppendObject(c);
            }
            SetupSelectionMarks();
            UpdateSelectionUI(int(Selection.size()));
            RepaintPicEd(this);
            break;
        }
        // In vertex mode, a press picks the handle under the pointer (event 2).
        case PMOD_MODIFY: VertexEdit(x, y, 2); break;
        default: break;
    }
}

void TPicEd::MouseMove(int, int x, int y) {
    if (!Owner || !Owner->IsEditorOpen()) return;
    // The status bar shows the raw pointer position, before snapping.
    PicEdUi().SetStatus(0, CrtFormat(u"(%d,%d)", x, y));
    switch (Mode) {
        case PMOD_DRAWING:
            SnapToGrid(x, y);
            CreateByTool(x, y, 3);
            return;  // creation keeps its own last point
        // While idle in select mode, the cursor follows whichever handle is under the pointer.
        case PMOD_SELECT: MyCursor().SetCursor(HandleCursor(SizeMarks.HitTest(NdPoint{x, y}))); break;
        case PMOD_SELECTING:
            SnapToGrid(x, y);
            // Erases the band drawn on the previous move by XOR-drawing it again, then draws it at
            // the new rect.
            if (BandShown) Overlay([&](draw::DC& dc) { Band.Draw(dc); });
            Band.SetRect(StartX, StartY, x, y);
            Overlay([&](draw::DC& dc) { Band.Draw(dc); });
            BandShown = true;
            break;
        case PMOD_MOVE: {
            SnapToGrid(x, y);
            // On the first move of a drag, BandShown is still false from MouseDown, so locked
            // elements are dropped here. If every element was locked, the drag is abandoned and
            // the selection cancelled.
            if (!BandShown) {
                UpdateSelectionUI(DropLocked());
                if (Selection.empty()) {
                    BandShown = false;
                    Cancel();
                    RepaintPicEd(this);
                    return;
                }
                SetupSelectionMarks();
            }
            if (BandShown) Overlay([&](draw::DC& dc) { Band.Draw(dc); });
            // Shifts the band by the change since the last move. A band 1 pixel or less wide or
            // high is grown by one pixel on each side, e.g. width 1 becomes 3.
            Band.Offset(x - LastX, y - LastY);
            if (Band.Right - Band.Left <= 1 || Band.Bottom - Band.Top <= 1) Band.Inflate(1, 1, 1, 1);
            Overlay([&](draw::DC& dc) { Band.Draw(dc); });
            BandShown = true;
            break;
        }
        case PMOD_PASET:
            SnapToGrid(x, y);
            if (BandShown) {
                Overlay([&](draw::DC& dc) { Band.Draw(dc); });
            } else {
                // On the first move, LastX and LastY are zeroed so the offset applied is the full
                // pointer position, the same offset MouseDown applies when the paste is placed.
                // Example: preview rect (10,10)-(50,30) with the pointer at (100,200) shows the
                // band at (110,210)-(150,230).
                LastX = LastY = 0;
                PastePreview->RecalcRect();
                Band.SetRect(PastePreview->Left, PastePreview->Top, PastePreview->Right, PastePreview->Bottom);
            }
            Band.Offset(x - LastX, y - LastY);
            Overlay([&](draw::DC& dc) { Band.Draw(dc); });
            BandShown = true;
            break;
        // Each move redraws the resize band for the handle being dragged (event 3).
        case PMOD_SIZE: ResizeTrack(x, y, 3); break;
        case PMOD_MODIFY:
            // In PMOD_MODIFY, moves count only while a handle is held (DragHandle 2, set by
            // VertexEdit on a press). The first real move switches the mode to PMOD_MODIFYING.
            if (DragHandle == 2) VertexEdit(x, y, 3);
            return;
        case PMOD_MODIFYING:
            SnapToGrid(x, y);
            VertexEdit(x, y, 3);
            return;
        default: break;
    }
    // Only the cases that reach this point record the pointer here; the returning cases track
    // their own last point.
    LastX = x, LastY = y;
}

void TPicEd::MouseUp(int button, int shift, int x, int y) {
    if (!Owner || !Owner->IsEditorOpen()) return;
    // With phase 0, a menu opens only in vertex mode or over the selection marks. Otherwise the
    // release falls through to the normal handling for the current mode.
    if (button == mbRight && ShowContextMenu(x, y, 0)) return;
    CNdPicture* pic = Picture();
    switch (Mode) {
        case PMOD_IDLE:
            // A right press leaves the mode idle, because MouseDown returns early for it, so a
            // right click in idle arrives here and shows the picture menu.
            if (button == mbRight) ShowContextMenu(x, y, 1);
            Cancel();
            break;
        case PMOD_DRAW: Cancel(); break;
        case PMOD_DRAWING: CreateByTool(x, y, 1); break;
        case PMOD_SELECT:
            if (button == mbRight) ShowContextMenu(x, y, 1);
            break;
        case PMOD_SELECTING: {
            // The chooser's rect runs from the press point to the release point and is normalized,
            // so dragging up or left picks the same area. The selection is replaced wholesale by
            // what it picks.
            CChooser band(StartX, StartY);
            band.SetRect(StartX, StartY, x, y);
            band.Normalize();
            CVirtualPic picked;
            band.PickObjects(*pic, picked);
            Selection = picked.Objects();
            if (!Selection.empty()) {
                UpdateSelectionUI(int(Selection.size()));
                // The mode is set to PMOD_NULL first, so SetEditMode is entered from PMOD_NULL
                // rather than from the band mode; the same pattern recurs below.
                Mode = PMOD_NULL;
                SetEditMode(PMOD_SELECT);
            } else {
                Cancel();
            }
            RepaintPicEd(this);
            if (button == mbRight) ShowContextMenu(x, y, 1);
            break;
        }
        case PMOD_MOVE:
            // BandShown is false when no move happened or the drag was abandoned, and then nothing
            // is offset.
            if (BandShown) {
                SnapToGrid(x, y);
                PushUndoSnapshot();
                CVirtualPic group;
                FillGroup(group);
                // The offset is measured from the snapped start point and clamped to the page.
                // Example: W=800, group.Left=700 and dx=150 would put the left edge at 850, so dx
                // becomes 800-4-700=96 and the left edge lands at 796. Likewise, the right edge is
                // kept at 2 or more.
                const double W = Owner->Page.right - Owner->Page.left, H = Owner->Page.bottom - Owner->Page.top;
                double dx = x - StartX, dy = y - StartY;
                if (group.Left + dx > W) dx = W - 4 - group.Left;
                if (group.Right + dx < 0) dx = 2 - group.Right;
                if (group.Top + dy > H) dy = H - 4 - group.Top;
                if (group.Bottom + dy < 0) dy = 2 - group.Bottom;
                for (CNdControl* el : Selection) el->Offset(dx, dy);
                BandShown = false;
            }
            Mode = PMOD_NULL;
            SetEditMode(PMOD_SELECT);
            UpdateSelectionUI(int(Selection.size()));
            RepaintPicEd(this);
            break;
        // Release commits the resize (event 1).
        case PMOD_SIZE: ResizeTrack(x, y, 1); break;
        case PMOD_MODIFYING:
            SnapToGrid(x, y);
            VertexEdit(x, y, 1);
            break;
        default: break;
    }
    (void)shift;
}

void TPicEd::DoubleClick(int x, int y) {
    if (!Owner || !Owner->IsEditorOpen()) return;
    // A double click finishes a multi-point shape (event 4).
    if (Mode == PMOD_DRAWING && IsMultiPointTool(ToolType)) {
        PolyDraw(x, y, 4);
        return;
    }
    // For a single window control that supports a native window, the double click shows that
    // window live in the page's panel instead of the properties. Any previously active window
    // object is deactivated first.
    if (Selection.size() == 1) {
        CNdWindowControl* w = Selection.front()->AsWindowControl();
        if (w) {
            DeactivateWinObject();
            if (w->SupportsNativeWindow() && Owner->EditorPage() && Owner->EditorPage()->LivePanel()) {
                LiveWindow = w;
                w->SetNativeShown(true, Owner->EditorPage()->LivePanel());
                Mode = PMOD_NULL;
                SetEditMode(PMOD_SELECT);
                RepaintPicEd(this);
                return;
            }
        }
        ShowSelectionProperties();
    } else if (Selection.empty()) {
        ShowPicProperties();
        Cancel();
    }
}

// Phase 0 comes from MouseUp's check before the mode switch, and phase 1 from the mode handlers.
// The return value tells whether the click was consumed. In vertex mode, a right click only leaves
// vertex editing for select mode and shows no menu.
bool TPicEd::ShowContextMenu(int x, int y, int phase) {
    if (Mode == PMOD_MODIFY || Mode == PMOD_MODIFYING) {
        Mode = PMOD_NULL;
        SetEditMode(PMOD_SELECT);
        RepaintPicEd(this);
        return true;
    }
    // A right click over the selection marks opens the single-element or multi-element menu.
    if (!Selection.empty() && SizeMarks.HitTest(NdPoint{x, y}) != 0) {
        PicEdUi().PopupMenu(Selection.size() == 1 ? "popPicEditSingle" : "popPicEditMulti", x, y);
        return true;
    }
    if (phase == 0) return false;
    PicEdUi().PopupMenu("popPicEditPic", x, y);
    return true;
}

// Event 3 redraws the band during a drag; event 1 applies the resize on release.
void TPicEd::ResizeTrack(int x, int y, int event) {
    if (event == 3) {
        SnapToGrid(x, y);
        if (BandShown) Overlay([&](draw::DC& dc) { Band.Draw(dc); });
        double l = Band.Left, t = Band.Top, r = Band.Right, b = Band.Bottom;
        // Handles are numbered clockwise from the top-left. 1..3 move the top edge, 5..7 the
        // bottom, 1, 7 and 8 the left, and 3..5 the right. So handle 1 moves top and left, and
        // handle 4 moves only the right edge.
        if (DragHandle >= 1 && DragHandle <= 3) t = y;
        if (DragHandle >= 5 && DragHandle <= 7) b = y;
        if (DragHandle == 1 || DragHandle == 7 || DragHandle == 8) l = x;
        if (DragHandle >= 3 && DragHandle <= 5) r = x;
        // The band's own SetRect would put the edges in order; a handle dragged across stays.
        Band.Left = l, Band.Top = t, Band.Right = r, Band.Bottom = b;
        Overlay([&](draw::DC& dc) { Band.Draw(dc); });
        BandShown = true;
        return;
    }
    if (event != 1) return;
    // KeepFontSize is false only while scaling with the autosize-text action checked; it is set
    // back to true after the resize.
    KeepFontSize = !PicEdUi().ActionChecked("actPEdAutosizeText");
    if (BandShown && !Selection.empty()) {
        // The integer band is normalized here, so the target rect has Left <= Right and Top <=
        // Bottom even after a handle was dragged across the opposite edge.
        CBaseRect band(Band.GetIntRect());
        band.Normalize();
        PushUndoSnapshot();
        // A band 1 pixel or less in either dimension is widened by 2 on that side, so the target
        // never collapses.
        if (band.Right - band.Left <= 1) band.Right += 2;
        if (band.Bottom - band.Top <= 1) band.Bottom += 2;
        const bool keep = PicEdOptions().isKeepRatio;
        // For one element, the pen margin is taken off both the old and the target rect, so the
        // pen's outer edge rather than the geometry lands on the band. Example: margin 2, pen
        // bounds (10,10)-(50,30) and band (10,10)-(90,30) give old (12,12)-(48,28) and target
        // (12,12)-(88,28). Lines are never held to their aspect ratio.
        if (Selection.size() == 1) {
            CNdControl* el = Selection.front();
            CBaseRect pb;
            el->GetPenBounds(pb);
            const double m = el->PenMargin();
            const NdDRect old{pb.Left + m, pb.Top + m, pb.Right - m, pb.Bottom - m};
            NdDRect to{band.Left + m, band.Top + m, band.Right - m, band.Bottom - m};
            if (keep && TypeOf(el) != OT_Line) KeepAspectRatio(old, to);
            el->ScaleRect(old, to);
        } else {
            // For a group, the rect filled in by FillGroup is scaled as a whole, with no pen
            // margin, and every element is scaled by the same mapping.
            CVirtualPic group;
            FillGroup(group);
            const NdDRect old = RectOf(group);
            NdDRect to = RectOf(band);
            if (keep) KeepAspectRatio(old, to);
            for (CNdControl* el : Selection) el->ScaleRect(old, to);
        }
        BandShown = false;
    }
    KeepFontSize = true;
    Mode = PMOD_NULL;
    SetEditMode(PMOD_SELECT);
    // Locked elements are removed from the selection after the resize, and an empty result cancels
    // the selection.
    UpdateSelectionUI(DropLocked());
    if (Selection.empty()) Cancel();
    else SetupSelectionMarks();
    RepaintPicEd(this);
}

// ---- creation ----

void TPicEd::LoadToolbarStyle() {
    // Copies the toolbar settings into the prototypes used for new shapes, text and buttons. The
    // prototype pen never keeps PS_Null, while NewPenStyle records the actual choice for
    // ApplyNewElementStyle. Prototype brushes stay hollow; the fill of a finished element is set
    // later.
    const IPicEdUi::TBarStyle s = PicEdUi().BarStyle();
    int width = 1, style = 0;
    StyleIndexToPen(s.PenStyleIndex, width, style);
    ProtoShape.Pen.Set(s.PenColor, style == PS_Null ? PS_Solid : style, width);
    NewPenStyle = style;
    ProtoShape.Brush.SetColor(s.FillColor);
    ProtoShape.Brush.SetGradient(0, s.FillColor, s.GrdColor);
    NewFillStyle = s.GrdStyle;
    ProtoShape.Brush.SetStyle(BS_Hollow);

    ProtoText.Pen.CopyFrom(&ProtoShape.Pen);
    ProtoText.Brush.CopyFrom(&ProtoShape.Brush);
    // New text starts with a fixed placeholder string.
    ProtoText.Text = UString(u"###");
    FontDesc d = ProtoText.Font.Desc;
    d.SetFace(s.FontName.empty() ? UStringView(kDefaultFace) : UStringView(s.FontName));
    d.Height = s.FontSize;
    // Font style bits: 1 bold, 2 italic, 4 strike, 8 underline; e.g. bold with underline gives 9.
    d.Style = uint8_t((s.Bold ? 1 : 0) | (s.Italic ? 2 : 0) | (s.Strike ? 4 : 0) | (s.Underline ? 8 : 0));
    ProtoText.Font.SetDesc(d, s.PenColor);
    ProtoText.TextAlign = s.AlignMiddle ? CNdText::kAlignCentre : s.AlignRight ? CNdText::kAlignRight : CNdText::kAlignLeft;

    ProtoButton.Pen.CopyFrom(&ProtoShape.Pen);
    ProtoButton.Brush.CopyFrom(&ProtoShape.Brush);
    ProtoButton.Text = UString(u"按钮");
    ProtoButton.Font.SetDesc(d, s.PenColor);
    ProtoButton.Color2 = ProtoButton.Color3 = s.PenColor;
    ProtoButton.Color4 = 0xC0C0C0;
}

void TPicEd::ApplyNewElementStyle(CNdControl& el) {
    // The brush becomes hollow when the transparency action is checked and solid otherwise. The
    // pen and fill styles from the toolbar are applied only to elements whose caps include a pen
    // or a brush.
    el.Brush.SetStyle(PicEdUi().ActionChecked("actPEdTrans") ? BS_Hollow : BS_Solid);
    const ObjCaps caps = el.GetCaps();
    if (caps[ObjCap::hasPen]) el.Pen.SetStyle(NewPenStyle);
    if (caps[ObjCap::hasBrush]) el.Brush.SetFillStyle(NewFillStyle);
}

// Only alarm windows and event windows get a window number; other elements are left untouched.
void TPicEd::NewWindowNumber(CNdControl& el) {
    // The numbers held in the owner's project, which need not be the open one.
    const TPicUIMgr* pics = Owner ? &Owner->Manager() : CurPicUIMgr();
    if (auto* a = dynamic_cast<CNdAlarmWin*>(&el)) a->WinID = NextWindowNumber(pics);
    else if (auto* e = dynamic_cast<CNdEventWin*>(&el)) e->WinID = NextWindowNumber(pics);
}

// Builds a unique name starting from the given first name and registers it with the owner under
// the current tool type. Owner is dereferenced, so it must be set.
void TPicEd::NameNewElement(CNdControl& el, const char16_t* first) {
    const UString name = shell::MakeUniqueName(first);
    el.SetName(name);
    Owner->AddNamedItem(name, int32_t(ToolType));
}

// Event 2 is a press, 3 a move and 1 a release. Multi-point and pie tools are passed on to
// PolyDraw and PieDraw.
void TPicEd::CreateByTool(int x, int y, int event) {
    if (!Owner || !Owner->IsEditorOpen()) return;
    CNdPicture* pic = Picture();
    if (event == 2) {
        SnapToGrid(x, y);
        LoadToolbarStyle();
        // Line-like tools need a visible pen, so a null pen style becomes solid for them.
        if (ToolType == OT_Line || ToolType == OT_Polyline || ToolType == OT_Curve || ToolType == OT_Pipe) {
            if (NewPenStyle == PS_Null) NewPenStyle = PS_Solid;
        } else if (ToolType == OT_Text || ToolType == OT_Button || ToolType == OT_Image) {
            ProtoShape.Pen.SetWidth(1);
            NewPenStyle = PS_Solid;
        } else if (ToolType >= OT_HisAlarmWin && ToolType <= OT_HisTrend) {
            ProtoShape.Pen.SetWidth(1);
            NewPenStyle = PS_Null;
        }
        // These hand off before StartX is set, because PolyDraw and PieDraw record their own start
        // point.
        if (IsMultiPointTool(ToolType)) return PolyDraw(x, y, 2);
        if (IsPieTool(ToolType)) return PieDraw(x, y, 2);
        StartX = LastX = x, StartY = LastY = y;
        switch (ToolType) {
            // The rubber shape is only the drag preview. The rect and window tools all drag a
            // CNdRndRect outline, and their real element is built on release.
            case OT_Line: rubber_ = std::make_unique<CNdLine>(); break;
            case OT_Ellipse: rubber_ = std::make_unique<CNdEllipse>(); break;
            case OT_Image: {
                auto g = std::make_unique<CNdGraphic>();
                g->PID = -1;
                rubber_ = std::move(g);
                break;
            }
            case OT_Rect: case OT_Text: case OT_Button: case OT_HisAlarmWin: case OT_RealAlarmWin: case OT_EventWin:
            case OT_RealTrend: case OT_HisTrend: case 19: case 20: case OT_ParamUnion:
                rubber_ = std::make_unique<CNdRndRect>();
                break;
            // A tool with no rubber shape cancels creation.
            default: Cancel(); return;
        }
        rubber_->SetPen(&ProtoShape.Pen);
        rubber_->SetBrush(&ProtoShape.Brush);
        rubber_->SetRect(x, y, x, y);
        // FirstSelected points at the rubber shape while dragging but does not own it; rubber_
        // owns it.
        FirstSelected = rubber_.get();
        Mode = PMOD_NULL;
        SetEditMode(PMOD_DRAWING);
        return;
    }
    if (IsMultiPointTool(ToolType)) return PolyDraw(x, y, event == 1 ? 1 : 3);
    if (IsPieTool(ToolType)) return PieDraw(x, y, event);
    if (!rubber_) return;
    SnapToGrid(x, y);
    // Lines follow the drag as start and end points; every other shape gets the normalized rect
    // between the start and the current point.
    auto span = [&](int ex, int ey) {
        if (auto* l = dynamic_cast<CNdLine*>(rubber_.get())) {
            l->SetStartPoint({double(StartX), double(StartY)});
            l->SetEndPoint({double(ex), double(ey)});
        } else {
            rubber_->SetRect(std::min(StartX, ex), std::min(StartY, ey), std::max(StartX, ex), std::max(StartY, ey));
        }
    };
    if (event == 3) {
        // Nothing is erased while the last point is still the start point, because no preview has
        // been drawn yet.
        if (LastX != StartX || LastY != StartY) Overlay([&](draw::DC& dc) { DrawShapeXor(dc, *rubber_); });
        span(x, y);
        Overlay([&](draw::DC& dc) { DrawShapeXor(dc, *rubber_); });
        LastX = x, LastY = y;
        return;
    }
    if (event != 1) return;
    // A click without a drag cancels creation, except for text.
    if (x == StartX && y == StartY && ToolType != OT_Text) {
        Cancel();
        RepaintPicEd(this);
        return;
    }
    if (LastX != StartX || LastY != StartY) Overlay([&](draw::DC& dc) { DrawShapeXor(dc, *rubber_); });
    span(x, y);
    // Every tool except Line needs a width and height above 1 pixel, or creation is cancelled.
    if (ToolType != OT_Line && (rubber_->Right - rubber_->Left <= 1 || rubber_->Bottom - rubber_->Top <= 1)) {
        Cancel();
        RepaintPicEd(this);
        return;
    }
    // The rubber shape's integer rect becomes the new element's rect.
    const NdRect r = rubber_->GetIntRect();
    std::unique_ptr<CNdControl> el;
    switch (ToolType) {
        case OT_Text: {
            auto t = std::make_unique<CNdText>();
            t->CopyFrom(&ProtoText);
            el = std::move(t);
            break;
        }
        case OT_Button: {
            auto b = std::make_unique<CNdButton>();
            b->CopyFrom(&ProtoButton);
            el = std::move(b);
            break;
        }
        case OT_HisAlarmWin: case OT_RealAlarmWin: {
            auto a = std::make_unique<CNdAlarmWin>();
            a->Format.WinType = ToolType == OT_HisAlarmWin ? 1 : 2;
            el = std::move(a);
            break;
        }
        case OT_EventWin: el = std::make_unique<CNdEventWin>(); break;
        case OT_RealTrend: el = std::make_unique<CNdRealTrend>(); break;
        case OT_HisTrend: el = std::make_unique<CNdHisTrend>(); break;
        case OT_ParamUnion:
            // The UI builds the parameter control from ParamIndex and the rect; el takes
            // ownership, and a null result cancels creation.
            el.reset(PicEdUi().BuildParamControl(ParamIndex, r));
            if (!el) {
                Cancel();
                RepaintPicEd(this);
                return;
            }
            break;
        // For line, ellipse, image and rect, the rubber shape itself becomes the element, which
        // leaves rubber_ empty.
        default: el = std::move(rubber_); break;
    }
    // Lines already carry their points, and parameter controls were built with r, so only the
    // other elements are given the rect here.
    if (ToolType != OT_Line && ToolType != OT_ParamUnion) el->SetRect(r.left, r.top, r.right, r.bottom);
    rubber_.reset();
    FirstSelected = nullptr;
    switch (ToolType) {
        case OT_HisAlarmWin: case OT_RealAlarmWin:
            // Alarm and event windows get a window number first, then a unique name built from
            // their default first name.
            NewWindowNumber(*el);
            NameNewElement(*el, u"报警窗口1");
            break;
        case OT_EventWin:
            NewWindowNumber(*el);
            NameNewElement(*el, u"事件窗口1");
            break;
        case OT_RealTrend: case OT_HisTrend: {
            auto* t = static_cast<CBaseTrend*>(el.get());
            // Trends get a fixed initial axis style and mark length, then a unique name.
            t->AxStyle = 2;
            t->MarkLen = 5;
            NameNewElement(*el, ToolType == OT_RealTrend ? u"实时曲线图1" : u"历史曲线图1");
            break;
        }
        default: break;
    }
    el->AttachDefaultLinks();
    ApplyNewElementStyle(*el);
    // The snapshot is taken before the append, so undo removes the new element. The picture takes
    // ownership at release.
    PushUndoSnapshot();
    CNdControl* added = el.release();
    pic->AppendObject(added);
    Mode = PMOD_NULL;
    // The mode returns to PMOD_DRAW, so the same tool can draw again immediately.
    SetEditMode(PMOD_DRAW);
    FinishNewElement(added);
    RepaintPicEd(this);
}

void TPicEd::FinishNewElement(CNdControl* el) {
    const uint32_t tool = ToolType;
    // Only window-range tools, parameter controls, text and buttons are selected and shown in
    // properties after creation; plain shapes stay unselected.
    const bool window = (tool >= OT_Image && tool <= OT_HisTrend) || tool == 19 || tool == 20;
    if (!window && tool != OT_ParamUnion && tool != OT_Text && tool != OT_Button) return;
    SelectOnly(el);
    RepaintPicEd(this);
    if (CNdWindowControl* w = el->AsWindowControl();
        w && w->SupportsNativeWindow() && Owner->EditorPage() && Owner->EditorPage()->LivePanel()) {
        LiveWindow = w;
        w->SetNativeShown(true, Owner->EditorPage()->LivePanel());
    }
    ShowSelectionProperties();
    // Text is fitted to its content after the properties step, then its marks are rebuilt to match
    // the new size.
    if (tool == OT_Text) {
        FitTextToContent(*static_cast<CNdText*>(el), true);
        SetupSelectionMarks();
        RepaintPicEd(this);
    }
}

// Event 2 is a press that adds a point, 3 a move that drags the last point, and 4 a double click
// that finishes the shape. A release (event 1) changes nothing.
void TPicEd::PolyDraw(int x, int y, int event) {
    if (!Owner || !Owner->IsEditorOpen()) return;
    SnapToGrid(x, y);
    if (event == 2) {
        // The first press, in PMOD_DRAW, creates the poly holding just that point.
        if (Mode == PMOD_DRAW) {
            StartX = LastX = x, StartY = LastY = y;
            std::unique_ptr<CNdPoly> p;
            if (ToolType == OT_Curve || ToolType == OT_ClosedCurve) {
                p = std::make_unique<CNdCurve>();
                p->Curve = 1;
                p->CurveLevel = 2;
            } else {
                p = std::make_unique<CNdPoly>();
            }
            p->isLine = 1;
            p->SetPen(&ProtoShape.Pen);
            p->SetBrush(&ProtoShape.Brush);
            p->Brush.SetStyle(BS_Hollow);
            // A pipe previews with its own fixed 3-pixel solid pen rather than the toolbar pen.
            if (ToolType == OT_Pipe) p->Pen.Set(0x909090, PS_Solid, 3);
            p->AddPoint({double(x), double(y)});
            FirstSelected = p.get();
            Drawing = std::move(p);
        } else if (auto* p = dynamic_cast<CNdPoly*>(Drawing.get()); Mode == PMOD_DRAWING && p && x == StartX && y == StartY) {
            if (p->GetPointCount() <= 1) {
                Cancel();
                RepaintPicEd(this);
            }
            return;
        }
        // The next move starts a segment from here.
        PointPending = true;
        if (Mode != PMOD_DRAWING) Mode = PMOD_NULL, SetEditMode(PMOD_DRAWING);
        return;
    }
    auto* p = dynamic_cast<CNdPoly*>(Drawing.get());
    if (!p) return;
    if (event == 3) {
        // Moves before drawing starts, or moves that don't change the position, are ignored.
        if (Mode != PMOD_DRAWING || (x == LastX && y == LastY)) return;
        Overlay([&](draw::DC& dc) { DrawShapeXor(dc, *p); });
        // A pending press fixes the previous position as a point, and the last point then follows
        // the pointer. Trace: [A], then a move to B gives [A,A], then [A,B]; a press at B and a
        // move to C give [A,B,C].
        if (PointPending) {
            PointPending = false;
            p->AddPoint({double(LastX), double(LastY)});
            // A polygon previews closed from its third point on.
            if (p->GetPointCount() == 3) p->isLine = IsClosedTool(ToolType) ? 0 : 1;
        }
        // Clearing CurvePoints and recalculating the rect makes the preview rebuild from the moved
        // point.
        p->Points.back() = {double(x), double(y)};
        p->CurvePoints.clear();
        p->RecalcRect();
        Overlay([&](draw::DC& dc) { DrawShapeXor(dc, *p); });
        LastX = x, LastY = y;
        return;
    }
    if (event != 4) return;
    // A closed tool's shape must have at least three points, or it is discarded.
    p->isLine = IsClosedTool(ToolType) ? 0 : 1;
    if (p->isLine == 0 && p->GetPointCount() < 3) {
        Drawing.reset();
        FirstSelected = nullptr;
        Cancel();
        RepaintPicEd(this);
        return;
    }
    ApplyNewElementStyle(*p);
    PushUndoSnapshot();
    // The end points are rounded to whole pixels. A closed shape finished on its first point drops
    // the duplicate, e.g. [A,B,C,A] becomes [A,B,C].
    p->Points.front() = RoundPoint(p->Points.front());
    p->Points.back() = RoundPoint(p->Points.back());
    if (p->isLine == 0 && p->Points.size() > 1 && p->Points.front() == p->Points.back()) p->Points.pop_back();
    p->CurvePoints.clear();
    p->RecalcRect();
    std::unique_ptr<CNdControl> el = std::move(Drawing);
    // For a pipe, the points are copied into a new CNdPipe. The temporary poly is destroyed when
    // el is reassigned, so p must not be used after this block.
    if (ToolType == OT_Pipe) {
        auto pipe = std::make_unique<CNdPipe>();
        pipe->CopyPoints(*p);
        pipe->RecalcRect();
        el = std::move(pipe);
    }
    el->AttachDefaultLinks();
    FirstSelected = nullptr;
    PointPending = false;
    // The picture takes ownership of the finished element.
    Picture()->AppendObject(el.release());
    RepaintPicEd(this);
    Mode = PMOD_NULL;
    SetEditMode(PMOD_DRAW);
}

void TPicEd::OnHandDrawTimer() {
    // Each call acts as a press at the last pointer position, adding a point to a polyline or
    // polygon being drawn.
    if (Mode == PMOD_DRAWING && (ToolType == OT_Polyline || ToolType == OT_Polygon)) PolyDraw(LastX, LastY, 2);
}

// PieStep 0 drags the ellipse rect, 1 places the start point, and 2 the end point; the release
// after step 2 commits the shape.
void TPicEd::PieDraw(int x, int y, int event) {
    if (!Owner || !Owner->IsEditorOpen()) return;
    SnapToGrid(x, y);
    if (event == 2) {
        UpdateSelectionUI(0);
        // Presses during steps 1 and 2 do not restart the shape.
        if (PieStep != 0) return;
        StartX = LastX = x, StartY = LastY = y;
        pie_ = std::make_unique<CNdPie>();
        pie_->SetPen(&ProtoShape.Pen);
        pie_->SetBrush(&ProtoShape.Brush);
        pie_->isArc = ToolType == OT_Arc ? 1 : 0;
        pie_->SetRect(x, y, x, y);
        FirstSelected = pie_.get();
        Mode = PMOD_NULL;
        SetEditMode(PMOD_DRAWING);
        return;
    }
    if (!pie_) return;
    if (event == 3) {
        // The previous preview is erased unless this is still the first move from the start point.
        if (PieStep != 0 || LastX != StartX || LastY != StartY) Overlay([&](draw::DC& dc) { DrawShapeXor(dc, *pie_); });
        if (PieStep == 0) {
            pie_->SetRect(std::min(StartX, x), std::min(StartY, y), std::max(StartX, x), std::max(StartY, y));
            pie_->SetAngles(90, 0);
            LastX = x, LastY = y;
        } else {
            (PieStep == 1 ? pie_->StartPoint : pie_->EndPoint) = pie_->GetEllipseBorderPoint(x, y);
        }
        Overlay([&](draw::DC& dc) { DrawShapeXor(dc, *pie_); });
        return;
    }
    if (event != 1) return;
    if (PieStep == 0) {
        // Both rounded dimensions must exceed 1 pixel for the shape to go on to step 1; otherwise
        // it is discarded.
        if (RoundHalfAway(pie_->Right - pie_->Left) > 1 && RoundHalfAway(pie_->Bottom - pie_->Top) > 1) {
            PieStep = 1;
        } else {
            pie_.reset();
            FirstSelected = nullptr;
            Cancel();
            RepaintPicEd(this);
        }
        return;
    }
    if (PieStep == 1) {
        PieStep = 2;
        return;
    }
    PieStep = 0;
    // The border points are doubles; the stored element keeps whole pixels, as every other
    // finished shape does.
    pie_->StartPoint = RoundPoint(pie_->StartPoint);
    pie_->EndPoint = RoundPoint(pie_->EndPoint);
    ApplyNewElementStyle(*pie_);
    // An arc never keeps a null pen.
    if (pie_->isArc && pie_->Pen.GetStyle() == PS_Null) pie_->Pen.SetStyle(PS_Solid);
    PushUndoSnapshot();
    FirstSelected = nullptr;
    Picture()->AppendObject(pie_.release());
    RepaintPicEd(this);
    Mode = PMOD_NULL;
    SetEditMode(PMOD_DRAW);
}

// ---- vertex editing ----

void TPicEd::RebuildVertexMarks(const CNdControl& shape) {
    // Handles come from the shape's own AddShapeHandles, so they match whichever shape is passed,
    // real or working copy.
    VertexMarks.Clear();
    std::vector<NdPoint> h;
    shape.AddShapeHandles(h);
    VertexMarks.AddPoints(h);
}

void TPicEd::ToggleVertexEdit() {
    // Does nothing unless exactly one element is selected, or while UpdatingUI is set. The
    // action's check state decides whether vertex editing is entered or left.
    if (Selection.size() != 1 || UpdatingUI) return;
    KeyVertex = false;
    if (!PicEdUi().ActionChecked("actPEdVertex")) {
        if (Mode == PMOD_MODIFY || Mode == PMOD_MODIFYING) {
            Cancel();
            RepaintPicEd(this);
        }
        return;
    }
    if (!IsVertexType(TypeOf(Selection.front()))) return;
    SetEditMode(PMOD_MODIFY);
    // DragHandle 1 means no handle is held, and CurVertex 0 selects the first handle. The snapshot
    // is pushed after entering vertex mode.
    DragHandle = 1;
    CurVertex = 0;
    RebuildVertexMarks(*Selection.front());
    RepaintPicEd(this);
    PushUndoSnapshot();
}

void TPicEd::TakeWorkGeometry() {
    // Copies the selected element's geometry into a matching working shape (workKind_ 1 line, 2
    // poly, 3 pie, 0 none). Edits act on that copy, and PutWorkGeometry writes it back on release.
    CNdControl* el = Selection.front();
    if (auto* l = dynamic_cast<CNdLine*>(el)) {
        workKind_ = 1;
        workLine_.SetPen(&l->Pen);
        workLine_.SetStartPoint(l->GetStartPoint());
        workLine_.SetEndPoint(l->GetEndPoint());
    } else if (auto* p = dynamic_cast<CNdPoly*>(el)) {
        workKind_ = 2;
        workPoly_.SetPen(&p->Pen);
        workPoly_.Brush.SetStyle(BS_Hollow);
        workPoly_.Points = p->Points;
        workPoly_.isLine = p->isLine;
        workPoly_.Curve = p->Curve;
        workPoly_.CurveLevel = p->CurveLevel;
        workPoly_.CurvePoints.clear();
        workPoly_.RecalcRect();
    } else if (auto* e = dynamic_cast<CNdPie*>(el)) {
        workKind_ = 3;
        workPie_.SetPen(&e->Pen);
        workPie_.Brush.SetStyle(BS_Hollow);
        workPie_.SetRect(e->Left, e->Top, e->Right, e->Bottom);
        workPie_.StartPoint = e->StartPoint;
        workPie_.EndPoint = e->EndPoint;
        workPie_.isArc = e->isArc;
    } else {
        workKind_ = 0;
    }
}

void TPicEd::PutWorkGeometry() {
    // Geometry is written back only when the element's type matches workKind_; pies get just their
    // two border points.
    CNdControl* el = Selection.front();
    if (auto* l = dynamic_cast<CNdLine*>(el); l && workKind_ == 1) {
        l->SetStartPoint(workLine_.GetStartPoint());
        l->SetEndPoint(workLine_.GetEndPoint());
    } else if (auto* p = dynamic_cast<CNdPoly*>(el); p && workKind_ == 2) {
        p->Points = workPoly_.Points;
        p->CurvePoints.clear();
        p->RecalcRect();
    } else if (auto* e = dynamic_cast<CNdPie*>(el); e && workKind_ == 3) {
        e->StartPoint = workPie_.StartPoint;
        e->EndPoint = workPie_.EndPoint;
    }
}

void TPicEd::DrawVertexWork(draw::DC& dc) {
    // Draws the marks and the working shape together under R2_NOTXORPEN, so a second identical
    // call erases both.
    const int old = dc.SetROP2(draw::R2_NOTXORPEN);
    VertexMarks.Draw(dc);
    CNdControl* work = workKind_ == 1 ? static_cast<CNdControl*>(&workLine_)
                       : workKind_ == 2 ? static_cast<CNdControl*>(&workPoly_)
                       : workKind_ == 3 ? static_cast<CNdControl*>(&workPie_)
                                        : nullptr;
    if (work) work->Draw(dc);
    dc.SetROP2(old ? old : draw::R2_COPYPEN);
}

void TPicEd::VertexEdit(int x, int y, int event) {
    if (Selection.size() != 1) return;
    // KeyVertex skips both snapping and handle hit-testing; the current vertex is then kept.
    if (!KeyVertex) SnapToGrid(x, y);
    if (event == 2) {
        int c = 0;
        if (!KeyVertex) {
            // A press that misses every handle (negative result) is ignored. A hit holds the
            // handle (DragHandle 2) and repaints only when the current vertex changes.
            c = VertexMarks.HitHandle(NdPoint{x, y});
            if (c < 0) return;
        }
        DragHandle = 2;
        StartX = LastX = x, StartY = LastY = y;
        if (!KeyVertex && c != CurVertex) {
            CurVertex = c;
            RepaintPicEd(this);
        }
        return;
    }
    if (event == 3) {
        // In PMOD_MODIFY, a move that leaves the position unchanged is ignored.
        if (Mode != PMOD_MODIFYING && x == LastX && y == LastY) return;
        if (Mode == PMOD_MODIFY) {
            Mode = PMOD_MODIFYING;
            TakeWorkGeometry();
            // This draw and the next are identical XOR draws and cancel out, so the first update
            // starts from the screen as it was.
            Overlay([&](draw::DC& dc) { DrawVertexWork(dc); });
        }
        Overlay([&](draw::DC& dc) { DrawVertexWork(dc); });
        switch (workKind_) {
            case 1:
                // For a line, vertex 0 is the start point and any other vertex the end point.
                if (CurVertex == 0) workLine_.SetStartPoint({double(x), double(y)});
                else workLine_.SetEndPoint({double(x), double(y)});
                RebuildVertexMarks(workLine_);
                break;
            case 2:
                // An out-of-range CurVertex moves no point, but the rect and marks are still
                // rebuilt.
                if (CurVertex >= 0 && CurVertex < workPoly_.GetPointCount())
                    workPoly_.Points[size_t(CurVertex)] = {double(x), double(y)};
                workPoly_.CurvePoints.clear();
                workPoly_.RecalcRect();
                RebuildVertexMarks(workPoly_);
                break;
            case 3:
                (CurVertex == 0 ? workPie_.StartPoint : workPie_.EndPoint) = workPie_.GetEllipseBorderPoint(x, y);
                RebuildVertexMarks(workPie_);
                break;
            default: break;
        }
        Overlay([&](draw::DC& dc) { DrawVertexWork(dc); });
        LastX = x, LastY = y;
        return;
    }
    if (event != 1) return;
    // Release lets go of the handle; nothing is committed when no move switched the mode to
    // PMOD_MODIFYING.
    DragHandle = 1;
    if (Mode != PMOD_MODIFYING) return;
    Mode = PMOD_MODIFY;
    // After a save the editing's own snapshot no longer stands for these changes.
    if (AtSavedPos()) PushUndoSnapshot();
    // The edited geometry goes back into the real element, and the marks are rebuilt from it.
    PutWorkGeometry();
    RebuildVertexMarks(*Selection.front());
    RepaintPicEd(this);
}

}  // namespace nd::picedit
